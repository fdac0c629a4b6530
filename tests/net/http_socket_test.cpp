// One exchange against servers on 127.0.0.1: the bytes sent, redirects,
// chunked answers, failures and the time-out (on a clock the test moves).
#include <gtest/gtest.h>

#include <thread>

#include "local_http_server.h"
#include "net/http_socket.h"

namespace korvane {
namespace {

using test::CLocalHttpServer;
using test::SReceivedRequest;

// Polls until the exchange ends, with the clock standing at `nowMs`.
CHttpSocket::EStatus RunToEnd(CHttpSocket& socket, uint64_t nowMs = 0) {
    // The clock stays at `nowMs` for every poll, so no time-out can fire while this loops.
    for (;;) {
        const CHttpSocket::EStatus status = socket.Poll(nowMs);
        if (status != CHttpSocket::EStatus::Running) return status;
        std::this_thread::yield();
    }
}

TEST(CHttpSocket, GetSendsTheRequestBytesAndReadsTheBody) {
    CLocalHttpServer server([](const SReceivedRequest&) { return CLocalHttpServer::Answer("hello"); });
    // The "#frag" fragment is not sent. The query stays on the request line, and the Host header
    // carries the port.
    CHttpSocket socket(server.Url("/data.txt?x=1&y=2#frag"), false, {{"X-Key", "v"}}, "", {});
    ASSERT_EQ(RunToEnd(socket), CHttpSocket::EStatus::Done);
    EXPECT_EQ(socket.Code(), 200);
    EXPECT_EQ(socket.Body(), "hello");
    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string host = "127.0.0.1:" + std::to_string(server.Port());
    EXPECT_EQ(server.Requests()[0].Bytes(),
              "GET /data.txt?x=1&y=2 HTTP/1.1\r\nHost: " + host +
                  "\r\nUser-Agent: CHttpSocket/1.0 (Windows) Korvane Framework\r\n"
                  "Connection: Keep-Alive\r\nCache-Control: no-cache\r\nX-Key: v\r\n\r\n");
}

TEST(CHttpSocket, PostSendsLengthAndBody) {
    CLocalHttpServer server([](const SReceivedRequest& request) { return CLocalHttpServer::Answer("got " + request.body); });
    CHttpSocket socket(server.Url("/post"), true, {{"Content-Type", "application/x-www-form-urlencoded"}}, "a=1&b=2", {});
    ASSERT_EQ(RunToEnd(socket), CHttpSocket::EStatus::Done);
    EXPECT_EQ(socket.Body(), "got a=1&b=2");
    ASSERT_EQ(server.Requests().size(), 1u);
    // Content-Length comes before the caller's Content-Type, and the body follows the blank line.
    EXPECT_NE(server.Requests()[0].head.find("\r\nContent-Length: 7\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n"),
              std::string::npos);
}

TEST(CHttpSocket, GetFollowsRedirectsAndPostDoesNot) {
    CLocalHttpServer target([](const SReceivedRequest&) { return CLocalHttpServer::Answer("moved here"); });
    const std::string location = target.Url("/final");
    // An absolute Location points at the second server. The relative "/relative" resolves against
    // this same server.
    CLocalHttpServer server([&location](const SReceivedRequest& request) {
        if (request.Line().find(" /relative ") != std::string::npos) return CLocalHttpServer::Answer("relative ok");
        if (request.Line().find(" /to-relative ") != std::string::npos) {
            return CLocalHttpServer::Answer("", "302 Found", "Location: /relative\r\n");
        }
        return CLocalHttpServer::Answer("see other", "302 Found", "Location: " + location + "\r\n");
    });
    CHttpSocket get(server.Url("/start"), false, {}, "", {});
    ASSERT_EQ(RunToEnd(get), CHttpSocket::EStatus::Done);
    EXPECT_EQ(get.Code(), 200);
    EXPECT_EQ(get.Body(), "moved here");
    EXPECT_EQ(target.Requests().at(0).Line(), "GET /final HTTP/1.1");

    CHttpSocket relative(server.Url("/to-relative"), false, {}, "", {});
    ASSERT_EQ(RunToEnd(relative), CHttpSocket::EStatus::Done);
    EXPECT_EQ(relative.Body(), "relative ok");

    // A POST is not redirected. It ends with the 302 itself and its body, and the target still has
    // only the one GET.
    CHttpSocket post(server.Url("/start"), true, {}, "x", {});
    ASSERT_EQ(RunToEnd(post), CHttpSocket::EStatus::Done);
    EXPECT_EQ(post.Code(), 302);
    EXPECT_EQ(post.Body(), "see other");
    EXPECT_EQ(target.Requests().size(), 1u);
}

TEST(CHttpSocket, EndlessRedirectsStopAtTheCap) {
    std::string self;
    CLocalHttpServer server([&self](const SReceivedRequest&) {
        // Every request is redirected back to the same URL. `self` is set after construction, once
        // the port is known, and the lambda reads it by reference.
        return CLocalHttpServer::Answer("", "301 Moved Permanently", "Location: " + self + "\r\n");
    });
    self = server.Url("/loop");
    CHttpSocket::SLimits limits;
    limits.maxRedirects = 3;
    CHttpSocket socket(self, false, {}, "", limits);
    ASSERT_EQ(RunToEnd(socket), CHttpSocket::EStatus::Failed);
    EXPECT_EQ(socket.Code(), CHttpSocket::kCodeReceiveFailed);
    EXPECT_EQ(socket.ErrorNumber(), CHttpSocket::kErrorRedirects);
    // With maxRedirects 3, the server sees the first request plus three followed redirects, 4 in
    // all; the fourth redirect ends the exchange.
    EXPECT_EQ(server.Requests().size(), 4u);
}

TEST(CHttpSocket, ReadsChunkedAndCloseFramedBodies) {
    CLocalHttpServer chunked([](const SReceivedRequest&) {
        // Two chunks, 3 + 2 bytes, followed by the zero chunk, joined into "abcde".
        return std::string("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n");
    });
    CHttpSocket first(chunked.Url(), false, {}, "", {});
    ASSERT_EQ(RunToEnd(first), CHttpSocket::EStatus::Done);
    EXPECT_EQ(first.Body(), "abcde");

    // No length and no chunks, so the body runs until the server closes.
    CLocalHttpServer closing([](const SReceivedRequest&) { return std::string("HTTP/1.0 200 OK\r\n\r\nto the close"); });
    CHttpSocket second(closing.Url(), false, {}, "", {});
    ASSERT_EQ(RunToEnd(second), CHttpSocket::EStatus::Done);
    EXPECT_EQ(second.Body(), "to the close");
}

TEST(CHttpSocket, FailuresHaveTheirCodes) {
    // Nothing listens on a port just closed.
    uint16_t closedPort = 0;
    {
        CLocalHttpServer gone([](const SReceivedRequest&) { return std::string(); });
        closedPort = gone.Port();
    }
    // With nothing listening, the attempt fails as a send failure, and the socket keeps the system
    // error.
    CHttpSocket refused("http://127.0.0.1:" + std::to_string(closedPort) + "/", false, {}, "", {});
    ASSERT_EQ(RunToEnd(refused), CHttpSocket::EStatus::Failed);
    EXPECT_EQ(refused.Code(), CHttpSocket::kCodeSendFailed);
    EXPECT_NE(refused.SocketError(), 0);

    // An empty host cannot be connected to and is reported as a bad address.
    CHttpSocket invalid("http://:80/", false, {}, "", {});
    ASSERT_EQ(RunToEnd(invalid), CHttpSocket::EStatus::Failed);
    EXPECT_EQ(invalid.Code(), CHttpSocket::kCodeBadAddress);

    CLocalHttpServer garbage([](const SReceivedRequest&) { return std::string("NOT HTTP AT ALL\r\n\r\n"); });
    CHttpSocket parse(garbage.Url(), false, {}, "", {});
    ASSERT_EQ(RunToEnd(parse), CHttpSocket::EStatus::Failed);
    EXPECT_EQ(parse.Code(), CHttpSocket::kCodeReceiveFailed);
    EXPECT_EQ(parse.ErrorNumber(), CHttpSocket::kErrorParse);
}

TEST(CHttpSocket, HttpsIsRefusedAndNeverSentInTheClear) {
    CLocalHttpServer server([](const SReceivedRequest&) { return CLocalHttpServer::Answer("plain"); });
    // The URL points at a plain HTTP server, so any bytes sent would show up there as a
    // connection.
    CHttpSocket socket("https://127.0.0.1:" + std::to_string(server.Port()) + "/secret", false, {}, "", {});
    ASSERT_EQ(RunToEnd(socket), CHttpSocket::EStatus::Failed);
    EXPECT_EQ(socket.Code(), CHttpSocket::kCodeBadAddress);
    EXPECT_EQ(socket.ErrorNumber(), CHttpSocket::kErrorHttpsUnsupported);
    // A redirect to https is refused the same way.
    CLocalHttpServer redirecting([&server](const SReceivedRequest&) {
        return CLocalHttpServer::Answer("", "302 Found",
                                        "Location: https://127.0.0.1:" + std::to_string(server.Port()) + "/\r\n");
    });
    CHttpSocket redirected(redirecting.Url(), false, {}, "", {});
    ASSERT_EQ(RunToEnd(redirected), CHttpSocket::EStatus::Failed);
    EXPECT_EQ(redirected.ErrorNumber(), CHttpSocket::kErrorHttpsUnsupported);
    // Zero connections means neither the direct https URL nor the redirect to one sent anything in
    // the clear.
    EXPECT_EQ(server.Connections(), 0);
}

// The server never answers. The test moves the clock by hand, so it needs no real waiting.
TEST(CHttpSocket, SilentServerTimesOut) {
    CLocalHttpServer silent([](const SReceivedRequest&) { return std::string(); });
    CHttpSocket::SLimits limits;
    limits.timeOutMs = 5000;
    CHttpSocket socket(silent.Url(), false, {}, "", limits);
    // The request goes out while the clock stands at 1000 ms.
    while (silent.Requests().empty()) {
        ASSERT_EQ(socket.Poll(1000), CHttpSocket::EStatus::Running);
        std::this_thread::yield();
    }
    // Every earlier poll ran at 1000, so the 5000 ms limit runs out at 6000. 5999 is still inside
    // it, and reaching 6000 fails.
    EXPECT_EQ(socket.Poll(5999), CHttpSocket::EStatus::Running);
    EXPECT_EQ(socket.Poll(6000), CHttpSocket::EStatus::Failed);
    EXPECT_EQ(socket.Code(), CHttpSocket::kCodeReceiveFailed);
    EXPECT_EQ(socket.ErrorNumber(), CHttpSocket::kErrorTimeOut);
}

// The 303 page's body is skipped. Only the body of the final answer reaches the sink, and Body()
// stays empty because the sink took it.
TEST(CHttpSocket, BodyGoesToTheSinkAndRedirectBodiesDoNot) {
    CLocalHttpServer target([](const SReceivedRequest&) { return CLocalHttpServer::Answer("file bytes"); });
    const std::string location = target.Url("/f");
    CLocalHttpServer server([&location](const SReceivedRequest&) {
        return CLocalHttpServer::Answer("redirect page", "303 See Other", "Location: " + location + "\r\n");
    });
    std::string written;
    CHttpSocket socket(server.Url(), false, {}, "", {}, [&written](const char* data, size_t size) {
        written.append(data, size);
        return true;
    });
    ASSERT_EQ(RunToEnd(socket), CHttpSocket::EStatus::Done);
    EXPECT_EQ(written, "file bytes");
    EXPECT_EQ(socket.Body(), "");
}

TEST(Nat64Host, WritesIpv4LiteralsInHexadecimalGroups) {
    EXPECT_EQ(Nat64Host("192.0.2.1"), "64:ff9b::c000:0201");
    // 10, 20, 30 and 255 are 0a, 14, 1e and ff in hex.
    EXPECT_EQ(Nat64Host("10.20.30.255"), "64:ff9b::0a14:1eff");
    // A name that is not an IPv4 literal, an octet over 255, or trailing text gives an empty
    // string.
    EXPECT_EQ(Nat64Host("example.com"), "");
    EXPECT_EQ(Nat64Host("1.2.3.256"), "");
    EXPECT_EQ(Nat64Host("1.2.3.4x"), "");
}

}  // namespace
}  // namespace korvane
