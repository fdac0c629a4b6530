// The debugger channel's sending and acknowledgement.
#include "net/process_communication.h"

#include "platform/shared_channel.h"

namespace korvane {

// Sends messages over a shared channel one at a time. Send posts directly while nothing awaits
// acknowledgement and otherwise queues, dropping the oldest message once kMaxQueued are held. Poll
// takes the reply, hands it to OnClientMessage and posts the next queued message. Without a
// channel both do nothing.
CProcessCommunication::CProcessCommunication(const std::string& baseName) : m_channel(OpenSharedChannel(baseName)) {}

CProcessCommunication::~CProcessCommunication() = default;

void CProcessCommunication::Send(const std::string& message) {
    if (!m_channel) return;
    if (m_awaiting) {
        if (m_queue.size() >= kMaxQueued) m_queue.pop_front();
        m_queue.push_back(message);
        return;
    }
    // Awaiting is set exactly when Post returns false, and only a later reply in Poll clears it.
    m_awaiting = !m_channel->Post(message);
}

void CProcessCommunication::Poll() {
    if (!m_channel) return;
    std::string reply;
    if (m_awaiting && m_channel->TakeReply(reply)) {
        m_awaiting = false;
        OnClientMessage(reply);
    }
    // This runs after the reply check, so a queued message goes out in the same poll that took the
    // acknowledgement.
    if (!m_awaiting && !m_queue.empty()) {
        std::string next = std::move(m_queue.front());
        m_queue.pop_front();
        m_awaiting = !m_channel->Post(next);
    }
}

}  // namespace korvane
