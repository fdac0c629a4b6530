// The compiled script format: a binary command list that can stand in for a text script.
#pragma once

#include <string>
#include <string_view>

#include "script/parsed_script.h"

namespace korvane {

// Layout (integers are 32-bit little-endian, unsigned unless said otherwise):
//   'A' 'S' 'B', one byte of any value, 0x00;
//   a record count, then the records:
//     a kind, a length N, then N + 1 bytes holding a zero-terminated text;
//     kind 0, a command: the text is its name; then the line (signed), an
//       attribute count M and M pairs, each a length K with K + 1 bytes of
//       key text and a length V with V + 1 bytes of value text;
//     kind 1, a label: the text is its name; it names the index of the next
//       command record;
//     other kinds: nothing follows their text.
inline constexpr size_t kCompiledScriptHeaderSize = 5;

// Whether `bytes` begins with the header of a compiled script.
bool IsCompiledScript(std::string_view bytes);

// Replaces `script` with the records of a compiled script (commands and
// labels; it has no warnings). The bytes are untrusted: every count and length is
// checked against the bytes left. Reading stops at the first record that
// ends early; what was read stays, a command cut off after its name with
// the line and the complete attribute pairs read so far. Returns true on
// failure: no compiled-script header, or a record ended early.
bool ReadCompiledScript(std::string_view bytes, SParsedScript& script);

// The compiled form of `script`: each label record stands before the command
// it names (labels naming the end of the list come last). Warnings and spare
// texts are not stored.
std::string WriteCompiledScript(const SParsedScript& script);

}  // namespace korvane
