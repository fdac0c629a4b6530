// The engine character set and the lead-byte rule every byte scanner uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korvane {

// Process-wide engine character set. Objects that scan text copy it when
// they are constructed and keep their copy.
enum class ECharset : int {
    ShiftJis = 0,  // code page 932
    EucJp = 1,
    Utf8 = 2,
};

ECharset GetEngineCharset();
void SetEngineCharset(ECharset charset);

// Whether `byte` starts a multi-byte character in `charset`; `trailCount`
// receives how many bytes follow it (0 for single-byte characters). Trail
// bytes are never checked.
bool IsLeadByte(uint8_t byte, ECharset charset, int* trailCount = nullptr);

// Length in bytes of the character starting at `pos`, cut at the end of
// `text` so a scanner never steps past it. `pos` must be < text.size().
inline size_t CharLength(std::string_view text, size_t pos, ECharset charset) {
    int trail = 0;
    IsLeadByte(static_cast<uint8_t>(text[pos]), charset, &trail);
    size_t left = text.size() - pos;
    size_t length = size_t(1) + size_t(trail);
    return length < left ? length : left;
}

// RAII guard for tests and tools that switch the engine character set.
class CEngineCharsetScope {
public:
    explicit CEngineCharsetScope(ECharset charset) : m_saved(GetEngineCharset()) {
        SetEngineCharset(charset);
    }
    ~CEngineCharsetScope() { SetEngineCharset(m_saved); }
    CEngineCharsetScope(const CEngineCharsetScope&) = delete;
    CEngineCharsetScope& operator=(const CEngineCharsetScope&) = delete;

private:
    ECharset m_saved;
};

}  // namespace korvane
