// The exact bytes of requests, form and multipart bodies, percent-encoding.
#include <gtest/gtest.h>

#include "net/http_request.h"

namespace korvane {
namespace {

// Extra headers come out after the fixed ones, sorted by name: X-A before X-B, the reverse of the
// order they were passed in.
TEST(HttpRequest, GetHeadIsWrittenByteForByte) {
    const std::string request = BuildGetRequest("/a?b=1", "example.com", {{"X-B", "2"}, {"X-A", "1"}});
    EXPECT_EQ(request,
              "GET /a?b=1 HTTP/1.1\r\nHost: example.com\r\n"
              "User-Agent: CHttpSocket/1.0 (Windows) Korvane Framework\r\n"
              "Connection: Keep-Alive\r\nCache-Control: no-cache\r\n"
              "X-A: 1\r\nX-B: 2\r\n\r\n");
}

// The first 20 characters cover the request line, its CRLF and "Hos". An empty path becomes "/".
TEST(HttpRequest, PathWithoutLeadingSlashGetsOne) {
    EXPECT_EQ(BuildGetRequest("x", "h", {}).substr(0, 20), "GET /x HTTP/1.1\r\nHos");
    EXPECT_EQ(BuildGetRequest("", "h", {}).substr(0, 19), "GET / HTTP/1.1\r\nHos");
}

// Content-Length 7 is the size of "a=1&b=2". It is written before the caller's headers.
TEST(HttpRequest, PostHasItsLengthBeforeTheExtraHeaders) {
    const std::string request =
        BuildPostRequest("/p", "h", {{"Content-Type", "application/x-www-form-urlencoded"}}, "a=1&b=2");
    EXPECT_EQ(request,
              "POST /p HTTP/1.1\r\nHost: h\r\n"
              "User-Agent: CHttpSocket/1.0 (Windows) Korvane Framework\r\n"
              "Connection: Keep-Alive\r\nCache-Control: no-cache\r\nContent-Length: 7\r\n"
              "Content-Type: application/x-www-form-urlencoded\r\n\r\na=1&b=2");
}

TEST(HttpRequest, MultipartBodyDelimitsEachPart) {
    const std::vector<CMimeMultiPart> parts = {
        {"Content-Disposition: form-data; name=\"k\"", "v"},
        {"Content-Disposition: form-data; name=\"f\"; filename=\"a.bin\"", std::string("\0\1", 2)},
    };
    // Each part is "--boundary", its header, a blank line, the body and a CRLF. A final
    // "--boundary--" closes the body, and the binary bytes pass through as they are.
    EXPECT_EQ(BuildMultipartBody(parts, "123"),
              "--123\r\nContent-Disposition: form-data; name=\"k\"\r\n\r\nv\r\n"
              "--123\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.bin\"\r\n\r\n" +
                  std::string("\0\1", 2) + "\r\n--123--\r\n");
}

// The boundary is the time in decimal. If any part body contains "--" followed by the candidate, a
// counter is added: "-1", then "-2".
TEST(HttpRequest, BoundaryIsTheTimeUnlessAPartHoldsIt) {
    std::vector<CMimeMultiPart> parts = {{"h", "plain"}};
    EXPECT_EQ(ChooseBoundary(parts, 1700000000), "1700000000");
    parts.push_back({"h", "x--1700000000y"});
    // The new part holds "--1700000000", so the bare time cannot be used and "-1" is added.
    EXPECT_EQ(ChooseBoundary(parts, 1700000000), "1700000000-1");
    parts.push_back({"h", "--1700000000-1"});
    // The third part holds "--1700000000-1", which rules out "-1" as well, so "-2" is chosen.
    EXPECT_EQ(ChooseBoundary(parts, 1700000000), "1700000000-2");
}

TEST(HttpRequest, PercentEncodingKeepsOnlyUnreservedBytes) {
    EXPECT_EQ(PercentEncode("aZ09-._~"), "aZ09-._~");
    // Everything except letters, digits and "-._~" becomes '%' plus two upper-case hex digits. A
    // space becomes "%20", '&' "%26", '=' "%3D" and '/' "%2F".
    EXPECT_EQ(PercentEncode("a b&c=d/e"), "a%20b%26c%3Dd%2Fe");
    // A multi-byte UTF-8 character is encoded byte by byte.
    EXPECT_EQ(PercentEncode("\xe3\x81\x82"), "%E3%81%82");
    EXPECT_EQ(PercentEncode(std::string("\0", 1)), "%00");
}

}  // namespace
}  // namespace korvane
