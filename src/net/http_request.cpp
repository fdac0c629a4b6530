// Request heads and bodies, byte for byte.
#include "net/http_request.h"

namespace korvane {
namespace {

std::string Head(const char* method, const std::string& target, const std::string& host) {
    std::string head = method;
    head += ' ';
    // A target without a leading slash gets one: "" becomes "/", and "a?b" becomes "/a?b".
    head += target.empty() || target.front() != '/' ? "/" + target : target;
    head += " HTTP/1.1\r\nHost: " + host + "\r\nUser-Agent: ";
    head += kHttpUserAgent;
    head += "\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\n";
    return head;
}

void AppendHeaders(std::string& request, const CHttpHeaders& headers) {
    for (const auto& [name, value] : headers) request += name + ": " + value + "\r\n";
    // The empty line ends the head. A GET request sends nothing after it.
    request += "\r\n";
}

}  // namespace

std::string BuildGetRequest(const std::string& target, const std::string& host, const CHttpHeaders& headers) {
    std::string request = Head("GET", target, host);
    AppendHeaders(request, headers);
    return request;
}

std::string BuildPostRequest(const std::string& target, const std::string& host, const CHttpHeaders& headers,
                             const std::string& body) {
    std::string request = Head("POST", target, host);
    // Content-Length comes before the caller's headers and counts body bytes, so the body may hold
    // any bytes, NUL included.
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    AppendHeaders(request, headers);
    return request + body;
}

std::string BuildMultipartBody(const std::vector<CMimeMultiPart>& parts, const std::string& boundary) {
    const std::string delimiter = "--" + boundary;
    std::string body;
    for (const CMimeMultiPart& part : parts) {
        // Each part is a delimiter line, its header lines, an empty line, then its content and
        // CRLF. The closing delimiter ends with "--".
        body += delimiter + "\r\n" + part.header + "\r\n\r\n";
        body += part.content;
        body += "\r\n";
    }
    return body + delimiter + "--\r\n";
}

std::string ChooseBoundary(const std::vector<CMimeMultiPart>& parts, long long seconds) {
    const std::string base = std::to_string(seconds);
    std::string boundary = base;
    // A boundary inside a file would end that part early at the server.
    for (int suffix = 1;; ++suffix) {
        bool clash = false;
        for (const CMimeMultiPart& part : parts) {
            if (part.content.find("--" + boundary) != std::string::npos) clash = true;
        }
        if (!clash) return boundary;
        boundary = base + "-" + std::to_string(suffix);
    }
}

std::string PercentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : text) {
        // Only letters, digits and "-._~" pass as they are. Every other byte, including space and
        // each byte of a multi-byte UTF-8 character, becomes "%" and two uppercase hex digits,
        // e.g. a space gives "%20".
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~';
        if (plain) {
            encoded += char(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        }
    }
    return encoded;
}

}  // namespace korvane
