// The warnings of the scenario parser, in the character set of the script.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fs/charset.h"

namespace korvane {

enum class EParserMessage {
    LineTagWithoutTagIni,  // a line tag with arguments, but no "tag.ini"
    LineTagNotDefined,     // "tag.ini" lacks the tag or one of its argument names
    ElseIfWithoutIf,
    ElseIfAfterElse,
    ElseWithoutIf,
    ElseAfterElse,
    EndIfWithoutIf,
    EndLoopWithoutLoop,
    ScpSupportBadMode,
    IfNeverClosed,    // at the end of the file
    LoopNeverClosed,  // at the end of the file
    UnclosedTag,      // a `[` whose `]` never comes
    UnclosedQuote,    // a quoted value whose closing quote never comes
    ZeroByte,         // a zero byte in the text
};

// The message in code page 932 when `charset` is Shift_JIS, else in UTF-8
// (the texts are kept as UTF-8 in the source).
std::string ParserMessage(EParserMessage message, ECharset charset);
// The warning for a byte that is no valid character of `charset`.
std::string InvalidByteMessage(uint8_t byte, ECharset charset);
// The warning for an unknown directive; `name` is script text and is kept as it is.
std::string UnknownDirectiveMessage(std::string_view name, ECharset charset);

}  // namespace korvane
