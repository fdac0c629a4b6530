// A small HTTP server for tests on 127.0.0.1: a thread that accepts
// connections one after another, reads each request (head and
// Content-Length body) and answers with what the test's handler returns.
// Header-only, so the end-to-end tests use it too.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korvane::test {

struct SReceivedRequest {
    std::string head;  // request line and headers, up to and with the empty line
    std::string body;
    std::string Bytes() const { return head + body; }
    std::string Line() const { return head.substr(0, head.find("\r\n")); }
};

class CLocalHttpServer {
public:
    // The response bytes for a request; an empty text answers nothing and
    // holds the connection open until the server stops (a silent server).
    using CHandler = std::function<std::string(const SReceivedRequest&)>;

    explicit CLocalHttpServer(CHandler handler) : m_handler(std::move(handler)) {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(m_fd, 16);
        socklen_t length = sizeof address;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~CLocalHttpServer() {
        m_stop = true;
        m_thread.join();
        close(m_fd);
    }
    CLocalHttpServer(const CLocalHttpServer&) = delete;
    CLocalHttpServer& operator=(const CLocalHttpServer&) = delete;

    uint16_t Port() const { return m_port; }
    std::string Url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    std::vector<SReceivedRequest> Requests() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    int Connections() const { return m_connections; }

    // "HTTP/1.1 <status>" with Content-Length and `body`.
    static std::string Answer(const std::string& body, const std::string& status = "200 OK",
                              const std::string& headers = "") {
        return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + headers + "\r\n" +
               body;
    }

private:
    // Waits up to 10 ms for `fd`; false when the server stops.
    bool WaitReadable(int fd) {
        while (!m_stop) {
            pollfd entry{fd, POLLIN, 0};
            if (poll(&entry, 1, 10) > 0) return true;
        }
        return false;
    }

    void Serve() {
        while (WaitReadable(m_fd)) {
            const int client = accept(m_fd, nullptr, nullptr);
            if (client < 0) continue;
            ++m_connections;
            ServeConnection(client);
            close(client);
        }
    }

    void ServeConnection(int client) {
        std::string received;
        char buffer[65536];
        for (;;) {
            size_t headEnd;
            while ((headEnd = received.find("\r\n\r\n")) == std::string::npos) {
                if (!WaitReadable(client)) return;
                const ssize_t got = recv(client, buffer, sizeof buffer, 0);
                if (got <= 0) return;
                received.append(buffer, size_t(got));
            }
            SReceivedRequest request;
            request.head = received.substr(0, headEnd + 4);
            size_t length = 0;
            const size_t at = request.head.find("Content-Length: ");
            if (at != std::string::npos) length = std::stoul(request.head.substr(at + 16));
            while (received.size() < headEnd + 4 + length) {
                if (!WaitReadable(client)) return;
                const ssize_t got = recv(client, buffer, sizeof buffer, 0);
                if (got <= 0) return;
                received.append(buffer, size_t(got));
            }
            request.body = received.substr(headEnd + 4, length);
            received.erase(0, headEnd + 4 + length);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.push_back(request);
            }
            const std::string answer = m_handler(request);
            if (answer.empty()) {
                while (WaitReadable(client)) {
                    if (recv(client, buffer, sizeof buffer, 0) <= 0) return;
                }
                return;
            }
            for (size_t sent = 0; sent < answer.size();) {
                const ssize_t moved = send(client, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (moved <= 0) return;
                sent += size_t(moved);
            }
            // A response framed by the close ends the connection.
            if (answer.find("Content-Length:") == std::string::npos &&
                answer.find("Transfer-Encoding: chunked") == std::string::npos) {
                return;
            }
            if (answer.find("Connection: close") != std::string::npos) return;
        }
    }

    CHandler m_handler;
    int m_fd = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    mutable std::mutex m_mutex;
    std::vector<SReceivedRequest> m_requests;
    std::thread m_thread;
};

}  // namespace korvane::test
