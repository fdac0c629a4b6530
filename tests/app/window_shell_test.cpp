// The script's window commands (exec fullscreen, exec minimize) reaching
// the game window through the shell: done before the next frame in a
// window, only told in a headless run.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/main_window.h"
#include "engine/expr/korvane_variables.h"
#include "engine/expr/variant.h"
#include "engine/korvane.h"
#include "fs/pack_file.h"
#include "fs/temp_dir.h"
#include "platform/headless/headless_clock.h"
#include "platform/headless/headless_message_box.h"
#include "platform/headless/headless_window.h"

namespace korvane {
namespace {

// Each test builds its game in a temporary folder, which is the working folder while the fixture
// lives. File caches are cleared in SetUp and in TearDown, and TearDown destroys the window before
// clearing them.
class CWindowShellTest : public testing::Test {
protected:
    void SetUp() override { ClearFileCaches(); }
    void TearDown() override {
        m_window.reset();
        ClearFileCaches();
    }

    // A game window on an in-memory window; `kind` decides whether it
    // counts as a window on a desktop or a headless run.
    CMainWindow& Window(const std::string& script, EPlatformKind kind, int frames) {
        // The previous window is destroyed before the script and the platform parts it used are
        // replaced.
        m_window.reset();
        m_game.Write("main.iet", script);
        // The platform window is 1920 by 1080, larger than the 320 by 240 game, so full screen
        // shows as a client width of 1920. The raw pointer is kept for inspection while the
        // platform owns the window.
        auto window = std::make_unique<CHeadlessWindow>(TPoint<int>{1920, 1080});
        m_platformWindow = window.get();
        m_platform.kind = kind;
        m_platform.clock = std::make_unique<CHeadlessClock>();
        m_platform.messageBox = std::make_unique<CHeadlessMessageBox>();
        m_platform.window = std::move(window);
        SEngineConfig config;
        config.gameDataPath = m_folder + "/";
        config.saveDataPath = m_folder + "/";
        config.width = 320;
        config.height = 240;
        SMainWindowOptions options;
        // maxFrames bounds Run, so a script that waits still returns after that many frames.
        options.maxFrames = frames;
        options.forceSoftware = true;
        m_window = std::make_unique<CMainWindow>(m_platform, config, options);
        // The helper expects Create to return false before the window is handed out.
        EXPECT_FALSE(m_window->Create(CWindow::kCentred, CWindow::kCentred, 320, 240, "Korvane", "", {}));
        return *m_window;
    }
    // Gives the variable's integer value, or -1 when no variable of that name exists.
    int32_t Variable(CMainWindow& window, const char* name) {
        CVariant* value = window.Engine()->Variables().Find(name);
        return value ? value->GetInt() : -1;
    }

    CTempDir m_game;
    // Members are built in declaration order. m_inGame and m_folder use m_game, so m_game must
    // stay declared first.
    CCurrentFolderScope m_inGame{m_game.Path()};
    const std::string m_folder = m_game.Path().string();
    SPlatform m_platform;
    CHeadlessWindow* m_platformWindow = nullptr;
    std::unique_ptr<CMainWindow> m_window;
};

TEST_F(CWindowShellTest, ExecFullScreenSwitchesTheWindowBeforeTheNextFrameAndBack) {
    // Frame 0 asks; frame 1 starts in full screen, where the script reads
    // it and asks again; frame 2 starts in the window as it was.
    CMainWindow& window = Window(
        "[exec command=fullscreen]\n[wait time=10]\n[var name=f.full system=fullscreen]\n"
        "[exec command=fullscreen]\n[stop]\n",
        EPlatformKind::Desktop, 2);
    // With two frames the second fullscreen command never runs, so the window ends full screen at
    // the platform's 1920-pixel width.
    window.Run();
    EXPECT_TRUE(window.IsFullScreen());
    EXPECT_TRUE(m_platformWindow->IsFullScreen());
    EXPECT_EQ(m_platformWindow->GetClientSize().x, 1920);

    // A third frame lets the script read f.full as 1 and switch back, which restores the 320-pixel
    // window.
    CMainWindow& twice = Window(
        "[exec command=fullscreen]\n[wait time=10]\n[var name=f.full system=fullscreen]\n"
        "[exec command=fullscreen]\n[stop]\n",
        EPlatformKind::Desktop, 3);
    twice.Run();
    EXPECT_EQ(Variable(twice, "f.full"), 1);
    EXPECT_FALSE(twice.IsFullScreen());
    EXPECT_FALSE(m_platformWindow->IsFullScreen());
    EXPECT_EQ(m_platformWindow->GetClientSize().x, 320);
}

// The first run ends minimised. The second minimises, reads f.min as 1, and the second command
// restores the window.
TEST_F(CWindowShellTest, ExecMinimizeMinimisesTheWindowOrRestoresIt) {
    CMainWindow& window = Window("[exec command=minimize]\n[stop]\n", EPlatformKind::Desktop, 2);
    window.Run();
    EXPECT_TRUE(m_platformWindow->IsMinimised());

    CMainWindow& restored = Window(
        "[exec command=minimize]\n[wait time=10]\n[var name=f.min system=minimize]\n[exec command=minimize]\n[stop]\n",
        EPlatformKind::Desktop, 3);
    restored.Run();
    EXPECT_EQ(Variable(restored, "f.min"), 1);
    EXPECT_FALSE(m_platformWindow->IsMinimised());
}

// In a headless run neither command changes the window. Each command is only reported on stderr.
TEST_F(CWindowShellTest, AHeadlessRunLeavesTheWindowAsItIs) {
    CMainWindow& window =
        Window("[exec command=fullscreen]\n[exec command=minimize]\n[stop]\n", EPlatformKind::Headless, 3);
    testing::internal::CaptureStderr();
    window.Run();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(window.IsFullScreen());
    EXPECT_FALSE(m_platformWindow->IsFullScreen());
    EXPECT_FALSE(m_platformWindow->IsMinimised());
    EXPECT_EQ(m_platformWindow->GetClientSize().x, 320);
    EXPECT_NE(err.find("would switch full screen"), std::string::npos) << err;
    EXPECT_NE(err.find("would minimise or restore"), std::string::npos) << err;
}

}  // namespace
}  // namespace korvane
