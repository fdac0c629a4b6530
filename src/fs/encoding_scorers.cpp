// The Shift_JIS, EUC-JP and UTF-8 scorers of the encoding detector.
#include "fs/encoding_scorers.h"

#include "fs/encoding_frequency.h"

namespace korvane {

// Three byte-at-a-time state machines track whether a multi-byte character is open, add the
// frequency weight of each finished character to a sum and count malformed bytes apart. Score
// takes kInvalidBytePenalty off the sum per invalid byte, so feeding the same text to all three
// makes their scores comparable. A zero byte is invalid in each scorer and closes any open
// character, except inside an EUC-JP skip. A character still open after the last byte adds
// nothing.
void CSjisScorer::Feed(uint8_t byte) {
    if (byte == 0x00 || byte >= 0xFD) {
        ++m_invalid;
        m_inCharacter = false;
        return;
    }
    if (!m_inCharacter) {
        // Lead bytes open a pair; every other byte that got here, half-width katakana 0xA1..0xDF
        // included, is weighted as a single-byte character.
        if ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC)) {
            m_lead = byte;
            m_inCharacter = true;
        } else {
            m_sum += kSjisFrequency.Weight(byte);
        }
        return;
    }
    if ((byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC)) {
        m_sum += kSjisFrequency.Weight(uint32_t(m_lead) << 8 | byte);
    } else {
        // A bad trail is dropped here, not read again as a lead.
        ++m_invalid;
    }
    m_inCharacter = false;
}

int64_t CSjisScorer::Score() const { return m_sum - kInvalidBytePenalty * m_invalid; }

// A byte inside a JIS X 0212 skip only counts the skip down, even a zero.
void CEucScorer::Feed(uint8_t byte) {
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    if (byte == 0x00) {
        ++m_invalid;
        m_inCharacter = false;
        return;
    }
    if (!m_inCharacter) {
        if (byte == 0x8E || (byte >= 0x90 && byte <= 0x9F) || (byte >= 0xA1 && byte <= 0xFE)) {
            m_lead = byte;
            m_inCharacter = true;
        } else if (byte == 0x8F) {
            // Any other byte, such as ASCII, neither scores nor counts as invalid.
            m_skip = 2;
        }
        return;
    }
    if (byte < 0x80) {
        ++m_invalid;
    } else {
        m_sum += kEucFrequency.Weight(uint32_t(m_lead) << 8 | byte);
    }
    m_inCharacter = false;
}

int64_t CEucScorer::Score() const { return m_sum - kInvalidBytePenalty * m_invalid; }

void CUtf8Scorer::Feed(uint8_t byte) {
    if (byte == 0x00) {
        ++m_invalid;
        m_left = 0;
        return;
    }
    if (m_left > 0) {
        if ((byte & 0xC0) != 0x80) {
            ++m_invalid;  // ends the sequence; the byte is not read again as a lead
            m_left = 0;
            return;
        }
        m_value = (m_value << 6) | (byte & 0x3Fu);  // at most 31 bits for six bytes
        // For E3 81 82 the value grows 0x03, 0xC1, 0x3042, and only the last byte adds the weight
        // of U+3042.
        if (--m_left == 0) m_sum += kUnicodeFrequency.Weight(m_value);
        return;
    }
    if (byte < 0x80) return;
    // A stray continuation byte, 0xFE or 0xFF cannot start a sequence.
    if (byte < 0xC0 || byte >= 0xFE) {
        ++m_invalid;
    } else if (byte < 0xE0) {
        m_value = byte & 0x1F, m_left = 1;
    } else if (byte < 0xF0) {
        m_value = byte & 0x0F, m_left = 2;
    } else if (byte < 0xF8) {
        m_value = byte & 0x07, m_left = 3;
    } else if (byte < 0xFC) {
        m_value = byte & 0x03, m_left = 4;
    } else {
        m_value = byte & 0x01, m_left = 5;
    }
}

int64_t CUtf8Scorer::Score() const { return m_sum - kInvalidBytePenalty * m_invalid; }

}  // namespace korvane
