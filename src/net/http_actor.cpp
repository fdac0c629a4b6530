// Parsing requests off a connection and writing HTTP/1.1 responses.
#include "net/http_actor.h"

#include <algorithm>
#include <cctype>

namespace korvane {
namespace {

std::string HttpDate(std::time_t now) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm gmt{};
    // If gmtime fails, the fields stay zero. The modulo keeps both name tables in range either
    // way.
    if (const std::tm* converted = std::gmtime(&now)) gmt = *converted;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %d %02d:%02d:%02d GMT", kDays[gmt.tm_wday % 7], gmt.tm_mday,
                  kMonths[gmt.tm_mon % 12], gmt.tm_year + 1900, gmt.tm_hour, gmt.tm_min, gmt.tm_sec);
    return text;
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

}  // namespace

void CHttpActor::Receive(const char* data, size_t size) {
    if (m_refused) return;
    m_parser.Append(data, size);
    // One chunk may complete several pipelined requests. Each is handled in order until the parser
    // needs more bytes.
    for (;;) {
        const CHttpRequestParser::EResult result = m_parser.Next();
        if (result == CHttpRequestParser::EResult::NeedMore) return;
        if (result == CHttpRequestParser::EResult::Failed) {
            // The parser's error status doubles as the body. The connection is not kept alive, and
            // m_refused makes later bytes ignored and IsFinished true.
            RespondStatus(m_parser.ErrorStatus(), m_parser.ErrorStatus(), false);
            m_refused = true;
            return;
        }
        const SHttpRequest request = m_parser.Take();
        // Any method other than POST, HEAD included, is handled as a GET.
        if (request.method == "POST") {
            OnPost(request);
        } else {
            OnGet(request);
        }
    }
}

void CHttpActor::Respond(const std::string& body) { WriteResponse("200 OK", body, true, {}); }

std::string CHttpActor::ResponseHead(const std::string& status, size_t bodyLength, bool keepAlive,
                                     const CResponseHeaders& headers, std::time_t now) {
    // Writes the head in a fixed order: status, Date, Connection, Content-Length, the caller's
    // headers, then a default type if needed.
    std::string head = "HTTP/1.1 " + status + "\r\nDate: " + HttpDate(now) + "\r\n";
    head += "Connection: ";
    head += keepAlive ? "Keep-Alive" : "close";
    head += "\r\nContent-Length: " + std::to_string(bodyLength) + "\r\n";
    bool typed = false;
    for (const auto& [name, value] : headers) {
        head += name + ": " + value + "\r\n";
        typed = typed || SameNameIgnoringCase(name, "content-type");
    }
    // When none of the caller's headers is Content-Type, in any letter case, the body is labelled
    // text/html.
    if (!typed) head += "Content-Type: text/html\r\n";
    return head + "\r\n";
}

void CHttpActor::WriteResponse(const std::string& status, const std::string& body, bool keepAlive,
                               const CResponseHeaders& headers) {
    // Head and body are queued as one string for the server to send.
    m_output.push_back(ResponseHead(status, body.size(), keepAlive, headers, std::time(nullptr)) + body);
}

}  // namespace korvane
