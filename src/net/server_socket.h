// CServerSocket: the listening socket of the debugging server and its
// accepted connections, each with its actor; polled once per frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/debug_actor.h"

namespace korvane {

class ITcpListener;
class ITcpStream;

class CServerSocket {
public:
    // Connections served at once; more wait in the listen queue.
    static constexpr size_t kMaxConnections = 32;
    // Bytes read per connection and poll, so one client cannot hold the frame.
    static constexpr size_t kReadPerPoll = 64 * 1024;

    // Listens on 127.0.0.1 `port` from the first Poll (0: a free port).
    CServerSocket(uint16_t port, std::unique_ptr<CActorFactory> factory);
    ~CServerSocket();
    CServerSocket(const CServerSocket&) = delete;
    CServerSocket& operator=(const CServerSocket&) = delete;

    // Listens (retried every poll until it works), accepts, reads, hands
    // the bytes to the actors and sends their answers. Never blocks.
    void Poll();
    bool IsListening() const { return m_listener != nullptr; }
    // The port listened on; 0 before listening.
    uint16_t Port() const;
    int LastError() const { return m_lastError; }
    size_t ConnectionCount() const { return m_connections.size(); }

private:
    struct SConnection {
        std::unique_ptr<ITcpStream> stream;
        std::unique_ptr<CActor> actor;
        size_t sentOfFront = 0;  // bytes of the first output buffer already sent
    };
    // False when the connection is to be dropped.
    bool Serve(SConnection& connection);
    bool Flush(SConnection& connection);

    uint16_t m_port;
    std::unique_ptr<CActorFactory> m_factory;
    std::unique_ptr<ITcpListener> m_listener;
    std::vector<SConnection> m_connections;
    int m_lastError = 0;
};

}  // namespace korvane
