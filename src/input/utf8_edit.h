// Stepping over whole UTF-8 characters in text being edited.
#pragma once

#include <cstddef>
#include <string_view>

namespace korvane {

// Continuation bytes are 10xxxxxx; a step never stops on one, so a caret or
// a deletion never splits a character (malformed bytes count one each).
inline bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The start of the character before byte `pos` (0 stays 0).
inline size_t Utf8Previous(std::string_view text, size_t pos) {
    if (pos > text.size()) pos = text.size();
    if (pos == 0) return 0;
    size_t start = pos - 1;
    // At most three continuation bytes belong to one character.
    for (int i = 0; i < 3 && start > 0 && IsUtf8Continuation(text[start]); ++i) --start;
    return start;
}

// The byte after the character at `pos` (the end stays the end).
inline size_t Utf8Next(std::string_view text, size_t pos) {
    if (pos >= text.size()) return text.size();
    size_t next = pos + 1;
    for (int i = 0; i < 3 && next < text.size() && IsUtf8Continuation(text[next]); ++i) ++next;
    return next;
}

}  // namespace korvane
