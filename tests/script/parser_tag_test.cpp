// CKorvaneParser: bracketed tags and line tags.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "parser_test_util.h"

namespace korvane {
namespace {

using namespace parser_test;

// One row of a case table: a label that SCOPED_TRACE prints when the row fails, the script text,
// and the expected Describe output, with one "name:line key=value..." string per command in
// command order.
struct STagCase {
    const char* what;
    std::string input;
    CLines expected;
};

// Every row is parsed as UTF-8 with no tag.ini, so only bracket syntax is exercised. Attributes
// without a value are numbered from 0 in the order they appear: in "tag a b=2 c", a becomes 0 and
// c becomes 1, and the named b=2 does not use up a number. The line a tag carries is the line of
// its closing bracket: the four-line tag gives tag:4, and "[;x\n]" gives :2.
TEST(CKorvaneParser, BracketedTags) {
    const STagCase cases[] = {
        {"empty brackets add nothing", "[]\n[\t]\n", {}},
        {"a comment in place of the name leaves it empty", "[;x\n]", {":2"}},
        {"a space before the first word makes the name empty", "[ a=1]", {":1 a=1"}},
        {"words without a value are positional", "[tag a b=2 c]", {"tag:1 0=a b=2 1=c"}},
        {"a tag may span lines and carries the line of its bracket", "[tag\n  a=1\n  b=\"x y\"\n]", {"tag:4 a=1 b=x y"}},
        {"a semicolon in an unquoted value comments out the rest of the line", "[tag a=b;c]\n d=e]\n",
         {"tag:2 a=b d=e"}},
        {"a quoted value keeps the semicolon", "[tag a=\"b;c\"]", {"tag:1 a=b;c"}},
        {"a quoted value keeps tabs, comments and line feeds", "[t a=\"x\t//y\nz\"][p]", {"t:2 a=x\t//y\nz", "p:2"}},
        {"an escaped quote inside quotes", "[t a=\"x\\\"y\"]", {"t:1 a=x\"y"}},
        {"an escaped bracket in an unquoted value", "[t a=x\\]y]", {"t:1 a=x]y"}},
        {"a double slash in an unquoted value is a comment", "[link url=http://x]\n]", {"link:2 url=http:"}},
        {"spaces and line feeds around the equals sign", "[t a = 1 b =\n 2]", {"t:2 a=1 b=2"}},
        {"a repeated name keeps its first place and last value", "[t a=1 b=2 a=3]", {"t:1 a=3 b=2"}},
        {"an empty value", "[t a= ][u b=]", {"t:1 a=", "u:1 b="}},
        {"an empty name is dropped", "[t =5 b=1]", {"t:1 b=1"}},
        {"a tab ends an unquoted value", "[t a=1\tb=2]", {"t:1 a=1 b=2"}},
        {"a comment after the name", "[p;x\n]", {"p:2"}},
        {"an escape in the name", "[\\[x]", {"[x:1"}},
    };
    // Each row is checked on its own. The warning check means that every form in the table is
    // accepted silently, not merely tolerated.
    for (const STagCase& c : cases) {
        SCOPED_TRACE(c.what);
        SParsedScript script = ParseUtf8(c.input);
        // The whole command list is compared, so a row that expects {} asserts that no command at
        // all was produced.
        EXPECT_EQ(Describe(script), c.expected);
        EXPECT_TRUE(script.warnings.empty());
    }
}

// Each section names a tag's positional arguments by key: bg names three (file, left, top), half
// names file and then an empty key 1, and if names exp. The warnings test relies on half's empty
// key and on the absence of any other section.
const std::string kTagIni = "[bg]\n0=file\n1=left\n2=top\n[half]\n0=file\n1=\n[if]\n0=exp\n";

// A line tag is a name, a space, and comma-separated arguments; argument n takes the name stored
// under key n of the tag's section. For example, "bg pic,10,20" becomes file=pic left=10 top=20.
// Arguments are split only on commas, so surrounding spaces stay in the value, as the third row
// shows.
TEST(CKorvaneParser, LineTagsTakeAttributeNamesFromTagIni) {
    const STagCase cases[] = {
        // A line tag carries the line it is written on.
        {"arguments named by keys 0, 1, 2", "bg pic,10,20\n[p]\n", {"bg:1 file=pic left=10 top=20", "p:2"}},
        {"the last line without a line feed", "[p]\nbg pic,10,20", {"p:1", "bg:2 file=pic left=10 top=20"}},
        {"arguments are not trimmed", "bg pic, 10 \n", {"bg:1 file=pic left= 10 "}},
        {"fewer arguments than keys", "bg pic\n", {"bg:1 file=pic"}},
        {"no arguments", "cm\n", {"cm:1"}},
        {"a space after the name is no argument", "cm \n", {"cm:1"}},
        {"CR LF line ends", "bg pic,10\r\ncm\r\n[p]", {"bg:1 file=pic left=10", "cm:2", "p:3"}},
        {"a line tag goes through the control flow", "if f.x\n[p]\n[/if]\n", {"if:1 exp=f.x \vindex=2", "p:2"}},
        {"a leading tab does not stop a line tag", "\tcm\n", {"cm:1"}},
    };
    for (const STagCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The tag.ini text is parsed into a CIni in UTF-8 and handed to the parser, so every row
        // here sees the same three sections.
        SParsedScript script = ParseUtf8(c.input, kTagIni);
        EXPECT_EQ(Describe(script), c.expected);
        EXPECT_TRUE(script.warnings.empty());
    }
}

TEST(CKorvaneParser, LineTagsThatCannotBeNamedAreDroppedWithAWarning) {
    // The warning text for a tag whose section is missing or cannot name every argument. It is
    // compared byte for byte.
    const std::string notDefined =
        "スクリプト内にラインタグを見つけましたが、タグ設定ファイルに該当のタグの設定が見つからないか、"
        "不足しているため、無視されます。";
    // The warning text used when the parser was given no tag.ini at all.
    const std::string noTagIni =
        "スクリプト内にラインタグを見つけましたが、タグ設定ファイルが見つからないため、無視されます。";
    // Unlike STagCase, each row carries its own tag.ini. std::nullopt means the parser receives no
    // ini object, which is different from an empty one.
    struct SCase {
        const char* what;
        std::string input;
        std::optional<std::string> tagIni;
        CLines expected;
        CLines warnings;
    } cases[] = {
        {"more arguments than keys", "bg a,b,c,d\n[p]", kTagIni, {"p:2"}, {"(1): " + notDefined}},
        {"an empty key", "half a,b\n", kTagIni, {}, {"(1): " + notDefined}},
        {"no section", "xx a\n", kTagIni, {}, {"(1): " + notDefined}},
        {"no tag.ini", "bg pic\n[p]\ncm\n", std::nullopt, {"p:2", "cm:3"}, {"(1): " + noTagIni}},
        {"a letter line of text", "Hello world", std::nullopt, {}, {"(1): " + noTagIni}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        SParsedScript script = ParseUtf8(c.input, c.tagIni);
        EXPECT_EQ(Describe(script), c.expected);
        // Exact equality: each row expects exactly one warning, so a repeated or extra warning
        // fails the row.
        EXPECT_EQ(script.warnings, c.warnings);
    }
}

TEST(CKorvaneParser, WarningsAreShiftJisUnderShiftJis) {
    SParsedScript script = ParseWith("\n[else]", ECharset::ShiftJis);
    // "else に対応する if が見つかりません。" in code page 932.
    EXPECT_EQ(script.warnings,
              (CLines{"(2): else \x82\xC9\x91\xCE\x89\x9E\x82\xB7\x82\xE9 if \x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82"
                      "\xDC\x82\xB9\x82\xF1\x81\x42"}));
    // The name of an unknown directive (here "&表") is kept as written.
    SParsedScript unknown = ParseWith("[&\x95\x5C]", ECharset::ShiftJis);
    // The directive's own two bytes, including the 5C trail byte, appear unchanged between the
    // surrounding message bytes.
    EXPECT_EQ(unknown.warnings,
              (CLines{"(1): \x96\xA2\x92\x6D\x82\xCC\x83\x76\x83\x8A\x83\x76\x83\x8D\x83\x5A\x83\x62\x83\x54 "
                      "&\x95\x5C \x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB5\x82\xBD\x81\x42\x96\xB3"
                      "\x8E\x8B\x82\xB3\x82\xEA\x82\xDC\x82\xB7\x81\x42"}));
}

// Makes a fresh folder the working folder (where plain game files are
// found) for the life of the object, then restores and removes it.
class CWorkingFolderScope {
public:
    // The current folder is saved before anything changes, so the destructor can return to it.
    // mkdtemp creates the directory and overwrites the trailing XXXXXX inside the string's own
    // buffer, which is why pattern is copied into m_folder only after the call.
    CWorkingFolderScope() : m_saved(std::filesystem::current_path()) {
        std::string pattern = (std::filesystem::path(testing::TempDir()) / "korvane-parser-XXXXXX").string();
        if (mkdtemp(pattern.data())) m_folder = pattern;
        std::filesystem::current_path(m_folder);
    }
    // The old working folder is restored before the temporary one is deleted. The error_code
    // overload of remove_all keeps a failed removal from throwing out of the destructor.
    ~CWorkingFolderScope() {
        std::filesystem::current_path(m_saved);
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }
    // Copying is disabled because two copies would each restore the folder and delete the same
    // directory.
    CWorkingFolderScope(const CWorkingFolderScope&) = delete;
    CWorkingFolderScope& operator=(const CWorkingFolderScope&) = delete;
    // Bytes are written in binary mode, so Shift_JIS bytes and line ends reach the file unchanged.
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the next line runs.
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(m_folder / name, std::ios::binary) << bytes;
    }

private:
    std::filesystem::path m_saved;
    std::filesystem::path m_folder;
};

// A default-constructed parser reads tag.ini from the working folder when it is constructed.
// withoutTagIni is built before the file exists, and withTagIni after the first write. The second
// write therefore reaches neither parser, and withTagIni still names two arguments (file, left),
// not one.
TEST(CKorvaneParser, ReadsTagIniFromTheGameFilesWhenCreated) {
    // The engine character set must be Shift_JIS before either parser is constructed, since
    // tag.ini is read at that point.
    CEngineCharsetScope charset(ECharset::ShiftJis);
    CWorkingFolderScope folder;
    CKorvaneParser withoutTagIni;
    // The tag b表 (表 is 95 5C): its section name only reads right in the
    // engine character set, where 5C is no escape.
    folder.Write("tag.ini", "[b\x95\x5C]\n0=file\n1=left\n");
    CKorvaneParser withTagIni;
    folder.Write("tag.ini", "[b\x95\x5C]\n0=other\n");  // read at creation, not at parse

    SParsedScript parsed = withTagIni.Parse("b\x95\x5C pic,10\n");
    EXPECT_EQ(Describe(parsed), (CLines{"b\x95\x5C:1 file=pic left=10"}));
    EXPECT_TRUE(parsed.warnings.empty());
    SParsedScript without = withoutTagIni.Parse("b\x95\x5C pic,10\n");
    // With no tag.ini at construction, the line tag is dropped and exactly one warning is given.
    EXPECT_TRUE(without.commands.empty());
    EXPECT_EQ(without.warnings.size(), 1u);
}

}  // namespace
}  // namespace korvane
