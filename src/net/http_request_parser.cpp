// Request lines, headers and bodies on the server's side.
#include "net/http_request_parser.h"

#include <algorithm>
#include <cctype>

namespace korvane {
namespace {

// Lower-cases a copy byte by byte so header names can be looked up without regard to case; the
// cast to unsigned char keeps bytes above 127 within the range std::tolower accepts.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// True only for a non-empty text of visible ASCII (codes 33 to 126), so a target holding a space,
// tab, control byte or any byte above 126 is refused.
bool IsToken(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return c > 32 && c < 127; });
}

}  // namespace

void CHttpRequestParser::Append(const char* data, size_t size) { m_pending.append(data, size); }

// The status is kept, and Next checks it first, so every later call also returns Failed.
CHttpRequestParser::EResult CHttpRequestParser::Fail(const char* status) {
    m_errorStatus = status;
    return EResult::Failed;
}

CHttpRequestParser::EResult CHttpRequestParser::Next() {
    if (!m_errorStatus.empty()) return EResult::Failed;
    if (!m_headDone) {
        const size_t end = m_pending.find("\r\n\r\n");
        if (end == std::string::npos) {
            // With no blank line yet, the parser waits unless the bytes already pass the cap: with
            // the default 16384, 16385 bytes without CRLFCRLF fail with 431.
            return m_pending.size() > m_limits.maxHeadBytes ? Fail("431 Request Header Fields Too Large")
                                                            : EResult::NeedMore;
        }
        // The cap counts the blank line too: a head whose blank line starts at 16381 is 16385
        // bytes and fails.
        if (end + 4 > m_limits.maxHeadBytes) return Fail("431 Request Header Fields Too Large");
        // The head keeps the last header line's CRLF, so every line ends in one and the header
        // loop stops exactly at head.size().
        const std::string head = m_pending.substr(0, end + 2);
        // Whatever follows the blank line stays pending as the body or the next pipelined request.
        m_pending.erase(0, end + 4);
        // Clears the previous request, whose strings Take may have moved out.
        m_request = SHttpRequest();
        size_t lineEnd = head.find("\r\n");
        const std::string requestLine = head.substr(0, lineEnd);
        const size_t first = requestLine.find(' ');
        // "GET /a HTTP/1.1" gives first 3 and second 6: method "GET", path "/a", version
        // "HTTP/1.1"; any further spaces end up in the version.
        const size_t second = first == std::string::npos ? first : requestLine.find(' ', first + 1);
        if (second == std::string::npos) return Fail("400 Bad Request");
        m_request.method = requestLine.substr(0, first);
        m_request.path = requestLine.substr(first + 1, second - first - 1);
        m_request.version = requestLine.substr(second + 1);
        if (!IsToken(m_request.path) || m_request.version.compare(0, 5, "HTTP/") != 0) return Fail("400 Bad Request");
        // The method is checked after the 400 checks, so a malformed request line gets 400 rather
        // than 405.
        if (m_request.method != "GET" && m_request.method != "POST") return Fail("405 Method Not Allowed");
        for (size_t pos = lineEnd + 2; pos < head.size(); pos = lineEnd + 2) {
            lineEnd = head.find("\r\n", pos);
            const std::string line = head.substr(pos, lineEnd - pos);
            const size_t colon = line.find(':');
            if (colon == std::string::npos || colon == 0) return Fail("400 Bad Request");
            size_t valueStart = colon + 1;
            while (valueStart < line.size() && (line[valueStart] == ' ' || line[valueStart] == '\t')) ++valueStart;
            // Spaces and tabs before the value are skipped but trailing ones are kept; a repeated
            // name keeps its last value.
            m_request.headers[Lower(line.substr(0, colon))] = line.substr(valueStart);
        }
        // A GET never has a body, even if it sends Content-Length.
        m_bodyLength = 0;
        if (m_request.method == "POST") {
            auto length = m_request.headers.find("content-length");
            if (length != m_request.headers.end()) {
                const std::string& digits = length->second;
                // Digits only, so std::stoull cannot throw or accept a sign or blanks; at most 12
                // digits keeps the value far below overflow.
                if (digits.empty() || digits.size() > 12 ||
                    !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return c >= '0' && c <= '9'; })) {
                    return Fail("400 Bad Request");
                }
                m_bodyLength = size_t(std::stoull(digits));
                if (m_bodyLength > m_limits.maxBodyBytes) return Fail("413 Payload Too Large");
            }
            // Chunked request bodies are not taken: the length must be known.
            if (m_request.headers.count("transfer-encoding")) return Fail("400 Bad Request");
        }
        // A later call after NeedMore skips the head and only waits for the body.
        m_headDone = true;
    }
    if (m_pending.size() < m_bodyLength) return EResult::NeedMore;
    m_request.body = m_pending.substr(0, m_bodyLength);
    m_pending.erase(0, m_bodyLength);
    // The next call starts on the next request's head.
    m_headDone = false;
    return EResult::Request;
}

}  // namespace korvane
