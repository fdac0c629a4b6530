// Private: the three byte scorers of the encoding detector. Each sums the
// frequency weights of the characters it reads and counts invalid bytes.
#pragma once

#include <cstdint>

namespace korvane {

class CSjisScorer {
public:
    void Feed(uint8_t byte);
    int64_t Score() const;  // weight sum - penalty * invalid count

private:
    uint8_t m_lead = 0;
    bool m_inCharacter = false;
    int64_t m_sum = 0;
    int64_t m_invalid = 0;
};

class CEucScorer {
public:
    void Feed(uint8_t byte);
    int64_t Score() const;

private:
    uint8_t m_lead = 0;
    bool m_inCharacter = false;
    int m_skip = 0;  // bytes of a JIS X 0212 character still to pass over
    int64_t m_sum = 0;
    int64_t m_invalid = 0;
};

class CUtf8Scorer {
public:
    void Feed(uint8_t byte);
    int64_t Score() const;

private:
    uint32_t m_value = 0;
    int m_left = 0;  // continuation bytes still expected
    int64_t m_sum = 0;
    int64_t m_invalid = 0;
};

}  // namespace korvane
