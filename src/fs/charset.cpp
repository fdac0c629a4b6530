// The engine character set and the lead-byte rule.
#include "fs/charset.h"

#include <atomic>

namespace korvane {

namespace {
// Shift_JIS until start-up says otherwise; start-up reads "system.ini" as UTF-8.
std::atomic<ECharset> g_engineCharset{ECharset::ShiftJis};
}  // namespace

ECharset GetEngineCharset() { return g_engineCharset.load(std::memory_order_relaxed); }

void SetEngineCharset(ECharset charset) { g_engineCharset.store(charset, std::memory_order_relaxed); }

bool IsLeadByte(uint8_t byte, ECharset charset, int* trailCount) {
    int trail = 0;
    if (byte >= 0x80) {
        switch (charset) {
        case ECharset::ShiftJis: {
            uint8_t folded = byte ^ 0x20;  // 0x81..0x9F and 0xE0..0xFC fold onto 0xA1..0xDC
            if (folded >= 0xA1 && folded <= 0xDC) trail = 1;
            break;
        }
        case ECharset::EucJp:
            if ((byte >= 0xA1 && byte <= 0xF4) || byte == 0x8E) trail = 1;
            break;
        case ECharset::Utf8: {
            // Leading one bits minus one; a stray continuation byte is a
            // character of its own, so it still counts as a lead byte.
            int ones = 0;
            for (uint8_t mask = 0x80; mask != 0 && (byte & mask); mask >>= 1) ++ones;
            if (trailCount) *trailCount = ones > 1 ? ones - 1 : 0;
            return true;
        }
        }
    }
    if (trailCount) *trailCount = trail;
    return trail > 0;
}

}  // namespace korvane
