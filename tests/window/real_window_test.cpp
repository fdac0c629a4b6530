// The game window on a real X server (run under xvfb-run): frames, the
// full-screen toggle there and back, a screenshot, frames that overrun the
// pacer's schedule, and a software window that never loads the GL driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/fps.h"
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

TEST_F(CRealWindowTest, FramesThatAllOverrunStillPresentSteadily) {
    // Every frame takes 25 ms against a 16.7 ms schedule. Carrying the
    // lateness as debt would skip every render until a second-long stall
    // restarted the pace; late frames must still show a picture every few
    // frames. Counting frames, not time, keeps this independent of how
    // busy the machine is: later frames only restart the schedule sooner.
    SPlatform platform = CreatePlatform(EPlatformKind::Desktop);
    SEngineConfig config;
    config.gameDataPath = m_folder + "/";
    config.saveDataPath = m_folder + "/";
    constexpr int kFrames = 48;
    CMainWindow window(platform, config, {.maxFrames = kFrames, .frameDelayMs = 25});
    ASSERT_FALSE(window.Create(CWindow::kCentred, CWindow::kCentred, 320, 240, "Korvane", "", {}));
    EXPECT_EQ(window.Run(), 0);
    EXPECT_EQ(window.FrameCount(), kFrames);
    EXPECT_LE(window.LongestRenderSkip(), CFps::kMaxSkippedRenders);
    EXPECT_GE(window.RenderedFrameCount(), kFrames / (CFps::kMaxSkippedRenders + 1));
}

// The shared libraries mapped into this process whose file name contains `part`.
std::string MappedLibraries(const std::string& part) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    std::string found;
    while (std::getline(maps, line)) {
        const size_t slash = line.rfind('/');
        if (slash != std::string::npos && line.find(part, slash) != std::string::npos) found += line.substr(slash) + " ";
    }
    return found;
}

// Unsets an environment variable for a scope and puts it back after.
class CUnsetEnvironment {
public:
    explicit CUnsetEnvironment(const char* name) : m_name(name) {
        if (const char* value = std::getenv(name)) m_saved = value;
        unsetenv(name);
    }
    ~CUnsetEnvironment() {
        if (m_saved) setenv(m_name, m_saved->c_str(), 1);
    }
    CUnsetEnvironment(const CUnsetEnvironment&) = delete;
    CUnsetEnvironment& operator=(const CUnsetEnvironment&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_saved;
};

TEST_F(CRealWindowTest, SoftwareWindowPresentsWithoutLoadingOpenGl) {
    if (!MappedLibraries("libGL").empty()) GTEST_SKIP() << "the test program itself maps the GL library";
    // The test run may ask SDL for its software renderer; the window must
    // keep the GL driver out without being told.
    CUnsetEnvironment renderDriver("SDL_RENDER_DRIVER");
    CUnsetEnvironment acceleration("SDL_FRAMEBUFFER_ACCELERATION");
    SPlatform platform = CreatePlatform(EPlatformKind::Desktop);
    SEngineConfig config;
    config.gameDataPath = m_folder + "/";
    config.saveDataPath = m_folder + "/";
    CMainWindow window(platform, config, {.maxFrames = 5, .forceSoftware = true});
    ASSERT_FALSE(window.Create(CWindow::kCentred, CWindow::kCentred, 320, 240, "Korvane", "", {}));
    EXPECT_EQ(window.Run(), 0);
    EXPECT_GE(window.RenderedFrameCount(), 1);
    for (const char* library : {"libGL", "libEGL", "libLLVM", "_dri.so", "libgallium"}) {
        EXPECT_EQ(MappedLibraries(library), "") << library;
    }
}

// A machine without a graphics device: OpenGL could only draw on the CPU,
// so the window is made without it and says why, and no GL library is
// ever loaded to find that out.
TEST_F(CRealWindowTest, WithoutAGraphicsDeviceTheWindowNeverLoadsOpenGl) {
    if (!MappedLibraries("libGL").empty()) GTEST_SKIP() << "the test program itself maps the GL library";
    CUnsetEnvironment renderDriver("SDL_RENDER_DRIVER");
    CUnsetEnvironment acceleration("SDL_FRAMEBUFFER_ACCELERATION");
    SPlatform platform = CreatePlatform(EPlatformKind::Desktop);
    SEngineConfig config;
    config.gameDataPath = m_folder + "/";
    config.saveDataPath = m_folder + "/";
    SMainWindowOptions options;
    options.maxFrames = 5;
    options.graphicsDevice = false;
    CMainWindow window(platform, config, options);
    testing::internal::CaptureStderr();
    const bool failed = window.Create(CWindow::kCentred, CWindow::kCentred, 320, 240, "Korvane", "", {});
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(failed) << log;
    EXPECT_TRUE(window.IsSoftware());
    EXPECT_NE(log.find("no graphics device; drawing in software"), std::string::npos) << log;
    EXPECT_EQ(log.find("draws on the CPU"), std::string::npos) << log;
    EXPECT_EQ(window.Run(), 0);
    EXPECT_GE(window.RenderedFrameCount(), 1);
    for (const char* library : {"libGL", "libEGL", "libLLVM", "_dri.so", "libgallium"}) {
        EXPECT_EQ(MappedLibraries(library), "") << library;
    }
}

}  // namespace
}  // namespace korvane
