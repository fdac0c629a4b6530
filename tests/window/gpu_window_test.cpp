// The game window with the OpenGL renderer on a real X server (xvfb-run):
// the renderer is chosen and named, full screen scales the picture and maps
// the pointer back, a lost context is rebuilt, and where OpenGL cannot start
// the window draws in software.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <SDL.h>

#include "app/main_window.h"
#include "input/korvane_input.h"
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
    CMainWindow window(platform, m_config, {.maxFrames = 3, .gpuOnCpuDriver = true});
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

// The window with this title, found through SDL (the platform keeps its own).
SDL_Window* FindWindow(const char* title) {
    for (Uint32 id = 1; id < 64; ++id) {
        SDL_Window* window = SDL_GetWindowFromID(id);
        if (window && std::string(SDL_GetWindowTitle(window)) == title) return window;
    }
    return nullptr;
}

uint32_t WindowPixel(SDL_Window* window, int x, int y) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface || x >= surface->w || y >= surface->h) return 0xDEADBEEF;
    uint32_t value = 0;
    std::memcpy(&value, static_cast<uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch) + size_t(x) * 4, 4);
    return value & 0xFFFFFF;
}

// The software back buffer keeps the game's size; in full screen the
// presenter scales it with the same letter-box the GPU renderer draws, and
// pointer positions come back through both fits.
TEST_F(CGpuWindowTest, SoftwareFullScreenScalesThePictureAndMapsThePointer) {
    SPlatform platform = CreatePlatform(EPlatformKind::Desktop);
    CMainWindow window(platform, m_config, {.maxFrames = 2, .forceSoftware = true});
    ASSERT_FALSE(window.Create(CWindow::kCentred, CWindow::kCentred, 640, 480, "Korvane", "software-fit", {}));
    ASSERT_TRUE(window.IsSoftware());
    CStage& stage = *window.Engine()->Stage();
    auto red = std::make_shared<CSurface>();
    ASSERT_FALSE(red->Create(640, 480, ISurface::kPixelBits32Opaque, 0));
    red->Fill(0xFFFF0000);
    ASSERT_FALSE(stage.GetRoot()->SetChild("bg", stage.CreateImageLayer(red)));
    stage.Commit();
    const TPoint<int> screen = platform.window->GetScreenSize();
    window.ToggleFullScreen();
    // Until the window's resize reached the engine (the size itself may
    // read as new before its event is handled).
    PumpUntil(window, platform, [&] { return window.Engine()->Input()->GetMouseScale() < 0.99f; });
    ASSERT_EQ(platform.window->GetClientSize().x, screen.x);
    ASSERT_EQ(platform.window->GetClientSize().y, screen.y);
    EXPECT_EQ(window.Renderer()->GetWidth(), 640);  // the back buffer keeps its size
    stage.Render();
    SDL_Window* sdl = FindWindow("software-fit");
    ASSERT_NE(sdl, nullptr);
    const double scale = std::min(screen.x / 640.0, screen.y / 480.0);
    const int barX = int((screen.x - 640 * scale) / 2);
    EXPECT_EQ(WindowPixel(sdl, screen.x / 2, screen.y / 2), 0xFF0000u);
    EXPECT_EQ(WindowPixel(sdl, barX + 4, 4), 0xFF0000u);
    if (barX > 2) {
        EXPECT_EQ(WindowPixel(sdl, barX - 2, screen.y / 2), 0u);
        EXPECT_EQ(WindowPixel(sdl, screen.x - barX + 1, screen.y / 2), 0u);
    }
    // Game = (window − offset) × scale.
    CKorvaneInput* input = window.Engine()->Input();
    ASSERT_NE(input, nullptr);
    EXPECT_NEAR(input->GetMouseScale(), 1 / scale, 1e-6);
    EXPECT_NEAR(input->GetMouseOffsetX(), (screen.x - 640 * scale) / 2, 1e-3);
    EXPECT_NEAR(input->GetMouseOffsetY(), 0, 1e-3);
}

TEST_F(CGpuWindowTest, LostContextIsRebuiltWithTheSamePicture) {
    SPlatform platform = CreatePlatform(EPlatformKind::Desktop);
    m_config.width = 64;
    m_config.height = 48;
    CMainWindow window(platform, m_config, {.maxFrames = 2, .gpuOnCpuDriver = true});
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

// Mesa's llvmpipe (what the X server of the tests offers) draws on the CPU:
// without --gpu the window draws in software, says why, and still shows
// the picture through the software presenter of an OpenGL window.
TEST_F(CGpuWindowTest, ACpuDriverIsPassedOverForTheSoftwareRenderer) {
    SPlatform platform = CreatePlatform(EPlatformKind::Desktop);
    m_config.width = 64;
    m_config.height = 48;
    CMainWindow window(platform, m_config, {.maxFrames = 2});
    testing::internal::CaptureStderr();
    const bool failed = window.Create(CWindow::kCentred, CWindow::kCentred, 64, 48, "Korvane", "", {});
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(failed) << log;
    if (log.find("llvmpipe") == std::string::npos && log.find("softpipe") == std::string::npos) {
        GTEST_SKIP() << "this display's OpenGL is no CPU driver: " << log;
    }
    EXPECT_TRUE(window.IsSoftware());
    EXPECT_NE(log.find("draws on the CPU; the software renderer is faster"), std::string::npos) << log;
    EXPECT_NE(log.find("korvane: renderer: software"), std::string::npos) << log;
    EXPECT_EQ(log.find("could not start"), std::string::npos) << log;
    EXPECT_EQ(window.Run(), 0);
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
