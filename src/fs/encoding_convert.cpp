// ConvertEncoding between the encodings scripts name, and the names themselves.
#include <array>

#include "fs/encoding.h"
#include "fs/encoding_japanese.h"

namespace korvane {

namespace {

constexpr char16_t kByteOrderMark = 0xFEFF;

// Shift_JIS, JIS and EUC-JP convert among themselves by JIS X 0208 row and cell, without the
// Unicode tables, so a pair of them never goes through UTF-16.
bool IsJapaneseByteForm(EEncoding encoding) {
    return encoding == EEncoding::ShiftJis || encoding == EEncoding::Jis || encoding == EEncoding::EucJp;
}

// The encodings ConvertEncoding writes. UTF-8 is the only one that is not a Japanese byte form, so
// it is the default case in WideToTarget.
bool IsTarget(EEncoding encoding) { return IsJapaneseByteForm(encoding) || encoding == EEncoding::Utf8; }

// UTF-16 bytes in the given order; an odd byte left at the end becomes '?'.
std::u16string Utf16BytesToWide(std::string_view text, bool bigEndian) {
    std::u16string out;
    // The extra unit leaves room for the '?' that an odd trailing byte adds.
    out.reserve(text.size() / 2 + 1);
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        uint8_t first = uint8_t(text[i]);
        uint8_t second = uint8_t(text[i + 1]);
        // Bytes 0x30 0x42 give U+3042 in big-endian order and U+4230 in little-endian order.
        out += bigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first);
    }
    if (text.size() % 2 != 0) out += u'?';
    return out;
}

// Only the four script encodings and UTF-16 reach this.
std::u16string SourceToWide(std::string_view text, EEncoding from) {
    std::u16string wide;
    // Japanese forms return at once because their bytes cannot carry a byte-order mark. JIS is
    // first rewritten as EUC-JP, so it shares the EUC-JP table. Utf16Le is the only source left
    // for the default case.
    switch (from) {
    case EEncoding::ShiftJis: return Cp932ToWide(text);
    case EEncoding::EucJp: return EucToWide(text);
    case EEncoding::Jis: return EucToWide(JisToEuc(text));
    case EEncoding::Utf8: wide = Utf8ToWide(text); break;
    case EEncoding::Utf16Be: wide = Utf16BytesToWide(text, true); break;
    default: wide = Utf16BytesToWide(text, false); break;
    }
    // A byte-order mark marks the form, not the text; no Japanese byte form
    // holds it, and UTF-8 output is plain text.
    if (!wide.empty() && wide.front() == kByteOrderMark) wide.erase(0, 1);
    return wide;
}

std::string WideToTarget(std::u16string_view wide, EEncoding to) {
    switch (to) {
    case EEncoding::ShiftJis: return WideToCp932(wide);
    case EEncoding::EucJp: return WideToEuc(wide);
    // JIS output is built from EUC-JP, so its escape handling lives only in EucToJis.
    case EEncoding::Jis: return EucToJis(WideToEuc(wide));
    default: return WideToUtf8(wide);
    }
}

// `from` and `to` are two different Japanese forms. Shift_JIS reaches JIS by way of EUC-JP, and
// EUC-JP also stands between JIS and Shift_JIS.
std::string ConvertJapanese(std::string_view text, EEncoding from, EEncoding to) {
    if (from == EEncoding::ShiftJis) {
        std::string euc = SjisToEuc(text);
        return to == EEncoding::EucJp ? euc : EucToJis(euc);
    }
    if (from == EEncoding::EucJp) return to == EEncoding::ShiftJis ? EucToSjis(text) : EucToJis(text);
    // `from` can only be Jis here.
    std::string euc = JisToEuc(text);
    return to == EEncoding::EucJp ? euc : EucToSjis(euc);
}

struct CEncodingName {
    EEncoding encoding;
    const char* name;
};

// EncodingName scans these entries, and EncodingFromName scans them too but accepts only the
// target entries.
constexpr std::array<CEncodingName, 10> kNames = {{
    {EEncoding::None, "none"},
    {EEncoding::Ascii, "ascii"},
    {EEncoding::ShiftJis, "sjis"},
    {EEncoding::Jis, "jis"},
    {EEncoding::EucJp, "euc"},
    {EEncoding::Utf8, "utf8"},
    {EEncoding::Utf16Be, "utf16be"},
    {EEncoding::Utf16Le, "utf16le"},
    {EEncoding::Utf32Be, "utf32be"},
    {EEncoding::Utf32Le, "utf32le"},
}};

}  // namespace

std::string ConvertEncoding(std::string_view text, EEncoding from, EEncoding to) {
    // None, Ascii, Utf32Be and Utf32Le are not known sources, so such text comes back byte for
    // byte.
    bool sourceKnown = IsTarget(from) || from == EEncoding::Utf16Be || from == EEncoding::Utf16Le;
    if (from == to || !sourceKnown || !IsTarget(to)) return std::string(text);
    if (IsJapaneseByteForm(from) && IsJapaneseByteForm(to)) return ConvertJapanese(text, from, to);
    return WideToTarget(SourceToWide(text, from), to);
}

bool EncodingFromName(std::string_view name, EEncoding* encoding) {
    for (const CEncodingName& entry : kNames) {
        // Only "sjis", "jis", "euc" and "utf8" match, and the match is case sensitive. For
        // example, "utf16le" returns false even though it has an entry.
        if (IsTarget(entry.encoding) && name == entry.name) {
            *encoding = entry.encoding;
            return true;
        }
    }
    return false;
}

const char* EncodingName(EEncoding encoding) {
    for (const CEncodingName& entry : kNames) {
        if (entry.encoding == encoding) return entry.name;
    }
    // A value with no entry gets the same name as EEncoding::None.
    return "none";
}

}  // namespace korvane
