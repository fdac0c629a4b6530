// The debugging server of a real headless engine on 127.0.0.1, and the
// live inspector page opened in headless Chromium: it lists a variable the
// script set and shows the layer tree. Posted Lua and edits without the
// logged token are refused; with it, edits, jumps and reloads work.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <thread>

#include "e2e/program_runner.h"

extern char** environ;

namespace korvane {
namespace {

constexpr const char* kInspectorDir = KORVANE_TEST_GAMES_DIR "/../../docs/live-view";

// A free port the debug tag accepts (1024 to 49151: the kernel's own
// choice of a free port is often above that range, which the tag ignores).
uint16_t FreePort() {
    std::random_device seed;
    const int first = 20000 + int(seed() % 20000);
    for (int port = first; port < 49152; ++port) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(uint16_t(port));
        const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        if (bound) return uint16_t(port);
    }
    return 0;
}

// One request on a fresh connection; the whole answer (the server closes
// nothing, so reading stops once the announced body is in).
std::string Request(uint16_t port, const std::string& request) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // A server that never answers fails the test instead of holding it.
    timeval wait{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return "";
    }
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[65536];
    for (;;) {
        const size_t end = answer.find("\r\n\r\n");
        const size_t at = answer.find("Content-Length: ");
        if (end != std::string::npos && at != std::string::npos &&
            answer.size() >= end + 4 + std::stoul(answer.substr(at + 16))) {
            break;
        }
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        answer.append(buffer, size_t(got));
    }
    close(fd);
    return answer;
}

std::string Body(const std::string& answer) {
    const size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? "" : answer.substr(end + 4);
}

std::string Post(uint16_t port, const std::string& path, const std::string& body, const std::string& token) {
    return Request(port, "POST " + path + " HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
                             (token.empty() ? "" : "X-Korvane-Token: " + token + "\r\n") + "\r\n" + body);
}

std::string FindProgram(const char* name) {
    for (const char* folder : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
        const std::string path = std::string(folder) + name;
        if (access(path.c_str(), X_OK) == 0) return path;
    }
    return "";
}

// A headless engine running until the test ends.
class CRunningEngine {
public:
    CRunningEngine(const std::string& game, const std::string& errFile) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::string> arguments = {KORVANE_BINARY, game, "--headless", "--frames", "2000000000",
                                              "--debug-mode", "1", "--debug-level", "1"};
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, KORVANE_BINARY, &actions, nullptr, argv.data(), environ) != 0) m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~CRunningEngine() {
        if (m_pid <= 0) return;  // never kill(0): that is the whole process group
        kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
    bool Started() const { return m_pid > 0; }
    // Whether the program is still running (false once it ended).
    bool Running() const {
        int status = 0;
        return m_pid > 0 && waitpid(m_pid, &status, WNOHANG) == 0;
    }
    CRunningEngine(const CRunningEngine&) = delete;
    CRunningEngine& operator=(const CRunningEngine&) = delete;

private:
    pid_t m_pid = 0;
};

class Inspector : public testing::Test {
protected:
    void SetUp() override {
        m_port = FreePort();
        m_game.Write("system.ini", "[WINDOWS]\nWIDTH=160\nHEIGHT=120\nCHARSET=UTF-8\nNO_SAVE=1\nDEBUG_MODE=1\nDEBUG_LEVEL=1\n");
        WriteScript("first");
        m_engine = std::make_unique<CRunningEngine>(m_game.Path(), m_game.Path() + "/err.txt");
        ASSERT_TRUE(m_engine->Started());
        // The server answers once the script ran its debug tag; the token is
        // in the log. A loaded machine may take long to start the program.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (m_token.empty() && std::chrono::steady_clock::now() < deadline && m_engine->Running()) {
            std::ifstream err(m_game.Path() + "/err.txt");
            const std::string log((std::istreambuf_iterator<char>(err)), {});
            std::smatch match;
            if (std::regex_search(log, match, std::regex("#token=([0-9a-f]{32})"))) m_token = match[1];
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::ifstream err(m_game.Path() + "/err.txt");
        ASSERT_FALSE(m_token.empty()) << "the engine logged no token (running: " << m_engine->Running() << "): " << std::string((std::istreambuf_iterator<char>(err)), {});
    }
    void WriteScript(const std::string& marker) {
        m_game.Write("main.iet", "[var name=\"f.hero\" data=\"Aoi\"]\n"
                                 "[lyc id=stage width=100 height=20 color=80FF0000]\n"
                                 "[lyc id=badge width=10 height=10 color=FF00FF00 left=5]\n"
                                 "[flip]\n"
                                 "[debug server=" + std::to_string(m_port) + " server_root=\"" +
                                     std::filesystem::canonical(kInspectorDir).string() + "\"]\n"
                                 "[stop]\n"
                                 "*second\n"
                                 "[var name=\"f.jumped\" data=\"" + marker + "\"]\n"
                                 "[stop]\n");
    }
    std::string Var(const std::string& name) { return Body(Request(m_port, "GET /var/" + name + " HTTP/1.1\r\n\r\n")); }

    CTempFolder m_game;
    uint16_t m_port = 0;
    std::unique_ptr<CRunningEngine> m_engine;
    std::string m_token;
};

TEST_F(Inspector, PageInHeadlessChromiumListsVariablesAndLayers) {
    const std::string chromium = FindProgram("chromium");
    if (chromium.empty()) GTEST_SKIP() << "chromium is not installed (scripts/setup.sh installs it)";
    CTempFolder profile;
    const SProgramResult page = RunProgram(
        chromium, {"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--user-data-dir=" + profile.Path(),
                   "--virtual-time-budget=4000", "--dump-dom", "http://127.0.0.1:" + std::to_string(m_port) + "/"});
    ASSERT_EQ(page.exitStatus, 0) << page.err;
    EXPECT_NE(page.out.find("<span id=\"status\">live</span>"), std::string::npos) << page.out;
    EXPECT_NE(page.out.find("<tr data-name=\"f.hero\"><td class=\"name\">f.hero</td><td class=\"value\""), std::string::npos)
        << page.out;
    EXPECT_NE(page.out.find(">Aoi</td>"), std::string::npos);
    // The tree: the root with "badge" and "stage", in name order.
    const size_t root = page.out.find("data-id=\"\">!</span>");
    const size_t badge = page.out.find("data-id=\"badge\">badge ▣</span>");
    const size_t stage = page.out.find("data-id=\"stage\">stage ▣</span>");
    EXPECT_NE(root, std::string::npos) << page.out;
    EXPECT_NE(badge, std::string::npos);
    EXPECT_NE(stage, std::string::npos);
    EXPECT_LT(root, badge);
    EXPECT_LT(badge, stage);
}

TEST_F(Inspector, ChangesNeedTheLoggedToken) {
    EXPECT_EQ(Var("f.hero"), "{\n\t\"f.hero\": \"Aoi\"\n}\n");
    // Posted Lua without the token, or with a wrong one, is refused.
    EXPECT_EQ(Post(m_port, "/lua/main", "print(1)", "").substr(0, 22), "HTTP/1.1 403 Forbidden");
    EXPECT_EQ(Post(m_port, "/lua/main", "print(1)", std::string(32, '0')).substr(0, 22), "HTTP/1.1 403 Forbidden");
    EXPECT_EQ(Post(m_port, "/_inspect/var", "f.hero\nBen", "").substr(0, 22), "HTTP/1.1 403 Forbidden");
    EXPECT_EQ(Var("f.hero"), "{\n\t\"f.hero\": \"Aoi\"\n}\n");
    // With the token the Lua route is past the check (a Lua host runs it,
    // or, without one, says so).
    EXPECT_NE(Post(m_port, "/lua/main", "print(1)", m_token).substr(0, 22), "HTTP/1.1 403 Forbidden");

    EXPECT_EQ(Body(Post(m_port, "/_inspect/var", "f.hero\nBen", m_token)), "OK");
    EXPECT_EQ(Var("f.hero"), "{\n\t\"f.hero\": \"Ben\"\n}\n");
}

TEST_F(Inspector, JumpsToALabelAndReloadsAChangedScenario) {
    EXPECT_EQ(Body(Post(m_port, "/_inspect/jump", "\nsecond", m_token)), "OK");
    std::string value;
    for (int attempt = 0; attempt < 2000 && value.find("first") == std::string::npos; ++attempt) value = Var("f.jumped");
    EXPECT_EQ(value, "{\n\t\"f.jumped\": \"first\"\n}\n");
    EXPECT_NE(Post(m_port, "/_inspect/jump", "\nnowhere", m_token).find("400 Bad Request"), std::string::npos);

    WriteScript("edited");
    EXPECT_EQ(Body(Post(m_port, "/_inspect/reload", "", m_token)), "OK");
    EXPECT_EQ(Body(Post(m_port, "/_inspect/jump", "\nsecond", m_token)), "OK");
    for (int attempt = 0; attempt < 2000 && value.find("edited") == std::string::npos; ++attempt) value = Var("f.jumped");
    EXPECT_EQ(value, "{\n\t\"f.jumped\": \"edited\"\n}\n");
    EXPECT_NE(Body(Request(m_port, "GET /trace HTTP/1.1\r\n\r\n")).find("main.iet("), std::string::npos);
}

}  // namespace
}  // namespace korvane
