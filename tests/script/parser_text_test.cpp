// CKorvaneParser: text lines, escapes, comments, labels and line numbers.
#include <gtest/gtest.h>

#include "parser_test_util.h"

namespace korvane {
namespace {

using namespace parser_test;

// Same shape as the tag-test rows: a trace label, the script text, and the expected Describe
// lines.
struct STextCase {
    const char* what;
    std::string input;
    CLines expected;
};

// Text outside tags becomes "print" commands whose data attribute holds the text. Many inputs
// start with a backslash because a line beginning with a letter is read as a line tag. A digit, a
// non-ASCII character, or leading spaces make the line text instead, as the later rows show. Tags,
// "@", comments, and line ends split the text into separate print commands.
TEST(CKorvaneParser, TextSegments) {
    const STextCase cases[] = {
        {"a tab is removed from text", "\\Hello\tworld\n", {"print:1 data=Helloworld"}},
        {"a carriage return is removed", "\\ab\r\n", {"print:1 data=ab"}},
        {"leading spaces go, inner and trailing stay", "   lead  trail \n", {"print:1 data=lead  trail "}},
        {"an escaped leading space keeps the spaces from it on", " \\  x\n", {"print:1 data=  x"}},
        {"an escaped space alone is printed", "[p]\\ \n", {"p:1", "print:1 data= "}},
        {"a segment of spaces only adds nothing", "[p]   [q]\n", {"p:1", "q:1"}},
        {"tags and @ split text", "\\ab[r]cd@ef\n", {"print:1 data=ab", "r:1", "print:1 data=cd", "@:1", "print:1 data=ef"}},
        {"escapes make delimiters text", "\\[x\\]\\@\\;\\/\\\\\n", {"print:1 data=[x]@;/\\"}},
        {"a semicolon comments out the rest of the line", "\\abc;[p] note\n[q]", {"print:1 data=abc", "q:2"}},
        {"a double slash comments out the rest of the line", "\\abc//[p]\n", {"print:1 data=abc"}},
        {"a single slash is text", "\\a/b\n", {"print:1 data=a/b"}},
        {"a block comment inside text is removed", "\\ab/*x\ny*/cd\n[p]", {"print:2 data=abcd", "p:3"}},
        {"line feeds in block comments are counted", "/*\n\n*/[p]\n", {"p:3"}},
        {"an unterminated block comment runs to the end", "[p]/*\n[q]\n", {"p:1"}},
        {"a comment line adds nothing", "; note [p]\n[q]\n", {"q:2"}},
        {"a leading backslash makes a letter line text", "\\Hello world\n", {"print:1 data=Hello world"}},
        {"an asterisk after spaces is text, not a label", "  *notlabel\n", {"print:1 data=*notlabel"}},
        {"an escape at the end of the text gives an empty text", "[p]\\", {"p:1", "print:1 data="}},
        {"text without a final line feed", "[p]\\abc", {"p:1", "print:1 data=abc"}},
        {"@ at the start of a line", "@\n@", {"@:1", "@:2"}},
        {"UTF-8 text", "\\日本語のテキスト。\n", {"print:1 data=日本語のテキスト。"}},
        {"a line starting with a non-ASCII character is text", "「はい」\n", {"print:1 data=「はい」"}},
        {"a line starting with a digit is text", "123 go\n", {"print:1 data=123 go"}},
        {"an escaped line feed continues the segment", "\\a\\\nb\n[p]", {"print:2 data=a\nb", "p:3"}},
    };
    // Parsed without a tag.ini. The warning check confirms that none of these inputs was taken for
    // a line tag.
    for (const STextCase& c : cases) {
        SCOPED_TRACE(c.what);
        SParsedScript script = ParseUtf8(c.input);
        EXPECT_EQ(Describe(script), c.expected);
        EXPECT_TRUE(script.warnings.empty());
    }
}

TEST(CKorvaneParser, LabelsPointAtTheNextCommandAndTheLaterDefinitionWins) {
    SParsedScript script = ParseUtf8("*start\n[p]\n\t*tabbed ignored,args\n[q]\n*start\n");
    EXPECT_EQ(Describe(script), (CLines{"p:2", "q:4"}));
    EXPECT_EQ(script.labels, (std::map<std::string, int32_t>{{"start", 2}, {"tabbed", 1}}));
    EXPECT_TRUE(script.warnings.empty());
}

TEST(CKorvaneParser, BlankLinesAreLinesOfTabsAndCarriageReturnsOnly) {
    // A blank line inserts the blank-line text; a comment line or a line of
    // spaces is not blank.
    SParsedScript script = ParseUtf8(
        "[&autoinsert target=blankline command=\"[blank]\"]\n"
        "\n"
        "\t\r\n"
        "; comment\n"
        "  \n"
        "\n");
    EXPECT_EQ(Describe(script), (CLines{"blank:2", "blank:3", "blank:6"}));
}

// Shift_JIS characters whose trail byte equals an ASCII delimiter: ゼ 83 5B
// ('['), ゾ 83 5D (']'), 表 95 5C ('\'), ァ 83 40 ('@'), ー 81 5B ('[').
constexpr char kZe[] = "\x83\x5B";
constexpr char kZo[] = "\x83\x5D";
constexpr char kHyo[] = "\x95\x5C";
constexpr char kSmallA[] = "\x83\x40";
constexpr char kDash[] = "\x81\x5B";

// Under Shift_JIS the scanner steps over each two-byte character whole, so every trail byte stays
// in the printed text. The second line begins with kHyo, whose lead byte is non-ASCII, so that
// line is text too.
TEST(CKorvaneParser, ShiftJisTrailBytesAreNeverDelimitersInText) {
    std::string text = std::string(kZe) + kHyo + kSmallA + kZo + kDash;
    SParsedScript script = ParseWith("\\" + text + "\n" + kHyo + "\n", ECharset::ShiftJis);
    EXPECT_EQ(Describe(script), (CLines{"print:1 data=" + text, "print:2 data=" + std::string(kHyo)}));
    EXPECT_TRUE(script.warnings.empty());

    // The same bytes read as UTF-8 are stray bytes and ASCII delimiters:
    // the scan really depends on the character set.
    SParsedScript utf8 = ParseWith("\\" + std::string(kHyo) + "n\n", ECharset::Utf8);
    // Read as UTF-8, 95 is a stray byte that is kept as is, and 5C acts as an escape on 'n'. The
    // data is therefore 95 followed by 'n'.
    EXPECT_EQ(Describe(utf8), (CLines{"print:1 data=\x95n"}));
}

// The same protection holds in a tag's name, in an unquoted value, in a quoted value, and in a
// positional word, where the trail bytes would otherwise read as ']', '\' or '['.
TEST(CKorvaneParser, ShiftJisTrailBytesAreNeverDelimitersInTags) {
    std::string name = std::string(kHyo) + "\x8E\xA6";  // 表示
    std::string input = "[" + name + " a=" + kZo + " b=\"" + kHyo + "\" " + kZe + "]";
    SParsedScript script = ParseWith(input, ECharset::ShiftJis);
    EXPECT_EQ(Describe(script), (CLines{name + ":1 a=" + kZo + " b=" + kHyo + " 0=" + kZe}));
}

// A Shift_JIS lead byte cut off by the end of input stays in the text. In UTF-8, an unclosed tag
// whose value ends partway through a character yields no command.
TEST(CKorvaneParser, ACharacterCutOffByTheEndIsKept) {
    SParsedScript script = ParseWith("\\ab\x83", ECharset::ShiftJis);
    EXPECT_EQ(Describe(script), (CLines{"print:1 data=ab\x83"}));
    SParsedScript tag = ParseWith("[t a=\xE3\x81", ECharset::Utf8);
    EXPECT_TRUE(tag.commands.empty());
}

}  // namespace
}  // namespace korvane
