// CKorvaneParser: faulty bytes and unclosed tags are reported on their line and never hide the rest of the script.
#include <gtest/gtest.h>

#include <cstdio>

#include "fs/encoding.h"
#include "parser_test_util.h"

namespace korvane {
namespace {

using namespace parser_test;

const std::string kUnclosedTag = "[ に対応する ] が見つかりません。タグは無視されます。";
const std::string kUnclosedQuote = "\" に対応する \" が見つかりません。タグは無視されます。";
const std::string kNulByte = "NUL バイト (0x00) が見つかりました。無視されます。";

// The warning for an invalid byte, in UTF-8 as the tests write it.
std::string InvalidByte(ECharset charset, uint8_t byte) {
    const char* name = charset == ECharset::ShiftJis ? "Shift_JIS" : charset == ECharset::EucJp ? "EUC-JP" : "UTF-8";
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", byte);
    return std::string(name) + " として不正なバイト " + hex + " が見つかりました。";
}

// "(line): message", in the character set of the script being parsed.
std::string At(int line, const std::string& utf8Message, ECharset charset) {
    std::string message = charset == ECharset::ShiftJis ? Utf8ToCp932(utf8Message) : utf8Message;
    return "(" + std::to_string(line) + "): " + message;
}

struct SFaultCase {
    const char* what;
    ECharset charset;
    std::string input;
    CLines expected;
    // Line and message (UTF-8) of each warning, in order.
    std::vector<std::pair<int, std::string>> warnings;
};

void RunCases(const std::vector<SFaultCase>& cases, std::optional<std::string> tagIni = std::nullopt) {
    for (const SFaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        SParsedScript script = ParseWith(c.input, c.charset, tagIni);
        EXPECT_EQ(Describe(script), c.expected);
        CLines warnings;
        for (const auto& [line, message] : c.warnings) warnings.push_back(At(line, message, c.charset));
        EXPECT_EQ(script.warnings, warnings);
    }
}

constexpr ECharset kSjis = ECharset::ShiftJis;
constexpr ECharset kUtf8 = ECharset::Utf8;
constexpr ECharset kEuc = ECharset::EucJp;

TEST(CKorvaneParser, AnUnclosedQuoteIsReportedWhereItOpenedAndTheNextLineIsParsed) {
    RunCases({
        {"the quote runs to the end of the text", kUtf8, "[t a=\"x]\n[p]", {"p:2"}, {{1, kUnclosedQuote}}},
        {"the next quote of the script would close it", kUtf8, "[t a=\"x]\n[p b=\"y\"]\n[q]\n",
         {"p:2 b=y", "q:3"}, {{1, kUnclosedQuote}}},
        {"an empty quoted value later would close it", kUtf8, "[t a=\"x]\n[p b=\"\"]\n", {"p:2 b="},
         {{1, kUnclosedQuote}}},
        {"a quote opened on a later line of a tag", kUtf8, "[t\n a=\"x\n[p]\n", {"p:3"}, {{2, kUnclosedQuote}}},
        {"text before the tag stays", kUtf8, "\\ok[t a=\"x\n\\next\n", {"print:1 data=ok", "print:2 data=next"},
         {{1, kUnclosedQuote}}},
        {"a quoted value over several lines closed by a delimiter is fine", kUtf8, "[t a=\"x\ny\" b=1][p]",
         {"t:2 a=x\ny b=1", "p:2"}, {}},
        {"a quoted value closed on its own line may be followed by a word", kUtf8, "[t a=\"x\"b]", {"t:1 a=x 0=b"},
         {}},
    });
}

TEST(CKorvaneParser, AnUnclosedTagIsReportedWhereItOpenedAndTheNextLineIsParsed) {
    RunCases({
        {"the tag runs to the end of the text", kUtf8, "[tag a=1\n", {}, {{1, kUnclosedTag}}},
        {"text before an unterminated tag stays", kUtf8, "\\ok[tag", {"print:1 data=ok"}, {{1, kUnclosedTag}}},
        {"a tag starts on a later line", kUtf8, "[wait time=100\n[p]\n", {"p:2"}, {{1, kUnclosedTag}}},
        {"a tag after text on a later line", kUtf8, "[wait time=100\n\\Hello[p]\n[q]",
         {"print:2 data=Hello", "p:2", "q:3"}, {{1, kUnclosedTag}}},
        {"a label line in between is a label again", kUtf8, "[w\n*here\n[p]\n", {"p:3"}, {{1, kUnclosedTag}}},
        {"a tag spanning lines without a new bracket is fine", kUtf8, "[t\n a=1\n b=2\n]\n[p]", {"t:4 a=1 b=2", "p:5"},
         {}},
        {"an escaped bracket on a later line is an attribute", kUtf8, "[t\n\\[x]", {"t:2 0=[x"}, {}},
        {"a bracket inside a value on the tag's own line is kept", kUtf8, "[t a=x[y]", {"t:1 a=x[y"}, {}},
    });
    // The label of a line swallowed by an unclosed tag is defined.
    SParsedScript script = ParseUtf8("[w\n*here\n[p]\n");
    EXPECT_EQ(script.labels, (std::map<std::string, int32_t>{{"here", 0}}));
}

TEST(CKorvaneParser, ALeadByteTakesOnlyAValidTrailByte) {
    RunCases({
        // Shift_JIS trail bytes are 40..7E and 80..FC.
        {"a Shift_JIS lead byte before the closing quote", kSjis, "[t a=\"x\x83\"]\n[p]\n", {"t:1 a=x\x83", "p:2"},
         {{1, InvalidByte(kSjis, 0x83)}}},
        {"a Shift_JIS lead byte before a line feed in text", kSjis, "\\abc\x83\n[p]\n", {"print:1 data=abc\x83", "p:2"},
         {{1, InvalidByte(kSjis, 0x83)}}},
        {"a Shift_JIS lead byte before a space", kSjis, "[t a=\x9F b=2]", {"t:1 a=\x9F b=2"},
         {{1, InvalidByte(kSjis, 0x9F)}}},
        {"a Shift_JIS lead byte before the line end of a comment", kSjis, "; note\xE0\n[p]\n", {"p:2"},
         {{1, InvalidByte(kSjis, 0xE0)}}},
        {"a Shift_JIS lead byte before a comment", kSjis, "\\a\x83;c\n[p]", {"print:1 data=a\x83", "p:2"},
         {{1, InvalidByte(kSjis, 0x83)}}},
        // ]' is 5D, a valid trail byte: 83 5D is a character, so the tag is
        // not closed and the bracket on the next line shows it.
        {"a Shift_JIS lead byte before the closing bracket", kSjis, "[t a=x\x83]\n[p]\n", {"p:2"}, {{1, kUnclosedTag}}},
        {"a Shift_JIS character cut off by the end", kSjis, "\\ab\x83", {"print:1 data=ab\x83"},
         {{1, InvalidByte(kSjis, 0x83)}}},
        {"valid Shift_JIS is untouched", kSjis, "\\\x83\x5B\x95\x5C\n", {"print:1 data=\x83\x5B\x95\x5C"}, {}},
        // UTF-8: a Latin-1 byte is a lead byte without its trail bytes.
        {"a Latin-1 byte before a line feed", kUtf8, "\\caf\xE9\n[p]\n", {"print:1 data=caf\xE9", "p:2"},
         {{1, InvalidByte(kUtf8, 0xE9)}}},
        {"a Latin-1 byte before the closing bracket", kUtf8, "[t a=caf\xE9]\n[p]", {"t:1 a=caf\xE9", "p:2"},
         {{1, InvalidByte(kUtf8, 0xE9)}}},
        {"a Latin-1 byte before the closing quote", kUtf8, "[t a=\"caf\xE9\"]\n[p]", {"t:1 a=caf\xE9", "p:2"},
         {{1, InvalidByte(kUtf8, 0xE9)}}},
        {"a character cut short before a line feed", kUtf8, "\\abc\xE3\x81\n[p]", {"print:1 data=abc\xE3\x81", "p:2"},
         {{1, InvalidByte(kUtf8, 0xE3)}}},
        {"stray continuation bytes and FE, FF", kUtf8, "\\a\x80\n\\b\xFE\n\\c\xFF\n",
         {"print:1 data=a\x80", "print:2 data=b\xFE", "print:3 data=c\xFF"},
         {{1, InvalidByte(kUtf8, 0x80)}, {2, InvalidByte(kUtf8, 0xFE)}, {3, InvalidByte(kUtf8, 0xFF)}}},
        {"one warning per line, one for each line", kUtf8, "\\\xE9\xE9x\xE9\n\\\xE9\n",
         {"print:1 data=\xE9\xE9x\xE9", "print:2 data=\xE9"},
         {{1, InvalidByte(kUtf8, 0xE9)}, {2, InvalidByte(kUtf8, 0xE9)}}},
        {"valid UTF-8 is untouched", kUtf8, "\\\xE3\x81\x82\xF0\x9F\x98\x80\n", {"print:1 data=\xE3\x81\x82\xF0\x9F\x98\x80"},
         {}},
        // EUC-JP trail bytes are A1..FE.
        {"an EUC-JP lead byte before a line feed", kEuc, "\\ab\xA4\n[p]", {"print:1 data=ab\xA4", "p:2"},
         {{1, InvalidByte(kEuc, 0xA4)}}},
        {"an EUC-JP half-width prefix before a letter", kEuc, "[t a=\x8E]", {"t:1 a=\x8E"},
         {{1, InvalidByte(kEuc, 0x8E)}}},
        {"valid EUC-JP is untouched", kEuc, "\\\xA4\xA2\x8E\xB1\n", {"print:1 data=\xA4\xA2\x8E\xB1"}, {}},
    });
}

TEST(CKorvaneParser, ABadByteInALineCommandKeepsTheLineEnd) {
    RunCases({{"a line tag argument", kSjis, "bg pic\x83\n[p]\n", {"bg:1 file=pic\x83", "p:2"},
               {{1, InvalidByte(kSjis, 0x83)}}},
              {"a label", kSjis, "*start\x83\n[p]\n", {"p:2"}, {{1, InvalidByte(kSjis, 0x83)}}}},
             "[bg]\n0=file\n");
    SParsedScript script = ParseWith("*start\x83\n[p]\n", kSjis);
    EXPECT_EQ(script.labels, (std::map<std::string, int32_t>{{"start\x83", 0}}));
}

TEST(CKorvaneParser, ANulByteIsReportedAndDropped) {
    using namespace std::string_literals;
    RunCases({
        {"between tags", kUtf8, "[p]\0[q]"s, {"p:1", "q:1"}, {{1, kNulByte}}},
        {"inside text", kUtf8, "\\ab\0cd\n"s, {"print:1 data=abcd"}, {{1, kNulByte}}},
        {"inside a tag name and a quoted value", kUtf8, "[p\0 a=\"x\0y\"]"s, {"p:1 a=xy"}, {{1, kNulByte}}},
        {"at the start of a line before a label", kUtf8, "\0*here\n[p]"s, {"p:2"}, {{1, kNulByte}}},
        {"inside a comment", kSjis, ";x\0\n[p]"s, {"p:2"}, {{1, kNulByte}}},
        {"padding at the end of the file", kSjis, "[p]\n\0\0\0\0"s, {"p:1"}, {{2, kNulByte}}},
        {"on two lines", kUtf8, "\\a\0\n\\b\0\n"s, {"print:1 data=a", "print:2 data=b"}, {{1, kNulByte}, {2, kNulByte}}},
    });
}

// Bytes met inside a tag that turns out unclosed are reported once, in line
// order, after the tag itself.
TEST(CKorvaneParser, BytesInsideAnUnclosedTagAreReportedOnce) {
    RunCases({
        {"a bad byte on a later line", kUtf8, "[t a=\"x]\n\\caf\xE9\n", {"print:2 data=caf\xE9"},
         {{1, kUnclosedQuote}, {2, InvalidByte(kUtf8, 0xE9)}}},
        {"a bad byte on the tag's own line", kUtf8, "[t a=\xE9\n[p]", {"p:2"},
         {{1, kUnclosedTag}, {1, InvalidByte(kUtf8, 0xE9)}}},
    });
}

TEST(CKorvaneParser, FaultWarningsAreShiftJisUnderShiftJis) {
    SParsedScript script = ParseWith("[t a=\"x", kSjis);
    // "に対応する" in code page 932 sits in the middle of the warning.
    ASSERT_EQ(script.warnings.size(), 1u);
    EXPECT_NE(script.warnings[0].find("\x82\xC9\x91\xCE\x89\x9E\x82\xB7\x82\xE9"), std::string::npos);
}

// Each of these tags has a comment that runs to the end of the text, so
// each dropped tag would make the rest be read again. The reading again is
// bounded: after some tags the parser goes on from where reading stopped,
// here the end, instead of from the next line.
TEST(CKorvaneParser, ReadingAgainAfterUnclosedTagsIsBounded) {
    std::string text;
    const int lines = 2000;
    for (int i = 0; i < lines; ++i) text += "[a /*\n";
    SParsedScript script = ParseUtf8(text);
    EXPECT_TRUE(script.commands.empty());
    ASSERT_GT(script.warnings.size(), 1u);
    EXPECT_LT(script.warnings.size(), size_t(lines));
    for (size_t i = 0; i < script.warnings.size(); ++i) {
        EXPECT_EQ(script.warnings[i], "(" + std::to_string(i + 1) + "): " + kUnclosedTag);
    }
}

}  // namespace
}  // namespace korvane
