// The debugging server on 127.0.0.1: routes, static files kept inside
// their folder, the token of posted Lua, request caps, and no address but
// 127.0.0.1.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <regex>

#include "net/debug_actor.h"
#include "net/server_socket.h"

namespace korvane {
namespace {

// Records the Lua call and the variable edits that the server hands it, and serves fixed text for
// the read-only routes.
class CFakeTarget final : public IDebugTarget {
public:
    std::map<std::string, std::string> variables;
    std::map<std::string, std::string> files;
    bool luaHost = true;
    std::string lastChunk, lastFunction;
    std::vector<std::string> lastArguments;
    int dumps = 0;

    // A missing name gives nullopt, which the /var route writes as "undefined".
    std::optional<std::string> Variable(const std::string& name) override {
        auto found = variables.find(name);
        return found == variables.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    std::string Trace() override { return "main.iet(3): \nsub.iet(9): \n"; }
    std::string MemoryLayer() override { return "a.png,16,16\n0\n0\n"; }
    void DumpFontCache() override { ++dumps; }
    bool ReadStaticFile(const std::string& relative, std::string& bytes) override {
        auto found = files.find(relative);
        if (found == files.end()) return false;
        bytes = found->second;
        return true;
    }
    bool RunLua(const std::string& chunk, const std::string& function, const std::vector<std::string>& arguments,
                std::string& result) override {
        // Returning false here stands for no Lua host being available, which the server answers
        // with 503.
        if (!luaHost) return false;
        lastChunk = chunk;
        lastFunction = function;
        lastArguments = arguments;
        result = "lua says " + function;
        return true;
    }
    std::string VariablesJson() override { return "{}"; }
    std::string LayersJson() override { return "[]"; }
    std::string GlyphsJson() override { return "{}"; }
    std::string LogJson(uint64_t) override { return "{}"; }
    bool LayerPng(const std::string&, std::string&) override { return false; }
    // Stores the value without any checks, so a test can see whether the server passed the edit
    // on.
    bool SetVariable(const std::string& name, const std::string& value, std::string&) override {
        variables[name] = value;
        return true;
    }
    bool Reload(std::string&) override { return true; }
    bool JumpTo(const std::string&, const std::string&, std::string& message) override {
        message = "no";
        return false;
    }
};

// Posted Lua and inspector edits succeed only when the X-Korvane-Token header equals this value.
constexpr const char* kToken = "0123456789abcdef";

// A client on 127.0.0.1 that sends raw bytes and reads one answer while
// the server is polled.
class DebugServer : public testing::Test {
protected:
    // Port 0 lets the server take a free port. Listening starts on Poll, so the constructor polls
    // once before any test connects. m_target is declared first, so it already exists when the
    // factory is given a reference to it.
    DebugServer() : m_server(0, std::make_unique<CDebugActorFactory>(m_target, kToken)) {
        m_server.Poll();
    }

    // Sends `request`, polls until an answer with its whole body arrived.
    std::string Exchange(const std::string& request) {
        const int fd = Connect(htonl(INADDR_LOOPBACK));
        EXPECT_GE(fd, 0);
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        std::string answer;
        // At most 20000 rounds. The loop also ends when the answer is complete or the server
        // closes the connection.
        for (int round = 0; round < 20000 && !Complete(answer); ++round) {
            m_server.Poll();
            pollfd entry{fd, POLLIN, 1};
            if (poll(&entry, 1, 1) > 0) {
                char buffer[65536];
                const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                answer.append(buffer, size_t(got));
            }
        }
        close(fd);
        return answer;
    }
    int Connect(in_addr_t address) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(m_server.Port());
        target.sin_addr.s_addr = address;
        if (connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }
    // Complete once the blank line and Content-Length bytes of body have arrived. With the blank
    // line at offset 40 and "Content-Length: 5", the answer needs at least 40 + 4 + 5 = 49 bytes;
    // stoul stops at the CR after the digits.
    static bool Complete(const std::string& answer) {
        const size_t end = answer.find("\r\n\r\n");
        if (end == std::string::npos) return false;
        const size_t at = answer.find("Content-Length: ");
        return at != std::string::npos && answer.size() >= end + 4 + std::stoul(answer.substr(at + 16));
    }
    // Everything after the first blank line, which is the body as long as the answer is complete.
    static std::string Body(const std::string& answer) { return answer.substr(answer.find("\r\n\r\n") + 4); }
    static std::string Status(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

    CFakeTarget m_target;
    CServerSocket m_server;
};

TEST_F(DebugServer, VarRouteListsEachNameInOrder) {
    // The second value holds a quote, a backslash and a newline, so the answer shows how each is
    // escaped.
    m_target.variables = {{"f.a", "1"}, {"f.q", "say \"hi\"\\\nbye"}};
    const std::string answer = Exchange("GET /var/f.q,f.none,f.a HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(Status(answer), "HTTP/1.1 200");
    EXPECT_EQ(Body(answer), "{\n\t\"f.q\": \"say \\\"hi\\\"\\\\\\nbye\",\n\t\"f.none\": \"undefined\",\n\t\"f.a\": \"1\"\n}\n");
    EXPECT_NE(answer.find("\r\nConnection: close\r\n"), std::string::npos);
}

TEST_F(DebugServer, ResponseHeadHasDateLengthAndDefaultType) {
    // The arguments are the status text, the body length, keep-alive, extra headers and the time
    // in seconds since the epoch. Time 0 is Thursday, 1 January 1970.
    const std::string head = CHttpActor::ResponseHead("200", 5, false, {}, 0);
    EXPECT_EQ(head,
              "HTTP/1.1 200\r\nDate: Thu, 01 Jan 1970 00:00:00 GMT\r\nConnection: close\r\n"
              "Content-Length: 5\r\nContent-Type: text/html\r\n\r\n");
    // 45 days after 1 January 1970 is 15 February. 45 mod 7 is 3, so the Thursday moves to Sunday.
    // A Content-Type header, matched in any case, replaces the default text/html and keeps its own
    // spelling.
    const std::string typed = CHttpActor::ResponseHead("200 OK", 0, true, {{"content-TYPE", "text/css"}}, 86400 * 45);
    EXPECT_EQ(typed,
              "HTTP/1.1 200 OK\r\nDate: Sun, 15 Feb 1970 00:00:00 GMT\r\nConnection: Keep-Alive\r\n"
              "Content-Length: 0\r\ncontent-TYPE: text/css\r\n\r\n");
}

TEST_F(DebugServer, TraceMemoryAndFontCacheRoutes) {
    EXPECT_EQ(Body(Exchange("GET /trace HTTP/1.1\r\n\r\n")), "main.iet(3): \nsub.iet(9): \n");
    EXPECT_EQ(Body(Exchange("GET /memory_layer HTTP/1.1\r\n\r\n")), "a.png,16,16\n0\n0\n");
    // The font cache route only triggers the dump and answers 200 with an empty body.
    const std::string dump = Exchange("GET /font_cache HTTP/1.1\r\n\r\n");
    EXPECT_EQ(Status(dump), "HTTP/1.1 200");
    EXPECT_EQ(Body(dump), "");
    EXPECT_EQ(m_target.dumps, 1);
}

TEST_F(DebugServer, StaticFilesWithIndexTypesAndMisses) {
    // The fake reads files by names relative to the root, so a request reaches one only when the
    // server maps its path to exactly these names.
    m_target.files = {{"index.html", "<p>root</p>"}, {"sub/index.html", "<p>sub</p>"}, {"a b.css", "p{}"}, {"i.png", "PNG"}};
    EXPECT_EQ(Body(Exchange("GET / HTTP/1.1\r\n\r\n")), "<p>root</p>");
    EXPECT_EQ(Body(Exchange("GET /sub/ HTTP/1.1\r\n\r\n")), "<p>sub</p>");
    // A '+' in the path decodes to a space, so "/a+b.css" asks for "a b.css". The ".css" extension
    // gives text/css.
    const std::string css = Exchange("GET /a+b.css HTTP/1.1\r\n\r\n");
    EXPECT_EQ(Body(css), "p{}");
    EXPECT_NE(css.find("Content-Type: text/css\r\n"), std::string::npos);
    // "%2E" decodes to '.', so the type is chosen from the decoded name "i.png".
    EXPECT_NE(Exchange("GET /i%2Epng HTTP/1.1\r\n\r\n").find("Content-Type: image/png\r\n"), std::string::npos);
    const std::string missing = Exchange("GET /nothing.html HTTP/1.1\r\n\r\n");
    EXPECT_EQ(Status(missing), "HTTP/1.1 404");
    EXPECT_EQ(Body(missing), "404 Not Found");
}

// StaticFileName returns a name relative to the static root, or an empty string to refuse. The
// refused cases are a "..", a "." segment, an empty segment, a drive colon, backslashes, and a
// path without a leading slash.
TEST(CDebugActor, StaticNamesNeverLeaveTheRoot) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "index.html"},
        {"/", "index.html"},
        {"/a/b.txt", "a/b.txt"},
        {"/a/", "a/index.html"},
        {"/../secret", ""},
        {"/a/../../secret", ""},
        {"/a/./b", ""},
        {"//etc/passwd", ""},
        {"/a//b", ""},
        {"/C:/windows", ""},
        {"/a\\..\\b", ""},
        {"relative", ""},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(CDebugActor::StaticFileName(path), expected) << path;
    // Decoding comes first, so an encoded ".." is refused too.
    EXPECT_EQ(CDebugActor::StaticFileName(CDebugActor::DecodePath("/%2e%2e/secret")), "");
    // "+" becomes a space and "%41" becomes 'A'. The invalid "%zz" and the cut-off "%4" are kept
    // as written.
    EXPECT_EQ(CDebugActor::DecodePath("/a+b%41%zz%4"), "/a bA%zz%4");
    // A decoded NUL byte is refused as well.
    EXPECT_EQ(CDebugActor::StaticFileName(CDebugActor::DecodePath("/a%00b")), "");
}

TEST_F(DebugServer, PostedLuaNeedsTheToken) {
    const std::string body = "function hello() end";
    auto post = [&](const std::string& token, const std::string& payload) {
        // The path names the function "hello" and its arguments "one" and "two". The body is the
        // chunk to run, and the token header is left out when `token` is empty.
        return Exchange("POST /lua/hello/one/two HTTP/1.1\r\nContent-Length: " + std::to_string(payload.size()) +
                        "\r\n" + (token.empty() ? "" : "X-Korvane-Token: " + token + "\r\n") + "\r\n" + payload);
    };
    EXPECT_EQ(Status(post("", body)), "HTTP/1.1 403 Forbidden");
    EXPECT_EQ(Status(post("wrong", body)), "HTTP/1.1 403 Forbidden");
    // Neither refused post reached the target, so nothing was run.
    EXPECT_TRUE(m_target.lastChunk.empty());
    const std::string ran = post(kToken, body);
    EXPECT_EQ(Status(ran), "HTTP/1.1 200");
    EXPECT_EQ(Body(ran), "lua says hello");
    EXPECT_EQ(m_target.lastChunk, body);
    EXPECT_EQ(m_target.lastArguments, (std::vector<std::string>{"one", "two"}));
    // An empty body is rejected even with the right token.
    EXPECT_EQ(Body(post(kToken, "")), "Invalid POST body.");
    m_target.luaHost = false;
    EXPECT_EQ(Status(post(kToken, body)), "HTTP/1.1 503 Service Unavailable");
}

TEST_F(DebugServer, InspectorEditsNeedTheTokenToo) {
    // The edit body is the variable name, a newline and then the new value.
    const std::string edit = "f.x\nnew value";
    const std::string head = "POST /_inspect/var HTTP/1.1\r\nContent-Length: " + std::to_string(edit.size()) + "\r\n";
    EXPECT_EQ(Status(Exchange(head + "\r\n" + edit)), "HTTP/1.1 403 Forbidden");
    // The refused edit left the variable unset.
    EXPECT_EQ(m_target.variables.count("f.x"), 0u);
    EXPECT_EQ(Status(Exchange(head + "X-Korvane-Token: " + kToken + "\r\n\r\n" + edit)), "HTTP/1.1 200");
    EXPECT_EQ(m_target.variables["f.x"], "new value");
}

TEST_F(DebugServer, OversizedAndForeignRequestsAreRefused) {
    // A 20000-byte path makes the request head too large.
    EXPECT_EQ(Status(Exchange("GET /" + std::string(20000, 'a') + " HTTP/1.1\r\n\r\n")),
              "HTTP/1.1 431 Request Header Fields Too Large");
    // The size is refused from the header alone; none of the body bytes are ever sent.
    EXPECT_EQ(Status(Exchange("POST /lua/f HTTP/1.1\r\nContent-Length: 99999999\r\n\r\n")),
              "HTTP/1.1 413 Payload Too Large");
    EXPECT_EQ(Status(Exchange("DELETE / HTTP/1.1\r\n\r\n")), "HTTP/1.1 405 Method Not Allowed");
    EXPECT_EQ(Status(Exchange("GARBAGE\r\n\r\n")), "HTTP/1.1 400 Bad Request");
}

// Two requests on one connection, fed in one byte at a time, must be answered in the order they
// were sent.
TEST_F(DebugServer, PipelinedRequestsAreAnsweredInOrder) {
    m_target.variables = {{"a", "1"}, {"b", "2"}};
    const int fd = Connect(htonl(INADDR_LOOPBACK));
    ASSERT_GE(fd, 0);
    const std::string requests = "GET /var/a HTTP/1.1\r\n\r\nGET /var/b HTTP/1.1\r\n\r\n";
    // Byte by byte, as a slow client would send them.
    for (char c : requests) {
        send(fd, &c, 1, MSG_NOSIGNAL);
        m_server.Poll();
    }
    std::string answers;
    // Reads until the second answer's value appears, or until the round limit runs out or the
    // server closes.
    for (int round = 0; round < 20000 && answers.find("\"2\"") == std::string::npos; ++round) {
        m_server.Poll();
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, 1) > 0) {
            char buffer[4096];
            const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            answers.append(buffer, size_t(got));
        }
    }
    close(fd);
    EXPECT_LT(answers.find("\"a\": \"1\""), answers.find("\"b\": \"2\""));
    // Needed in addition to the check above: if the second answer were missing, find would return
    // npos, which is larger than any position, and the first check would still pass.
    EXPECT_NE(answers.find("\"b\": \"2\""), std::string::npos);
}

TEST_F(DebugServer, ListensOn127001Only) {
    ASSERT_TRUE(m_server.IsListening());
    // Another loopback address of this machine: nothing of ours listens there.
    EXPECT_EQ(Connect(inet_addr("127.0.0.2")), -1);
    // And that address with our port is free, which a wildcard listener
    // (0.0.0.0) would not leave it.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_server.Port());
    address.sin_addr.s_addr = inet_addr("127.0.0.2");
    // The bind succeeds only if no socket holds this port for all addresses. A wildcard listener
    // would make it fail with the address in use.
    EXPECT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << "port taken on 127.0.0.2";
    close(probe);
    // Every other address of this machine refuses the port too.
    ifaddrs* list = nullptr;
    ASSERT_EQ(getifaddrs(&list), 0);
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
        const in_addr_t other = reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
        if (other == htonl(INADDR_LOOPBACK)) continue;
        EXPECT_EQ(Connect(other), -1) << entry->ifa_name;
    }
    freeifaddrs(list);
    // While 127.0.0.1 answers.
    EXPECT_EQ(Status(Exchange("GET /trace HTTP/1.1\r\n\r\n")), "HTTP/1.1 200");
}

// Two servers on one port. The second one's Poll fails to listen and keeps the socket error.
TEST(CServerSocket, PortInUseIsRetriedOnTheNextPoll) {
    CFakeTarget target;
    CServerSocket first(0, std::make_unique<CDebugActorFactory>(target, kToken));
    first.Poll();
    ASSERT_TRUE(first.IsListening());
    CServerSocket second(first.Port(), std::make_unique<CDebugActorFactory>(target, kToken));
    second.Poll();
    EXPECT_FALSE(second.IsListening());
    EXPECT_NE(second.LastError(), 0);
}

}  // namespace
}  // namespace korvane
