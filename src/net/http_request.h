// The bytes of HTTP requests the client sends: request heads, form and
// multipart bodies, percent-encoding.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Extra request headers, written in ascending byte order of their names.
using CHttpHeaders = std::map<std::string, std::string>;

inline constexpr std::string_view kHttpUserAgent = "CHttpSocket/1.0 (Windows) Korvane Framework";

// "GET target HTTP/1.1" with Host, User-Agent, Connection, Cache-Control,
// the extra headers and the empty line.
std::string BuildGetRequest(const std::string& target, const std::string& host, const CHttpHeaders& headers);
// The same head for "POST" with Content-Length before the extra headers,
// then the body.
std::string BuildPostRequest(const std::string& target, const std::string& host, const CHttpHeaders& headers,
                             const std::string& body);

// One part of a multipart body.
struct CMimeMultiPart {
    std::string header;   // header lines without the final line break
    std::string content;  // text or file bytes
};

// Each part as "--" boundary CRLF header CRLF CRLF content CRLF, then
// "--" boundary "--" CRLF.
std::string BuildMultipartBody(const std::vector<CMimeMultiPart>& parts, const std::string& boundary);

// A boundary from `seconds` (the time in seconds since 1970, as decimal
// text) that no part's content contains; a clash gains "-1", "-2", ….
std::string ChooseBoundary(const std::vector<CMimeMultiPart>& parts, long long seconds);

// Letters, digits and "-" "." "_" "~" stay; every other byte becomes "%XX".
std::string PercentEncode(std::string_view text);

}  // namespace korvane
