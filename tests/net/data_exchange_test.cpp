// The save exchange against a small data server on 127.0.0.1 written for
// the test: info, download, upload, refusals and malformed answers.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "local_http_server.h"
#include "net/data_exchange.h"

namespace korvane {
namespace {

using test::CLocalHttpServer;
using test::SReceivedRequest;

// One file on the server, kept with its time.
struct SDataServerState {
    // Seconds value reported after "OK," by the info answer, and replaced by the "filetime" field
    // of an accepted upload.
    int64_t time = 0;
    std::string bytes;
    // Aggregate assignments such as `m_state = {1000, "server"}` reset this to empty and upAnswer
    // to "OK", because omitted members take their default initializers.
    std::string infoAnswer;  // overrides the "OK,time" answer when set
    // Only the exact text "OK" lets Serve store an upload; any other text is sent back as-is and
    // the stored copy stays unchanged.
    std::string upAnswer = "OK";
};

// Returns the value after `key=` up to the next '&' or space, or an empty string when the key is
// absent. For "GET /sync.php?mode=down&id=u HTTP/1.1" and key "mode", `at` points at 'm', `end` at
// the '&', and the substring starting 5 characters after `at` is "down".
std::string QueryValue(const std::string& line, const std::string& key) {
    const size_t at = line.find(key + "=");
    if (at == std::string::npos) return "";
    const size_t end = line.find_first_of("& ", at);
    return line.substr(at + key.size() + 1, end - at - key.size() - 1);
}

// The field named `name` of a multipart body.
std::string Field(const std::string& body, const std::string& name) {
    // The closing quote in the search text keeps "file" from matching the "filename" or "filetime"
    // fields.
    const size_t at = body.find("name=\"" + name + "\"");
    if (at == std::string::npos) return "";
    // The value starts after the blank line that ends this part's headers and runs up to the CRLF
    // before the next boundary.
    const size_t start = body.find("\r\n\r\n", at) + 4;
    return body.substr(start, body.find("\r\n--", start) - start);
}

// Info and download are told apart by the query on the request line, while an upload is told apart
// by the "mode" field inside the multipart body of a POST.
std::string Serve(SDataServerState& state, const SReceivedRequest& request) {
    const std::string line = request.Line();
    if (line.find("mode=info") != std::string::npos) {
        if (!state.infoAnswer.empty()) return CLocalHttpServer::Answer(state.infoAnswer);
        return CLocalHttpServer::Answer("OK," + std::to_string(state.time));
    }
    if (line.find("mode=down") != std::string::npos) return CLocalHttpServer::Answer(state.bytes);
    if (line.compare(0, 5, "POST ") == 0 && Field(request.body, "mode") == "up") {
        // Only an accepted upload replaces the server's copy.
        if (state.upAnswer == "OK") {
            state.bytes = Field(request.body, "file");
            state.time = std::stoll(Field(request.body, "filetime"));
        }
        return CLocalHttpServer::Answer(state.upAnswer);
    }
    // Any request that matches none of the three modes gets a refusal, so a wrong mode shows up as
    // a failed exchange.
    return CLocalHttpServer::Answer("NG,unknown request");
}

class CMemoryFile final : public IExchangedFile {
public:
    int64_t time = 0;
    std::string bytes;
    bool readable = true;
    int64_t ModifiedTime() override { return time; }
    // Copies the bytes even when `readable` is false. Only the return value tells the exchange
    // that the read failed.
    bool Read(std::string& out) override {
        out = bytes;
        return readable;
    }
    // Always succeeds, so a download test depends only on the server's answer.
    bool Replace(const std::string& in) override {
        bytes = in;
        return true;
    }
};

class DataExchange : public testing::Test {
protected:
    // The handler reaches m_state through `this`. m_server is declared last, so it is constructed
    // after the state it reads and destroyed before it.
    DataExchange() : m_server([this](const SReceivedRequest& request) { return Serve(m_state, request); }) {}
    SExchangeResult Run(const std::string& server = "") {
        // The name, id and password contain a space and an '&', so the first request line shows
        // whether each value is percent-encoded.
        SDataExchangeRequest request{server.empty() ? m_server.Url("/sync.php") : server, "My Game", "user 1", "p&ss",
                                     "save01.dat"};
        CHttpSocket::SLimits limits;
        // A generous limit on the real clock below, so a slow machine does not turn a passing
        // exchange into a time-out.
        limits.timeOutMs = 20000;
        return RunDataExchange(
            request, m_file, limits,
            [] {
                // Milliseconds of the steady clock. It never goes backwards, so time-outs measured
                // with it cannot jump.
                return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now().time_since_epoch())
                                    .count());
            },
            [] { std::this_thread::yield(); });
    }

    SDataServerState m_state;
    CMemoryFile m_file;
    CLocalHttpServer m_server;
};

// The server's copy (2000) is newer than the local one (1000), so the exchange asks for info and
// then downloads.
TEST_F(DataExchange, OlderLocalFileIsDownloaded) {
    m_state = {2000, "server bytes"};
    m_file.time = 1000;
    m_file.bytes = "old";
    const SExchangeResult result = Run();
    EXPECT_EQ(result.failure, EExchangeFailure::None);
    EXPECT_EQ(result.action, EExchangeAction::Downloaded);
    EXPECT_EQ(m_file.bytes, "server bytes");
    const auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // Every value percent-encoded, the query kept on the request line.
    EXPECT_EQ(requests[0].Line(),
              "GET /sync.php?mode=info&appname=My%20Game&id=user%201&pass=p%26ss&filename=save01.dat HTTP/1.1");
    // After the info request, only the mode of the second request is checked; the first request
    // line above shows the full encoding.
    EXPECT_EQ(QueryValue(requests[1].Line(), "mode"), "down");
}

// The local time 3000 is after the server's 1000, so the exchange uploads the file and the server
// stores it along with its time.
TEST_F(DataExchange, NewerLocalFileIsUploadedAsMultipart) {
    m_state = {1000, "server"};
    m_file.time = 3000;
    // Eleven bytes with a NUL in the middle, so the upload must carry the file as binary and not
    // stop at the NUL.
    m_file.bytes = std::string("local\0bytes", 11);
    const SExchangeResult result = Run();
    EXPECT_EQ(result.failure, EExchangeFailure::None);
    EXPECT_EQ(result.action, EExchangeAction::Uploaded);
    EXPECT_EQ(m_state.bytes, m_file.bytes);
    // The server takes this time from the "filetime" field, which shows that the local file's time
    // is sent with the upload.
    EXPECT_EQ(m_state.time, 3000);
    const SReceivedRequest upload = m_server.Requests().at(1);
    EXPECT_EQ(upload.Line(), "POST /sync.php HTTP/1.1");
    EXPECT_NE(upload.head.find("Content-Type: multipart/form-data; boundary="), std::string::npos);
    EXPECT_EQ(Field(upload.body, "appname"), "My Game");
    EXPECT_EQ(Field(upload.body, "id"), "user 1");
    EXPECT_EQ(Field(upload.body, "filename"), "save01.dat");
    EXPECT_NE(upload.body.find("name=\"file\"; filename=\"save01.dat\"\r\nContent-Type: application/octet-stream\r\n\r\n"),
              std::string::npos);
}

// With equal times, the exchange stops after the info request and neither side is written.
TEST_F(DataExchange, EqualTimesChangeNothing) {
    m_state = {5000, "server"};
    m_file.time = 5000;
    m_file.bytes = "local";
    const SExchangeResult result = Run();
    EXPECT_EQ(result.failure, EExchangeFailure::None);
    EXPECT_EQ(result.action, EExchangeAction::Nothing);
    EXPECT_EQ(m_server.Requests().size(), 1u);
}

TEST_F(DataExchange, RefusalsAndMalformedAnswersHaveTheirFailures) {
    m_state.infoAnswer = "NG,wrong password";
    SExchangeResult result = Run();
    EXPECT_EQ(result.failure, EExchangeFailure::ServerRefused);
    EXPECT_EQ(result.serverMessage, "wrong password");

    // In order: no "OK" prefix, an empty time, a time with trailing text, and a lower-case "ok".
    // Each one must be rejected.
    for (const char* answer : {"HELLO", "OK,", "OK,12x", "ok,1"}) {
        m_state.infoAnswer = answer;
        EXPECT_EQ(Run().failure, EExchangeFailure::BadInfoReply) << answer;
    }

    // Resets infoAnswer so the info step succeeds again. The local file (2000) is newer than the
    // server (1000), so each run below reaches the upload.
    m_state = {1000, "server"};
    m_state.upAnswer = "WHAT";
    m_file.time = 2000;
    EXPECT_EQ(Run().failure, EExchangeFailure::BadUploadReply);
    // A refused upload leaves the server at 1000, so the next run still tries to upload.
    m_state.upAnswer = "NG,full";
    result = Run();
    EXPECT_EQ(result.failure, EExchangeFailure::ServerRefused);
    EXPECT_EQ(result.serverMessage, "full");

    m_state.upAnswer = "OK";
    // The upload needs the file's bytes first, so an unreadable file ends the exchange as
    // CannotOpen.
    m_file.readable = false;
    EXPECT_EQ(Run().failure, EExchangeFailure::CannotOpen);
}

TEST_F(DataExchange, UnreachableServerIsAConnectionFailure) {
    uint16_t closedPort = 0;
    {
        // A server created only to take a free port and then closed, so nothing listens on that
        // port when Run connects.
        CLocalHttpServer gone([](const SReceivedRequest&) { return std::string(); });
        closedPort = gone.Port();
    }
    EXPECT_EQ(Run("http://127.0.0.1:" + std::to_string(closedPort) + "/").failure, EExchangeFailure::ConnectFailed);
}

}  // namespace
}  // namespace korvane
