// DetectEncoding, its three scorers and the character-frequency table.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fs/encoding.h"
#include "fs/encoding_frequency.h"
#include "fs/encoding_scorers.h"

namespace korvane {
namespace {

constexpr size_t kScriptLimit = 8192;  // what the var tag and the Lua host pass

std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(KORVANE_TEST_DATA_DIR) + "/encoding/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct CDetectCase {
    std::string text;
    EEncoding expected;
};

void ExpectDetected(const CDetectCase* begin, const CDetectCase* end) {
    for (const CDetectCase* c = begin; c != end; ++c) {
        EXPECT_EQ(DetectEncoding(c->text, kScriptLimit), c->expected) << "text: " << c->text;
    }
}

TEST(DetectEncoding, DecidesByByteOrderMarksAndZeroBytes) {
    const CDetectCase cases[] = {
        {"", EEncoding::None},
        {"plain ascii text\r\n", EEncoding::Ascii},
        {"\xEF\xBB\xBF" "plain", EEncoding::Utf8},
        {std::string("\x00\x00\xFE\xFF", 4), EEncoding::Utf32Be},
        {std::string("\xFF\xFE\x00\x00", 4), EEncoding::Utf32Le},
        {std::string("\xFE\xFF\x00\x41", 4), EEncoding::Utf16Be},
        {std::string("\xFF\xFE\x41\x00", 4), EEncoding::Utf16Le},
        {"\xEF\xBB\xBF\x1B$B", EEncoding::Utf8},                       // marks come before escapes
        // The first pair of zero bytes: position 0 mod 4, 2 mod 4, else go on.
        {std::string("\x00\x00\x00\x41", 4), EEncoding::Utf32Be},
        {std::string("ab\x00\x00", 4), EEncoding::Utf32Le},
        {std::string("a\x00\x00\x00", 4), EEncoding::Utf16Le},         // zeros at 1, 3 (odd) and 2
        {std::string("abc\x00\x00", 5), EEncoding::Utf16Be},           // one odd, one even zero
        {std::string("a\x00" "b\x00", 4), EEncoding::Utf16Le},
        {std::string("\x00" "a\x00" "b", 4), EEncoding::Utf16Be},
    };
    ExpectDetected(std::begin(cases), std::end(cases));
}

TEST(DetectEncoding, FindsJisByItsEscapesOrShiftIn) {
    const CDetectCase cases[] = {
        {"abc\x1B$Bxyz", EEncoding::Jis},
        {"abc\x1B(Ixyz", EEncoding::Jis},
        {"abc\x1B$(Dxyz", EEncoding::Jis},
        {"\xA4\xA2\x1B$B", EEncoding::Jis},                // anywhere, even after 8-bit bytes
        {"abc\x1B(Bxyz", EEncoding::Ascii},               // a return to ASCII alone says nothing
        {"a\x0E\x31\x0F" "b", EEncoding::Jis},             // no 8-bit byte, but a shift-in
        {"a\x0F" "b\xA4\xA2", EEncoding::EucJp},          // a shift-in does not outweigh 8-bit bytes
    };
    ExpectDetected(std::begin(cases), std::end(cases));
}

TEST(DetectEncoding, RecognisesJapaneseProseInEachEncoding) {
    const std::pair<const char*, EEncoding> files[] = {
        {"prose.sjis.txt", EEncoding::ShiftJis}, {"prose.euc.txt", EEncoding::EucJp},
        {"prose.utf8.txt", EEncoding::Utf8},     {"prose.jis.txt", EEncoding::Jis},
        {"prose.utf16le.txt", EEncoding::Utf16Le}, {"prose.utf16be.txt", EEncoding::Utf16Be},
    };
    for (const auto& [file, expected] : files) {
        std::string text = ReadFixture(file);
        ASSERT_FALSE(text.empty()) << file;
        EXPECT_EQ(DetectEncoding(text, kScriptLimit), expected) << file;
    }
    // Every single sentence too, not only the whole text.
    const std::pair<const char*, EEncoding> lineFiles[] = {
        {"prose.sjis.txt", EEncoding::ShiftJis}, {"prose.euc.txt", EEncoding::EucJp}, {"prose.utf8.txt", EEncoding::Utf8}};
    for (const auto& [file, expected] : lineFiles) {
        for (const std::string& line : Lines(ReadFixture(file))) {
            EXPECT_EQ(DetectEncoding(line, kScriptLimit), expected) << file << ": " << line;
        }
    }
}

TEST(DetectEncoding, TellsHalfWidthKatakanaShiftJisFromEuc) {
    const std::string sjis = "\xBA\xDD\xC6\xC1\xCA\x81\x41\xC6\xCE\xDD\xBA\xDE\x82\xC5\x82\xB7\x81\x42";  // ｺﾝﾆﾁﾊ、ﾆﾎﾝｺﾞです。
    EXPECT_EQ(DetectEncoding(sjis, kScriptLimit), EEncoding::ShiftJis);
    EXPECT_EQ(DetectEncoding(ConvertEncoding(sjis, EEncoding::ShiftJis, EEncoding::EucJp), kScriptLimit),
              EEncoding::EucJp);
}

// A text ending in the lead byte 0xE3 leaves every scorer mid-character with
// nothing counted, so the three scores are equal.
TEST(DetectEncoding, BreaksTiesByLineEndsAndNames) {
    const CDetectCase cases[] = {
        {"abc\xE3", EEncoding::ShiftJis},                     // no names at all
        {"abc\r\xE3", EEncoding::ShiftJis},                   // carriage returns only
        {"EUC\r\xE3", EEncoding::ShiftJis},                   // the carriage return decides first
        {"x\ny\xE3", EEncoding::EucJp},                       // bare line feeds
        {"UTF-8\n\xE3", EEncoding::EucJp},
        {"x\r\ny\xE3", EEncoding::ShiftJis},
        {"x\n\ry\xE3", EEncoding::ShiftJis},
        {"UTF-8 \xE3", EEncoding::Utf8},
        {"UTF-8 sjis EUC \xE3", EEncoding::Utf8},
        {"sjis UTF-8 \xE3", EEncoding::ShiftJis},
        {"EUC UTF-8 \xE3", EEncoding::EucJp},
        {"utf-8 \xE3", EEncoding::ShiftJis},                  // names are case-sensitive
        {"Shift-JIS euc \xE3", EEncoding::ShiftJis},
        {"shift_jis \xE3", EEncoding::ShiftJis},
        {"euc Shift_JIS \xE3", EEncoding::EucJp},
        {"euc \xE3", EEncoding::EucJp},
        {"SJIS EUC \xE3", EEncoding::ShiftJis},
    };
    ExpectDetected(std::begin(cases), std::end(cases));
}

TEST(DetectEncoding, BreaksTiesByNamesOutsideTheScoredWindow) {
    // U+4E20 (E4 B8 A0) weighs nothing as UTF-8, as the Shift_JIS pair E4B8
    // with the single byte A0, and as the EUC-JP pair E4B8: a tie.
    ASSERT_EQ(kUnicodeFrequency.Weight(0x4E20), 0u);
    ASSERT_EQ(kSjisFrequency.Weight(0xE4B8), 0u);
    ASSERT_EQ(kSjisFrequency.Weight(0xA0), 0u);
    ASSERT_EQ(kEucFrequency.Weight(0xE4B8), 0u);
    const std::string start = "\xE4\xB8\xA0" + std::string(300, 'a');
    EXPECT_EQ(DetectEncoding(start, kScriptLimit), EEncoding::ShiftJis);
    EXPECT_EQ(DetectEncoding(start + " EUC", kScriptLimit), EEncoding::EucJp);
    EXPECT_EQ(DetectEncoding(start + " UTF-8", kScriptLimit), EEncoding::Utf8);
    // A name past the limit is not seen.
    EXPECT_EQ(DetectEncoding(start + " UTF-8", start.size()), EEncoding::ShiftJis);
}

TEST(DetectEncoding, ScoresOnlyUpToTheLimit) {
    const std::string utf8 = ReadFixture("prose.utf8.txt");
    ASSERT_GT(utf8.size(), 300u);
    // The first special byte at 296: only 1 byte of the window lies within
    // the limit, a lone lead byte, so the scores tie and no name decides.
    const std::string late = std::string(296, 'a') + utf8;
    EXPECT_EQ(DetectEncoding(late, kScriptLimit), EEncoding::Utf8);
    EXPECT_EQ(DetectEncoding(late, 297), EEncoding::ShiftJis);
    EXPECT_EQ(DetectEncoding(late, 296), EEncoding::Ascii);
    // Invalid bytes past the limit, but inside what would be the window, are not scored.
    const std::string spoiled = std::string(200, 'a') + utf8.substr(0, 99) + std::string(150, '\xFF');
    EXPECT_EQ(DetectEncoding(spoiled, 299), EEncoding::Utf8);
    EXPECT_NE(DetectEncoding(spoiled, kScriptLimit), EEncoding::Utf8);
    // Escapes and byte-order marks past the limit are not seen either.
    EXPECT_EQ(DetectEncoding("abc\x1B$B", 5), EEncoding::Ascii);
    EXPECT_EQ(DetectEncoding("abc", 0), EEncoding::None);
}

TEST(DetectEncoding, ScoresNoMoreThan256BytesFromTheRoundedSpecialByte) {
    const std::string utf8 = ReadFixture("prose.utf8.txt");
    ASSERT_GT(utf8.size(), 400u);
    // The first special byte at 6 puts the window at 4..259: a zero byte at
    // 259 (odd) is counted and means UTF-16, one at 260 is not.
    auto withZeroAt = [&](size_t pos) {
        std::string text = "abcdef" + utf8;
        text[pos] = '\0';
        return text;
    };
    EXPECT_EQ(DetectEncoding(withZeroAt(259), kScriptLimit), EEncoding::Utf16Le);
    EXPECT_EQ(DetectEncoding(withZeroAt(258), kScriptLimit), EEncoding::Utf16Be);
    EXPECT_EQ(DetectEncoding(withZeroAt(260), kScriptLimit), EEncoding::Utf8);
    // Garbage after the window is ignored.
    EXPECT_EQ(DetectEncoding("ab" + utf8.substr(0, 300) + std::string(100, '\xFF'), kScriptLimit), EEncoding::Utf8);
}

int64_t ScoreSjis(std::string_view bytes) {
    CSjisScorer scorer;
    for (char byte : bytes) scorer.Feed(uint8_t(byte));
    return scorer.Score();
}

int64_t ScoreEuc(std::string_view bytes) {
    CEucScorer scorer;
    for (char byte : bytes) scorer.Feed(uint8_t(byte));
    return scorer.Score();
}

int64_t ScoreUtf8(std::string_view bytes) {
    CUtf8Scorer scorer;
    for (char byte : bytes) scorer.Feed(uint8_t(byte));
    return scorer.Score();
}

constexpr int64_t kPenalty = 395578;
constexpr int64_t kHiraganaA = 27572;  // あ

TEST(CSjisScorer, WeighsPairsAndSingleBytesAndPenalisesInvalidBytes) {
    EXPECT_EQ(ScoreSjis("\x82\xA0"), kHiraganaA);
    EXPECT_EQ(ScoreSjis("\x81\x40"), kPenalty);                      // ideographic space
    EXPECT_EQ(ScoreSjis("a\x82\xA0z"), kHiraganaA);                  // ASCII weighs nothing
    EXPECT_EQ(ScoreSjis("\xB1"), kSjisFrequency.Weight(0xB1));
    EXPECT_GT(kSjisFrequency.Weight(0xB1), 0u);
    EXPECT_EQ(ScoreSjis("\xA1"), 0);                                 // the one half-width byte left out
    EXPECT_EQ(ScoreSjis("\x82\x20"), -kPenalty);                     // bad trail
    EXPECT_EQ(ScoreSjis("\xFD\x82\xA0"), kHiraganaA - kPenalty);
    EXPECT_EQ(ScoreSjis(std::string("\x82\x00\x82\xA0", 4)), kHiraganaA - kPenalty);  // zero resets
    EXPECT_EQ(ScoreSjis("\x82"), 0);                                 // unfinished pair
}

TEST(CEucScorer, WeighsPairsAndSkipsJisX0212) {
    EXPECT_EQ(ScoreEuc("\xA4\xA2"), kHiraganaA);
    EXPECT_EQ(ScoreEuc("\xA1\xA1"), kPenalty);
    EXPECT_EQ(ScoreEuc("\x8E\xB1"), kEucFrequency.Weight(0x8EB1));
    EXPECT_EQ(kEucFrequency.Weight(0x8EB1), kSjisFrequency.Weight(0xB1));
    EXPECT_EQ(ScoreEuc("\xA4\x41"), -kPenalty);
    EXPECT_EQ(ScoreEuc("\x80\xA0\xFF"), 0);                          // other bytes change nothing
    EXPECT_EQ(ScoreEuc("\x8F\xA4\xA2\xA4\xA2"), kHiraganaA);         // 0x8F passes over two bytes
    EXPECT_EQ(ScoreEuc(std::string("\x8F\x00\x00\xA4\xA2", 5)), kHiraganaA);
    EXPECT_EQ(ScoreEuc(std::string("\xA4\x00\xA4\xA2", 4)), kHiraganaA - kPenalty);
}

TEST(CUtf8Scorer, WeighsCodePointsAndPenalisesBrokenSequences) {
    EXPECT_EQ(ScoreUtf8("\xE3\x81\x82"), kHiraganaA);
    EXPECT_EQ(ScoreUtf8("\xE3\x80\x80"), kPenalty);
    EXPECT_EQ(ScoreUtf8("\xF0\x9F\x98\x80"), 0);                     // beyond 0xFFFF weighs 0
    EXPECT_EQ(ScoreUtf8("\x80"), -kPenalty);
    EXPECT_EQ(ScoreUtf8("\xFE\xFF"), -2 * kPenalty);
    // The byte that breaks a sequence is not read again as a lead byte.
    EXPECT_EQ(ScoreUtf8("\xE3\xE3\x81\x82"), -3 * kPenalty);
    EXPECT_EQ(ScoreUtf8("\xE3\x41\xE3\x81\x82"), kHiraganaA - kPenalty);
    EXPECT_EQ(ScoreUtf8(std::string("\xE3\x00\xE3\x81\x82", 5)), kHiraganaA - kPenalty);
}

TEST(CFrequencyTable, Holds1691CharactersWithTheTellingRows) {
    const struct {
        const char* name;
        const CFrequencyTable* table;
    } tables[] = {{"sjis", &kSjisFrequency}, {"euc", &kEucFrequency}, {"unicode", &kUnicodeFrequency}};
    for (const auto& [name, table] : tables) {
        int entries = 0;
        int largest = 0;
        uint64_t sum = 0;
        for (uint32_t code = 0; code < 0x10000; ++code) {
            uint32_t weight = table->Weight(code);
            if (weight == 0) continue;
            ++entries;
            sum += weight;
            EXPECT_GE(weight, 100u) << name << " " << code;
            EXPECT_LE(weight, 395578u) << name << " " << code;
            if (weight == 395578) ++largest;
        }
        EXPECT_EQ(entries, 1691) << name;
        EXPECT_EQ(largest, 1) << name;
        EXPECT_EQ(sum, [&] {  // the same weights whichever key
            uint64_t total = 0;
            for (uint32_t code = 0; code < 0x10000; ++code) total += kUnicodeFrequency.Weight(code);
            return total;
        }()) << name;
        for (uint32_t code = 0; code < 0x80; ++code) EXPECT_EQ(table->Weight(code), 0u) << name;
        EXPECT_EQ(table->Weight(0x10000), 0u);
        EXPECT_EQ(table->Weight(0xFFFFFFFF), 0u);
    }
    const struct {
        char32_t point;
        uint16_t sjis;
        uint16_t euc;
        uint32_t weight;
    } rows[] = {
        {U'\u3000', 0x8140, 0xA1A1, 395578}, {U'の', 0x82CC, 0xA4CE, 150324}, {U'ー', 0x815B, 0xA1BC, 122124},
        {U'い', 0x82A2, 0xA4A4, 109859},     {U'し', 0x82B5, 0xA4B7, 102815}, {U'。', 0x8142, 0xA1A3, 91442},
        {U'で', 0x82C5, 0xA4C7, 90858},      {U'、', 0x8141, 0xA1A2, 84908},  {U'イ', 0x8343, 0xA5A4, 37388},
        {U'日', 0x93FA, 0xC6FC, 29567},      {U'あ', 0x82A0, 0xA4A2, 27572},  {U'ア', 0x8341, 0xA5A2, 22537},
        {U'本', 0x967B, 0xCBDC, 8590},       {U'Ａ', 0x8260, 0xA3C1, 2303},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(kUnicodeFrequency.Weight(row.point), row.weight) << uint32_t(row.point);
        EXPECT_EQ(kSjisFrequency.Weight(row.sjis), row.weight) << uint32_t(row.point);
        EXPECT_EQ(kEucFrequency.Weight(row.euc), row.weight) << uint32_t(row.point);
    }
    // All the half-width katakana but 0xA1.
    for (uint32_t byte = 0xA2; byte <= 0xDF; ++byte) {
        EXPECT_GT(kSjisFrequency.Weight(byte), 0u) << byte;
        EXPECT_EQ(kEucFrequency.Weight(0x8E00 | byte), kSjisFrequency.Weight(byte)) << byte;
        EXPECT_EQ(kUnicodeFrequency.Weight(0xFF61 + byte - 0xA1), kSjisFrequency.Weight(byte)) << byte;
    }
}

}  // namespace
}  // namespace korvane
