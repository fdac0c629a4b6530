// ConvertEncoding among Shift_JIS, JIS, EUC-JP, UTF-8 and UTF-16, and the
// script names of the encodings.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "fs/encoding.h"

namespace korvane {
namespace {

std::string ReadFixture(const std::string& name) {
    // Binary mode keeps every byte as stored, and if the file cannot be opened the result is an
    // empty string, which the ASSERT_FALSE checks below catch.
    std::ifstream in(std::string(KORVANE_TEST_DATA_DIR) + "/encoding/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Short names for the four encodings that are both read and written in every pairing below.
constexpr EEncoding kSjis = EEncoding::ShiftJis;
constexpr EEncoding kJis = EEncoding::Jis;
constexpr EEncoding kEuc = EEncoding::EucJp;
constexpr EEncoding kUtf8 = EEncoding::Utf8;

// EncodingFromName and EncodingName must invert each other for these four names, and the lookup
// must be exact: other case, hyphens, a trailing space or the name of another code all fail.
TEST(EncodingFromName, AcceptsTheFourScriptNamesExactly) {
    const std::pair<const char*, EEncoding> known[] = {
        {"sjis", kSjis}, {"jis", kJis}, {"euc", kEuc}, {"utf8", kUtf8}};
    for (const auto& [name, encoding] : known) {
        EEncoding found = EEncoding::None;
        EXPECT_TRUE(EncodingFromName(name, &found)) << name;
        EXPECT_EQ(found, encoding) << name;
        EXPECT_STREQ(EncodingName(encoding), name);
    }
    for (const char* name : {"", "SJIS", "utf-8", "UTF8", "euc-jp", "ascii", "none", "utf16le", "sjis "}) {
        // found starts as Ascii so the next check proves that a failed lookup leaves the output
        // untouched.
        EEncoding found = EEncoding::Ascii;
        EXPECT_FALSE(EncodingFromName(name, &found)) << name;
        EXPECT_EQ(found, EEncoding::Ascii) << name;
    }
}

TEST(EncodingName, NamesEveryCode) {
    EXPECT_STREQ(EncodingName(EEncoding::None), "none");
    EXPECT_STREQ(EncodingName(EEncoding::Ascii), "ascii");
    EXPECT_STREQ(EncodingName(EEncoding::Utf16Be), "utf16be");
    EXPECT_STREQ(EncodingName(EEncoding::Utf16Le), "utf16le");
    EXPECT_STREQ(EncodingName(EEncoding::Utf32Be), "utf32be");
    EXPECT_STREQ(EncodingName(EEncoding::Utf32Le), "utf32le");
    // EEncoding(6) is expected to read as "none", the same as None.
    EXPECT_STREQ(EncodingName(EEncoding(6)), "none");
}

TEST(ConvertEncoding, ReturnsTextUnchangedWhenNothingPairs) {
    // The length 5 is passed so the embedded zero byte stays in the string; the bytes are not
    // valid text in several of the encodings.
    const std::string text("\x82\xA0\xFF\x00z", 5);
    for (EEncoding from : {EEncoding::None, EEncoding::Ascii, EEncoding::Utf32Be, EEncoding::Utf32Le, EEncoding(6)}) {
        EXPECT_EQ(ConvertEncoding(text, from, kUtf8), text) << int(from);
    }
    for (EEncoding same : {kSjis, kJis, kEuc, kUtf8}) EXPECT_EQ(ConvertEncoding(text, same, same), text);
    // Converting into UTF-32 or UTF-16 returns the input unchanged, so these codes work only as
    // sources.
    EXPECT_EQ(ConvertEncoding(text, kSjis, EEncoding::Utf32Le), text);
    EXPECT_EQ(ConvertEncoding(text, kSjis, EEncoding::Utf16Le), text);
}

// Pairs an encoding with the fixture that holds the prose in that encoding.
struct CFixture {
    EEncoding encoding;
    const char* file;
};

// Each file holds the same prose, so converting any one into any encoding, itself included, must
// give that encoding's file byte for byte.
const CFixture kProse[] = {
    {kSjis, "prose.sjis.txt"}, {kJis, "prose.jis.txt"}, {kEuc, "prose.euc.txt"}, {kUtf8, "prose.utf8.txt"}};

// The fixtures were written by glibc's iconv from the UTF-8 prose.
TEST(ConvertEncoding, MatchesGlibcOnJapaneseProseBetweenEveryPair) {
    for (const CFixture& from : kProse) {
        std::string source = ReadFixture(from.file);
        // An empty source means the fixture was not read; stopping here keeps empty-to-empty
        // comparisons from passing.
        ASSERT_FALSE(source.empty()) << from.file;
        for (const CFixture& to : kProse) {
            EXPECT_EQ(ConvertEncoding(source, from.encoding, to.encoding), ReadFixture(to.file))
                << from.file << " -> " << to.file;
        }
    }
}

TEST(ConvertEncoding, ReadsUtf16InEitherByteOrderAndDropsTheMark) {
    // Both UTF-16 fixtures must convert to the same four files, so the byte order is honoured and
    // the byte-order mark never reaches the output.
    const CFixture sources[] = {{EEncoding::Utf16Be, "prose.utf16be.txt"}, {EEncoding::Utf16Le, "prose.utf16le.txt"}};
    for (const CFixture& from : sources) {
        std::string source = ReadFixture(from.file);
        for (const CFixture& to : kProse) {
            EXPECT_EQ(ConvertEncoding(source, from.encoding, to.encoding), ReadFixture(to.file))
                << from.file << " -> " << to.file;
        }
    }
    // 'A' with 0x00 forms one little-endian unit, and the lone 'B' cannot form a unit, so it
    // becomes '?'.
    EXPECT_EQ(ConvertEncoding(std::string("A\0B", 3), EEncoding::Utf16Le, kUtf8), "A?");  // odd byte left
    // Without a mark, the big-endian unit 0x3042 (あ) is read as it stands.
    EXPECT_EQ(ConvertEncoding(std::string("\x30\x42", 2), EEncoding::Utf16Be, kSjis), "\x82\xA0");
    // A UTF-8 byte-order mark is dropped in the same way.
    EXPECT_EQ(ConvertEncoding("\xEF\xBB\xBF" "a", kUtf8, kSjis), "a");
}

struct CBytesCase {
    std::string from;
    std::string to;
};

// Each Shift_JIS lead byte covers two rows; trails 0x40..0x9E give the odd row and 0x9F..0xFC the
// even one. For 82 A0, lead 0x82 gives rows 3 and 4, trail 0xA0 picks row 4 with cell 0xA0-0x9E =
// 2, and EUC-JP writes 0xA0+4, 0xA0+2 = A4 A2.
TEST(ConvertEncoding, MapsShiftJisToEucByRowAndCell) {
    const CBytesCase cases[] = {
        {"\x81\x40", "\xA1\xA1"},          // row 1 cell 1
        {"\x81\x9E", "\xA1\xFE"},          // row 1 cell 94
        {"\x81\x9F", "\xA2\xA1"},          // row 2 cell 1
        {"\x82\xA0", "\xA4\xA2"},          // あ
        {"\x88\x9F", "\xB0\xA1"},          // 亜, first kanji
        {"\x9F\xFC", "\xDE\xFE"},          // row 62 cell 94
        {"\xE0\x40", "\xDF\xA1"},          // row 63 cell 1
        {"\xEA\xA4", "\xF4\xA6"},          // 熙, last JIS X 0208 kanji
        {"\xEF\xFC", "\xFE\xFE"},          // row 94 cell 94
        {"\x87\x40", "\xAD\xA1"},          // NEC row 13 stays row 13
        {"\xF0\x40", "?"},                 // past row 94: EUC-JP cannot hold it
        {"\xFA\x40", "?"},                 // IBM extension
        {"\xB1\xDF", "\x8E\xB1\x8E\xDF"},  // half-width katakana
        {std::string("\x80\xA0\xFD\xFE\xFF", 5), "?????"},
        {"a\x88", "a?"},                   // lone lead byte at the end
        {"\x88\x20" "b", "? b"},           // bad trail byte is read afresh
        {"tab\t\\~", "tab\t\\~"},
    };
    for (const CBytesCase& c : cases) EXPECT_EQ(ConvertEncoding(c.from, kSjis, kEuc), c.to) << c.from;
}

// The reverse arithmetic; a 0x8F lead takes its two following bytes and yields one '?', and a byte
// that breaks a pair gives '?' and is then read again on its own.
TEST(ConvertEncoding, MapsEucToShiftJisByRowAndCell) {
    const CBytesCase cases[] = {
        {"\xA1\xA1", "\x81\x40"},
        {"\xA1\xFE", "\x81\x9E"},
        {"\xA2\xA1", "\x81\x9F"},
        {"\xB0\xA1", "\x88\x9F"},
        {"\xDE\xFE", "\x9F\xFC"},
        {"\xDF\xA1", "\xE0\x40"},
        {"\xFE\xFE", "\xEF\xFC"},
        {"\x8E\xB1", "\xB1"},
        {"\x8F\xA2\xB7" "x", "?x"},   // JIS X 0212: no Shift_JIS form
        {"\xA4", "?"},                // cut off
        {"\xA4\x41", "?A"},
        {"\x8E\x41", "?A"},
        {"\x8E\xE0", "??"},           // 0xE0 is no half-width katakana
        {"\xFF\x80", "??"},
    };
    for (const CBytesCase& c : cases) EXPECT_EQ(ConvertEncoding(c.from, kEuc, kSjis), c.to) << c.from;
}

// Two-byte JIS bytes are the EUC-JP bytes less 0x80 (A4 A2 becomes 24 22), and katakana bytes
// likewise (B1 becomes 31). Output returns to ASCII before a line feed and at the end, then
// escapes again when needed.
TEST(ConvertEncoding, WritesJisWithEscapesAndEndsInAscii) {
    const CBytesCase cases[] = {
        {"plain", "plain"},
        {"\xA4\xA2", "\x1B$B\x24\x22\x1B(B"},
        {"a\xA4\xA2\xA4\xA4" "b", "a\x1B$B\x24\x22\x24\x24\x1B(Bb"},
        {"\x8E\xB1\x8E\xDF", "\x1B(I\x31\x5F\x1B(B"},            // half-width katakana as JIS X 0201
        {"\xA4\xA2\x8E\xB1\xA4\xA2", "\x1B$B\x24\x22\x1B(I\x31\x1B$B\x24\x22\x1B(B"},
        {"\xA4\xA2\n\xA4\xA2", "\x1B$B\x24\x22\x1B(B\n\x1B$B\x24\x22\x1B(B"},
        {"\x8F\xA2\xB7", "?"},
    };
    for (const CBytesCase& c : cases) EXPECT_EQ(ConvertEncoding(c.from, kEuc, kJis), c.to) << c.from;
}

// On reading, ESC $ @ counts the same as ESC $ B and ESC ( J the same as ESC ( B; SO and SI switch
// katakana on and off.
TEST(ConvertEncoding, ReadsJisEscapesAndShifts) {
    const CBytesCase cases[] = {
        {"\x1B$B\x24\x22\x1B(Ba", "\xA4\xA2" "a"},
        {"\x1B$@\x24\x22\x1B(Ja", "\xA4\xA2" "a"},               // older JIS X 0208 and JIS-Roman
        {"\x1B$(B\x24\x22", "\xA4\xA2"},
        {"\x1B(I\x31\x5F\x1B(B", "\x8E\xB1\x8E\xDF"},
        {"\x1B(I\x60", "?"},                                       // beyond the katakana set
        {"a\x0E\x31\x0F" "b", "a\x8E\xB1" "b"},                    // SO..SI katakana
        {"\xB1", "\x8E\xB1"},                                      // eight-bit katakana
        {"\xE0", "?"},
        {"\x1B$(D\x22\x37", "\x8F\xA2\xB7"},                       // JIS X 0212 kept for EUC-JP
        {"\x1B$B\x24\x22\n\x24\x24", "\xA4\xA2\n\xA4\xA4"},        // controls pass in two-byte mode
        {"\x1B$B\x24", "?"},                                       // half a character at the end
        {"\x1BXa", "\x1BXa"},                                      // unknown escape kept
    };
    for (const CBytesCase& c : cases) EXPECT_EQ(ConvertEncoding(c.from, kJis, kEuc), c.to) << c.from;
}

// 日本 traced: 93 FA is row 38 cell 92, written in JIS as 0x20+38, 0x20+92 = 'F' '|'; 96 7B is row
// 43 cell 60, giving 'K' '\'.
TEST(ConvertEncoding, CarriesHalfWidthKatakanaThroughEveryForm) {
    const std::string sjis = "\xBA\xDD\xC6\xC1\xCA \x93\xFA\x96\x7B";  // ｺﾝﾆﾁﾊ 日本
    const std::string utf8 = "\xEF\xBD\xBA\xEF\xBE\x9D\xEF\xBE\x86\xEF\xBE\x81\xEF\xBE\x8A \xE6\x97\xA5\xE6\x9C\xAC";
    std::string jis = ConvertEncoding(sjis, kSjis, kJis);
    EXPECT_EQ(jis, "\x1B(I\x3A\x5D\x46\x41\x4A\x1B(B \x1B$BF|K\\\x1B(B");
    EXPECT_EQ(ConvertEncoding(jis, kJis, kSjis), sjis);
    EXPECT_EQ(ConvertEncoding(jis, kJis, kUtf8), utf8);
    EXPECT_EQ(ConvertEncoding(utf8, kUtf8, kJis), jis);
    // The route from UTF-8 must agree with the row arithmetic from Shift_JIS.
    EXPECT_EQ(ConvertEncoding(utf8, kUtf8, kEuc), ConvertEncoding(sjis, kSjis, kEuc));
    EXPECT_EQ(ConvertEncoding(sjis, kSjis, kUtf8), utf8);
}

// Anything the target cannot hold becomes one '?' per character.
TEST(ConvertEncoding, ReplacesWhatTheTargetCannotHold) {
    EXPECT_EQ(ConvertEncoding("\xEF\xBD\x9E", kUtf8, kEuc), "?");      // ～ U+FF5E is not in JIS X 0208 here
    EXPECT_EQ(ConvertEncoding("\xE3\x80\x9C", kUtf8, kEuc), "\xA1\xC1");  // 〜 U+301C is
    EXPECT_EQ(ConvertEncoding("\xC3\xA9", kUtf8, kJis), "?");
    EXPECT_EQ(ConvertEncoding("\xFA\x40", kSjis, kUtf8), "\xE2\x85\xB0");  // IBM ⅰ exists in Unicode
    // AD A1 is the EUC-JP code the row arithmetic gives for 87 40, yet the route from EUC-JP into
    // Unicode yields '?' for it.
    EXPECT_EQ(ConvertEncoding("\xAD\xA1", kEuc, kUtf8), "?");          // row 13 is empty in EUC-JP
    // The row arithmetic into JIS still keeps row 13 for 87 40, as 2D 21.
    EXPECT_EQ(ConvertEncoding("\x87\x40", kSjis, kJis), "\x1B$B\x2D\x21\x1B(B");
}

}  // namespace
}  // namespace korvane
