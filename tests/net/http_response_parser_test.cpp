// Parsing responses: framing by length, chunks and close; headers; caps;
// any split of the bytes gives the same result.
#include <gtest/gtest.h>

#include "net/http_response_parser.h"

namespace korvane {
namespace {

// One response fed to the parser, together with whether it should complete and the status and body
// expected.
struct SParseCase {
    const char* name;
    std::string bytes;
    bool closeAfter;  // the peer closes after the bytes
    bool ok;
    // The status is checked even for failing cases: it stays 0 when the status line was never
    // accepted, and 200 when the failure comes later.
    int status;
    std::string body;
};

std::vector<SParseCase> Cases() {
    return {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, true, 200, "hello"},
        {"zero length", "HTTP/1.1 204 No Content\r\n\r\n", false, true, 204, ""},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6;ext=1\r\n world\r\n0\r\nX-T: 1\r\n\r\n",
         false, true, 200, "hello world"},
        {"chunk size in upper case", "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\nA\r\n0123456789\r\n0\r\n\r\n",
         false, true, 200, "0123456789"},
        {"close framed", "HTTP/1.0 200 OK\r\nConnection: close\r\n\r\nuntil the end", true, true, 200, "until the end"},
        {"interim answer skipped", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok",
         false, true, 201, "ok"},
        {"continuation line", "HTTP/1.1 302 Found\r\nLocation: /a\r\n  b\r\nContent-Length: 0\r\n\r\n", false, true, 302, ""},
        {"cut short by close", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", true, false, 200, ""},
        {"bad status line", "HTTP/1.1200\r\n\r\n", false, false, 0, ""},
        {"no HTTP", "FTP/1.1 200 OK\r\n\r\n", false, false, 0, ""},
        {"header without name", "HTTP/1.1 200 OK\r\n: v\r\n\r\n", false, false, 200, ""},
        {"header without colon", "HTTP/1.1 200 OK\r\nnocolon\r\n\r\n", false, false, 200, ""},
        {"continuation first", "HTTP/1.1 200 OK\r\n x\r\n\r\n", false, false, 200, ""},
        {"bad length", "HTTP/1.1 200 OK\r\nContent-Length: 1x\r\n\r\n", false, false, 200, ""},
        {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false, false, 200, ""},
        {"chunk without CRLF", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nab", false, false, 200, ""},
        {"no status line end", "HTTP/1.1 200 OK", true, false, 0, ""},
    };
}

// Each case is fed once in a single piece and once a byte at a time. Both must give the same
// result, so no framing may depend on where reads split the bytes.
TEST(CHttpResponseParser, ParsesEachFramingWholeAndByteByByte) {
    for (const SParseCase& test : Cases()) {
        for (bool byteByByte : {false, true}) {
            CHttpResponseParser parser;
            bool fed = true;
            if (byteByByte) {
                // Feed comes before `&& fed`, so every byte is still fed after a failure; the
                // opposite order would stop feeding as soon as one call failed.
                for (char c : test.bytes) fed = parser.Feed(&c, 1) && fed;
            } else {
                fed = parser.Feed(test.bytes.data(), test.bytes.size());
            }
            // Called only for close-framed cases. The closing of the connection is what ends such
            // a body.
            if (test.closeAfter) fed = parser.FinishOnClose() && fed;
            const bool ok = fed && parser.IsDone();
            EXPECT_EQ(ok, test.ok) << test.name << (byteByByte ? " (byte by byte)" : "") << ": " << parser.Error();
            EXPECT_EQ(parser.Status(), test.status) << test.name;
            // The body is compared only for cases that complete; a failed parse has no body to
            // expect.
            if (test.ok) {
                EXPECT_EQ(parser.Body(), test.body) << test.name;
            }
        }
    }
}

TEST(CHttpResponseParser, HeaderNamesAreLowerCasedAndValuesTrimmed) {
    CHttpResponseParser parser;
    // The header name is sent in upper case and its value after three spaces. It must be found by
    // the lower-case name and come back trimmed.
    const std::string bytes = "HTTP/1.1 301 Moved\r\nLOCATION:   http://x/\r\nContent-Length: 0\r\n\r\n";
    ASSERT_TRUE(parser.Feed(bytes.data(), bytes.size()));
    ASSERT_TRUE(parser.IsDone());
    ASSERT_NE(parser.FindHeader("location"), nullptr);
    EXPECT_EQ(*parser.FindHeader("location"), "http://x/");
}

TEST(CHttpResponseParser, HeadOverItsCapFails) {
    CHttpResponseParser::SLimits limits;
    // A 64-byte cap, well below the head of more than 100 bytes that follows.
    limits.maxHeadBytes = 64;
    CHttpResponseParser parser(limits);
    const std::string bytes = "HTTP/1.1 200 OK\r\nX-Long: " + std::string(100, 'a') + "\r\n\r\n";
    EXPECT_FALSE(parser.Feed(bytes.data(), bytes.size()));
    EXPECT_TRUE(parser.IsFailed());
    // A head that never ends fails at the cap too, without a line end.
    CHttpResponseParser endless(limits);
    // There is no line end at all, so the failure has to come from the number of buffered bytes
    // alone.
    const std::string noEnd = "HTTP/1.1 200 OK\r\nX: " + std::string(100, 'a');
    EXPECT_FALSE(endless.Feed(noEnd.data(), noEnd.size()));
}

TEST(CHttpResponseParser, BodyOverItsCapFailsForEveryFraming) {
    CHttpResponseParser::SLimits limits;
    limits.maxBodyBytes = 4;
    // Five bytes by length, then 3 + 3 = 6 bytes in chunks, then five bytes framed by close. Each
    // goes over the 4-byte cap.
    const std::string responses[] = {
        "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n3\r\ndef\r\n0\r\n\r\n",
        "HTTP/1.1 200 OK\r\n\r\nhello",
    };
    for (const std::string& bytes : responses) {
        CHttpResponseParser parser(limits);
        // FinishOnClose runs only if Feed succeeded. Both paths must end in false.
        EXPECT_FALSE(parser.Feed(bytes.data(), bytes.size()) && parser.FinishOnClose()) << bytes;
    }
    // Exactly at the cap is fine.
    CHttpResponseParser parser(limits);
    const std::string fits = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabcd";
    EXPECT_TRUE(parser.Feed(fits.data(), fits.size()));
    EXPECT_TRUE(parser.IsDone());
}

TEST(CHttpResponseParser, SinkReceivesTheBodyAndMayStopIt) {
    std::string written;
    // Body bytes given to the sink are not also kept in Body().
    CHttpResponseParser parser(CHttpResponseParser::SLimits{}, [&written](const char* data, size_t size) {
        written.append(data, size);
        return true;
    });
    const std::string bytes = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc";
    ASSERT_TRUE(parser.Feed(bytes.data(), bytes.size()));
    EXPECT_EQ(written, "abc");
    EXPECT_EQ(parser.Body(), "");
    // A sink that returns false makes Feed fail.
    CHttpResponseParser refusing(CHttpResponseParser::SLimits{}, [](const char*, size_t) { return false; });
    EXPECT_FALSE(refusing.Feed(bytes.data(), bytes.size()));
}

}  // namespace
}  // namespace korvane
