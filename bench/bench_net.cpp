// The network in the same run as its references:
//  (a) an HTTP GET of a 10 MB body from a server on 127.0.0.1 through
//      CHttpSocket, beside a bare socket reading the same answer;
//  (b) an engine frame with the debugging server answering two "var"
//      requests (100 requests per second at 60 frames per second is 1.7 a
//      frame), beside the same frame with the server idle.
// Run: build/<release>/bench/bench_net
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../tests/net/local_http_server.h"
#include "engine/expr/korvane_variables.h"
#include "engine/korvane.h"
#include "engine/korvane_net.h"
#include "fs/charset.h"
#include "net/http_socket.h"
#include "net/server_socket.h"

namespace korvane {
namespace {

constexpr size_t kBodyBytes = 10 * 1024 * 1024;

test::CLocalHttpServer& BodyServer() {
    static test::CLocalHttpServer server([](const test::SReceivedRequest&) {
        static const std::string answer = test::CLocalHttpServer::Answer(std::string(kBodyBytes, 'x'));
        return answer;
    });
    return server;
}

int ConnectLoopback(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    return fd;
}

void BM_HttpGet10MB(benchmark::State& state) {
    test::CLocalHttpServer& server = BodyServer();
    for (auto _ : state) {
        CHttpSocket socket(server.Url("/big"), false, {}, "", {});
        while (socket.Poll(0) == CHttpSocket::EStatus::Running) {
        }
        if (socket.Code() != 200 || socket.Body().size() != kBodyBytes) state.SkipWithError("bad answer");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBodyBytes));
}
BENCHMARK(BM_HttpGet10MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: a blocking socket that sends the same request and reads the
// answer into one string, without parsing.
void BM_BareSocketGet10MB(benchmark::State& state) {
    test::CLocalHttpServer& server = BodyServer();
    for (auto _ : state) {
        const int fd = ConnectLoopback(server.Port());
        const std::string request = "GET /big HTTP/1.1\r\nHost: x\r\n\r\n";
        send(fd, request.data(), request.size(), 0);
        std::string answer;
        std::string buffer(64 * 1024, '\0');
        while (answer.size() < kBodyBytes) {
            const ssize_t got = recv(fd, buffer.data(), buffer.size(), 0);
            if (got <= 0) break;
            answer.append(buffer.data(), size_t(got));
        }
        close(fd);
        benchmark::DoNotOptimize(answer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBodyBytes));
}
BENCHMARK(BM_BareSocketGet10MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// An engine stopped in a script with a debugging server on a free port.
struct SServedEngine {
    SServedEngine() {
        folder = std::filesystem::temp_directory_path() / ("korvane-bench-net-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "main.iet") << "[var name=f.a data=1][var name=f.b data=two][stop]\n";
        SEngineConfig config;
        config.gameDataPath = folder.string();
        config.saveDataPath = folder.string();
        std::filesystem::current_path(folder);
        engine = std::make_unique<CKorvane>(config);
        engine->Boot(false);
        engine->Update(0);
        engine->Net().StartServer(0, "");
        port = engine->Net().Server()->Port();
    }
    ~SServedEngine() {
        engine.reset();
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    std::filesystem::path folder;
    std::unique_ptr<CKorvane> engine;
    uint16_t port = 0;
    uint32_t now = 0;
};

SServedEngine& Served() {
    static SServedEngine served;
    return served;
}

void BM_FrameServerIdle(benchmark::State& state) {
    SServedEngine& served = Served();
    for (auto _ : state) served.engine->Update(served.now += 16);
}
BENCHMARK(BM_FrameServerIdle)->Unit(benchmark::kMicrosecond);

void BM_FrameServingTwoVarRequests(benchmark::State& state) {
    SServedEngine& served = Served();
    const std::string request = "GET /var/f.a,f.b HTTP/1.1\r\n\r\n";
    for (auto _ : state) {
        state.PauseTiming();
        const int first = ConnectLoopback(served.port);
        const int second = ConnectLoopback(served.port);
        send(first, request.data(), request.size(), 0);
        send(second, request.data(), request.size(), 0);
        // The requests are in the server's socket before the frame starts.
        pollfd wait{first, POLLOUT, 0};
        poll(&wait, 1, 10);
        state.ResumeTiming();
        served.engine->Update(served.now += 16);
        state.PauseTiming();
        char buffer[4096];
        for (int fd : {first, second}) {
            pollfd ready{fd, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0 || recv(fd, buffer, sizeof buffer, 0) <= 0) state.SkipWithError("no answer");
            close(fd);
        }
        served.engine->Update(served.now += 16);  // drops the closed connections
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FrameServingTwoVarRequests)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvane

BENCHMARK_MAIN();
