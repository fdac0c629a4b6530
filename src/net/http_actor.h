// CActor and CHttpActor: the per-connection protocol handlers of the
// server socket; the HTTP actor parses requests and writes responses.
#pragma once

#include <cstddef>
#include <ctime>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "net/http_request_parser.h"

namespace korvane {

class CActor {
public:
    virtual ~CActor() = default;
    virtual void Receive(const char* data, size_t size) = 0;
    // The connection may be closed once what is queued has been sent.
    virtual bool IsFinished() const = 0;
    // Bytes waiting to be sent; the server takes them.
    std::deque<std::string>& Output() { return m_output; }

protected:
    std::deque<std::string> m_output;
};

using CResponseHeaders = std::vector<std::pair<std::string, std::string>>;

class CHttpActor : public CActor {
public:
    explicit CHttpActor(CHttpRequestParser::SLimits limits = {}) : m_parser(limits) {}

    void Receive(const char* data, size_t size) override;
    // Only a request the parser refused ends the connection; otherwise the
    // peer decides.
    bool IsFinished() const override { return m_refused; }

    // "200 OK", keep-alive, no extra headers.
    void Respond(const std::string& body);
    void WriteResponse(const std::string& status, const std::string& body, bool keepAlive,
                       const CResponseHeaders& headers);
    void RespondStatus(const std::string& status, const std::string& body, bool keepAlive) {
        WriteResponse(status, body, keepAlive, {});
    }

    // The response head without the Date line's time fixed: `now` is the
    // time to write (tests pass a fixed one).
    static std::string ResponseHead(const std::string& status, size_t bodyLength, bool keepAlive,
                                    const CResponseHeaders& headers, std::time_t now);

protected:
    virtual void OnGet(const SHttpRequest& request) = 0;
    virtual void OnPost(const SHttpRequest& request) = 0;

private:
    CHttpRequestParser m_parser;
    bool m_refused = false;
};

}  // namespace korvane
