// One HTTP exchange, advanced a step at a time without blocking.
#include "net/http_socket.h"

#include <cstdio>

#include "platform/net_socket.h"

namespace korvane {
namespace {

// Bytes taken per read: large enough that a fast local server is not held
// back by the frame's polling.
constexpr size_t kReadChunk = 64 * 1024;
// Reads per poll: a bounded share of the frame for one exchange.
constexpr int kReadsPerPoll = 256;

}  // namespace

std::string Nat64Host(const std::string& host) {
    unsigned a, b, c, d;
    char tail = 0;
    if (std::sscanf(host.c_str(), "%3u.%3u.%3u.%3u%c", &a, &b, &c, &d, &tail) != 4) return "";
    if (a > 255 || b > 255 || c > 255 || d > 255) return "";
    char text[64];
    std::snprintf(text, sizeof text, "64:ff9b::%02x%02x:%02x%02x", a, b, c, d);
    return text;
}

CHttpSocket::CHttpSocket(std::string url, bool post, CHttpHeaders headers, std::string body, SLimits limits,
                         CHttpResponseParser::CBodySink sink)
    : m_url(std::move(url)), m_post(post), m_headers(std::move(headers)), m_body(std::move(body)),
      m_limits(limits), m_sink(std::move(sink)) {}

CHttpSocket::~CHttpSocket() = default;

const std::string& CHttpSocket::Body() const {
    static const std::string kEmpty;
    return m_parser ? m_parser->Body() : kEmpty;
}

CHttpSocket::EStatus CHttpSocket::Fail(int code, int errorNumber, int socketError) {
    m_phase = EPhase::Finished;
    m_code = code;
    m_errorNumber = errorNumber;
    m_socketError = socketError;
    m_stream.reset();
    m_lookup.reset();
    return EStatus::Failed;
}

// Parses `url` and starts its lookup; false (after Fail) when it cannot.
bool CHttpSocket::Begin(const std::string& url) {
    if (!m_parsed.Parse(url)) {
        Fail(kCodeBadAddress, kErrorBadUrl);
        return false;
    }
    // No encryption here, and an https address is never sent in the clear.
    if (m_parsed.IsHttps()) {
        Fail(kCodeBadAddress, kErrorHttpsUnsupported);
        return false;
    }
    std::string host = m_parsed.Host();
    // Loopback stays on this machine: NAT64 reaches only the outside.
    if (m_nat64 && host.compare(0, 4, "127.") != 0) {
        const std::string mapped = Nat64Host(host);
        if (!mapped.empty()) host = mapped;
    }
    m_request = m_post ? BuildPostRequest(m_parsed.RequestTarget(), m_parsed.HostHeader(), m_headers, m_body)
                       : BuildGetRequest(m_parsed.RequestTarget(), m_parsed.HostHeader(), m_headers);
    m_sent = 0;
    CHttpResponseParser::CBodySink sink;
    if (m_sink) {
        // The body of a redirect that will be followed is no part of the file.
        sink = [this](const char* data, size_t size) { return WillRedirect() || m_sink(data, size); };
    }
    m_parser = std::make_unique<CHttpResponseParser>(m_limits.response, sink);
    m_stream.reset();
    m_addresses.clear();
    m_nextAddress = 0;
    m_lookup = StartHostLookup(host, m_parsed.Port());
    m_phase = EPhase::Lookup;
    return true;
}

CHttpSocket::EStatus CHttpSocket::Poll(uint64_t nowMs) {
    if (!m_started) {
        m_started = true;
        m_startMs = nowMs;
        if (!Begin(m_url)) return EStatus::Failed;
    }
    if (m_phase == EPhase::Finished) return m_code < 0 ? EStatus::Failed : EStatus::Done;
    if (nowMs - m_startMs >= m_limits.timeOutMs) {
        const bool receiving = m_phase == EPhase::Receive;
        return Fail(receiving ? kCodeReceiveFailed : kCodeSendFailed, kErrorTimeOut);
    }
    EStatus status = EStatus::Running;
    // Steps that finish at once lead straight into the next one.
    for (int step = 0; step < 8 && status == EStatus::Running; ++step) {
        const EPhase before = m_phase;
        switch (m_phase) {
        case EPhase::Lookup: status = StepLookup(); break;
        case EPhase::Connect: status = StepConnect(); break;
        case EPhase::Send: status = StepSend(); break;
        case EPhase::Receive: status = StepReceive(); break;
        default: break;
        }
        if (m_phase == before) break;
    }
    return status;
}

CHttpSocket::EStatus CHttpSocket::StepLookup() {
    const ENetResult result = m_lookup->Poll(m_addresses);
    if (result == ENetResult::WouldBlock) return EStatus::Running;
    m_lookup.reset();
    if (result != ENetResult::Done) return Fail(kCodeBadAddress, kErrorLookup);
    m_phase = EPhase::Connect;
    return EStatus::Running;
}

CHttpSocket::EStatus CHttpSocket::StepConnect() {
    int error = 0;
    while (!m_stream) {
        if (m_nextAddress >= m_addresses.size()) return Fail(kCodeSendFailed, kErrorConnect, error);
        m_stream = StartTcpConnect(m_addresses[m_nextAddress++], error);
    }
    const ENetResult result = m_stream->PollConnected();
    if (result == ENetResult::WouldBlock) return EStatus::Running;
    if (result != ENetResult::Done) {
        // The next address (IPv4 after IPv6, say) gets its turn.
        error = m_stream->LastError();
        m_stream.reset();
        if (m_nextAddress >= m_addresses.size()) return Fail(kCodeSendFailed, kErrorConnect, error);
        return EStatus::Running;
    }
    m_phase = EPhase::Send;
    return EStatus::Running;
}

CHttpSocket::EStatus CHttpSocket::StepSend() {
    while (m_sent < m_request.size()) {
        size_t moved = 0;
        const ENetResult result = m_stream->Send(m_request.data() + m_sent, m_request.size() - m_sent, moved);
        if (result == ENetResult::WouldBlock) return EStatus::Running;
        if (result != ENetResult::Done) return Fail(kCodeSendFailed, kErrorSend, m_stream->LastError());
        m_sent += moved;
    }
    m_phase = EPhase::Receive;
    return EStatus::Running;
}

CHttpSocket::EStatus CHttpSocket::StepReceive() {
    std::string buffer(kReadChunk, '\0');
    for (int read = 0; read < kReadsPerPoll; ++read) {
        size_t moved = 0;
        const ENetResult result = m_stream->Receive(buffer.data(), buffer.size(), moved);
        if (result == ENetResult::WouldBlock) return EStatus::Running;
        if (result == ENetResult::Failed) return Fail(kCodeReceiveFailed, kErrorReceive, m_stream->LastError());
        if (result == ENetResult::Closed) {
            if (!m_parser->FinishOnClose()) return Fail(kCodeReceiveFailed, kErrorParse);
            return Complete();
        }
        if (!m_parser->Feed(buffer.data(), moved)) return Fail(kCodeReceiveFailed, kErrorParse);
        if (m_parser->IsDone()) return Complete();
    }
    return EStatus::Running;
}

bool CHttpSocket::WillRedirect() const {
    const int status = m_parser->Status();
    const std::string* location = m_parser->FindHeader("location");
    // Only a GET follows a redirect; a POST answers with the 30x itself.
    return !m_post && (status == 301 || status == 302 || status == 303) && location && !location->empty();
}

CHttpSocket::EStatus CHttpSocket::Complete() {
    const int status = m_parser->Status();
    if (WillRedirect()) {
        const std::string* location = m_parser->FindHeader("location");
        if (++m_redirects > m_limits.maxRedirects) return Fail(kCodeReceiveFailed, kErrorRedirects);
        std::string next = *location;
        // A location without a host stays on this server.
        if (next.front() == '/') next = m_parsed.Scheme() + m_parsed.HostHeader() + next;
        return Begin(next) ? EStatus::Running : EStatus::Failed;
    }
    m_phase = EPhase::Finished;
    m_code = status;
    m_stream.reset();
    return EStatus::Done;
}

}  // namespace korvane
