// Splitting addresses: hosts, ports, IPv6 literals, paths, queries, fragments.
#include <gtest/gtest.h>

#include "net/url.h"

namespace korvane {
namespace {

// Each row gives an address, whether Parse must accept it, and for accepted ones the expected
// host, port, request target and Host header. Rejected rows leave the other fields empty because
// they are never checked.
struct SUrlCase {
    const char* text;
    bool valid;
    const char* host;
    uint16_t port;
    const char* target;
    const char* hostHeader;
};

TEST(CUrl, SplitsAddressesIntoTheirParts) {
    // Port 0 and an empty port both fall back to 80, and port 80 is left out of the Host header.
    // 65535 is the highest port accepted; 65536 and non-digits are refused. IPv6 literals lose
    // their brackets in Host() but keep them in the header. A query with no path gets "/" in front
    // of it. An address without a scheme is accepted. An empty host, an unclosed bracket, text
    // after the bracket, and the empty string are all refused.
    const SUrlCase cases[] = {
        {"http://example.com", true, "example.com", 80, "/", "example.com"},
        {"http://example.com/", true, "example.com", 80, "/", "example.com"},
        {"http://example.com:8080/a/b.txt", true, "example.com", 8080, "/a/b.txt", "example.com:8080"},
        {"http://example.com:0/x", true, "example.com", 80, "/x", "example.com"},
        {"http://example.com:/x", true, "example.com", 80, "/x", "example.com"},
        // The query stays on the request; the fragment never leaves.
        {"http://h/s.php?mode=info&id=1#top", true, "h", 80, "/s.php?mode=info&id=1", "h"},
        {"http://h?x=1", true, "h", 80, "/?x=1", "h"},
        {"http://[::1]:8000/p", true, "::1", 8000, "/p", "[::1]:8000"},
        {"http://[64:ff9b::c000:201]/", true, "64:ff9b::c000:201", 80, "/", "[64:ff9b::c000:201]"},
        {"example.com/no-scheme", true, "example.com", 80, "/no-scheme", "example.com"},
        {"http://h:65535/", true, "h", 65535, "/", "h:65535"},
        {"http://h:65536/", false, "", 0, "", ""},
        {"http://h:8o/", false, "", 0, "", ""},
        {"http:///path", false, "", 0, "", ""},
        {"http://[::1/", false, "", 0, "", ""},
        {"http://[::1]x/", false, "", 0, "", ""},
        {"", false, "", 0, "", ""},
    };
    // Each row gets a new CUrl so no earlier parse carries over. The address is streamed into
    // every check, so a failure names its row. ASSERT stops the loop at the first wrong verdict.
    for (const SUrlCase& test : cases) {
        CUrl url;
        ASSERT_EQ(url.Parse(test.text), test.valid) << test.text;
        // For a refused address only the verdict counts.
        if (!test.valid) continue;
        EXPECT_EQ(url.Host(), test.host) << test.text;
        EXPECT_EQ(url.Port(), test.port) << test.text;
        EXPECT_EQ(url.RequestTarget(), test.target) << test.text;
        EXPECT_EQ(url.HostHeader(), test.hostHeader) << test.text;
    }
}

// The https check ignores case. The same object is parsed twice, so the second Parse must replace
// the scheme of the first. Scheme() keeps the "://" separator.
TEST(CUrl, KnowsHttpsWhateverTheCase) {
    CUrl url;
    ASSERT_TRUE(url.Parse("HTTPS://secure.example/"));
    EXPECT_TRUE(url.IsHttps());
    ASSERT_TRUE(url.Parse("http://plain.example/"));
    EXPECT_FALSE(url.IsHttps());
    EXPECT_EQ(url.Scheme(), "http://");
}

}  // namespace
}  // namespace korvane
