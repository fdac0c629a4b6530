// Shift_JIS, EUC-JP and JIS converted into one another through JIS X 0208
// row/cell numbers, and EUC-JP through the JIS X 0208 table to UTF-16.
#include "fs/encoding_japanese.h"

#include <cstdint>

#include "fs/encoding_codec.h"

namespace korvane {

namespace {

constexpr char kEsc = 0x1B;
constexpr uint8_t kSingleShift2 = 0x8E;  // EUC-JP prefix of half-width katakana
constexpr uint8_t kSingleShift3 = 0x8F;  // EUC-JP prefix of JIS X 0212

// The range of both bytes of a JIS X 0208 character in EUC-JP, and of the bytes after SS3.
bool IsEucByte(uint8_t byte) { return byte >= 0xA1 && byte <= 0xFE; }
// The same range holds single-byte half-width katakana in Shift_JIS and the byte after SS2 in
// EUC-JP.
bool IsKanaByte(uint8_t byte) { return byte >= 0xA1 && byte <= 0xDF; }
bool IsJisByte(uint8_t byte) { return byte >= 0x21 && byte <= 0x7E; }

// A code page 932 pair as a JIS X 0208 code (row and cell + 0x20 each);
// leads above 0xEF give rows past 94, which no JIS form holds.
uint16_t SjisPairToJis(uint8_t lead, uint8_t trail) {
    // Each lead byte covers two rows. For example, lead 0x88 with trail 0x9F gives row 0x18*2 =
    // 0x30 and cell 0x9F-0x7E = 0x21, which is JIS 0x3021. For the same lead, a trail below 0x9F
    // selects the odd row just before.
    int row = (lead - (lead <= 0x9F ? 0x70 : 0xB0)) * 2;
    int cell;
    if (trail < 0x9F) {
        row -= 1;
        // Trail 0x7F is not used, so trails from 0x80 up shift down by one more. For example, 0x81
        // 0x40 gives row 0x21 and cell 0x21.
        cell = trail - 0x1F - (trail >= 0x80 ? 1 : 0);
    } else {
        cell = trail - 0x7E;
    }
    return uint16_t(row << 8 | cell);
}

// Both bytes in 0x21..0x7E.
void AppendJisAsSjis(std::string& out, uint8_t row, uint8_t cell) {
    // This is the inverse of SjisPairToJis. Row 0x30 gives lead 0x18+0x70 = 0x88, and since the
    // row is even the cell goes to 0x21+0x7E = 0x9F. Rows above 0x5E use leads from 0xE0.
    out += char(((row + 1) >> 1) + (row <= 0x5E ? 0x70 : 0xB0));
    if (row & 1) {
        // Cells above 0x5F add 0x20, so they skip trail 0x7F. For example, cell 0x60 becomes 0x80.
        out += char(cell + (cell <= 0x5F ? 0x1F : 0x20));
    } else {
        out += char(cell + 0x7E);
    }
}

// Length of a well-formed EUC-JP character at `i` (0 when it is none).
size_t EucCharLength(std::string_view text, size_t i) {
    uint8_t byte = uint8_t(text[i]);
    // A return of 0 makes each caller emit '?' and advance one byte, so a cut-off sequence at the
    // end never reads past the text.
    size_t left = text.size() - i;
    if (byte == kSingleShift2) return left >= 2 && IsKanaByte(uint8_t(text[i + 1])) ? 2 : 0;
    if (byte == kSingleShift3) {
        return left >= 3 && IsEucByte(uint8_t(text[i + 1])) && IsEucByte(uint8_t(text[i + 2])) ? 3 : 0;
    }
    if (IsEucByte(byte)) return left >= 2 && IsEucByte(uint8_t(text[i + 1])) ? 2 : 0;
    return 0;
}

}  // namespace

std::string SjisToEuc(std::string_view text) {
    std::string out;
    // Half-width katakana grow from one byte to two, because each gains an SS2 prefix.
    out.reserve(text.size() + text.size() / 4);
    for (size_t i = 0; i < text.size(); ++i) {
        uint8_t byte = uint8_t(text[i]);
        if (byte < 0x80) {
            out += char(byte);
        } else if (IsCp932Lead(byte)) {
            // `i` is not advanced past the bad trail, so that byte is handled as a character of
            // its own.
            if (i + 1 == text.size() || !IsCp932Trail(uint8_t(text[i + 1]))) {
                out += '?';  // the next byte is read afresh
                continue;
            }
            uint16_t jis = SjisPairToJis(byte, uint8_t(text[++i]));
            // Leads from 0xF0 give rows of 0x7F and above, which EUC-JP cannot hold.
            if ((jis >> 8) > 0x7E) {
                out += '?';  // user-defined and IBM extension rows
            } else {
                // Setting the top bit of row and cell gives the EUC-JP pair. For example, 0x3021
                // becomes 0xB0 0xA1.
                out += char((jis >> 8) | 0x80);
                out += char((jis & 0xFF) | 0x80);
            }
        } else if (IsKanaByte(byte)) {
            out += char(kSingleShift2);
            out += char(byte);
        } else {
            out += '?';  // 0x80, 0xA0, 0xFD..0xFF hold no character
        }
    }
    return out;
}

std::string EucToSjis(std::string_view text) {
    std::string out;
    // The output never outgrows the input. A two-byte pair stays two bytes, and an SS2 pair and a
    // three-byte SS3 sequence shrink to one byte each.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint8_t byte = uint8_t(text[i]);
        if (byte < 0x80) {
            out += char(byte);
            ++i;
            continue;
        }
        size_t length = EucCharLength(text, i);
        if (length == 2 && byte == kSingleShift2) {
            // The SS2 prefix is dropped, and the katakana byte itself is the Shift_JIS byte.
            out += text[i + 1];
        } else if (length == 2) {
            // Clearing the top bits maps 0xA1..0xFE onto 0x21..0x7E, which is the range
            // AppendJisAsSjis requires.
            AppendJisAsSjis(out, byte & 0x7F, uint8_t(text[i + 1]) & 0x7F);
        } else {
            out += '?';  // JIS X 0212 or a broken sequence
        }
        i += length != 0 ? length : 1;
    }
    return out;
}

std::string EucToJis(std::string_view text) {
    enum class EMode { Ascii, Kanji, Kana };
    EMode mode = EMode::Ascii;
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    // An escape is written only when the mode changes, so text that is all ASCII gets no escapes.
    auto switchTo = [&out, &mode](EMode wanted) {
        if (mode == wanted) return;
        mode = wanted;
        out += kEsc;
        out += wanted == EMode::Kanji ? "$B" : wanted == EMode::Kana ? "(I" : "(B";
    };
    for (size_t i = 0; i < text.size();) {
        uint8_t byte = uint8_t(text[i]);
        size_t length = byte < 0x80 ? 1 : EucCharLength(text, i);
        if (byte < 0x80) {
            switchTo(EMode::Ascii);
            out += char(byte);
        } else if (length == 2 && byte == kSingleShift2) {
            switchTo(EMode::Kana);
            out += char(uint8_t(text[i + 1]) & 0x7F);
        } else if (length == 2) {
            switchTo(EMode::Kanji);
            out += char(byte & 0x7F);
            out += char(uint8_t(text[i + 1]) & 0x7F);
        } else {
            switchTo(EMode::Ascii);
            out += '?';  // JIS X 0212 has no place in this form
        }
        i += length != 0 ? length : 1;
    }
    // The text always ends in ASCII mode, so whatever is appended after it reads as ASCII.
    switchTo(EMode::Ascii);
    return out;
}

std::string JisToEuc(std::string_view text) {
    enum class EMode { Ascii, Kanji, Kana, Supplement };
    EMode mode = EMode::Ascii;
    // While this is set, bytes 0x21..0x7E are read as katakana whatever escape was last seen,
    // until SI (0x0F) clears it.
    bool shiftedOut = false;  // SO..SI selects half-width katakana too
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint8_t byte = uint8_t(text[i]);
        std::string_view rest = text.substr(i);
        if (byte == uint8_t(kEsc)) {
            struct CEscape {
                std::string_view sequence;
                EMode mode;
            };
            // JIS-Roman (ESC ( J) is read as ASCII. No sequence in this list is a prefix of
            // another, so the order of the entries does not change the result.
            static constexpr CEscape kEscapes[] = {
                {"\x1B(B", EMode::Ascii},  {"\x1B(J", EMode::Ascii}, {"\x1B(I", EMode::Kana},
                {"\x1B$@", EMode::Kanji},  {"\x1B$B", EMode::Kanji}, {"\x1B$(B", EMode::Kanji},
                {"\x1B$(D", EMode::Supplement},
            };
            bool known = false;
            for (const CEscape& escape : kEscapes) {
                if (rest.starts_with(escape.sequence)) {
                    mode = escape.mode;
                    i += escape.sequence.size();
                    known = true;
                    break;
                }
            }
            if (!known) {
                // Only the ESC byte is consumed here, so the bytes after it are read afresh as
                // ordinary bytes.
                out += kEsc;  // an escape we do not know stays as it is
                ++i;
            }
            continue;
        }
        if (byte == 0x0E || byte == 0x0F) {
            shiftedOut = byte == 0x0E;
            ++i;
            continue;
        }
        if (byte >= 0x80) {
            // Eight-bit half-width katakana; nothing else is valid here.
            if (IsKanaByte(byte)) {
                out += char(kSingleShift2);
                out += char(byte);
            } else {
                out += '?';
            }
            ++i;
            continue;
        }
        EMode current = shiftedOut ? EMode::Kana : mode;
        // Bytes outside 0x21..0x7E, such as controls, space and DEL, pass through in every mode,
        // and in ASCII mode every seven-bit byte passes.
        if (!IsJisByte(byte) || current == EMode::Ascii) {
            out += char(byte);  // controls and spaces pass in every mode
            ++i;
        } else if (current == EMode::Kana) {
            // Seven-bit katakana 0x21..0x5F become 0xA1..0xDF behind SS2.
            if (byte <= 0x5F) {
                out += char(kSingleShift2);
                out += char(byte | 0x80);
            } else {
                out += '?';
            }
            ++i;
        } else if (rest.size() < 2 || !IsJisByte(uint8_t(rest[1]))) {
            out += '?';  // half a two-byte character
            ++i;
        } else {
            // JIS X 0212 characters become three-byte EUC-JP sequences, with SS3 before the two
            // bytes that have their top bit set.
            if (current == EMode::Supplement) out += char(kSingleShift3);
            out += char(byte | 0x80);
            out += char(uint8_t(rest[1]) | 0x80);
            i += 2;
        }
    }
    return out;
}

std::u16string EucToWide(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint8_t byte = uint8_t(text[i]);
        if (byte < 0x80) {
            out += char16_t(byte);
            ++i;
            continue;
        }
        size_t length = EucCharLength(text, i);
        if (length == 2 && byte == kSingleShift2) {
            // EUC-JP byte 0xA1 maps to U+FF61 and 0xDF to U+FF9F.
            out += char16_t(0xFF61 + (uint8_t(text[i + 1]) - 0xA1));
        } else if (length == 2) {
            char16_t unit = EucPairToUnicode(byte, uint8_t(text[i + 1]));
            // A zero from the table means the pair has no Unicode mapping.
            out += unit != 0 ? unit : kReplacement;
        } else {
            out += kReplacement;  // JIS X 0212 (not in the table) or a broken sequence
        }
        i += length != 0 ? length : 1;
    }
    return out;
}

std::string WideToEuc(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char16_t unit : text) {
        if (unit < 0x80) {
            out += char(unit);
            continue;
        }
        uint16_t code = UnicodeToEuc(unit);
        // Unlike AppendCp932, an unmapped private-use unit still becomes '?'.
        if (code == 0) {
            out += '?';
        } else if (code < 0x100) {
            out += char(code);
        } else {
            out += char(code >> 8);
            out += char(code & 0xFF);
        }
    }
    return out;
}

}  // namespace korvane
