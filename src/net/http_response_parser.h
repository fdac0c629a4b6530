// CHttpResponseParser: reads one HTTP/1.1 response as its bytes arrive,
// with caps on the head and the body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace korvane {

class CHttpResponseParser {
public:
    struct SLimits {
        // Status line and header lines together; a longer head fails.
        size_t maxHeadBytes = 64 * 1024;
        // Body bytes delivered; a longer body fails the response.
        uint64_t maxBodyBytes = 64ull * 1024 * 1024;
    };
    // Receives the body as it is decoded; false stops the response (failure).
    using CBodySink = std::function<bool(const char* data, size_t size)>;

    // Without a sink the body is kept in memory (Body()).
    explicit CHttpResponseParser(SLimits limits, CBodySink sink = {});
    CHttpResponseParser() : CHttpResponseParser(SLimits{}) {}

    // Takes the next received bytes. False once the response is malformed,
    // over a cap or refused by the sink; the reason is in Error().
    bool Feed(const char* data, size_t size);
    // The peer closed the connection: a body that runs to the close is
    // complete then. False when the response was cut short.
    bool FinishOnClose();

    bool IsDone() const { return m_state == EState::Done; }
    bool IsFailed() const { return m_state == EState::Failed; }
    int Status() const { return m_status; }
    // Header names are lower-cased; a repeated header keeps its last value.
    const std::map<std::string, std::string>& Headers() const { return m_headers; }
    const std::string* FindHeader(const std::string& lowerName) const;
    const std::string& Body() const { return m_body; }
    uint64_t BodyBytes() const { return m_bodyBytes; }
    const std::string& Error() const { return m_error; }
    // Whether the server asked to close the connection after this response.
    bool WantsClose() const { return m_close; }

private:
    enum class EState { StatusLine, Headers, FixedBody, ChunkSize, ChunkData, ChunkEnd, Trailers, CloseBody, Done, Failed };

    bool Fail(const char* reason);
    // Takes one line ending in CRLF from the pending bytes; false when none is complete yet.
    bool TakeLine(std::string& line);
    bool OnStatusLine(const std::string& line);
    bool OnHeaderLine(const std::string& line);
    bool StartBody();
    bool Deliver(const char* data, size_t size);
    bool Step();

    SLimits m_limits;
    CBodySink m_sink;
    EState m_state = EState::StatusLine;
    std::string m_pending;  // received bytes not yet consumed
    size_t m_headBytes = 0;
    int m_status = 0;
    std::map<std::string, std::string> m_headers;
    std::string m_lastHeader;
    std::string m_body;
    uint64_t m_bodyBytes = 0;
    uint64_t m_remaining = 0;  // of the fixed body or the current chunk
    bool m_close = false;
    std::string m_error;
};

}  // namespace korvane
