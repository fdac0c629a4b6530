// Tests of the pointer's auto-hide on the frame clock and the hide switch.
#include <gtest/gtest.h>

#include <vector>

#include "input/fake_input_device.h"
#include "input/input_event_router.h"
#include "input/mouse_cursor.h"

namespace korvane {
namespace {

using testing_input::CFakeInputDevice;

TEST(CMouseCursor, HidesAfterTheStillDelayAndShowsOnMove) {
    CFakeInputDevice device;
    CMouseCursor cursor(device);
    cursor.SetAutoHideDelay(1000, 0);
    cursor.Update(999);
    EXPECT_FALSE(cursor.IsHidden());
    cursor.Update(1000);
    EXPECT_TRUE(cursor.IsHidden());
    cursor.Update(1016);  // already hidden: no second call
    device.events.push_back({.kind = EInputEventKind::MouseMove, .point = {5, 5}});
    CInputEventRouter::Dispatch(device, {.cursor = &cursor}, 1500);
    EXPECT_FALSE(cursor.IsHidden());
    cursor.Update(2499);
    EXPECT_FALSE(cursor.IsHidden());
    cursor.Update(2500);
    EXPECT_TRUE(cursor.IsHidden());
    // Hide, show on the move, hide again: the device sees each change once.
    EXPECT_EQ(device.cursorCalls, (std::vector<bool>{false, true, false}));
}

TEST(CMouseCursor, ZeroDelayTurnsAutoHideOffAndShows) {
    CFakeInputDevice device;
    CMouseCursor cursor(device);
    cursor.SetAutoHideDelay(500, 0);
    cursor.Update(600);
    ASSERT_TRUE(cursor.IsHidden());
    cursor.SetAutoHideDelay(0, 700);
    EXPECT_FALSE(cursor.IsHidden());
    cursor.Update(100000);
    EXPECT_FALSE(cursor.IsHidden());
    EXPECT_EQ(cursor.GetAutoHideDelay(), 0u);
}

TEST(CMouseCursor, StillTimeSurvivesClockWrap) {
    CFakeInputDevice device;
    CMouseCursor cursor(device);
    cursor.SetAutoHideDelay(1000, 0xFFFFFE00u);
    cursor.Update(0x100u);  // 768 ms later, across the wrap
    EXPECT_FALSE(cursor.IsHidden());
    cursor.Update(0x200u);  // 1024 ms later
    EXPECT_TRUE(cursor.IsHidden());
}

TEST(CMouseCursor, HideSwitchWithoutAutoHide) {
    CFakeInputDevice device;
    CMouseCursor cursor(device);
    cursor.SetHidden(true);
    cursor.Update(1000000);
    EXPECT_TRUE(cursor.IsHidden());
    cursor.SetHidden(false);
    EXPECT_EQ(device.cursorCalls, (std::vector<bool>{false, true}));
}

}  // namespace
}  // namespace korvane
