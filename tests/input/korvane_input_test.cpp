// Tests of the override words in front of the engine input's state queries.
#include <gtest/gtest.h>

#include "input/fake_input_device.h"
#include "input/korvane_input.h"

namespace korvane {
namespace {

using testing_input::CFakeInputDevice;
using testing_input::FrameTime;

TEST(CKorvaneInput, OverrideAnswersUntilTheNextUpdate) {
    CFakeInputDevice device;
    CKorvaneInput input(device, nullptr);
    device.down.set(kKeyReturn);
    input.Update(FrameTime(0));
    // Only IsDecide and IsUpEdge answer true for the overridden Enter.
    EXPECT_FALSE(input.OverrideKey(kKeyReturn, CKorvaneInput::kOverrideDecide | CKorvaneInput::kOverrideUpEdge));
    EXPECT_FALSE(input.IsDown(kKeyReturn));
    EXPECT_FALSE(input.IsPush(kKeyReturn));
    EXPECT_FALSE(input.IsDownEdge(kKeyReturn));
    EXPECT_TRUE(input.IsUpEdge(kKeyReturn));
    EXPECT_TRUE(input.IsDecide(kKeyReturn));
    input.Update(FrameTime(1));
    EXPECT_EQ(input.GetOverride(kKeyReturn), 0);
    EXPECT_TRUE(input.IsDown(kKeyReturn));
}

TEST(CKorvaneInput, OverrideOfAllCodesAndItsRemoval) {
    CFakeInputDevice device;
    CKorvaneInput input(device, nullptr);
    EXPECT_FALSE(input.OverrideKey(-1, CKorvaneInput::kOverrideDown));
    EXPECT_TRUE(input.IsDown(0));
    EXPECT_TRUE(input.IsDown(kKeyCodeCount - 1));  // a pad code without a pad
    EXPECT_EQ(input.GetOverride(200), CKorvaneInput::kOverrideSet | CKorvaneInput::kOverrideDown);
    EXPECT_FALSE(input.OverrideKey(200, -1));
    EXPECT_FALSE(input.IsDown(200));
    EXPECT_TRUE(input.IsDown(201));
    // Status 0 is still an override: every query answers false.
    device.down.set(kKeySpace);
    input.Update(FrameTime(0));
    EXPECT_FALSE(input.OverrideKey(kKeySpace, 0));
    EXPECT_FALSE(input.IsDown(kKeySpace));
}

TEST(CKorvaneInput, OverrideRejectsCodesOutsideTheRange) {
    CFakeInputDevice device;
    CKorvaneInput input(device, nullptr);
    EXPECT_TRUE(input.OverrideKey(kKeyCodeCount, CKorvaneInput::kOverrideDown));
    EXPECT_TRUE(input.OverrideKey(-2, CKorvaneInput::kOverrideDown));
    EXPECT_FALSE(input.IsDown(0));
    EXPECT_EQ(input.GetOverride(kKeyCodeCount), 0);
}

}  // namespace
}  // namespace korvane
