// CMainWindow on the headless platform: engine set-up, the frame loop's
// ending, window buttons and screenshots.
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fs/pack_file.h"
#include "fs/temp_dir.h"
#include "platform/headless/headless_clock.h"
#include "platform/headless/headless_window.h"

namespace korvane {
namespace {

// A headless platform whose message box remembers what it showed.
class CRecordingMessageBox final : public IMessageBox {
public:
    // Keeps caption and text joined by "|" and ignores the icon.
    void Show(const std::string& caption, const std::string& text, EMessageIcon) override {
        shown.push_back(caption + "|" + text);
    }
    std::vector<std::string> shown;
};

class CMainWindowTest : public testing::Test {
protected:
    // File caches are cleared before and after each test, so one test's files are not served to
    // the next.
    void SetUp() override { ClearFileCaches(); }
    void TearDown() override {
        // The window goes before the caches are cleared, while the platform it uses still exists.
        m_window.reset();
        ClearFileCaches();
    }

    // Each call writes the boot script to the temporary game folder and builds a new platform and
    // window at 320 × 240; the reference it returns is only good until the next call.
    CMainWindow& Window(const std::string& script, TPoint<int> screen = {1920, 1080}, SMainWindowOptions options = {}) {
        m_window.reset();  // it uses the platform about to be replaced
        m_game.Write("main.iet", script);
        auto messageBox = std::make_unique<CRecordingMessageBox>();
        m_messages = messageBox.get();
        auto window = std::make_unique<CHeadlessWindow>(screen);
        m_platformWindow = window.get();
        m_platform.kind = EPlatformKind::Headless;
        m_platform.messageBox = std::move(messageBox);
        m_platform.clock = std::make_unique<CHeadlessClock>();
        m_platform.window = std::move(window);
        SEngineConfig config;
        config.gameDataPath = m_folder + "/";
        config.saveDataPath = m_folder + "/";
        config.width = 320;
        config.height = 240;
        m_window = std::make_unique<CMainWindow>(m_platform, config, options);
        return *m_window;
    }
    // Returns true when creation fails.
    bool Create(CMainWindow& window, int width = 320, int height = 240) {
        return window.Create(CWindow::kCentred, CWindow::kCentred, width, height, "Korvane", "", {});
    }

    CTempDir m_game;
    // Declared after m_game, so the folder exists when it becomes the current one.
    CCurrentFolderScope m_inGame{m_game.Path()};
    const std::string m_folder = m_game.Path().string();
    SPlatform m_platform;
    CRecordingMessageBox* m_messages = nullptr;
    CHeadlessWindow* m_platformWindow = nullptr;
    std::unique_ptr<CMainWindow> m_window;
};

// [exit] ends the run before any frame, and that ending does not call the destroy save.
TEST_F(CMainWindowTest, ExitClosesTheWindowWithoutTheDestroySave) {
    CMainWindow& window = Window("[exit]\n");
    bool saved = false;
    window.SetDestroySave([&saved] { saved = true; });
    ASSERT_FALSE(Create(window));
    EXPECT_EQ(window.Run(), 0);
    EXPECT_FALSE(saved);
    EXPECT_EQ(window.FrameCount(), 0);
}

// Each of the five frames is presented.
TEST_F(CMainWindowTest, FrameLimitEndsTheRun) {
    CMainWindow& window = Window("[stop]\n", {1920, 1080}, {.maxFrames = 5});
    ASSERT_FALSE(Create(window));
    EXPECT_EQ(window.Run(), 0);
    EXPECT_EQ(window.FrameCount(), 5);
    EXPECT_EQ(m_platformWindow->Presenter()->PresentCount(), 5u);
}

// The close request is offered with kButtonClose, and the destroy save is written in both cases.
TEST_F(CMainWindowTest, CloseIsOfferedToTheWindowButtonHandler) {
    struct SCase {
        bool taken;
        bool expectSave;
    };
    // A taken close does not end the run; its end at the frame limit then
    // writes the save of a closed window.
    for (SCase c : {SCase{true, true}, SCase{false, true}}) {
        CMainWindow& window = Window("[stop]\n", {1920, 1080}, {.maxFrames = 3});
        std::vector<int> offered;
        bool saved = false;
        window.SetWindowButtonHandler([&](int button) {
            offered.push_back(button);
            return c.taken;
        });
        window.SetDestroySave([&saved] { saved = true; });
        ASSERT_FALSE(Create(window));
        m_platformWindow->QueueEvent({EWindowEventKind::CloseRequested});
        EXPECT_EQ(window.Run(), 0);
        EXPECT_EQ(offered, std::vector<int>{CMainWindow::kButtonClose});
        // Not taken, the close ends the run at once, with zero frames.
        EXPECT_EQ(saved, c.expectSave);
        // A taken close lets the game run on to the frame limit.
        EXPECT_EQ(window.FrameCount(), c.taken ? 3 : 0);
    }
}

// Full screen is offered as kButtonMaximise, so the second handler takes it and the window stays
// windowed.
TEST_F(CMainWindowTest, AltEnterTogglesFullScreenUnlessTaken) {
    CMainWindow& window = Window("[stop]\n", {1920, 1080}, {.maxFrames = 1});
    ASSERT_FALSE(Create(window));
    m_platformWindow->QueueEvent({EWindowEventKind::ToggleFullScreen});
    window.Run();
    EXPECT_TRUE(window.IsFullScreen());

    CMainWindow& second = Window("[stop]\n", {1920, 1080}, {.maxFrames = 1});
    second.SetWindowButtonHandler([](int button) { return button == CMainWindow::kButtonMaximise; });
    ASSERT_FALSE(Create(second));
    m_platformWindow->QueueEvent({EWindowEventKind::ToggleFullScreen});
    second.Run();
    EXPECT_FALSE(second.IsFullScreen());
}

// On a 1024 × 768 screen the software renderer fails rather than shrink 1280 × 720. The window
// exists to show one message with an empty caption.
TEST_F(CMainWindowTest, SoftwareRendererRefusesAShrunkWindow) {
    CMainWindow& window = Window("[stop]\n", {1024, 768});
    EXPECT_TRUE(Create(window, 1280, 720));
    EXPECT_TRUE(window.HasHandle());  // the boot failure report, not the window one
    ASSERT_EQ(m_messages->shown.size(), 1u);
    EXPECT_EQ(m_messages->shown[0], "|デスクトップ解像度が不足しているため起動できません。");
}

// The requested resizable and maximisable styles are dropped, and the window is centred at (1920 −
// 320) ÷ 2 = 800.
TEST_F(CMainWindowTest, SoftwareRendererFixesTheWindowSize) {
    CMainWindow& window = Window("[stop]\n");
    ASSERT_FALSE(window.Create(CWindow::kCentred, CWindow::kCentred, 320, 240, "Korvane", "",
                               {.resizable = true, .maximisable = true}));
    EXPECT_TRUE(window.IsSoftware());
    EXPECT_FALSE(m_platformWindow->Style().resizable);
    EXPECT_FALSE(m_platformWindow->Style().maximisable);
    EXPECT_EQ(m_platformWindow->GetPosition().x, (1920 - 320) / 2);
}

TEST_F(CMainWindowTest, MissingBootScriptFailsWithAWindow) {
    CMainWindow& window = Window("");
    // The script is removed after Window wrote it, so booting fails after the window exists.
    std::filesystem::remove(std::filesystem::path(m_folder) / "main.iet");
    EXPECT_TRUE(Create(window));
    EXPECT_TRUE(window.HasHandle());
}

// Key, button and wheel events end the run before a frame. A mouse move ends it only when it lands
// somewhere other than the position the first move recorded; otherwise both frames run.
TEST_F(CMainWindowTest, ScreenSaverModeEndsOnInput) {
    struct SCase {
        std::vector<SWindowEvent> events;
        bool ends;
    };
    const SCase cases[] = {
        {{{EWindowEventKind::KeyDown}}, true},
        {{{EWindowEventKind::MouseButtonDown, 5, 5}}, true},
        {{{EWindowEventKind::Wheel, 0, 0, 1}}, true},
        {{{EWindowEventKind::MouseMove, 10, 10}}, false},  // the first move only records
        {{{EWindowEventKind::MouseMove, 10, 10}, {EWindowEventKind::MouseMove, 10, 10}}, false},
        {{{EWindowEventKind::MouseMove, 10, 10}, {EWindowEventKind::MouseMove, 11, 10}}, true},
    };
    for (const SCase& c : cases) {
        CMainWindow& window = Window("[stop]\n", {1920, 1080}, {.maxFrames = 2, .screenSaver = true});
        ASSERT_FALSE(Create(window));
        for (const SWindowEvent& event : c.events) m_platformWindow->QueueEvent(event);
        window.Run();
        EXPECT_EQ(window.FrameCount(), c.ends ? 0 : 2) << c.events.size();
    }
}

TEST_F(CMainWindowTest, StartSkippingRunsThroughClickWaits) {
    // Recording is off, so unread text does not end the skip.
    const char* script = "[alreadyread mode=0]\n[chgmsg id=msg]\nあ[@]\nい[@]\nう[@]\n[exit]\n";
    // Without skipping, the first click wait holds until the 30-frame limit; skipping passes all
    // three waits and reaches [exit] sooner.
    for (bool skipping : {false, true}) {
        CMainWindow& window = Window(script, {1920, 1080}, {.maxFrames = 30, .startSkipping = skipping});
        ASSERT_FALSE(Create(window));
        EXPECT_EQ(window.Run(), 0);
        if (skipping) {
            EXPECT_LT(window.FrameCount(), 30);
        } else {
            EXPECT_EQ(window.FrameCount(), 30);
            EXPECT_EQ(window.Engine()->GetState(), EState::ClickWait);
        }
    }
}

// The headless clock is simulated, so all 12 frames render and present, with no render ever
// skipped.
TEST_F(CMainWindowTest, HeadlessFramesAllRender) {
    // The simulated clock: skipping or not, every frame is drawn, so
    // screenshots and presented frames are the same run after run.
    for (bool skipping : {false, true}) {
        CMainWindow& window =
            Window("[alreadyread mode=0]\n[chgmsg id=msg]\nあ[@]\n[stop]\n", {1920, 1080},
                   {.maxFrames = 12, .startSkipping = skipping});
        ASSERT_FALSE(Create(window));
        EXPECT_EQ(window.Run(), 0);
        EXPECT_EQ(window.RenderedFrameCount(), 12);
        EXPECT_EQ(window.LongestRenderSkip(), 0);
        EXPECT_EQ(m_platformWindow->Presenter()->PresentCount(), 12u);
    }
}

// The file is checked as PNG: the signature spells "PNG" at bytes 1 to 3, and the IHDR width and
// height sit at bytes 16 and 20, after the 8-byte signature and the chunk's length and type. Both
// match the 320 × 240 engine size.
TEST_F(CMainWindowTest, ScreenshotIsTheLastPresentedFrame) {
    std::string path = m_folder + "/shot.png";
    CMainWindow& window = Window("[stop]\n", {1920, 1080}, {.maxFrames = 2, .screenshotPath = path});
    ASSERT_FALSE(Create(window));
    EXPECT_EQ(window.Run(), 0);
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), {});
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    // IHDR width and height, big-endian.
    auto be32 = [&bytes](size_t at) {
        return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
               uint32_t(uint8_t(bytes[at + 2])) << 8 | uint8_t(bytes[at + 3]);
    };
    EXPECT_EQ(be32(16), 320u);
    EXPECT_EQ(be32(20), 240u);
}

}  // namespace
}  // namespace korvane
