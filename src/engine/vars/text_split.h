// Splitting texts at a delimiter with escape bytes, and the text form of a tag that the `tag` tag splits.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fs/charset.h"
#include "script/script_block.h"

namespace korvane {

// Splits `source` at every `delimiter`. A byte equal to any byte of `escape`
// is dropped and the character after it is taken literally (never as a
// delimiter), except a line feed, which is then read as usual. A delimiter
// cut off by the end of `source` still matches; an empty delimiter never
// matches (the source stays one piece). Multi-byte characters of `charset`
// are taken whole. The result has at least one piece.
std::vector<std::string> ExplodeText(std::string_view source, std::string_view delimiter, std::string_view escape,
                                     ECharset charset);
// The same into `pieces`, stopping with true (and `pieces` unusable) as soon
// as there would be more than `maxPieces` pieces.
bool ExplodeText(std::string_view source, std::string_view delimiter, std::string_view escape, ECharset charset,
                 size_t maxPieces, std::vector<std::string>& pieces);

// The tag as the `tag` tag's "data" attribute writes it: the name, then
// each attribute's name and value, separated by commas, with a backslash in
// front of every comma inside a value.
std::string TagDataText(const CScriptBlock& tag);

}  // namespace korvane
