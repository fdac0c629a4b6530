// DetectEncoding: byte-order marks, zero-byte patterns, JIS escapes, then a
// 256-byte window scored as Shift_JIS, EUC-JP and UTF-8.
#include <algorithm>
#include <array>

#include "fs/encoding.h"
#include "fs/encoding_scorers.h"

namespace korvane {

namespace {

// Only this many bytes from the first special byte are scored, so detecting
// a long text costs little.
constexpr size_t kScoreWindow = 256;

bool Contains(std::string_view text, std::string_view what) { return text.find(what) != std::string_view::npos; }

bool FindByteOrderMark(std::string_view text, EEncoding* found) {
    struct CMark {
        std::string_view bytes;
        EEncoding encoding;
    };
    // Four-byte marks first: FF FE 00 00 also begins with the UTF-16 mark.
    static constexpr std::array<CMark, 5> kMarks = {{
        {std::string_view("\x00\x00\xFE\xFF", 4), EEncoding::Utf32Be},
        {std::string_view("\xFF\xFE\x00\x00", 4), EEncoding::Utf32Le},
        {std::string_view("\xEF\xBB\xBF", 3), EEncoding::Utf8},
        {std::string_view("\xFE\xFF", 2), EEncoding::Utf16Be},
        {std::string_view("\xFF\xFE", 2), EEncoding::Utf16Le},
    }};
    for (const CMark& mark : kMarks) {
        if (text.starts_with(mark.bytes)) {
            *found = mark.encoding;
            return true;
        }
    }
    return false;
}

// The first pair of zero bytes suggests UTF-32 by where it stands.
bool FindZeroPair(std::string_view text, EEncoding* found) {
    size_t pos = text.find(std::string_view("\0\0", 2));
    if (pos == std::string_view::npos) return false;
    if (pos % 4 == 0) {
        *found = EEncoding::Utf32Be;
        return true;
    }
    if (pos % 4 == 2) {
        *found = EEncoding::Utf32Le;
        return true;
    }
    return false;
}

bool HasJisEscape(std::string_view text) {
    return Contains(text, "\x1B$B") || Contains(text, "\x1B(I") || Contains(text, "\x1B$(D");
}

size_t FindSpecialByte(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        uint8_t byte = uint8_t(text[i]);
        if (byte == 0x00 || byte == 0x0F || byte == 0x1B || byte >= 0x80) return i;
    }
    return std::string_view::npos;
}

// First position of any of `names`, or npos.
size_t FirstOf(std::string_view text, std::initializer_list<std::string_view> names) {
    size_t first = std::string_view::npos;
    for (std::string_view name : names) first = std::min(first, text.find(name));
    return first;
}

// All three scorers agree: decide by line ends and by encoding names in T.
EEncoding BreakTie(std::string_view text) {
    constexpr size_t kNone = std::string_view::npos;
    if (Contains(text, "\n")) {
        return Contains(text, "\r\n") || Contains(text, "\n\r") ? EEncoding::ShiftJis : EEncoding::EucJp;
    }
    if (Contains(text, "\r")) return EEncoding::ShiftJis;
    size_t utf8 = text.find("UTF-8");
    size_t sjis = FirstOf(text, {"Shift_JIS", "shift_jis", "sjis", "Shift-JIS", "shift-jis", "SJIS"});
    size_t euc = FirstOf(text, {"EUC", "euc"});
    // npos is larger than every position, so "stands before every name
    // that occurs" is a plain comparison.
    if (utf8 != kNone && utf8 < sjis && utf8 < euc) return EEncoding::Utf8;
    if (sjis != kNone && sjis < euc) return EEncoding::ShiftJis;
    if (euc == kNone) return EEncoding::ShiftJis;
    return EEncoding::EucJp;
}

}  // namespace

EEncoding DetectEncoding(std::string_view text, size_t limit) {
    std::string_view t = text.substr(0, std::min(text.size(), limit));
    if (t.empty()) return EEncoding::None;
    EEncoding found;
    if (FindByteOrderMark(t, &found) || FindZeroPair(t, &found)) return found;
    if (HasJisEscape(t)) return EEncoding::Jis;
    size_t special = FindSpecialByte(t);
    if (special == std::string_view::npos) return EEncoding::Ascii;

    size_t start = special & ~size_t(3);
    size_t end = std::min(t.size(), start + kScoreWindow);
    CSjisScorer sjis;
    CEucScorer euc;
    CUtf8Scorer utf8;
    size_t highBytes = 0;
    size_t evenZeros = 0;
    size_t oddZeros = 0;
    for (size_t i = start; i < end; ++i) {
        uint8_t byte = uint8_t(t[i]);
        sjis.Feed(byte);
        euc.Feed(byte);
        utf8.Feed(byte);
        if (byte >= 0x80) ++highBytes;
        if (byte == 0) ++(i % 2 == 0 ? evenZeros : oddZeros);
    }
    if (evenZeros + oddZeros > 0) return oddZeros > evenZeros ? EEncoding::Utf16Le : EEncoding::Utf16Be;
    if (highBytes == 0) return Contains(t, "\x0F") ? EEncoding::Jis : EEncoding::Ascii;

    int64_t s = sjis.Score();
    int64_t e = euc.Score();
    int64_t u = utf8.Score();
    if (s == e && e == u) return BreakTie(t);
    if (e < s) return s < u ? EEncoding::Utf8 : EEncoding::ShiftJis;
    return e < u ? EEncoding::Utf8 : EEncoding::EucJp;
}

}  // namespace korvane
