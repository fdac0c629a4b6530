// Tests of the boot failure report texts.
#include "app/boot_report.h"

#include "app/dynamic_variables.h"
#include "startup_fixture.h"

namespace korvane {
namespace {

TEST_F(CStartupTest, BootScriptReportListsPackPatchesAndPaths) {
    SetEngineCharset(ECharset::Utf8);
    std::string pack = game + "/root.pfs";
    for (const char* suffix : {"", ".000", ".007", ".123"}) Write(pack + suffix, "pf8");
    SetRootPackPath(pack);
    CDynamicVariables store;
    store.SetString("GameDataPath", game);
    store.SetString("SaveDataPath", game + "/save");
    store.SetString("ini.Boot", "start.iet");
    EXPECT_EQ(BootScriptFailureText(store),
              "起動スクリプトの読み込みに失敗しました。\n\nパックファイルパス: " + pack +
                  " <OK>\nパッチファイル状況: 0 7 123 \nホームディレクトリ: " + game +
                  "\nセーブディレクトリ: " + game + "/save\n起動スクリプトパス: start.iet\n");

    SetRootPackPath(game + "/absent.pfs");
    std::string text = BootScriptFailureText(store);
    EXPECT_NE(text.find("absent.pfs <NG>\nパッチファイル状況: \n"), std::string::npos) << text;
}

TEST_F(CStartupTest, ReportsAreShiftJisUnderTheShiftJisCharset) {
    SetEngineCharset(ECharset::ShiftJis);
    EXPECT_EQ(BootErrorCaption(), "\x8B\x4E\x93\xAE\x83\x47\x83\x89\x81\x5B");  // 起動エラー
    SetEngineCharset(ECharset::Utf8);
    EXPECT_EQ(BootErrorCaption(), "起動エラー");
    EXPECT_EQ(WindowCreationFailureText(),
              "ウィンドウの生成に失敗しました。\nデスクトップ解像度が低すぎることが原因の可能性があります。");
}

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
