// CWindow and CGameWindow on the headless window: creation, shrinking,
// full screen and the fixed aspect ratio.
#include "app/game_window.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_window.h"

namespace korvane {
namespace {

struct SFitCase {
    int width, height;
    TPoint<int> available;
    TPoint<int> expected;
    // True when the width, not the height, is the side that sets the scale.
    bool widthLimited;
};

// The size is scaled into the available area with the aspect ratio kept and rounded down: 1280 ×
// 720 in 1024 × 768 is width-limited, giving 1024 × 576, and 1000 × 1000 in 1600 × 900 is
// height-limited, giving 900 × 900.
TEST(CGameWindow, FitClientSizeKeepsTheAspectRatio) {
    const SFitCase cases[] = {
        {1920, 1080, {1366, 768}, {1365, 768}, false},  // 768 × 16/9 = 1365.33
        {1280, 720, {1024, 768}, {1024, 576}, true},
        {1000, 1000, {1600, 900}, {900, 900}, false},
        {1280, 720, {1280, 720}, {1280, 720}, false},
        {801, 600, {800, 600}, {800, 599}, true},  // 800 / 1.335 = 599.25
    };
    for (const SFitCase& c : cases) {
        bool widthLimited = false;
        TPoint<int> size = FitClientSize(c.width, c.height, c.available, &widthLimited);
        EXPECT_EQ(size.x, c.expected.x) << c.width << "x" << c.height;
        EXPECT_EQ(size.y, c.expected.y) << c.width << "x" << c.height;
        EXPECT_EQ(widthLimited, c.widthLimited) << c.width << "x" << c.height;
    }
}

// Create returns false on success; a centred x is (1920 − 1280) ÷ 2 = 320, and the aspect ratio
// comes from the requested size.
TEST(CWindow, CentresOnTheScreenAndShows) {
    CHeadlessWindow platform({1920, 1080});
    CWindow window(platform);
    ASSERT_FALSE(window.Create(CWindow::kCentred, 40, 1280, 720, "Korvane", "", {}));
    EXPECT_EQ(window.GetX(), 320);
    EXPECT_EQ(window.GetY(), 40);
    EXPECT_EQ(platform.GetPosition().x, 320);
    EXPECT_TRUE(platform.IsShown());
    EXPECT_FLOAT_EQ(window.GetAspectRatio(), 1280.0f / 720.0f);
}

// Both sides at zero take the whole 1600 × 900 screen, so the centred position is 0.
TEST(CWindow, ZeroWidthMeansTheScreenSize) {
    CHeadlessWindow platform({1600, 900});
    CWindow window(platform);
    ASSERT_FALSE(window.Create(CWindow::kCentred, CWindow::kCentred, 0, 0, "Korvane", "", {}));
    EXPECT_EQ(window.GetWidth(), 1600);
    EXPECT_EQ(window.GetHeight(), 900);
    EXPECT_EQ(window.GetX(), 0);
}

// A plain CWindow does not shrink: a size larger than the screen fails, and no platform window is
// made.
TEST(CWindow, TooLargeFailsWithoutAWindow) {
    CHeadlessWindow platform({1024, 768});
    CWindow window(platform);
    EXPECT_TRUE(window.Create(CWindow::kCentred, CWindow::kCentred, 1280, 720, "Korvane", "", {}));
    EXPECT_TRUE(window.FailedToFit());
    EXPECT_FALSE(window.HasHandle());
}

// CGameWindow fits 1280 × 720 into 1024 × 768 as 1024 × 576 and centres on the spare height: (768
// − 576) ÷ 2 = 96.
TEST(CGameWindow, ShrinksToTheScreenCentredAlongTheSpareSide) {
    CHeadlessWindow platform({1024, 768});
    CGameWindow window(platform);
    ASSERT_FALSE(window.Create(CWindow::kCentred, CWindow::kCentred, 1280, 720, "Korvane", "", {}));
    EXPECT_EQ(window.GetWidth(), 1024);
    EXPECT_EQ(window.GetHeight(), 576);
    EXPECT_EQ(window.GetX(), 0);
    EXPECT_EQ(window.GetY(), 96);
}

// The first toggle fills the 1920 × 1080 screen from 0; the second restores the 100, 50, 800 × 600
// window it saved.
TEST(CGameWindow, FullScreenTwiceRestoresPositionAndSize) {
    CHeadlessWindow platform({1920, 1080});
    CGameWindow window(platform);
    ASSERT_FALSE(window.Create(100, 50, 800, 600, "Korvane", "", {}));
    window.ToggleFullScreen();
    EXPECT_TRUE(window.IsFullScreen());
    EXPECT_EQ(window.GetX(), 0);
    EXPECT_EQ(window.GetWidth(), 1920);
    EXPECT_EQ(platform.GetClientSize().y, 1080);
    window.ToggleFullScreen();
    EXPECT_FALSE(window.IsFullScreen());
    EXPECT_EQ(window.GetX(), 100);
    EXPECT_EQ(window.GetY(), 50);
    EXPECT_EQ(platform.GetPosition().x, 100);
    EXPECT_EQ(platform.GetClientSize().x, 800);
    EXPECT_EQ(platform.GetClientSize().y, 600);
}

// A minimised window is restored before it goes full screen.
TEST(CGameWindow, FullScreenRestoresAMinimisedWindowFirst) {
    CHeadlessWindow platform({1920, 1080});
    CGameWindow window(platform);
    ASSERT_FALSE(window.Create(0, 0, 800, 600, "Korvane", "", {}));
    platform.SetMinimised(true);
    window.ToggleFullScreen();
    EXPECT_FALSE(platform.IsMinimised());
    EXPECT_TRUE(platform.IsFullScreen());
}

// Each event moves both sides, and the expected size follows the side that moved more: +200 wide
// gives 1000 × 3/4 = 750, then +150 tall gives 900 × 4/3 = 1200. The platform window is resized to
// match.
TEST(CGameWindow, FixedAspectFollowsTheSideTheUserChanged) {
    CHeadlessWindow platform({1920, 1080});
    CGameWindow window(platform);
    window.SetFixedAspect(true);
    ASSERT_FALSE(window.Create(0, 0, 800, 600, "Korvane", "", {.resizable = true}));
    // Wider: the height follows the width.
    window.DispatchEvent({EWindowEventKind::Resized, 1000, 610});
    EXPECT_EQ(window.GetWidth(), 1000);
    EXPECT_EQ(window.GetHeight(), 750);
    EXPECT_EQ(platform.GetClientSize().y, 750);
    // Taller: the width follows the height.
    window.DispatchEvent({EWindowEventKind::Resized, 1010, 900});
    EXPECT_EQ(window.GetWidth(), 1200);
    EXPECT_EQ(window.GetHeight(), 900);
}

// Filters run in ascending number, whatever order they were added in. Returning true passes the
// event on, and returning false consumes it, so filter 3 and the window's own resize handling are
// skipped.
TEST(CWindow, FiltersRunInNumberOrderAndMayConsume) {
    CHeadlessWindow platform;
    CGameWindow window(platform);
    ASSERT_FALSE(window.Create(0, 0, 800, 600, "Korvane", "", {}));
    std::string order;
    window.AddMessageFilter(2, [&order](CWindow&, const SWindowEvent&) {
        order += "2";
        return false;
    });
    window.AddMessageFilter(1, [&order](CWindow&, const SWindowEvent&) {
        order += "1";
        return true;
    });
    window.AddMessageFilter(3, [&order](CWindow&, const SWindowEvent&) {
        order += "3";
        return true;
    });
    window.DispatchEvent({EWindowEventKind::Resized, 640, 480});
    EXPECT_EQ(order, "12");
    EXPECT_EQ(window.GetWidth(), 800);  // consumed before the handler
    // Removal is by the number given when the filter was added.
    window.RemoveMessageFilter(2);
    window.DispatchEvent({EWindowEventKind::Resized, 640, 480});
    EXPECT_EQ(order, "12" "13");
    EXPECT_EQ(window.GetWidth(), 640);
}

}  // namespace
}  // namespace korvane
