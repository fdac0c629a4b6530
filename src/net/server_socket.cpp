// Accepting, reading and answering the debugging server's connections.
#include "net/server_socket.h"

#include "platform/net_socket.h"

namespace korvane {

// Serves loopback TCP connections without blocking. Poll opens the listener lazily and accepts
// streams, each paired with an actor from the factory. Serve then reads bytes into that actor, and
// Flush writes out the actor's queued output, keeping a partial send offset in the connection
// across polls. A connection is erased on a read or send error, or once its actor is finished and
// has nothing left to send.
CServerSocket::CServerSocket(uint16_t port, std::unique_ptr<CActorFactory> factory)
    : m_port(port), m_factory(std::move(factory)) {}

CServerSocket::~CServerSocket() = default;

// Before the first successful listen this returns 0, even when a fixed port was asked for.
uint16_t CServerSocket::Port() const { return m_listener ? m_listener->Port() : 0; }

void CServerSocket::Poll() {
    if (!m_listener) {
        m_listener = ListenOnLoopback(m_port, m_lastError);
        if (!m_listener) return;
    }
    // Accepting stops at the cap or when Accept returns null.
    while (m_connections.size() < kMaxConnections) {
        std::unique_ptr<ITcpStream> stream = m_listener->Accept();
        if (!stream) break;
        m_connections.push_back({std::move(stream), m_factory->MakeActor(), 0});
    }
    // The index advances only for kept connections, because erase shifts the next one into slot i.
    for (size_t i = 0; i < m_connections.size();) {
        if (Serve(m_connections[i])) {
            ++i;
        } else {
            m_connections.erase(m_connections.begin() + std::ptrdiff_t(i));
        }
    }
}

bool CServerSocket::Serve(SConnection& connection) {
    std::string buffer(16 * 1024, '\0');
    // The cap is checked before each read, so one poll can exceed it by up to a buffer. With taken
    // at 65535, one more read of up to 16384 bytes still happens.
    for (size_t taken = 0; taken < kReadPerPoll;) {
        size_t moved = 0;
        const ENetResult result = connection.stream->Receive(buffer.data(), buffer.size(), moved);
        if (result == ENetResult::WouldBlock) break;
        if (result != ENetResult::Done) return false;
        connection.actor->Receive(buffer.data(), moved);
        taken += moved;
    }
    if (!Flush(connection)) return false;
    // A finished actor's connection closes once its answers are out.
    return !(connection.actor->IsFinished() && connection.actor->Output().empty());
}

bool CServerSocket::Flush(SConnection& connection) {
    auto& output = connection.actor->Output();
    while (!output.empty()) {
        const std::string& front = output.front();
        size_t moved = 0;
        const ENetResult result =
            connection.stream->Send(front.data() + connection.sentOfFront, front.size() - connection.sentOfFront, moved);
        // Returning true keeps sentOfFront, so the next poll resumes in the middle of the same
        // buffer.
        if (result == ENetResult::WouldBlock) return true;
        if (result != ENetResult::Done) return false;
        connection.sentOfFront += moved;
        if (connection.sentOfFront == front.size()) {
            output.pop_front();
            connection.sentOfFront = 0;
        }
    }
    return true;
}

}  // namespace korvane
