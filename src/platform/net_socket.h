// Non-blocking TCP streams, a loopback listener and host-name lookups off
// the main thread: what the network subsystem needs from the operating
// system. Everything here is called on the main thread and never blocks;
// a lookup runs on a thread of its own and is polled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvane {

enum class ENetResult {
    Done,        // the step finished (bytes moved, connected, resolved)
    WouldBlock,  // nothing yet; poll again in a later frame
    Closed,      // the peer closed the connection (reads only)
    Failed,      // see LastError()
};

// One resolved address: the socket address bytes as the system gives them.
struct SNetAddress {
    std::string bytes;
    bool ipv6 = false;
};

class ITcpStream {
public:
    virtual ~ITcpStream() = default;
    // While a connection is being made: Done once it stands, WouldBlock
    // while pending, Failed when refused or unreachable.
    virtual ENetResult PollConnected() = 0;
    // Moves up to `size` bytes; `moved` receives the count on Done.
    virtual ENetResult Send(const char* data, size_t size, size_t& moved) = 0;
    virtual ENetResult Receive(char* data, size_t capacity, size_t& moved) = 0;
    // The system's error number of the last failure (0: none).
    virtual int LastError() const = 0;
};

class ITcpListener {
public:
    virtual ~ITcpListener() = default;
    // The next waiting connection (non-blocking), or null when none waits.
    virtual std::unique_ptr<ITcpStream> Accept() = 0;
    // The port listened on (the one picked when 0 was asked for).
    virtual uint16_t Port() const = 0;
};

class IHostLookup {
public:
    virtual ~IHostLookup() = default;
    // WouldBlock while the lookup runs; Done with at least one address;
    // Failed when the name does not resolve. Dropping the object while the
    // lookup runs is allowed: its thread ends on its own.
    virtual ENetResult Poll(std::vector<SNetAddress>& addresses) = 0;
};

// Starts resolving `host` (a name or an address literal, IPv6 without
// brackets) for TCP on `port`. Literals resolve at once without a thread.
std::unique_ptr<IHostLookup> StartHostLookup(const std::string& host, uint16_t port);

// Starts a non-blocking connection; null with `error` set when no socket
// could be made or the connection failed at once.
std::unique_ptr<ITcpStream> StartTcpConnect(const SNetAddress& address, int& error);

// Listens on 127.0.0.1 only (never on other addresses): `port` 0 picks a
// free port. Null with `error` set on failure.
std::unique_ptr<ITcpListener> ListenOnLoopback(uint16_t port, int& error);

// Whether this machine lacks a routable IPv4 address (none at all, or only
// a link-local 169.254.x.x one): then IPv4 literals are reached through
// NAT64. Asks the system which local address would reach 192.0.2.1.
bool IsIpv4OnlyLinkLocal();

// The system's text for an error number.
std::string NetErrorText(int error);

}  // namespace korvane
