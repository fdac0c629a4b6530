// Override words in front of the engine input object's state queries.
#include "input/korvane_input.h"

namespace korvane {

void CKorvaneInput::Update(uint32_t now) {
    // The base update runs before the clear, so overrides set by scripts during this frame end
    // here and the new frame starts from the real key states.
    CInput::Update(now);
    m_overrides.fill(0);
}

template <class Query>
bool CKorvaneInput::Answer(int code, uint8_t bit, Query query) {
    // Codes outside 0..kKeyCodeCount−1 have no word and always fall through to the base query.
    if (code >= 0 && code < kKeyCodeCount) {
        uint8_t word = m_overrides[size_t(code)];
        // Only a word with bit 0 set overrides, and 0 means none. Example: word 0x05 answers
        // IsDown true and IsPush, IsDownEdge, IsUpEdge and IsDecide false.
        if (word & kOverrideSet) return (word & bit) != 0;
    }
    return query();
}

bool CKorvaneInput::IsPush(int code) {
    return Answer(code, kOverridePush, [&] { return CInput::IsPush(code); });
}

bool CKorvaneInput::IsDown(int code) {
    return Answer(code, kOverrideDown, [&] { return CInput::IsDown(code); });
}

bool CKorvaneInput::IsDownEdge(int code) {
    return Answer(code, kOverrideDownEdge, [&] { return CInput::IsDownEdge(code); });
}

bool CKorvaneInput::IsUpEdge(int code) {
    return Answer(code, kOverrideUpEdge, [&] { return CInput::IsUpEdge(code); });
}

bool CKorvaneInput::IsDecide(int code) {
    return Answer(code, kOverrideDecide, [&] { return CInput::IsDecide(code); });
}

bool CKorvaneInput::OverrideKey(int code, int status) {
    if (code < -1 || code >= kKeyCodeCount) return true;
    // Example: status 6 gives 0x07, forcing push and down on; status 0 gives 0x01, forcing all
    // five answers false.
    uint8_t word = status == -1 ? 0 : uint8_t((status & 0x3F) | kOverrideSet);
    if (code == -1) {
        m_overrides.fill(word);
    } else {
        m_overrides[size_t(code)] = word;
    }
    return false;
}

uint8_t CKorvaneInput::GetOverride(int code) const {
    return code >= 0 && code < kKeyCodeCount ? m_overrides[size_t(code)] : 0;
}

}  // namespace korvane
