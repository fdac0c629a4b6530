// End-to-end tests of korvane-tool parse: text and compiled scenarios as JSON.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "program_runner.h"

namespace korvane {
namespace {

// Each test runs the built tool at the path given by the KORVANE_TOOL_BINARY macro.
std::string ToolPath() { return KORVANE_TOOL_BINARY; }

// "こんにちは。" in Shift_JIS.
const std::string kSjisHello = "\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD\x81\x42";

TEST(KorvaneToolParse, PrintsTheCompiledShapeOfAShiftJisScenario) {
    CTempFolder game;
    // The tag.ini maps the positional values of the line tag bg to attributes, so `bg sky,10`
    // becomes file=sky and left=10.
    game.Write("tag.ini", "[bg]\n0=file\n1=left\n");
    game.Write("scenario/main.iet", "x");  // tag.ini is taken from the scenario's own folder only
    game.Write("main.iet",
               "*start\n"
               "[if exp=\"f.x==1\"]\n"
               "\\" + kSjisHello + "\n"
               "[else]\n"
               "bg sky,10\n"
               "[/if]\n"
               "[loop]\n"
               "@\n"
               "[/loop]\n"
               "[/if]\n");
    SProgramResult result = RunProgram(ToolPath(), {"parse", game.Path() + "/main.iet"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out,
              "{\"commands\":["
              "{\"name\":\"if\",\"line\":2,\"attributes\":[[\"exp\",\"f.x==1\"],[\"\\u000bindex\",\"3\"]]},"
              "{\"name\":\"print\",\"line\":3,\"attributes\":[[\"data\",\"こんにちは。\"]]},"
              "{\"name\":\"\\u000bgoto\",\"line\":0,\"attributes\":[[\"\\u000bindex\",\"4\"]]},"
              "{\"name\":\"bg\",\"line\":5,\"attributes\":[[\"file\",\"sky\"],[\"left\",\"10\"]]},"
              "{\"name\":\"loop\",\"line\":7,\"attributes\":[[\"\\u000bindex\",\"7\"]]},"
              "{\"name\":\"@\",\"line\":8,\"attributes\":[]},"
              "{\"name\":\"\\u000bgoto\",\"line\":0,\"attributes\":[[\"\\u000bindex\",\"4\"]]}"
              "],\"labels\":{\"start\":0},"
              "\"warnings\":[\"(10): /if に対応する if が見つかりません。\"]}\n");

    // Without tag.ini beside it the line tag is dropped with a warning.
    game.Write("scenario/main.iet", "bg sky,10\n");
    SProgramResult alone = RunProgram(ToolPath(), {"parse", game.Path() + "/scenario/main.iet"});
    // Dropping the tag is only a warning, so the tool still exits with status 0.
    EXPECT_EQ(alone.exitStatus, 0) << alone.err;
    EXPECT_EQ(alone.out,
              "{\"commands\":[],\"labels\":{},\"warnings\":[\"(1): スクリプト内にラインタグを見つけましたが、"
              "タグ設定ファイルが見つからないため、無視されます。\"]}\n");
}

TEST(KorvaneToolParse, EscapesJsonAndBytesThatAreNotUtf8) {
    CTempFolder folder;
    // A quoted value holding a tab, a stray continuation byte (a character of
    // its own to the scanner, kept and reported; invalid UTF-8 to JSON), a
    // quote and a backslash.
    folder.Write("a.iet", "[t v=\"x\ty\xBF\\\"\\\\\"]");
    // --charset utf8 makes the scanner read the file as UTF-8, so the byte 0xBF is reported as
    // invalid UTF-8.
    SProgramResult result = RunProgram(ToolPath(), {"parse", "--charset", "utf8", folder.Path() + "/a.iet"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out,
              "{\"commands\":[{\"name\":\"t\",\"line\":1,\"attributes\":[[\"v\",\"x\\u0009y\\udcbf\\\"\\\\\"]]}],"
              "\"labels\":{},\"warnings\":[\"(1): UTF-8 として不正なバイト 0xBF が見つかりました。\"]}\n");
}

// Little-endian 32-bit encoding: 0x01020304 becomes the bytes 04 03 02 01, and U32(2) becomes 02
// 00 00 00.
std::string U32(uint32_t value) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes += char(uint8_t(value >> (8 * i)));
    return bytes;
}

// A length-prefixed string with a trailing NUL that the length does not count: Text("bg") is the 7
// bytes 02 00 00 00 'b' 'g' 00.
std::string Text(const std::string& text) { return U32(uint32_t(text.size())) + text + std::string(1, '\0'); }

TEST(KorvaneToolParse, ReadsCompiledScriptsAndReportsOnesThatEndEarly) {
    std::string compiled = std::string("ASB\x01\0", 5) + U32(2) + U32(1) + Text("top") + U32(0) + Text("bg") + U32(4) +
                           U32(1) + Text("file") + Text("sky");
    CTempFolder folder;
    folder.Write("c.iet", compiled);
    SProgramResult result = RunProgram(ToolPath(), {"parse", folder.Path() + "/c.iet"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out,
              "{\"commands\":[{\"name\":\"bg\",\"line\":4,\"attributes\":[[\"file\",\"sky\"]]}],"
              "\"labels\":{\"top\":0},\"warnings\":[]}\n");

    // Dropping the last 3 bytes cuts 'k', 'y' and the NUL from sky, so the attribute value ends
    // early. The command is still printed without attributes, and the tool exits with 1 and
    // reports the cut on standard error.
    folder.Write("cut.iet", compiled.substr(0, compiled.size() - 3));
    SProgramResult cut = RunProgram(ToolPath(), {"parse", folder.Path() + "/cut.iet"});
    EXPECT_EQ(cut.exitStatus, 1);
    EXPECT_EQ(cut.out, "{\"commands\":[{\"name\":\"bg\",\"line\":4,\"attributes\":[]}],\"labels\":{\"top\":0},\"warnings\":[]}\n");
    EXPECT_NE(cut.err.find("ends early"), std::string::npos) << cut.err;
}

TEST(KorvaneToolParse, RejectsBadArgumentsAndUnreadableFiles) {
    CTempFolder folder;
    folder.Write("a.iet", "[p]");
    std::string file = folder.Path() + "/a.iet";
    // Status 2 is a usage error and must come with the usage text. Status 1 is a path that is
    // missing or is a folder. Both --help and a valid run exit with 0.
    struct SCase {
        std::vector<std::string> arguments;
        int status;
    } cases[] = {
        {{"parse", "--help"}, 0},
        {{"parse"}, 2},
        {{"parse", "--charset"}, 2},
        {{"parse", "--charset", "euc", file}, 2},
        {{"parse", "--bogus", file}, 2},
        {{"parse", file, file}, 2},
        {{"parse", folder.Path() + "/missing.iet"}, 1},
        {{"parse", folder.Path()}, 1},
        {{"parse", "--charset", "utf8", file}, 0},
    };
    for (const SCase& c : cases) {
        SProgramResult result = RunProgram(ToolPath(), c.arguments);
        std::string shown;
        // Joins the arguments so that a failed expectation names the case that failed.
        for (const std::string& argument : c.arguments) shown += argument + " ";
        EXPECT_EQ(result.exitStatus, c.status) << shown << result.err;
        if (c.status == 2) {
            EXPECT_NE(result.err.find("usage: korvane-tool parse"), std::string::npos) << shown;
        }
    }
}

}  // namespace
}  // namespace korvane
