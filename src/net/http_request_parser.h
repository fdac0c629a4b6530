// CHttpRequestParser: reads HTTP/1.1 requests as their bytes arrive on a
// server connection, one after another, with caps on every part.
#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace korvane {

struct SHttpRequest {
    std::string method;
    std::string path;  // the request target as sent (query included)
    std::string version;
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;
};

class CHttpRequestParser {
public:
    struct SLimits {
        size_t maxHeadBytes = 16 * 1024;   // request line and headers together
        size_t maxBodyBytes = 1024 * 1024;  // a POST body (posted Lua, values)
    };
    enum class EResult {
        NeedMore,  // no complete request yet
        Request,   // one request taken (Take())
        Failed,    // malformed or over a cap: ErrorStatus() says which answer fits
    };

    explicit CHttpRequestParser(SLimits limits) : m_limits(limits) {}
    CHttpRequestParser() : CHttpRequestParser(SLimits{}) {}

    // Adds received bytes; nothing is parsed yet.
    void Append(const char* data, size_t size);
    // Parses what has arrived. After Request, call again for a pipelined
    // next one; after Failed the connection should be answered and closed.
    EResult Next();
    SHttpRequest Take() { return std::move(m_request); }
    // "400 Bad Request", "405 Method Not Allowed", "413 Payload Too Large"
    // or "431 Request Header Fields Too Large".
    const std::string& ErrorStatus() const { return m_errorStatus; }

private:
    EResult Fail(const char* status);

    SLimits m_limits;
    std::string m_pending;
    SHttpRequest m_request;
    bool m_headDone = false;
    size_t m_bodyLength = 0;
    std::string m_errorStatus;
};

}  // namespace korvane
