// Conversions between the engine character set, UTF-8, UTF-16 and the
// Japanese encodings scripts can name, and the encoding detector.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "fs/charset.h"

namespace korvane {

// Encoding codes shared by ConvertEncoding and DetectEncoding.
enum class EEncoding : int {
    None = 0,  // nothing to go by (empty text)
    Ascii = 2,
    ShiftJis = 3,  // code page 932
    Jis = 4,       // ISO-2022-JP escape-sequence form
    EucJp = 5,
    Utf8 = 7,
    Utf16Be = 8,
    Utf16Le = 9,
    Utf32Be = 10,
    Utf32Le = 11,
};

// Script names ("sjis", "jis", "euc", "utf8"), matched exactly; false when
// `name` is none of them.
bool EncodingFromName(std::string_view name, EEncoding* encoding);
// "none", "ascii", "sjis", "jis", "euc", "utf8", "utf16be", "utf16le",
// "utf32be", "utf32le".
const char* EncodingName(EEncoding encoding);

// Unconvertible characters become '?' (one byte, or one UTF-16 unit); no
// conversion fails and every result is a complete text.
std::u16string Cp932ToWide(std::string_view text);
std::string WideToCp932(std::u16string_view text);
std::u16string Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::u16string_view text);
std::string Cp932ToUtf8(std::string_view text);
std::string Utf8ToCp932(std::string_view text);

// Engine text ↔ UTF-8/UTF-16 by the current engine character set: unchanged
// (or decoded as UTF-8) unless the set is Shift_JIS.
std::u16string EngineToWide(std::string_view text);
std::string ToUtf8(std::string_view engineText);
std::string FromUtf8(std::string_view utf8Text);

// Converts `text` from one encoding code to another (targets: ShiftJis, Jis,
// EucJp, Utf8); returns the text unchanged when `from` equals `to` or `from`
// is None, Ascii, Utf32Be or Utf32Le (or `to` is no target).
// Shift_JIS, EUC-JP and JIS convert among themselves by JIS X 0208 row and
// cell; the rest passes through UTF-16, where a byte-order mark at the start
// of a Unicode source is dropped. The JIS form writes half-width katakana as
// JIS X 0201 katakana (ESC ( I) and always ends in ASCII (ESC ( B).
std::string ConvertEncoding(std::string_view text, EEncoding from, EEncoding to);

// Guesses the encoding of the first `limit` bytes of `text`.
EEncoding DetectEncoding(std::string_view text, size_t limit);

}  // namespace korvane
