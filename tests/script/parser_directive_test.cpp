// CKorvaneParser: the directives &linetag, &scpsupport, &autoinsert and unknown ones.
#include <gtest/gtest.h>

#include "parser_test_util.h"

namespace korvane {
namespace {

using namespace parser_test;

// Expected after a "(line): " prefix when a mode is bad or absent.
const std::string kBadMode = "&scpsupport modeパラメータが不正です。";

struct SDirectiveCase {
    const char* what;
    std::string input;
    CLines expected;
    // Defaults to empty, so cases without warnings leave it out.
    CLines warnings = {};
};

// Each case is parsed as UTF-8 with the same tag definitions, or with none when tagIni is absent.
void RunCases(const std::vector<SDirectiveCase>& cases, std::optional<std::string> tagIni = std::nullopt) {
    for (const SDirectiveCase& c : cases) {
        SCOPED_TRACE(c.what);
        SParsedScript script = ParseUtf8(c.input, tagIni);
        EXPECT_EQ(Describe(script), c.expected);
        EXPECT_EQ(script.warnings, c.warnings);
    }
}

TEST(CKorvaneParser, LineTagDirective) {
    // With the tag file passed below, a bg line tag takes its first word as file, which is why "bg
    // pic" becomes bg:3 file=pic.
    RunCases(
        {
            {"with a prefix only prefixed lines are line tags; labels still work",
             "[&linetag allow=1 prefix=#]\nHello\n#bg pic\n*label\n",
             {"print:2 data=Hello", "bg:3 file=pic"}},
            {"allow=0 turns letter lines into text, allow=1 back into line tags",
             "[&linetag allow=0]\nHello\n[&linetag allow=1]\ncm\n",
             {"print:2 data=Hello", "cm:4"}},
            {"allow=0 also forgets the prefix", "[&linetag allow=1 prefix=#]\n[&linetag allow=0]\n#x\nHi\n",
             {"print:3 data=#x", "print:4 data=Hi"}},
            {"a prefix without allow is no prefix", "[&linetag prefix=#]\n#x\n", {"print:2 data=#x"}},
            {"only the first byte of the prefix counts", "[&linetag allow=1 prefix=#!]\n#cm\n", {"cm:2"}},
        },
        "[bg]\n0=file\n");
    SParsedScript labels = ParseUtf8("[&linetag allow=1 prefix=#]\n[p]\n*label\n[q]");
    // The label after [p] points at index 1, the command that follows it, even while a line prefix
    // is set.
    EXPECT_EQ(labels.labels, (std::map<std::string, int32_t>{{"label", 1}}));
}

TEST(CKorvaneParser, ScpSupportDirective) {
    // In the first case, mode=add with char=。 adds l after text ending in 。, and addsp adds @
    // after text ending in any other character. The line holding only [p] gets neither.
    RunCases({
        {"by last character, then for any other",
         "[&scpsupport mode=add char=。 command=l]\n[&scpsupport mode=addsp command=@]\n\\あいう。\n\\abc\n[p]\n",
         {"print:3 data=あいう。", "l:3", "print:4 data=abc", "@:4", "p:5"}},
        {"adds to one character accumulate",
         "[&scpsupport mode=add char=x command=a][&scpsupport mode=add char=x command=\"b c=1\"]\n\\x\n",
         {"print:2 data=x", "a:2", "b:2 c=1"}},
        {"a command starting with @ inserts @ alone", "[&scpsupport mode=add command=@foo]\n\\x\n",
         {"print:2 data=x", "@:2"}},
        {"mode=init and no attributes empty the table",
         "[&scpsupport mode=add command=l]\n[&scpsupport mode=init]\n\\a\n"
         "[&scpsupport mode=add char=b command=r]\n[&scpsupport]\n\\b\n",
         {"print:3 data=a", "print:6 data=b"}},
        {"lines ending in a tag or @ get nothing", "[&scpsupport mode=add command=l]\n[p]\n\\a@\n",
         {"p:2", "print:3 data=a", "@:3"}},
        {"a bad or missing mode", "[&scpsupport mode=bad]\n[&scpsupport char=x]\n\\x\n",
         {"print:3 data=x"},
         {"(1): " + kBadMode, "(2): " + kBadMode}},
    });
}

// ParseWith reads the bytes as Shift_JIS, so each \x escape is one byte of the script.
TEST(CKorvaneParser, ScpSupportMatchesWholeShiftJisCharacters) {
    // 。 is 81 42 in Shift_JIS; ア (83 41) ends in the same byte as "A".
    SParsedScript script = ParseWith(
        "[&scpsupport mode=add char=\x81\x42 command=l][&scpsupport mode=add char=A command=r]\n"
        "\\x\x81\x42\n\\\x83\x41\n\\A\n",
        ECharset::ShiftJis);
    EXPECT_EQ(Describe(script),
              (CLines{"print:2 data=x\x81\x42", "l:2", "print:3 data=\x83\x41", "print:4 data=A", "r:4"}));
}

TEST(CKorvaneParser, AutoInsertDirective) {
    RunCases({
        {"line head: only where text starts a line",
         "[&autoinsert target=linehead command=\"[indent]\"]\n\\abc\n[p]def\n",
         {"indent:2", "print:2 data=abc", "p:3", "print:3 data=def"}},
        {"line end", "[&autoinsert target=lineend command=\"[r]\"]\n\\abc\n", {"print:2 data=abc", "r:2"}},
        {"the last-character text comes before the line-end text",
         "[&scpsupport mode=add command=l][&autoinsert target=lineend command=\"[r]\"]\n\\a\n",
         {"print:2 data=a", "l:2", "r:2"}},
        {"other targets are ignored; no command empties the text",
         "[&autoinsert target=lineend command=\"[r]\"][&autoinsert target=other command=x]\n\\a\n"
         "[&autoinsert target=lineend]\n\\b\n",
         {"print:2 data=a", "r:2", "print:4 data=b"}},
        {"a snippet never starts another snippet",
         "[&autoinsert target=linehead command=\"\\\\x\"]\n\\abc\n",
         {"print:2 data=x", "print:2 data=abc"}},
        {"a snippet may replace its own text while it runs",
         "[&autoinsert target=lineend command=\"[&autoinsert target=lineend command=z][r]\"]\n\\a\n\\b\n",
         {"print:2 data=a", "r:2", "print:3 data=b", "print:3 data=z"}},
        // The snippet's line feed moves the line number for good.
        {"a snippet's line feeds count", "[&autoinsert target=blankline command=\"[a]\n[b]\"]\n\n[c]\n",
         {"a:3", "b:4", "c:5"}},
    });
}

// An unknown directive is dropped with a warning that names it, whether it is written in brackets
// or as a line tag.
TEST(CKorvaneParser, UnknownDirectivesWarn) {
    RunCases({
        {"in brackets", "[&foo a=1]\n[p]",
         {"p:2"},
         {"(1): 未知のプリプロセッサ &foo が見つかりました。無視されます。"}},
        {"as a line tag", "&bar\n", {}, {"(1): 未知のプリプロセッサ &bar が見つかりました。無視されます。"}},
    });
}

}  // namespace
}  // namespace korvane
