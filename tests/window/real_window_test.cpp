// The game window on a real X server (run under xvfb-run): frames, the
// full-screen toggle there and back, and a screenshot.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/main_window.h"
#include "fs/pack_file.h"
#include "fs/temp_dir.h"
#include "platform/platform.h"

namespace korvane {
namespace {

class CRealWindowTest : public testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
        ClearFileCaches();
        m_game.Write("main.iet", "[stop]\n");
    }

    // Handles window-system events until `done` holds (or a generous number
    // of rounds passed: X servers answer asynchronously).
    template <typename Done>
    void PumpUntil(CMainWindow& window, SPlatform& platform, Done done) {
        std::vector<SWindowEvent> events;
        for (int round = 0; round < 200 && !done(); ++round) {
            events.clear();
            platform.window->PollEvents(events);
            for (const SWindowEvent& event : events) window.DispatchEvent(event);
            platform.clock->SleepMs(5);
        }
    }

    CTempDir m_game;
    CCurrentFolderScope m_inGame{m_game.Path()};
    const std::string m_folder = m_game.Path().string();
};

TEST_F(CRealWindowTest, FullScreenTwiceRestoresPositionAndSizeAndScreenshots) {
    SPlatform platform = CreatePlatform(EPlatformKind::Desktop);
    SEngineConfig config;
    config.gameDataPath = m_folder + "/";
    config.saveDataPath = m_folder + "/";
    std::string shot = m_folder + "/shot.png";
    CMainWindow window(platform, config, {.maxFrames = 10, .screenshotPath = shot});
    ASSERT_FALSE(window.Create(CWindow::kCentred, CWindow::kCentred, 640, 480, "Korvane", "", {}));
    TPoint<int> screen = platform.window->GetScreenSize();
    // The software renderer keeps the window centred at the game's size.
    const int x = (screen.x - 640) / 2;
    const int y = (screen.y - 480) / 2;
    PumpUntil(window, platform, [&] { return platform.window->GetPosition().x == x; });
    TPoint<int> position = platform.window->GetPosition();
    TPoint<int> size = platform.window->GetClientSize();
    EXPECT_EQ(position.x, x);
    EXPECT_EQ(position.y, y);
    EXPECT_EQ(size.x, 640);
    EXPECT_EQ(size.y, 480);

    window.ToggleFullScreen();
    PumpUntil(window, platform, [&] { return platform.window->GetClientSize().x == screen.x; });
    EXPECT_TRUE(window.IsFullScreen());
    EXPECT_EQ(platform.window->GetClientSize().x, screen.x);
    EXPECT_EQ(platform.window->GetClientSize().y, screen.y);

    window.ToggleFullScreen();
    PumpUntil(window, platform, [&] {
        return platform.window->GetClientSize().x == 640 && platform.window->GetPosition().x == x;
    });
    EXPECT_FALSE(window.IsFullScreen());
    EXPECT_EQ(platform.window->GetPosition().x, x);
    EXPECT_EQ(platform.window->GetPosition().y, y);
    EXPECT_EQ(platform.window->GetClientSize().x, 640);
    EXPECT_EQ(platform.window->GetClientSize().y, 480);
    EXPECT_EQ(window.GetX(), x);
    EXPECT_EQ(window.GetWidth(), 640);

    EXPECT_EQ(window.Run(), 0);
    EXPECT_EQ(window.FrameCount(), 10);
    EXPECT_TRUE(std::filesystem::exists(shot));
    EXPECT_GT(std::filesystem::file_size(shot), 0u);
}

}  // namespace
}  // namespace korvane
