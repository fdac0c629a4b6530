// CProcessCommunication: the client side of the debugger channel. Log
// text goes out one message at a time; the next waits for the debugger's
// acknowledgement, polled once per frame.
#pragma once

#include <deque>
#include <memory>
#include <string>

namespace korvane {

class ISharedChannel;

class CProcessCommunication {
public:
    static constexpr const char* kBaseName = "Korvane_Debug";
    // Messages kept while the debugger has not acknowledged; older ones are
    // dropped beyond this, so a stalled debugger cannot grow the engine.
    static constexpr size_t kMaxQueued = 4096;

    // Opens the channel the debugger made; inert when it is missing.
    explicit CProcessCommunication(const std::string& baseName = kBaseName);
    virtual ~CProcessCommunication();
    CProcessCommunication(const CProcessCommunication&) = delete;
    CProcessCommunication& operator=(const CProcessCommunication&) = delete;

    bool IsValid() const { return m_channel != nullptr; }
    bool IsAwaitingAcknowledgement() const { return m_awaiting; }
    size_t QueuedCount() const { return m_queue.size(); }
    // Sends at once when nothing awaits acknowledgement; queues otherwise.
    void Send(const std::string& message);
    // Log text: sent with its terminating zero byte.
    void SendLog(const std::string& text) { Send(text + std::string(1, '\0')); }
    // Takes an acknowledgement and sends the next queued message.
    void Poll();

    // The debugger's messages; the engine does nothing with them.
    virtual void OnServerMessage(const std::string&, std::string&) {}
    virtual void OnClientMessage(const std::string&) {}

private:
    std::unique_ptr<ISharedChannel> m_channel;
    bool m_awaiting = false;
    std::deque<std::string> m_queue;
};

}  // namespace korvane
