// Tests of the boot failure report texts.
#include "app/boot_report.h"

#include "app/dynamic_variables.h"
#include "fs/encoding.h"
#include "fs/pack_file.h"
#include "fs/pack_writer.h"
#include "startup_fixture.h"

namespace korvane {
namespace {

// A pack archive holding one file.
std::string ValidPack() {
    std::string bytes;
    std::string error;
    EXPECT_FALSE(BuildPack({{"a.txt", "a"}}, 8, 0, &bytes, &error)) << error;
    return bytes;
}

TEST_F(CStartupTest, BootScriptReportListsPackPatchesAndPaths) {
    SetEngineCharset(ECharset::Utf8);
    // File caches are cleared before and after, so reads cached by other tests cannot change this
    // report, and this test's files do not stay in the cache.
    ClearFileCaches();
    std::string pack = game + "/root.pfs";
    // The base pack and the patches .000, .007 and .123 each hold a valid archive; the report
    // lists patch numbers without leading zeros, each followed by a space.
    for (const char* suffix : {"", ".000", ".007", ".123"}) Write(pack + suffix, ValidPack());
    Write(pack + ".050", "pf8 but no archive");  // opens, yet no patch the engine could use
    SetRootPackPath(pack);
    CDynamicVariables store;
    store.SetString("GameDataPath", game);
    store.SetString("SaveDataPath", game + "/save");
    store.SetString("ini.Boot", "start.iet");
    EXPECT_EQ(BootScriptFailureText(store),
              "起動スクリプトの読み込みに失敗しました。\n\nパックファイルパス: " + pack +
                  " <OK>\nパッチファイル状況: 0 7 123 \nホームディレクトリ: " + game +
                  "\nセーブディレクトリ: " + game + "/save\n起動スクリプトパス: start.iet\n");

    // Packs are judged by their index, not by whether the file opens.
    struct SCase {
        const char* file;
        std::string bytes;  // empty: not written
    } cases[] = {
        {"absent.pfs", ""},
        {"text.pfs", "not an archive"},
        {"cut.pfs", ValidPack().substr(0, 12)},
        {"korvane", "\x7F" "ELF and nothing appended to it"},  // the executable as the root pack
    };
    // A case with empty bytes writes nothing. Every root here is reported <NG> with an empty patch
    // list, including the ones that exist and open.
    for (const SCase& c : cases) {
        if (!c.bytes.empty()) Write(game + "/" + c.file, c.bytes);
        SetRootPackPath(game + "/" + c.file);
        std::string text = BootScriptFailureText(store);
        EXPECT_NE(text.find(std::string(c.file) + " <NG>\nパッチファイル状況: \n"), std::string::npos) << text;
    }
    ClearFileCaches();
}

TEST_F(CStartupTest, BadSettingReportNamesTheKeyAndTheValue) {
    SetEngineCharset(ECharset::Utf8);
    EXPECT_EQ(BadSettingText("WIDTH", "abc", "1 から 16384 までの整数"),
              "起動設定に誤りがあります。\n\n設定: system.ini [WINDOWS] WIDTH\n値: abc\n"
              "有効な値: 1 から 16384 までの整数\n");
    SetEngineCharset(ECharset::ShiftJis);
    // Under Shift_JIS the text comes back in that encoding, so it is turned into UTF-8 before it
    // is compared with the UTF-8 literal.
    EXPECT_EQ(ToUtf8(BadSettingText("HEIGHT", "0", "x")),
              "起動設定に誤りがあります。\n\n設定: system.ini [WINDOWS] HEIGHT\n値: 0\n有効な値: x\n");
}

TEST_F(CStartupTest, ReportsAreShiftJisUnderTheShiftJisCharset) {
    SetEngineCharset(ECharset::ShiftJis);
    EXPECT_EQ(BootErrorCaption(), "\x8B\x4E\x93\xAE\x83\x47\x83\x89\x81\x5B");  // 起動エラー
    // After switching back, the same caption is produced as UTF-8.
    SetEngineCharset(ECharset::Utf8);
    EXPECT_EQ(BootErrorCaption(), "起動エラー");
    EXPECT_EQ(WindowCreationFailureText(),
              "ウィンドウの生成に失敗しました。\nデスクトップ解像度が低すぎることが原因の可能性があります。");
}

// Text given in the engine's Shift_JIS reaches the message box as UTF-8, together with the UTF-8
// caption and the error icon.
TEST_F(CStartupTest, ShowBootErrorShowsUtf8WithAnErrorIcon) {
    SetEngineCharset(ECharset::ShiftJis);
    ShowBootError(*platform.messageBox, "\x83\x51\x81\x5B\x83\x80");  // ゲーム in Shift_JIS
    ASSERT_EQ(messages->shown.size(), 1u);
    EXPECT_EQ(messages->shown[0].caption, "起動エラー");
    EXPECT_EQ(messages->shown[0].text, "ゲーム");
    EXPECT_EQ(messages->shown[0].icon, EMessageIcon::Error);
}

}  // namespace
}  // namespace korvane
