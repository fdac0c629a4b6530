// Code page 932, UTF-8 and UTF-16 conversions and their replacement rules.
#include <gtest/gtest.h>
#include <iconv.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "fs/encoding.h"

namespace korvane {
namespace {

std::string ReadFixture(const char* name) {
    std::ifstream in(std::string(KORVANE_TEST_DATA_DIR) + "/encoding/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    EXPECT_TRUE(in.good() || in.eof()) << name;
    return bytes.str();
}

// glibc's own conversion of `input`, or false when glibc rejects it.
bool Iconv(const char* to, const char* from, std::string_view input, std::string* output) {
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) return false;
    std::string in(input);
    std::string out(input.size() * 4 + 16, '\0');
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (result == size_t(-1) || inLeft != 0) return false;
    out.resize(out.size() - outLeft);
    *output = out;
    return true;
}

std::u16string FromUtf16Le(const std::string& bytes) {
    std::u16string out;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        out += char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
    }
    return out;
}

struct CWideCase {
    std::string bytes;
    std::u16string wide;
};

TEST(Cp932ToWide, AppliesTheReplacementRules) {
    const CWideCase cases[] = {
        {"", u""},
        {"abc\\~", u"abc\\~"},                                  // ASCII stays ASCII, no yen sign
        {"\x82\xA0\x88\x9F", u"あ亜"},
        {"\x82\xA0\x82", u"あ?"},                               // lone lead byte at the end
        {"\x82\x20", u"? "},                                    // bad trail: the space is read afresh
        {"\x82\x7F" "a", u"?\x7F" "a"},                         // 0x7F is no trail byte
        {"\x82\x82\xA0", u"ｂ\u00A0"},                            // 0x82 as trail, then 0xA0 alone
        {"\x85\x40" "x", u"?x"},                                // unmapped pair: one '?', both bytes used
        {std::string("\x80\xA0\xFD\xFE\xFF", 5), u"\u0080\u00A0\u00FD\u00FE\u00FF"},
        {"\xA1\xB1\xDF", u"\uFF61\uFF71\uFF9F"},                // half-width katakana
        {"\x87\x40\xFA\x40\xED\x40", u"\u2460\u2170\u7E8A"},    // NEC and IBM extensions
        {"\xF0\x40\xF9\xFC", u"\uE000\uE757"},                  // user-defined area
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const CWideCase& c : cases) EXPECT_EQ(Cp932ToWide(c.bytes), c.wide) << c.bytes;
}

TEST(Cp932ToWide, MatchesGlibcOnEveryPair) {
    int compared = 0;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead >= 0xA0 && lead <= 0xDF) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            std::string pair{char(lead), char(trail)};
            std::string expected;
            std::u16string wide = Cp932ToWide(pair);
            if (Iconv("UTF-16LE", "CP932", pair, &expected)) {
                EXPECT_EQ(wide, FromUtf16Le(expected)) << std::hex << lead << " " << trail;
                ++compared;
            } else {
                EXPECT_EQ(wide, u"?") << std::hex << lead << " " << trail;
            }
        }
    }
    if (compared == 0) GTEST_SKIP() << "glibc has no CP932 converter here";
    EXPECT_GT(compared, 7000);
}

TEST(WideToCp932, WritesTheBestFitCodeOfDuplicatedCharacters) {
    const CWideCase cases[] = {
        {"\x81\xE0", u"\u2252"},  // ≒: JIS row 2 before the NEC row 13
        {"\x87\x54", u"\u2160"},  // Ⅰ: NEC row 13 before the IBM extension
        {"\xFA\x40", u"\u2170"},  // ⅰ: IBM extension before NEC-selected IBM
        {"\x81\xCA", u"\uFFE2"},  // ￢
        {"\x81\xE6", u"\u2235"},  // ∵
        {"\xFA\x5C", u"\u7E8A"},  // 纊: IBM extension, not the 0xED row
    };
    for (const CWideCase& c : cases) EXPECT_EQ(WideToCp932(c.wide), c.bytes);
}

TEST(WideToCp932, ReplacesOrDropsUnmappedUnits) {
    const CWideCase cases[] = {
        {"abc", u"abc"},
        {"\x82\xA0\xB1", u"あ\uFF71"},
        {"?", u"\u00E9"},                 // é has no code
        {"?", u"\uFEFF"},
        {"??", u"\U0001F600"},            // each surrogate alone is unmapped
        {"?", u"\xD800"},
        {"\xF0\x40", u"\uE000"},          // mapped private use is written
        {"ab", u"a\uE758b"},              // unmapped private use is dropped
        {"", u"\uF8FF"},
        {"?", u"\uF900"},                 // just past the private-use area: replaced
        {std::string("\x80\xA0\xFD\xFE\xFF", 5), u"\u0080\u00A0\u00FD\u00FE\u00FF"},
    };
    for (const CWideCase& c : cases) EXPECT_EQ(WideToCp932(c.wide), c.bytes) << WideToUtf8(c.wide);
}

TEST(WideToCp932, RoundTripsEveryDecodedCharacter) {
    for (int byte = 0; byte < 0x100; ++byte) {
        if ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC)) continue;
        std::string one(1, char(byte));
        EXPECT_EQ(WideToCp932(Cp932ToWide(one)), one) << byte;
    }
    for (int lead : {0x81, 0x82, 0x87, 0x88, 0x9F, 0xE0, 0xEA, 0xED, 0xEE, 0xF0, 0xFA, 0xFC}) {
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            std::u16string wide = Cp932ToWide(std::string{char(lead), char(trail)});
            if (wide == u"?" || wide.size() != 1) continue;
            // Duplicates come back as their preferred code, which decodes alike.
            EXPECT_EQ(Cp932ToWide(WideToCp932(wide)), wide) << std::hex << lead << " " << trail;
        }
    }
}

TEST(Utf8ToWide, DecodesByTheLeadByteAlone) {
    const CWideCase cases[] = {
        {"", u""},
        {"\xE3\x81\x82", u"あ"},
        {"\xC3\x28", u"\u00E8"},                            // the second byte's top bits go unchecked
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"\xF4\x90\x80\x80", u"?"},                         // 0x110000 is too large
        {"\xF8\x80\x80\x81\x81" "x", u"Ax"},                // five bytes, value 0x41
        {"\xF8\x88\x80\x80\x80", u"?"},                     // five bytes, 0x200000
        {"\xFD\xBF\xBF\xBF\xBF\xBF", u"?"},                 // six bytes, 0x7FFFFFFF
        {"\xED\xA0\x80", u"\xD800"},                        // an encoded surrogate passes as a unit
        {"\x80" "a\xBF\xFE\xFF", u"?a???"},                 // no lead bytes
        {"a\xE3\x81", u"a??"},                              // cut off: one '?' per byte left
        {"\xF0\x9F\x98", u"???"},
        {"\xC3", u"?"},
    };
    for (const CWideCase& c : cases) EXPECT_EQ(Utf8ToWide(c.bytes), c.wide) << c.bytes;
}

TEST(WideToUtf8, CombinesSurrogatePairsOnly) {
    const CWideCase cases[] = {
        {"", u""},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"a?", u"a\xD83D"},                               // high surrogate as the last unit
        {"\xED\xA0\xBD" "b", u"\xD83D" "b"},              // unpaired high surrogate mid-text
        {"\xED\xB8\x80", u"\xDE00"},                      // unpaired low surrogate
        {"\xED\xA0\xBD\xF0\x9F\x98\x80", u"\xD83D\xD83D\xDE00"},
        {"\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF", u"\u007F\u0080\u07FF\u0800\uFFFF"},
        {std::string("\0", 1), std::u16string(1, u'\0')},
    };
    for (const CWideCase& c : cases) EXPECT_EQ(WideToUtf8(c.wide), c.bytes);
}

// A mix of every kind of byte the converters treat differently.
std::string RandomBytes(std::mt19937& random, size_t size) {
    static const uint8_t kInteresting[] = {0x00, 0x20, 0x41, 0x5C, 0x7F, 0x80, 0x81, 0x82, 0x87, 0x9F,
                                           0xA0, 0xA1, 0xBF, 0xC3, 0xDF, 0xE0, 0xE3, 0xED, 0xEF, 0xF0,
                                           0xF4, 0xF8, 0xFA, 0xFC, 0xFD, 0xFE, 0xFF};
    std::string bytes;
    for (size_t i = 0; i < size; ++i) {
        bool pick = random() % 2 == 0;
        bytes += char(pick ? kInteresting[random() % sizeof(kInteresting)] : random() % 256);
    }
    return bytes;
}

TEST(Cp932ToUtf8, EqualsTheConversionThroughUtf16) {
    std::mt19937 random(932);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes = RandomBytes(random, random() % 24);
        EXPECT_EQ(Cp932ToUtf8(bytes), WideToUtf8(Cp932ToWide(bytes)));
        EXPECT_EQ(Utf8ToCp932(bytes), WideToCp932(Utf8ToWide(bytes)));
    }
}

TEST(Cp932ToUtf8, RoundTripsJapaneseProse) {
    std::string utf8 = ReadFixture("prose.utf8.txt");
    std::string sjis = ReadFixture("prose.sjis.txt");
    ASSERT_FALSE(utf8.empty());
    ASSERT_FALSE(sjis.empty());
    EXPECT_EQ(Cp932ToUtf8(sjis), utf8);
    EXPECT_EQ(Utf8ToCp932(utf8), sjis);
    EXPECT_EQ(WideToUtf8(Utf8ToWide(utf8)), utf8);
    EXPECT_EQ(WideToCp932(Cp932ToWide(sjis)), sjis);
    std::string utf16le = ReadFixture("prose.utf16le.txt");
    EXPECT_EQ(u"\uFEFF" + Utf8ToWide(utf8), FromUtf16Le(utf16le));
}

TEST(Utf8ToCp932, ReplacesCharactersOutsideCodePage932) {
    EXPECT_EQ(Utf8ToCp932("a\xC3\xA9" "b"), "a?b");               // é
    EXPECT_EQ(Utf8ToCp932("\xF0\x9F\x98\x80"), "??");             // one '?' per surrogate
    EXPECT_EQ(Utf8ToCp932("\xEE\x80\x80\xEF\xA3\xBF"), "\xF0\x40");  // U+E000 kept, U+F8FF dropped
    EXPECT_EQ(Utf8ToCp932("\xEF\xBD\xB1"), "\xB1");               // half-width ｱ
}

TEST(EngineToWide, DecodesByTheEngineCharacterSet) {
    {
        CEngineCharsetScope scope(ECharset::ShiftJis);
        EXPECT_EQ(EngineToWide("\x82\xA0"), u"あ");
    }
    for (ECharset charset : {ECharset::Utf8, ECharset::EucJp}) {
        CEngineCharsetScope scope(charset);
        EXPECT_EQ(EngineToWide("\xE3\x81\x82"), u"あ");
    }
}

TEST(ToUtf8, ConvertsOnlyWhenTheEngineSetIsShiftJis) {
    const std::string sjis = "\x93\xFA\x96\x7B";   // 日本
    const std::string utf8 = "\xE6\x97\xA5\xE6\x9C\xAC";
    {
        CEngineCharsetScope scope(ECharset::ShiftJis);
        EXPECT_EQ(ToUtf8("plain ascii"), "plain ascii");
        EXPECT_EQ(ToUtf8(sjis), utf8);
        EXPECT_EQ(FromUtf8(utf8), sjis);
    }
    for (ECharset charset : {ECharset::Utf8, ECharset::EucJp}) {
        CEngineCharsetScope scope(charset);
        EXPECT_EQ(ToUtf8(sjis), sjis);  // unchanged whatever it holds
        EXPECT_EQ(ToUtf8("\xFF\x80"), "\xFF\x80");
        EXPECT_EQ(FromUtf8(utf8), utf8);
    }
}

}  // namespace
}  // namespace korvane
