// Incremental parsing of HTTP responses: status line, headers (lower-cased
// names, continuation lines), bodies by length, chunks or close.
#include "net/http_response_parser.h"

#include <algorithm>
#include <cctype>

namespace korvane {
namespace {

// Same lower-casing as the request parser; the unsigned char cast keeps bytes above 127 valid for
// std::tolower.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Strips spaces and tabs from both ends only: "  a b\t" gives "a b".
std::string Trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Decimal digits only; false on anything else or past 2^62.
bool ReadDecimal(const std::string& text, uint64_t& value) {
    // At most 18 digits keeps the value below 10^18, so the loop needs no overflow check.
    if (text.empty() || text.size() > 18) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + uint64_t(c - '0');
    }
    return true;
}

// A chunk size: hexadecimal digits, then optional extensions after ";".
bool ReadChunkSize(const std::string& line, uint64_t& value) {
    // Extensions after ";" are cut and blanks trimmed: "1A ; name=x" gives "1A", value 26.
    const std::string digits = Trimmed(line.substr(0, line.find(';')));
    // At most 15 hex digits keeps the value below 16^15 (2^60).
    if (digits.empty() || digits.size() > 15) return false;
    value = 0;
    for (char c : digits) {
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                          : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                      : -1;
        if (digit < 0) return false;
        value = value * 16 + uint64_t(digit);
    }
    return true;
}

}  // namespace

CHttpResponseParser::CHttpResponseParser(SLimits limits, CBodySink sink) : m_limits(limits), m_sink(std::move(sink)) {}

const std::string* CHttpResponseParser::FindHeader(const std::string& lowerName) const {
    auto found = m_headers.find(lowerName);
    return found == m_headers.end() ? nullptr : &found->second;
}

// Failed is final: Feed returns false at once from then on.
bool CHttpResponseParser::Fail(const char* reason) {
    m_state = EState::Failed;
    m_error = reason;
    return false;
}

// Appends the bytes, then steps the machine until it needs more, finishes or fails; true also when
// it simply waits for more.
bool CHttpResponseParser::Feed(const char* data, size_t size) {
    if (m_state == EState::Failed) return false;
    if (m_state == EState::Done) return true;  // bytes after the response are not ours
    m_pending.append(data, size);
    while (m_state != EState::Done && m_state != EState::Failed) {
        if (!Step()) break;
    }
    return m_state != EState::Failed;
}

bool CHttpResponseParser::TakeLine(std::string& line) {
    const size_t end = m_pending.find("\r\n");
    const bool inHead = m_state == EState::StatusLine || m_state == EState::Headers || m_state == EState::Trailers;
    const size_t length = end == std::string::npos ? m_pending.size() : end + 2;
    // The head cap is checked even on an incomplete line, so a head that never ends fails once it
    // passes the cap instead of growing without bound.
    if (inHead && m_headBytes + length > m_limits.maxHeadBytes) return Fail("head too long");
    // Chunk-size lines are short; a long one is no chunk size.
    if (!inHead && end == std::string::npos && m_pending.size() > 1024) return Fail("chunk size line too long");
    if (end == std::string::npos) return false;
    // A line is counted only once it is taken, so a partial line checked again on the next Feed is
    // not counted twice.
    if (inHead) m_headBytes += length;
    line.assign(m_pending, 0, end);
    m_pending.erase(0, end + 2);
    return true;
}

// One step of the machine; false when it needs more bytes (or failed).
bool CHttpResponseParser::Step() {
    std::string line;
    switch (m_state) {
    case EState::StatusLine:
        return TakeLine(line) && OnStatusLine(line);
    case EState::Headers:
    case EState::Trailers:
        return TakeLine(line) && OnHeaderLine(line);
    case EState::ChunkSize: {
        if (!TakeLine(line)) return false;
        if (!ReadChunkSize(line, m_remaining)) return Fail("bad chunk size");
        // A zero-size chunk ends the data; trailers are then read up to their blank line.
        m_state = m_remaining == 0 ? EState::Trailers : EState::ChunkData;
        return true;
    }
    case EState::ChunkData:
    case EState::FixedBody: {
        if (m_pending.empty()) return false;
        // With 10 bytes remaining and 4 pending, 4 are taken and 6 remain, and the state stays
        // until the rest arrives.
        const size_t take = size_t(std::min<uint64_t>(m_remaining, m_pending.size()));
        if (!Deliver(m_pending.data(), take)) return false;
        m_pending.erase(0, take);
        m_remaining -= take;
        // A fixed body ends the response; a chunk must still be followed by CRLF.
        if (m_remaining == 0) m_state = m_state == EState::FixedBody ? EState::Done : EState::ChunkEnd;
        return true;
    }
    case EState::ChunkEnd:
        // Both bytes are awaited, so a CR alone at the end of one read is not misjudged.
        if (m_pending.size() < 2) return false;
        if (m_pending.compare(0, 2, "\r\n") != 0) return Fail("chunk not ended by CRLF");
        m_pending.erase(0, 2);
        m_state = EState::ChunkSize;
        return true;
    case EState::CloseBody: {
        if (m_pending.empty()) return false;
        // A body that runs to the close takes every byte; only FinishOnClose can end it.
        const bool delivered = Deliver(m_pending.data(), m_pending.size());
        m_pending.clear();
        return delivered;
    }
    case EState::Done:
    case EState::Failed:
        return false;
    }
    return false;
}

bool CHttpResponseParser::OnStatusLine(const std::string& line) {
    // "HTTP/1.1 200 OK": the code is the number after the first space.
    const size_t space = line.find(' ');
    if (line.compare(0, 5, "HTTP/") != 0 || space == std::string::npos) return Fail("bad status line");
    // "HTTP/1.1 200 OK" gives "200"; "HTTP/1.1 20" gives "20", which fails the size check.
    const std::string code = line.substr(space + 1, 3);
    uint64_t value = 0;
    // Below 100 is refused ("099"); any three digits up to 999 pass.
    if (code.size() != 3 || !ReadDecimal(code, value) || value < 100) return Fail("bad status code");
    m_status = int(value);
    m_state = EState::Headers;
    return true;
}

bool CHttpResponseParser::OnHeaderLine(const std::string& line) {
    if (line.empty()) {
        if (m_state == EState::Trailers) {
            m_state = EState::Done;
            return true;
        }
        // An interim answer (100 Continue) is followed by the real one.
        if (m_status >= 100 && m_status < 200) {
            // The interim headers are dropped so they do not mix with the final ones; m_headBytes
            // is not reset, so both heads share one cap.
            m_headers.clear();
            m_lastHeader.clear();
            m_state = EState::StatusLine;
            return true;
        }
        return StartBody();
    }
    if (IsBlank(line.front())) {
        if (m_lastHeader.empty()) return Fail("continuation line without a header");
        // A folded line joins its header with one space; in trailers it is accepted and dropped.
        if (m_state == EState::Headers) m_headers[m_lastHeader] += " " + Trimmed(line);
        return true;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return Fail("header without a name");
    if (m_state == EState::Trailers) return true;  // trailers are read and dropped
    m_lastHeader = Lower(line.substr(0, colon));
    // A repeated name overwrites the earlier value.
    m_headers[m_lastHeader] = Trimmed(line.substr(colon + 1));
    return true;
}

bool CHttpResponseParser::StartBody() {
    const std::string* connection = FindHeader("connection");
    // The whole lower-cased value must be "close".
    m_close = connection && Lower(*connection) == "close";
    // No body: 204 No Content, 304 Not Modified.
    if (m_status == 204 || m_status == 304) {
        m_state = EState::Done;
        return true;
    }
    const std::string* encoding = FindHeader("transfer-encoding");
    // Any encoding containing "chunked" wins over Content-Length when both are sent.
    if (encoding && Lower(*encoding).find("chunked") != std::string::npos) {
        m_state = EState::ChunkSize;
        return true;
    }
    if (const std::string* length = FindHeader("content-length")) {
        if (!ReadDecimal(*length, m_remaining)) return Fail("bad content-length");
        // The declared length is checked up front; Deliver checks again for chunked and close
        // bodies, which declare none.
        if (m_remaining > m_limits.maxBodyBytes) return Fail("body too large");
        m_state = m_remaining == 0 ? EState::Done : EState::FixedBody;
        return true;
    }
    // With no framing the body runs until the server closes, so the connection cannot be reused.
    m_close = true;
    m_state = EState::CloseBody;
    return true;
}

bool CHttpResponseParser::Deliver(const char* data, size_t size) {
    // The count is cumulative over all chunks, so many small chunks cannot pass the cap.
    if (m_bodyBytes + size > m_limits.maxBodyBytes) return Fail("body too large");
    m_bodyBytes += size;
    if (m_sink) {
        if (!m_sink(data, size)) return Fail("body not written");
    } else {
        m_body.append(data, size);
    }
    return true;
}

// A close-delimited body becomes complete; Done stays Done; any other state means the response was
// cut short, and an earlier failure keeps its first reason.
bool CHttpResponseParser::FinishOnClose() {
    if (m_state == EState::CloseBody) m_state = EState::Done;
    if (m_state == EState::Done) return true;
    if (m_state != EState::Failed) Fail("connection closed before the response ended");
    return false;
}

}  // namespace korvane
