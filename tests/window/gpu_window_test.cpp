// The game window with the OpenGL renderer on a real X server (xvfb-run):
// the renderer is chosen and named, full screen scales the picture and maps
// the pointer back, a lost context is rebuilt, and where OpenGL cannot start
// the window draws in software.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "app/main_window.h"
#include "display/stage.h"
#include "fs/pack_file.h"
#include "fs/temp_dir.h"
#include "platform/gl/gpu_renderer.h"
#include "platform/platform.h"

namespace korvane {
namespace {

class CGpuWindowTest : public testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
        ClearFileCaches();
        // An opaque background and a square that scripts can see.
        m_game.Write("main.iet", "[stop]\n");
        m_config.gameDataPath = m_folder + "/";
        m_config.saveDataPath = m_folder + "/";
        m_config.width = 640;  // the game size the window is made for
        m_config.height = 480;
    }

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
    SEngineConfig m_config;
};

TEST_F(CGpuWindowTest, WindowDrawsWithOpenGlAndFullScreenScalesThePicture) {
    SPlatform platform = CreatePlatform(EPlatformKind::Desktop);
    CMainWindow window(platform, m_config, {.maxFrames = 3});
    ASSERT_FALSE(window.Create(CWindow::kCentred, CWindow::kCentred, 640, 480, "Korvane", "", {}));
    auto* gpu = dynamic_cast<CGpuRenderer*>(window.Renderer().get());
    if (!gpu) GTEST_SKIP() << "OpenGL 3.3 core cannot start on this display";
    EXPECT_FALSE(window.IsSoftware());
    EXPECT_NE(gpu->Describe().find("OpenGL"), std::string::npos);
    EXPECT_EQ(gpu->GetWidth(), 640);

    const TPoint<int> screen = platform.window->GetScreenSize();
    window.ToggleFullScreen();
    PumpUntil(window, platform, [&] { return gpu->GetWidth() == screen.x && gpu->GetHeight() == screen.y; });
    ASSERT_EQ(gpu->GetWidth(), screen.x);
    ASSERT_EQ(gpu->GetHeight(), screen.y);
    // 640 × 480 in 1920 × 1080: scale 2.25, side bars of 240 pixels.
    const SStageLayout& layout = window.Engine()->Stage()->GetLayout();
    const double scale = std::min(screen.x / 640.0, screen.y / 480.0);
    EXPECT_DOUBLE_EQ(layout.scale, scale);
    EXPECT_DOUBLE_EQ(layout.offsetX, (screen.x - 640 * scale) / 2);
    // A pointer at the picture's far corner is at the game's far corner.
    const TPoint<double> corner = layout.WindowToGame(layout.offsetX + 640 * scale, 480 * scale);
    EXPECT_NEAR(corner.x, 640, 1e-9);
    EXPECT_NEAR(corner.y, 480, 1e-9);
    EXPECT_EQ(window.Run(), 0);
    EXPECT_GE(window.RenderedFrameCount(), 1);
}

TEST_F(CGpuWindowTest, LostContextIsRebuiltWithTheSamePicture) {
    SPlatform platform = CreatePlatform(EPlatformKind::Desktop);
    m_config.width = 64;
    m_config.height = 48;
    CMainWindow window(platform, m_config, {.maxFrames = 2});
    ASSERT_FALSE(window.Create(CWindow::kCentred, CWindow::kCentred, 64, 48, "Korvane", "", {}));
    auto* gpu = dynamic_cast<CGpuRenderer*>(window.Renderer().get());
    if (!gpu) GTEST_SKIP() << "OpenGL 3.3 core cannot start on this display";
    CStage& stage = *window.Engine()->Stage();
    auto image = std::make_shared<CSurface>();
    ASSERT_FALSE(image->Create(20, 10, ISurface::kPixelBits32Alpha, 0));
    image->Fill(0x80FF8040);
    auto layer = stage.CreateImageLayer(image);
    layer->GetEditPage().SetRotate(10);
    ASSERT_FALSE(stage.GetRoot()->SetChild("a", layer));
    stage.Commit();
    stage.Render();
    CSurface before, after;
    gpu->Capture(before);
    gpu->OnContextLost();
    stage.Render();
    gpu->Capture(after);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) ASSERT_EQ(before.GetPixel({x, y}), after.GetPixel({x, y})) << x << "," << y;
    }
    EXPECT_NE(before.GetPixel({8, 4}) & 0xFFFFFF, 0);  // inside the turned layer
}

TEST_F(CGpuWindowTest, ForcedSoftwareDoesNotTryOpenGl) {
    SPlatform platform = CreatePlatform(EPlatformKind::Desktop);
    CMainWindow window(platform, m_config, {.maxFrames = 2, .forceSoftware = true});
    ASSERT_FALSE(window.Create(CWindow::kCentred, CWindow::kCentred, 320, 240, "Korvane", "", {}));
    EXPECT_TRUE(window.IsSoftware());
    EXPECT_EQ(window.Renderer()->Describe(), "software");
}

// A video driver without OpenGL: the window is made plain and drawn in
// software, with one line saying so.
TEST_F(CGpuWindowTest, FallsBackToSoftwareWhereOpenGlCannotStart) {
    std::optional<std::string> saved;
    if (const char* old = std::getenv("SDL_VIDEODRIVER")) saved = old;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    {
        SPlatform platform = CreatePlatform(EPlatformKind::Desktop);
        CMainWindow window(platform, m_config, {.maxFrames = 2});
        testing::internal::CaptureStderr();
        const bool failed = window.Create(CWindow::kCentred, CWindow::kCentred, 320, 240, "Korvane", "", {});
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_FALSE(failed) << log;
        EXPECT_TRUE(window.IsSoftware());
        EXPECT_NE(log.find("OpenGL 3.3 could not start; drawing in software"), std::string::npos) << log;
        EXPECT_NE(log.find("korvane: renderer: software"), std::string::npos) << log;
        EXPECT_EQ(window.Run(), 0);
    }
    if (saved) {
        setenv("SDL_VIDEODRIVER", saved->c_str(), 1);
    } else {
        unsetenv("SDL_VIDEODRIVER");
    }
}

}  // namespace
}  // namespace korvane
