// The network tags in a running engine: state 8 holds while the request
// runs and ends with its results, cancellation leaves the variables alone,
// posts carry their parts, files stay in the save folder, unison exchanges
// a save with a data server, and the debug tag's server answers.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "engine/engine_fixture.h"
#include "engine/expr/korvane_variables.h"
#include "engine/korvane_net.h"
#include "local_http_server.h"
#include "net/server_socket.h"

namespace korvane {
namespace {

using test::CLocalHttpServer;
using test::SReceivedRequest;

// Shared helpers for the network tag tests: RunWhileWaiting drives frames until the engine leaves
// the Http state, Var reads a script variable as text, and Logged searches the captured log lines
// for a fragment.
class NetTags : public CEngineTest {
protected:
    // Runs frames until the engine leaves state 8 (or many frames passed).
    void RunWhileWaiting(CKorvane& engine) {
        // The cap of 200000 frames ends the loop when a request never finishes, so a broken test
        // fails instead of hanging; frame * 16 stays far below the uint32_t limit (at most
        // 3200000).
        for (int frame = 0; frame < 200000 && engine.GetState() == EState::Http; ++frame) {
            engine.Update(uint32_t(frame * 16));
            // Yielding gives other threads, such as the CLocalHttpServer thread answering the
            // request, a chance to run between frames.
            std::this_thread::yield();
        }
    }
    std::string Var(CKorvane& engine, const std::string& name) {
        CVariant* value = engine.Variables().Find(name);
        // A missing variable reads as "<unset>" so tests can tell it apart from one set to the
        // empty string, as the cancel test does for f.data.
        return value ? value->GetString() : "<unset>";
    }
    bool Logged(const std::string& part) const {
        for (const std::string& line : Lines()) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }
};

TEST_F(NetTags, HttpGetWaitsInState8AndStoresCodeAndBody) {
    CLocalHttpServer server([](const SReceivedRequest&) { return CLocalHttpServer::Answer("body text", "201 Created"); });
    CKorvane& engine = Run("[httpget url=\"" + server.Url("/q?a=1") +
                               "\" header_key0=\"X-A\" header_value0=\"1\" header_key1=\"X-B\" "
                               "varname_code=\"f.code\" varname_data=\"f.data\"]\n[debugprint data=\"after\"]\n[stop]\n",
                           1);
    RunWhileWaiting(engine);
    // One more frame after the wait ends; the check that "after" was logged comes after it.
    engine.Update(0);
    EXPECT_EQ(Var(engine, "f.code"), "201");
    EXPECT_EQ(Var(engine, "f.data"), "body text");
    EXPECT_TRUE(Logged("after"));
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].Line(), "GET /q?a=1 HTTP/1.1");
    // header_key1 has no value: only the first pair is sent.
    EXPECT_NE(server.Requests()[0].head.find("X-A: 1\r\n"), std::string::npos);
    EXPECT_EQ(server.Requests()[0].head.find("X-B"), std::string::npos);
}

TEST_F(NetTags, CancelEndsTheWaitWithoutTouchingTheVariables) {
    // An empty handler result makes the local server keep the connection open without answering,
    // so the request stays pending until it is cancelled.
    CLocalHttpServer silent([](const SReceivedRequest&) { return std::string(); });
    CKorvane& engine = Run("[var name=\"f.code\" data=\"old\"]\n[httpget url=\"" + silent.Url() +
                               "\" varname_code=\"f.code\" varname_data=\"f.data\"]\n[debugprint data=\"after\"]\n[stop]\n",
                           1);
    // The cancel flag reads "0" while the request is pending, before the test sets it.
    EXPECT_EQ(Var(engine, "s.http.cancel"), "0");
    // Waiting until the server has recorded the request makes sure the cancel below hits a request
    // that is really in flight.
    while (silent.Requests().empty()) {
        engine.Update(16);
        std::this_thread::yield();
    }
    engine.Update(32);
    EXPECT_EQ(engine.GetState(), EState::Http);
    // Raising s.http.cancel between frames is what ends the wait: the next frame leaves state 8
    // while f.code keeps "old" and f.data stays unset.
    engine.Variables().SetInt("s.http.cancel", 1);
    engine.Update(48);
    EXPECT_NE(engine.GetState(), EState::Http);
    engine.Update(64);
    EXPECT_EQ(Var(engine, "f.code"), "old");
    EXPECT_EQ(Var(engine, "f.data"), "<unset>");
    EXPECT_TRUE(Logged("after"));
}

TEST_F(NetTags, FailuresStoreTheCodeAndTheMessageWithErrorNumbers) {
    // The first URL has an empty host and the second asks for https on port 1; both end with code
    // -1 and the same message, and only the number pair in parentheses differs.
    CKorvane& engine = Run("[httpget url=\"http:///nohost\" varname_code=\"f.code\" varname_data=\"f.data\"]\n"
                           "[httpget url=\"https://127.0.0.1:1/\" varname_code=\"f.code2\" varname_data=\"f.data2\"]\n[stop]\n",
                           1);
    RunWhileWaiting(engine);
    EXPECT_EQ(Var(engine, "f.code"), "-1");
    EXPECT_EQ(Var(engine, "f.data"), "ドメインが見つからないか、不正なURLです (1,0)");
    RunWhileWaiting(engine);
    EXPECT_EQ(Var(engine, "f.code2"), "-1");
    EXPECT_EQ(Var(engine, "f.data2"), "ドメインが見つからないか、不正なURLです (2,0)");
    EXPECT_TRUE(Logged("https://"));
}

TEST_F(NetTags, HttpPostSendsFormOrMultipartParts) {
    CLocalHttpServer server([](const SReceivedRequest&) { return CLocalHttpServer::Answer("ok"); });
    std::filesystem::create_directory("data");
    Write("data/up.txt", "file content");
    CKorvane& engine = Run("[httppost url=\"" + server.Url("/form") +
                               "\" key0=\"a\" value0=\"1 2\" key1=\"b\" value1=\"x\" varname_code=\"f.c\"]\n"
                               "[httppost url=\"" + server.Url("/multi") +
                               "\" key0=\"up\" file0=\"data/up.txt\" key1=\"lonely\" key2=\"never\" value2=\"read\" "
                               "varname_code=\"f.c\"]\n[httppost url=\"" + server.Url("/missing") +
                               "\" key0=\"f\" file0=\"none.txt\" varname_code=\"f.c\"]\n[stop]\n",
                           1);
    // Each of the three tags is waited out, then one more frame is run before the next one.
    for (int i = 0; i < 3; ++i) {
        RunWhileWaiting(engine);
        engine.Update(0);
    }
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // The expected form body keeps the space in "1 2" as it is and joins the fields with "&".
    EXPECT_EQ(requests[0].body, "a=1 2&b=x");
    EXPECT_NE(requests[0].head.find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
    const std::string& multi = requests[1].body;
    const size_t boundaryAt = requests[1].head.find("boundary=");
    ASSERT_NE(boundaryAt, std::string::npos);
    // The boundary is the rest of the Content-Type line after "boundary=" (9 characters); for
    // "boundary=XYZ\r\n" it gives "XYZ", which is then used to rebuild the whole expected body.
    const std::string boundary = requests[1].head.substr(boundaryAt + 9, requests[1].head.find("\r\n", boundaryAt) - boundaryAt - 9);
    // The file by its name without folders; the key without a value or
    // file is reported and skipped, and the scan goes on to key2.
    EXPECT_EQ(multi, "--" + boundary + "\r\nContent-Disposition: form-data; name=\"up\"; filename=\"up.txt\"\r\n\r\n"
                                       "file content\r\n--" + boundary +
                         "\r\nContent-Disposition: form-data; name=\"never\"\r\n\r\nread\r\n--" + boundary + "--\r\n");
    EXPECT_TRUE(Logged("key1パラメータに対応する value1パラメータまたは file1パラメータがありません。"));
    // A missing file leaves no part: the form goes as plain fields.
    EXPECT_EQ(requests[2].body, "");
    EXPECT_TRUE(Logged("file0パラメータで指定されたファイルが見つかりません。"));
}

// The first tag writes the body to dl/got.txt and leaves f.d empty; the second names a path that
// climbs out of the folder.
TEST_F(NetTags, BodyToAFileStaysInTheSaveFolder) {
    CLocalHttpServer server([](const SReceivedRequest&) { return CLocalHttpServer::Answer("saved bytes"); });
    CKorvane& engine = Run("[httpget url=\"" + server.Url() + "\" filename=\"dl/got.txt\" varname_code=\"f.c\" varname_data=\"f.d\"]\n"
                               "[httpget url=\"" + server.Url() + "\" filename=\"../../escape.txt\" varname_code=\"f.c2\" varname_data=\"f.d2\"]\n[stop]\n",
                           1);
    RunWhileWaiting(engine);
    EXPECT_EQ(Var(engine, "f.c"), "200") << Var(engine, "f.d");
    EXPECT_EQ(Var(engine, "f.d"), "");
    std::ifstream saved("dl/got.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), "saved bytes");
    // One frame to move past the first tag, then the wait for the second one.
    engine.Update(0);
    RunWhileWaiting(engine);
    // ".." above the save folder is refused: nothing is fetched or written.
    EXPECT_EQ(Var(engine, "f.c2"), "-3");
    EXPECT_EQ(Var(engine, "f.d2"), "サーバからの受信に失敗しました (0,0)");
    EXPECT_TRUE(Logged("指定されたパスはセーブフォルダの外を指しています。"));
    EXPECT_FALSE(std::filesystem::exists("escape.txt"));
    EXPECT_FALSE(std::filesystem::exists("../escape.txt"));
    EXPECT_FALSE(std::filesystem::exists("../../escape.txt"));
    // Only the first tag reached the server, so the refused path was rejected before any
    // connection was made.
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(NetTags, FailedDownloadLeavesNoPartialFile) {
    // The answer announces 100 body bytes but sends only the 9 of "only part"; because of
    // "Connection: close" the local server then closes the socket, so the client sees a short
    // body.
    CLocalHttpServer server([](const SReceivedRequest&) {
        return std::string("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nonly part");
    });
    CKorvane& engine = Run("[httpget url=\"" + server.Url() + "\" filename=\"part.bin\" varname_code=\"f.c\"]\n[stop]\n", 1);
    RunWhileWaiting(engine);
    EXPECT_EQ(Var(engine, "f.c"), "-3");
    EXPECT_FALSE(std::filesystem::exists("part.bin"));
}

TEST_F(NetTags, UnisonDownloadsANewerServerCopyAndUploadsANewerLocalOne) {
    struct { int64_t time = 4102444800; std::string bytes = "server save"; std::string uploaded; } state;
    // The handler routes on the request line: mode=info answers "OK,<time>", mode=down answers the
    // stored save bytes, and any other request counts as an upload and keeps its body.
    CLocalHttpServer server([&state](const SReceivedRequest& request) {
        const std::string line = request.Line();
        if (line.find("mode=info") != std::string::npos) return CLocalHttpServer::Answer("OK," + std::to_string(state.time));
        if (line.find("mode=down") != std::string::npos) return CLocalHttpServer::Answer(state.bytes);
        state.uploaded = request.body;
        return CLocalHttpServer::Answer("OK");
    });
    Write("save1.dat", "local save");
    // The server's copy is from 2100: it replaces ours.
    CKorvane& engine = Run("[unison file=\"save1.dat\" server=\"" + server.Url("/s") +
                               "\" appname=\"app\" id=\"me\" pass=\"pw\"]\n[stop]\n",
                           1);
    // An empty s.result marks a successful exchange.
    EXPECT_EQ(Var(engine, "s.result"), "");
    std::ifstream first("save1.dat", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(first), {}), "server save");
    // Now the server's copy is from 1970: ours goes up.
    state.time = 1;
    // With the server time at 1 the local file is newer, so it is uploaded; it still holds "server
    // save" from the first run, which is what the multipart part below must carry.
    Run("[unison file=\"save1.dat\" server=\"" + server.Url("/s") + "\" appname=\"app\" id=\"me\" pass=\"pw\"]\n[stop]\n", 1);
    EXPECT_NE(state.uploaded.find("filename=\"save1.dat\"\r\nContent-Type: application/octet-stream\r\n\r\nserver save\r\n"),
              std::string::npos);
}

TEST_F(NetTags, UnisonFailureIsReportedAndStored) {
    // Every request gets "NG,no such user"; the text after the comma is what lands in s.result and
    // in the log.
    CLocalHttpServer server([](const SReceivedRequest&) { return CLocalHttpServer::Answer("NG,no such user"); });
    CKorvane& engine =
        Run("[unison file=\"x.dat\" server=\"" + server.Url() + "\" appname=\"a\" id=\"i\" pass=\"p\"]\n[stop]\n", 1);
    EXPECT_EQ(Var(engine, "s.result"), "no such user");
    EXPECT_TRUE(Logged("no such user"));
    // Port 1 on the loopback has nothing listening, so this run fails at the connection and stores
    // that message instead.
    CKorvane& second = Run("[unison file=\"x.dat\" server=\"http://127.0.0.1:1/\" appname=\"a\" id=\"i\" pass=\"p\"]\n[stop]\n", 1);
    EXPECT_EQ(Var(second, "s.result"), "サーバへの接続に失敗しました");
}

TEST_F(NetTags, DebugTagStartsTheServerOnlyInsideThePortRange) {
    // 1023 and 49152 lie one step outside each end of the accepted range 1024 to 49151.
    for (int port : {1023, 49152}) {
        CKorvane& engine = Run("[debug server=\"" + std::to_string(port) + "\"]\n[stop]\n", 1);
        EXPECT_EQ(engine.Net().Server(), nullptr) << port;
        EXPECT_TRUE(Logged("debug: server port " + std::to_string(port) + " is outside 1024-49151; no server started"))
            << port;
    }
    // 1024 and 49151 are inside; the port may be taken on this machine, so
    // the check is that a server object exists and says which port it wants.
    for (int port : {1024, 49151}) {
        // The last port tried here is 49151, which the log check below looks for.
        CKorvane& engine = Run("[debug server=\"" + std::to_string(port) + "\"]\n[stop]\n", 1);
        EXPECT_NE(engine.Net().Server(), nullptr) << port;
    }
    // The token goes to the log with the address.
    EXPECT_TRUE(Logged("debug server: http://127.0.0.1:49151/#token="));
}

// One request to the engine's debugging server, polled by engine frames.
std::string AskServer(CKorvane& engine, const std::string& request) {
    // Unlike a plain client, this one calls engine.Update between polls because the server is only
    // served during engine frames; it stops once the head and the Content-Length body are in, when
    // the peer closes, or after 20000 frames.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port comes from the server object, so a server started on port 0 with a port the kernel
    // chose works too.
    address.sin_port = htons(engine.Net().Server()->Port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return "";
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    for (int frame = 0; frame < 20000; ++frame) {
        engine.Update(uint32_t(frame * 16));
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, 1) > 0) {
            char buffer[4096];
            const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            answer.append(buffer, size_t(got));
            const size_t end = answer.find("\r\n\r\n");
            const size_t at = answer.find("Content-Length: ");
            // For example, a head ending at byte 40 with Content-Length 9 is complete once 53
            // bytes have arrived; an answer without Content-Length ends only on close or at the
            // frame cap.
            if (end != std::string::npos && at != std::string::npos &&
                answer.size() >= end + 4 + std::stoul(answer.substr(at + 16))) {
                break;
            }
        }
    }
    close(fd);
    return answer;
}

TEST_F(NetTags, PostedLuaGoesToTheLuaHostsRunner) {
    CKorvane& engine = Run("[var name=f.x data=1]\n[stop]\n", 1);
    // Port 0 lets the kernel pick a free port; the assertion below checks that one was bound.
    engine.Net().StartServer(0, "");
    ASSERT_NE(engine.Net().Server()->Port(), 0);
    const std::string token = engine.Net().Token();
    // Content-Length 16 is the exact length of "function f() end"; the path names the function
    // greet and passes Aoi as its one argument.
    const std::string lua = "POST /lua/greet/Aoi HTTP/1.1\r\nContent-Length: 16\r\nX-Korvane-Token: " + token +
                            "\r\n\r\nfunction f() end";
    // Without a Lua host nothing runs, and the answer says so.
    EXPECT_EQ(AskServer(engine, lua).substr(0, 33), "HTTP/1.1 503 Service Unavailable\r");
    std::string chunk, function;
    std::vector<std::string> arguments;
    // The runner receives the chunk, the function name and the path arguments and writes its
    // answer into result; here it returns false and the reply is still a 200 carrying that result.
    engine.SetLuaChunkRunner([&](const std::string& c, const std::string& f, const std::vector<std::string>& a,
                                 std::string& result) {
        chunk = c;
        function = f;
        arguments = a;
        result = "hello " + a.at(0);
        return false;
    });
    const std::string answer = AskServer(engine, lua);
    EXPECT_EQ(answer.substr(0, 13), "HTTP/1.1 200\r");
    // "hello Aoi" is 9 bytes, so the answer's last 9 bytes are exactly the body the runner
    // produced.
    EXPECT_EQ(answer.substr(answer.size() - 9), "hello Aoi");
    EXPECT_EQ(chunk, "function f() end");
    EXPECT_EQ(function, "greet");
    // Without the token the runner is never called.
    chunk.clear();
    // This request carries no X-Korvane-Token header, so it is refused before the runner can
    // record a chunk.
    const std::string refused = AskServer(engine, "POST /lua/greet HTTP/1.1\r\nContent-Length: 3\r\n\r\nx()");
    EXPECT_EQ(refused.substr(0, 22), "HTTP/1.1 403 Forbidden");
    EXPECT_EQ(chunk, "");
    // The server's routes read the engine.
    const std::string var = AskServer(engine, "GET /var/f.x,f.none HTTP/1.1\r\n\r\n");
    // Names are separated by commas in the path and answered in that order, and a name that was
    // never set reads "undefined".
    EXPECT_EQ(var.substr(var.find("\r\n\r\n") + 4), "{\n\t\"f.x\": \"1\",\n\t\"f.none\": \"undefined\"\n}\n");
    const std::string trace = AskServer(engine, "GET /trace HTTP/1.1\r\n\r\n");
    EXPECT_EQ(trace.substr(trace.find("\r\n\r\n") + 4), "main.iet(2): \n");
}

}  // namespace
}  // namespace korvane
