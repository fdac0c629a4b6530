// POSIX sockets behind net_socket.h: non-blocking TCP, a listener bound to
// 127.0.0.1 and getaddrinfo on a detached thread for host names.
//
// Supports: IPv4 and IPv6 streams, connection polling with poll(2) and
// SO_ERROR, SIGPIPE kept away with MSG_NOSIGNAL, address literals resolved
// in place, lookups that outlive their caller.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/net_socket.h"

namespace korvane {
namespace {

// Adds O_NONBLOCK to the flags already set; false when reading or setting them fails, with errno
// left by fcntl.
bool MakeNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Errors that mean "nothing now, try later" rather than a broken socket; Send and Receive turn
// them into WouldBlock.
bool IsTransient(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

// One TCP socket, connected or still connecting; it owns the descriptor. m_connected stays false
// until PollConnected sees the non-blocking connect finish.
class CPosixTcpStream final : public ITcpStream {
public:
    CPosixTcpStream(int fd, bool connected) : m_fd(fd), m_connected(connected) {}
    ~CPosixTcpStream() override {
        // shutdown ends both directions of the connection before the descriptor is released.
        shutdown(m_fd, SHUT_RDWR);
        close(m_fd);
    }
    CPosixTcpStream(const CPosixTcpStream&) = delete;
    CPosixTcpStream& operator=(const CPosixTcpStream&) = delete;

    // A zero-timeout poll: WouldBlock while the connect is in progress. Writable means it has
    // finished, and SO_ERROR then tells success from failure. After one Done, later calls return
    // Done at once.
    ENetResult PollConnected() override {
        if (m_connected) return ENetResult::Done;
        pollfd entry{m_fd, POLLOUT, 0};
        const int ready = poll(&entry, 1, 0);
        if (ready < 0) return Fail(errno);
        if (ready == 0) return ENetResult::WouldBlock;
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return Fail(errno);
        // A writable socket with a pending error is a refused or failed connect; the code is kept
        // for LastError.
        if (error != 0) return Fail(error);
        m_connected = true;
        const int on = 1;
        // TCP_NODELAY sends small writes at once instead of batching them; its result is ignored.
        setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        return ENetResult::Done;
    }

    // One send call: `moved` can be less than `size`, and the caller must send the rest.
    // MSG_NOSIGNAL makes a closed peer give EPIPE instead of raising SIGPIPE.
    ENetResult Send(const char* data, size_t size, size_t& moved) override {
        moved = 0;
        const ssize_t sent = send(m_fd, data, size, MSG_NOSIGNAL);
        if (sent < 0) return IsTransient(errno) ? ENetResult::WouldBlock : Fail(errno);
        moved = size_t(sent);
        return ENetResult::Done;
    }

    // Done with the bytes read, Closed when recv returns 0 because the peer has shut down,
    // WouldBlock when nothing is waiting.
    ENetResult Receive(char* data, size_t capacity, size_t& moved) override {
        moved = 0;
        const ssize_t got = recv(m_fd, data, capacity, 0);
        if (got < 0) return IsTransient(errno) ? ENetResult::WouldBlock : Fail(errno);
        if (got == 0) return ENetResult::Closed;
        moved = size_t(got);
        return ENetResult::Done;
    }

    // The errno value behind the last Failed result; 0 until a failure.
    int LastError() const override { return m_error; }

private:
    // Every failure path goes through here, so LastError always matches the last Failed.
    ENetResult Fail(int error) {
        m_error = error;
        return ENetResult::Failed;
    }

    int m_fd;
    bool m_connected;
    int m_error = 0;
};

// Owns a listening socket. m_port is the port actually bound, which differs from the requested one
// when 0 let the system choose.
class CPosixTcpListener final : public ITcpListener {
public:
    CPosixTcpListener(int fd, uint16_t port) : m_fd(fd), m_port(port) {}
    ~CPosixTcpListener() override { close(m_fd); }
    CPosixTcpListener(const CPosixTcpListener&) = delete;
    CPosixTcpListener& operator=(const CPosixTcpListener&) = delete;

    // Never blocks: nullptr both when no connection is pending and on any accept error. Accepted
    // sockets are non-blocking and close-on-exec, and are created as connected because accept only
    // returns finished connections.
    std::unique_ptr<ITcpStream> Accept() override {
        const int fd = accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return nullptr;
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        return std::make_unique<CPosixTcpStream>(fd, true);
    }
    uint16_t Port() const override { return m_port; }

private:
    int m_fd;
    uint16_t m_port;
};

// Keeps getaddrinfo's order and copies each IPv4 or IPv6 result; entries of any other family are
// skipped.
std::vector<SNetAddress> ToAddresses(addrinfo* list) {
    std::vector<SNetAddress> addresses;
    for (addrinfo* entry = list; entry; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET && entry->ai_family != AF_INET6) continue;
        SNetAddress address;
        // The bytes are the whole sockaddr_in or sockaddr_in6, port included, so StartTcpConnect
        // hands them to connect unchanged.
        address.bytes.assign(reinterpret_cast<const char*>(entry->ai_addr), entry->ai_addrlen);
        address.ipv6 = entry->ai_family == AF_INET6;
        addresses.push_back(std::move(address));
    }
    return addresses;
}

// Resolves; an empty list when the name does not resolve.
std::vector<SNetAddress> Resolve(const std::string& host, uint16_t port, bool numericOnly, bool* isLiteral) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_NUMERICSERV because the service is always the decimal port. With numericOnly,
    // AI_NUMERICHOST makes getaddrinfo fail at once on a name instead of looking it up.
    hints.ai_flags = numericOnly ? AI_NUMERICHOST | AI_NUMERICSERV : AI_NUMERICSERV;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    const int status = getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
    if (isLiteral) *isLiteral = status == 0;
    if (status != 0) return {};
    std::vector<SNetAddress> addresses = ToAddresses(list);
    freeaddrinfo(list);
    return addresses;
}

// The result a lookup thread hands over; shared so the thread may outlive
// the lookup object.
struct SLookupResult {
    // Guards finished and addresses, which the lookup thread writes and Poll reads.
    std::mutex mutex;
    bool finished = false;
    std::vector<SNetAddress> addresses;
};

class CPosixHostLookup final : public IHostLookup {
public:
    explicit CPosixHostLookup(std::shared_ptr<SLookupResult> result) : m_result(std::move(result)) {}
    // WouldBlock until the result is finished, then Done with a copy of the addresses, or Failed
    // when none resolved. Later calls return the same answer again.
    ENetResult Poll(std::vector<SNetAddress>& addresses) override {
        std::lock_guard<std::mutex> lock(m_result->mutex);
        if (!m_result->finished) return ENetResult::WouldBlock;
        addresses = m_result->addresses;
        return addresses.empty() ? ENetResult::Failed : ENetResult::Done;
    }

private:
    std::shared_ptr<SLookupResult> m_result;
};

}  // namespace

// Literals and an empty host are finished before this returns; only names start a thread. An empty
// host gives a lookup whose Poll reports Failed.
std::unique_ptr<IHostLookup> StartHostLookup(const std::string& host, uint16_t port) {
    auto result = std::make_shared<SLookupResult>();
    bool literal = false;
    std::vector<SNetAddress> addresses = host.empty() ? std::vector<SNetAddress>{} : Resolve(host, port, true, &literal);
    if (literal || host.empty()) {
        result->addresses = std::move(addresses);
        result->finished = true;
    } else {
        // A name may take seconds to resolve: never on the frame's thread.
        std::thread([result, host, port] {
            std::vector<SNetAddress> resolved = Resolve(host, port, false, nullptr);
            // The lock is taken only to publish, so Poll is never held up for the length of the
            // lookup.
            std::lock_guard<std::mutex> lock(result->mutex);
            result->addresses = std::move(resolved);
            result->finished = true;
        }).detach();
    }
    return std::make_unique<CPosixHostLookup>(result);
}

// Starts a non-blocking connect and returns a stream that is not yet connected; the caller polls
// PollConnected. nullptr with `error` set when socket, fcntl or connect fails at once.
std::unique_ptr<ITcpStream> StartTcpConnect(const SNetAddress& address, int& error) {
    error = 0;
    const int fd = socket(address.ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    if (!MakeNonBlocking(fd)) {
        error = errno;
        close(fd);
        return nullptr;
    }
    const int status = connect(fd, reinterpret_cast<const sockaddr*>(address.bytes.data()), socklen_t(address.bytes.size()));
    // EINPROGRESS is the normal answer of a non-blocking connect that has begun; any other error
    // fails right away.
    if (status != 0 && errno != EINPROGRESS) {
        error = errno;
        close(fd);
        return nullptr;
    }
    return std::make_unique<CPosixTcpStream>(fd, false);
}

std::unique_ptr<ITcpListener> ListenOnLoopback(uint16_t port, int& error) {
    error = 0;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    const int on = 1;
    // SO_REUSEADDR lets the port be bound again while earlier connections on it are still in
    // TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    linger off{};
    // A zeroed linger has l_onoff 0, so close returns at once and does not wait for unsent data.
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &off, sizeof off);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // If making it non-blocking, binding or listening fails, `error` takes errno and the socket is
    // closed.
    if (!MakeNonBlocking(fd) || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 128) != 0) {
        error = errno;
        close(fd);
        return nullptr;
    }
    socklen_t length = sizeof address;
    // With port 0 this gives the port the system assigned; otherwise it gives back `port`.
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return std::make_unique<CPosixTcpListener>(fd, ntohs(address.sin_port));
}

// A UDP connect sends no packet; it only makes the kernel pick the local IPv4 address it would use
// for that destination.
bool IsIpv4OnlyLinkLocal() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // Reports true whenever the check cannot be made: no socket, a failed connect, or no local
    // address.
    if (fd < 0) return true;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(80);
    inet_pton(AF_INET, "192.0.2.1", &target.sin_addr);
    bool linkLocal = true;
    if (connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0) {
        sockaddr_in local{};
        socklen_t length = sizeof local;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 && local.sin_addr.s_addr != 0) {
            const uint32_t host = ntohl(local.sin_addr.s_addr);
            linkLocal = (host >> 16) == ((169u << 8) | 254u);
        }
    }
    close(fd);
    return linkLocal;
}

// Text for an errno value such as LastError or the `error` outputs above.
std::string NetErrorText(int error) { return std::strerror(error); }

}  // namespace korvane
