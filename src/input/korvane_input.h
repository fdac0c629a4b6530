// The engine's input object with per-frame overrides of the state queries (Lua's overrideKey).
#pragma once

#include <array>
#include <cstdint>

#include "input/input.h"

namespace korvane {

// One override word per code 0-319. A word with bit 0 set replaces the
// answers of the five state queries for its code: bit 1 IsPush, bit 2
// IsDown, bit 3 IsDownEdge, bit 4 IsUpEdge, bit 5 IsDecide. Update clears
// every word after the key update, so an override set during a frame answers
// until the next frame's update.
class CKorvaneInput final : public CInput {
public:
    enum EOverrideBit : uint8_t {
        kOverrideSet = 1,
        kOverridePush = 2,
        kOverrideDown = 4,
        kOverrideDownEdge = 8,
        kOverrideUpEdge = 16,
        kOverrideDecide = 32,
    };

    using CInput::CInput;

    void Update(uint32_t now) override;
    bool IsPush(int code) override;
    bool IsDown(int code) override;
    bool IsDownEdge(int code) override;
    bool IsUpEdge(int code) override;
    bool IsDecide(int code) override;

    // `status` −1 removes the override; otherwise its low six bits are kept
    // with bit 0 set. `code` −1 applies to all codes. Returns true (changing
    // nothing) for a code outside −1..319.
    bool OverrideKey(int code, int status);
    uint8_t GetOverride(int code) const;

private:
    // The override's answer for `bit`, or the query's own when not set.
    template <class Query>
    bool Answer(int code, uint8_t bit, Query query);

    std::array<uint8_t, kKeyCodeCount> m_overrides{};
};

}  // namespace korvane
