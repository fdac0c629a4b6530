// The caption and the dialog window on a real X server (run under
// xvfb-run): the script's title reaches the window system, and the dialog
// opens as a second window, shows its picture and closes when a window
// button offered to the script dismisses it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/main_window.h"
#include "engine/expr/korvane_variables.h"
#include "engine/expr/variant.h"
#include "fs/charset.h"
#include "fs/pack_file.h"
#include "fs/temp_dir.h"
#include "platform/platform.h"

namespace korvane {
namespace {

class CRealDialogTest : public testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
        ClearFileCaches();
    }
    // Runs frames (with their events) until `done` holds or `frames` ran.
    template <typename Done>
    void RunFrames(CMainWindow& window, SPlatform& platform, int frames, Done done) {
        std::vector<SWindowEvent> events;
        for (int i = 0; i < frames && !done(); ++i) {
            events.clear();
            platform.window->PollEvents(events);
            for (const SWindowEvent& event : events) window.DispatchEvent(event);
            window.Update();
            window.Render();
            platform.clock->SleepMs(5);
        }
    }

    CEngineCharsetScope m_charset{ECharset::Utf8};
    CTempDir m_game;
    CCurrentFolderScope m_inGame{m_game.Path()};
    const std::string m_folder = m_game.Path().string();
};

TEST_F(CRealDialogTest, CaptionSetsTheTitleAndTheDialogIsASecondWindow) {
    m_game.Write("main.iet",
                 "[caption data=\"Korvane caption 日本\"]\n"
                 "[setonwindowbutton label=button]\n"
                 "[dialog title=Question message=\"Go on?\" varname=f.ok]\n[stop]\n"
                 "*button\n[var name=f.button data=1]\n[stop]\n");
    SPlatform platform = CreatePlatform(EPlatformKind::Desktop);
    SEngineConfig config;
    config.gameDataPath = m_folder + "/";
    config.saveDataPath = m_folder + "/";
    CMainWindow window(platform, config, {});
    ASSERT_FALSE(window.Create(CWindow::kCentred, CWindow::kCentred, 320, 240, "Korvane", "start", {}));
    IDialogWindow* dialog = platform.window->GetDialogWindow();
    ASSERT_NE(dialog, nullptr);
    RunFrames(window, platform, 100, [&] { return dialog->IsOpen(); });
    EXPECT_EQ(platform.window->GetTitle(), "Korvane caption 日本");
    ASSERT_TRUE(dialog->IsOpen());
    EXPECT_EQ(window.Engine()->GetState(), EState::Dialog);
    // Keys and clicks of a real player are tested on the model; here the
    // window system only has to show it and give it up again.
    RunFrames(window, platform, 5, [] { return false; });
    EXPECT_TRUE(dialog->IsOpen()) << "nothing answered it";
    EXPECT_TRUE(window.Engine()->OfferWindowButton(CMainWindow::kButtonClose));
    EXPECT_FALSE(dialog->IsOpen());
    RunFrames(window, platform, 3, [] { return false; });
    CVariant* ok = window.Engine()->Variables().Find("f.ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->GetInt(), 0);
    CVariant* button = window.Engine()->Variables().Find("f.button");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetInt(), 1);
}

}  // namespace
}  // namespace korvane
