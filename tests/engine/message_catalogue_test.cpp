// The message catalogue: lookups by Japanese text in both languages and
// character sets, and completeness against the Japanese texts of the sources.
#include "engine/message_catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "fs/charset.h"
#include "fs/encoding.h"

namespace korvane {
namespace {

// For every catalogue entry, Japanese mode must hand back the Japanese text unchanged, both as a
// built-in message and as an engine message reported in Shift_JIS.
TEST(CMessageCatalogue, JapaneseLeavesEveryTextAsReported) {
    CMessageLanguageScope language(EMessageLanguage::Japanese);
    for (const SMessageEntry& entry : MessageCatalogue()) {
        EXPECT_EQ(BuiltinMessage(entry.japanese), entry.japanese);
        // The scope is opened inside the loop, so Shift_JIS covers only this entry's two lookups
        // and ends with the iteration.
        CEngineCharsetScope charset(ECharset::ShiftJis);
        // The reported text is the CP932 form of the entry, and BuiltinEngineText must produce
        // exactly those bytes from the UTF-8 key.
        const std::string reported = Utf8ToCp932(entry.japanese);
        EXPECT_EQ(LocaliseEngineMessage(reported), reported);
        EXPECT_EQ(BuiltinEngineText(entry.japanese), reported);
    }
}

TEST(CMessageCatalogue, EnglishReplacesWholeAndFilledMessages) {
    CMessageLanguageScope language(EMessageLanguage::English);
    // `reported` is written in UTF-8 and turned into `charset` by FromUtf8. `expected` is compared
    // after ToUtf8, so Shift_JIS cases also check the way back.
    struct SCase {
        const char* name;
        ECharset charset;
        std::string reported;  // UTF-8; converted to the charset
        std::string expected;
    } cases[] = {
        {"whole, UTF-8", ECharset::Utf8, "未知のタグ、または未定義のマクロです。",
         "Unknown tag, or a macro that is not defined."},
        {"whole, Shift_JIS", ECharset::ShiftJis, "指定された場所は見つかりません。",
         "The given place (file or label) was not found."},
        {"filled in the middle", ECharset::ShiftJis, "未知のプリプロセッサ &foo が見つかりました。無視されます。",
         "Unknown preprocessor directive &foo: ignored."},
        {"filled with Japanese text", ECharset::Utf8, "メッセージレイヤーがあふれました。(あいう)",
         "The message layer is full. (あいう)"},
        {"filled with nothing", ECharset::Utf8, "メッセージレイヤーが  に変更されました。",
         "The message layer is now ."},
        {"fill at the start", ECharset::ShiftJis, "Shift_JIS として不正なバイト 0x83 が見つかりました。",
         "Invalid Shift_JIS byte 0x83."},
        {"two fills", ECharset::Utf8, "対になるchgmsgタグが見つかりません。現在のメッセージレイヤーは msg です。",
         "No chgmsg tag matches this /chgmsg. The current message layer is msg."},
        {"script text stays", ECharset::Utf8, "パラメータが不正です。 and more", "パラメータが不正です。 and more"},
        {"a prefix of a message stays", ECharset::Utf8, "未知のプリプロセッサ ", "未知のプリプロセッサ "},
        {"empty stays", ECharset::Utf8, "", ""},
    };
    for (const SCase& c : cases) {
        CEngineCharsetScope charset(c.charset);
        // The conversions and the lookup all run inside the case's charset scope. A text that is
        // not a complete catalogue message, such as one with extra trailing text, a bare prefix or
        // the empty string, must come back as it was.
        EXPECT_EQ(ToUtf8(LocaliseEngineMessage(FromUtf8(c.reported))), c.expected) << c.name;
    }
}

// BuiltinMessage matches a fixed text exactly, digits included, and returns unknown texts as
// given.
TEST(CMessageCatalogue, BuiltinTextsWithFilledParts) {
    CMessageLanguageScope language(EMessageLanguage::English);
    EXPECT_EQ(BuiltinMessage("デバッグ"), "Debug");
    EXPECT_EQ(BuiltinMessage("1 から 4096 までの整数"), "an integer from 1 to 4096");
    EXPECT_EQ(BuiltinMessage("no such message"), "no such message");
    CEngineCharsetScope charset(ECharset::ShiftJis);
    // The English result is plain ASCII, so it compares equal even though the engine charset is
    // Shift_JIS here.
    EXPECT_EQ(BuiltinEngineText("起動エラー"), "Start-up error");
}

// A leading "file(line): " stays as it is and only the rest is localised. A file name with its own
// parentheses still works, a line without a position is localised whole, and an empty "()" is not
// taken as a position, so nothing is translated.
TEST(CMessageCatalogue, PositionedLinesKeepTheirPlace) {
    CMessageLanguageScope language(EMessageLanguage::English);
    CEngineCharsetScope charset(ECharset::Utf8);
    EXPECT_EQ(LocalisePositionedMessage("a(b).iet(12): else の次に else がきています。"), "a(b).iet(12): else after else.");
    EXPECT_EQ(LocalisePositionedMessage("main.iet(3): not a message"), "main.iet(3): not a message");
    EXPECT_EQ(LocalisePositionedMessage("else の次に else がきています。"), "else after else.");
    EXPECT_EQ(LocalisePositionedMessage("main.iet(): else の次に else がきています。"),
              "main.iet(): else の次に else がきています。");
}

// Only the exact lowercase names are known. For unknown names the call returns false and the
// output ends as Japanese, the value it started with.
TEST(CMessageCatalogue, LanguageNames) {
    struct SCase {
        const char* name;
        bool known;
        EMessageLanguage language;
    } cases[] = {{"ja", true, EMessageLanguage::Japanese},
                 {"en", true, EMessageLanguage::English},
                 {"EN", false, EMessageLanguage::Japanese},
                 {"english", false, EMessageLanguage::Japanese},
                 {"", false, EMessageLanguage::Japanese}};
    for (const SCase& c : cases) {
        EMessageLanguage language = EMessageLanguage::Japanese;
        EXPECT_EQ(MessageLanguageFromName(c.name, &language), c.known) << c.name;
        EXPECT_EQ(language, c.language) << c.name;
    }
}

// Each Japanese key must be unique, have as many %s fills as its English text, and map to English
// with at least one non-space character.
TEST(CMessageCatalogue, EntriesAreUniqueAndFillTheSameParts) {
    std::set<std::string> seen;
    for (const SMessageEntry& entry : MessageCatalogue()) {
        EXPECT_TRUE(seen.insert(entry.japanese).second) << entry.japanese;
        auto count = [](std::string_view text) {
            size_t n = 0;
            // The search resumes two bytes past each hit, so "%s%s" counts 2.
            for (size_t at = text.find("%s"); at != std::string_view::npos; at = text.find("%s", at + 2)) ++n;
            return n;
        };
        EXPECT_EQ(count(entry.japanese), count(entry.english)) << entry.japanese;
        // An empty or all-space English text fails here.
        EXPECT_NE(std::string(entry.english).find_first_not_of(" "), std::string::npos) << entry.japanese;
    }
}

// The Japanese string literals of one C++ source (comments skipped,
// adjacent literals joined, \n and \" unescaped), each cut at "%s".
std::vector<std::string> JapaneseLiterals(const std::string& code) {
    std::vector<std::string> literals;
    std::string joined;
    bool joining = false;
    auto flush = [&] {
        // A joined literal is kept only when it contains one of the listed bytes, so pure ASCII
        // literals never reach the coverage check.
        if (joining && joined.find_first_of("\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c\x8d\x8e\x8f"
                                            "\xe3\xe4\xe5\xe6\xe7\xe8\xe9\xef") != std::string::npos) {
            literals.push_back(joined);
        }
        joined.clear();
        joining = false;
    };
    for (size_t i = 0; i < code.size();) {
        if (code.compare(i, 2, "//") == 0) {
            i = code.find('\n', i);
            if (i == std::string::npos) break;
            continue;
        }
        // An unterminated block comment ends the scan, as does a final line comment without a
        // newline.
        if (code.compare(i, 2, "/*") == 0) {
            i = code.find("*/", i + 2);
            if (i == std::string::npos) break;
            i += 2;
            continue;
        }
        if (code[i] == '\'') {
            // A character literal ('x', '\n', '\''); any other apostrophe
            // separates digits.
            if (i + 3 < code.size() && code[i + 1] == '\\' && code[i + 3] == '\'') {
                // This is the four-character escaped form such as '\n' or '\''.
                i += 4;
            } else if (i + 2 < code.size() && code[i + 2] == '\'') {
                i += 3;
            } else {
                // A lone apostrophe, as in a digit separator, is stepped over by one byte.
                ++i;
            }
            continue;
        }
        if (code[i] == '"') {
            joining = true;
            for (++i; i < code.size() && code[i] != '"'; ++i) {
                if (code[i] == '\\' && i + 1 < code.size()) {
                    ++i;
                    joined += code[i] == 'n' ? '\n' : code[i];
                } else {
                    joined += code[i];
                }
            }
            // This steps over the closing quote, or past the end when the literal is unterminated.
            ++i;
            continue;
        }
        // Any byte other than a space or a newline ends the joined run. So "a" "b" gives one
        // literal, while "a", "b" gives two, and so does a tab between them.
        if (code[i] != ' ' && code[i] != '\n') flush();
        ++i;
    }
    // A literal that runs to the end of the file still gets flushed.
    flush();
    return literals;
}

// Texts with Japanese characters that are no messages: font names,
// line-breaking characters and what tags are matched against.
bool IsNoMessage(const std::string& path, const std::string& literal) {
    // Exclusion goes by file name alone, in any directory.
    const std::string file = std::filesystem::path(path).filename().string();
    if (file == "system_font.cpp" || file == "text_prohibit.cpp" || file == "message_catalogue.inc") return true;
    return literal == "ＭＳ ゴシック";
}

TEST(CMessageCatalogue, CoversEveryJapaneseTextOfTheSources) {
    // KORVANE_TEST_DATA_DIR is tests/engine/data below the project.
    const std::filesystem::path sources =
        std::filesystem::path(KORVANE_TEST_DATA_DIR).parent_path().parent_path().parent_path() / "src";
    ASSERT_TRUE(std::filesystem::is_directory(sources)) << sources;
    std::set<std::string> catalogue;
    for (const SMessageEntry& entry : MessageCatalogue()) catalogue.insert(entry.japanese);
    size_t literals = 0;
    for (const auto& item : std::filesystem::recursive_directory_iterator(sources)) {
        const std::string extension = item.path().extension().string();
        if (extension != ".cpp" && extension != ".h") continue;
        // Any path containing "generated" anywhere is skipped.
        if (item.path().string().find("generated") != std::string::npos) continue;
        // The file is read in binary, so its bytes match the catalogue's keys without newline
        // translation.
        std::ifstream in(item.path(), std::ios::binary);
        const std::string code((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const std::string& literal : JapaneseLiterals(code)) {
            if (IsNoMessage(item.path().string(), literal)) continue;
            ++literals;
            // A literal is a whole entry, or a piece of one (split at %s or
            // joined at run time, as the parser's directive warning is).
            bool found = catalogue.count(literal) != 0;
            for (const std::string& entry : catalogue) {
                if (!found && entry.find(literal) != std::string::npos) found = true;
            }
            EXPECT_TRUE(found) << item.path() << ": no catalogue entry for \"" << literal << "\"";
        }
    }
    // The scan found the messages at all (it would pass on an empty tree).
    EXPECT_GT(literals, size_t(20));
}

}  // namespace
}  // namespace korvane
