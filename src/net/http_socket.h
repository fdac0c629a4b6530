// CHttpSocket: one HTTP/1.1 exchange on a non-blocking socket, polled once
// per frame: lookup, connection, request, response, GET redirects.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/http_request.h"
#include "net/http_response_parser.h"
#include "net/url.h"

namespace korvane {

class IHostLookup;
class ITcpStream;
struct SNetAddress;

class CHttpSocket {
public:
    // Result codes below zero (an HTTP status otherwise).
    static constexpr int kCodeBadAddress = -1;   // unresolvable host, invalid or https address
    static constexpr int kCodeSendFailed = -2;   // connection or sending failed
    static constexpr int kCodeReceiveFailed = -3;  // receiving or parsing failed

    // Internal error numbers beside the system's (diagnostics in the result text).
    static constexpr int kErrorNone = 0;
    static constexpr int kErrorBadUrl = 1;
    static constexpr int kErrorHttpsUnsupported = 2;
    static constexpr int kErrorLookup = 3;
    static constexpr int kErrorConnect = 4;
    static constexpr int kErrorSend = 5;
    static constexpr int kErrorReceive = 6;
    static constexpr int kErrorParse = 7;
    static constexpr int kErrorTimeOut = 8;
    static constexpr int kErrorRedirects = 9;

    struct SLimits {
        CHttpResponseParser::SLimits response;
        uint32_t maxRedirects = 5;       // GET redirects followed before failing
        uint32_t timeOutMs = 30000;      // a whole exchange, redirects included
    };

    enum class EStatus { Running, Done, Failed };

    // A GET (empty `body` and `post` false) or a POST of `body`. With a
    // sink the response body goes there instead of memory.
    CHttpSocket(std::string url, bool post, CHttpHeaders headers, std::string body, SLimits limits,
                CHttpResponseParser::CBodySink sink = {});
    ~CHttpSocket();
    CHttpSocket(const CHttpSocket&) = delete;
    CHttpSocket& operator=(const CHttpSocket&) = delete;

    // Rewrites an IPv4 literal host to its NAT64 address before the lookup.
    void SetNat64(bool on) { m_nat64 = on; }
    // Runs what can run without waiting. `nowMs` is a steady clock in
    // milliseconds (the time-out counts from the first poll).
    EStatus Poll(uint64_t nowMs);

    // Once Done: the HTTP status. Once Failed: one of the codes above.
    int Code() const { return m_code; }
    const std::string& Body() const;
    int ErrorNumber() const { return m_errorNumber; }
    int SocketError() const { return m_socketError; }
    // The request bytes last sent (tests and diagnostics).
    const std::string& RequestBytes() const { return m_request; }

private:
    enum class EPhase { Start, Lookup, Connect, Send, Receive, Finished };

    bool Begin(const std::string& url);
    EStatus Fail(int code, int errorNumber, int socketError = 0);
    EStatus StepLookup();
    EStatus StepConnect();
    EStatus StepSend();
    EStatus StepReceive();
    EStatus Complete();
    bool WillRedirect() const;

    std::string m_url;
    bool m_post;
    CHttpHeaders m_headers;
    std::string m_body;
    SLimits m_limits;
    CHttpResponseParser::CBodySink m_sink;
    bool m_nat64 = false;

    EPhase m_phase = EPhase::Start;
    CUrl m_parsed;
    std::unique_ptr<IHostLookup> m_lookup;
    std::vector<SNetAddress> m_addresses;
    size_t m_nextAddress = 0;
    std::unique_ptr<ITcpStream> m_stream;
    std::string m_request;
    size_t m_sent = 0;
    std::unique_ptr<CHttpResponseParser> m_parser;
    uint32_t m_redirects = 0;
    bool m_started = false;
    uint64_t m_startMs = 0;
    int m_code = 0;
    int m_errorNumber = 0;
    int m_socketError = 0;
};

// The NAT64 form of an IPv4 literal ("64:ff9b::c000:0201"); empty when
// `host` is no IPv4 literal.
std::string Nat64Host(const std::string& host);

}  // namespace korvane
