// CUISlider: set-up from the parameters, the drag along the track and the values it writes.
#include "display/slider_layer.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include "display_test_support.h"

namespace korvane {

namespace {

using test::SScriptedPointer;
using test::SolidImage;
using test::SSoftwareTarget;

// Both colours are opaque, and Rgb compares without the alpha byte, hence the 0xFFFFFF masks
// below.
constexpr uint32_t kTrackColour = 0xFF2040A0;
constexpr uint32_t kHandleColour = 0xFFF0F0F0;

// A 210 × 20 track at (50, 100) with a 10 × 20 handle: the track is 200
// pixels long, so with a range of 100 each 2 pixels are one step.
class CUISliderTest : public testing::Test {
protected:
    CUISliderTest() {
        // The pointer is handed to the context before any slider is made. "vtrack" is 20 × 110,
        // which gives the vertical track a length of 110 − 20 = 90.
        m_context->SetPointerState(m_pointer);
        m_images["track"] = SolidImage(210, 20, ISurface::kPixelBits32Opaque, kTrackColour);
        m_images["handle"] = SolidImage(10, 20, ISurface::kPixelBits32Opaque, kHandleColour);
        m_images["vtrack"] = SolidImage(20, 110, ISurface::kPixelBits32Opaque, kTrackColour);
    }

    // Builds the parameters for a horizontal slider at (50, 100). Setting hasWidth alone selects
    // horizontal, and every value passed to onSlide is recorded in m_values.
    SSliderParams Params(int32_t min, int32_t max, int32_t now) {
        SSliderParams params;
        params.x = 50;
        params.y = 100;
        params.hasWidth = true;
        params.backgroundPath = "track";
        params.controllerPath = "handle";
        params.varMin = min;
        params.varMax = max;
        params.varNow = now;
        params.onSlide = [this](int32_t value) { m_values.push_back(value); };
        return params;
    }

    // Each slider looks up image names in m_images, so a change to the map before Make reaches the
    // next slider. Init returns true on failure, which is what expectFailure is compared with.
    std::shared_ptr<CUISlider> Make(const SSliderParams& params, bool expectFailure = false) {
        auto slider = std::make_shared<CUISlider>(m_context, [this](const std::string& name) {
            auto found = m_images.find(name);
            return found == m_images.end() ? nullptr : found->second;
        });
        EXPECT_EQ(slider->Init(params), expectFailure);
        return slider;
    }

    // One frame of the pointer at (x, y): pressed in this frame, held, or released.
    void Frame(CUISlider& slider, float x, float y, bool held, bool downEdge = false) {
        m_pointer->cursor = {x, y};
        m_pointer->held = held;
        m_pointer->downEdge = downEdge;
        // Update runs once with the identity matrix and full opacity, so pointer coordinates equal
        // slider coordinates.
        slider.Update(CMatrix2D(), 1.0f);
    }

    // The target is declared before the context so that its renderer exists when the context is
    // built.
    SSoftwareTarget m_target{320, 240};
    std::shared_ptr<CDisplayContext> m_context = std::make_shared<CDisplayContext>(m_target.renderer);
    std::shared_ptr<SScriptedPointer> m_pointer = std::make_shared<SScriptedPointer>();
    std::map<std::string, std::shared_ptr<ISurface>> m_images;
    std::vector<int32_t> m_values;
};

TEST_F(CUISliderTest, HandleStartsAtTheVariablesPlaceOnTheTrack) {
    // 10..20 with 15: the middle of a 200-pixel track.
    auto slider = Make(Params(10, 20, 15));
    // The handle left is 50 + (15 − 10) / (20 − 10) × 200 = 150, and its top is the slider's y.
    EXPECT_EQ(slider->GetOrientation(), CUISlider::kHorizontal);
    EXPECT_FLOAT_EQ(slider->GetTrackLength(), 200);
    EXPECT_FLOAT_EQ(slider->GetHandle().GetLeft(), 150);
    EXPECT_FLOAT_EQ(slider->GetHandle().GetTop(), 100);
}

TEST_F(CUISliderTest, OrientationComesFromWhichSizeIsGiven) {
    SSliderParams vertical = Params(0, 100, 0);
    vertical.hasWidth = false;
    vertical.hasHeight = true;
    vertical.backgroundPath = "vtrack";
    auto slider = Make(vertical);
    EXPECT_EQ(slider->GetOrientation(), CUISlider::kVertical);
    EXPECT_FLOAT_EQ(slider->GetTrackLength(), 90);  // 110 − 20: from the images
    // Both given: horizontal whatever the values.
    SSliderParams both = Params(0, 100, 0);
    both.hasHeight = true;
    EXPECT_EQ(Make(both)->GetOrientation(), CUISlider::kHorizontal);
}

TEST_F(CUISliderTest, MissingPartsFailInit) {
    struct SCase {
        const char* what;
        void (*spoil)(SSliderParams&);
    } cases[] = {
        {"no size", [](SSliderParams& p) { p.hasWidth = p.hasHeight = false; }},
        {"no x", [](SSliderParams& p) { p.x.reset(); }},
        {"no var_now", [](SSliderParams& p) { p.varNow.reset(); }},
        {"no onslide", [](SSliderParams& p) { p.onSlide = nullptr; }},
        {"missing track image", [](SSliderParams& p) { p.backgroundPath = "nothing"; }},
        {"missing handle image", [](SSliderParams& p) { p.controllerPath = "nothing"; }},
    };
    // Each case removes one required piece from otherwise valid parameters, and Init must report
    // failure for it.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        SSliderParams params = Params(0, 100, 0);
        c.spoil(params);
        Make(params, true);
    }
}

TEST_F(CUISliderTest, DraggingToEitherEndWritesTheLimits) {
    auto slider = Make(Params(10, 20, 15));
    // Pressed on the handle (its centre is x = 155), then dragged far left.
    Frame(*slider, 155, 110, true, true);
    // A press on the handle starts the drag.
    EXPECT_TRUE(slider->IsDragging());
    EXPECT_TRUE(m_values.empty()) << "the press itself moves nothing";
    Frame(*slider, 0, 110, true);
    // Far left clamps to the track start 50, which writes the minimum 10; far right clamps to 250
    // and writes the maximum 20.
    EXPECT_FLOAT_EQ(slider->GetHandle().GetLeft(), 50);
    Frame(*slider, 319, 110, true);
    EXPECT_FLOAT_EQ(slider->GetHandle().GetLeft(), 250);  // track right − handle width + 1
    EXPECT_EQ(m_values, (std::vector<int32_t>{10, 20}));
}

TEST_F(CUISliderTest, ValueIsTheTruncatedShareOfTheRange) {
    auto slider = Make(Params(0, 100, 0));
    // The press is on the handle's centre, 55, while the value is 0.
    Frame(*slider, 55, 110, true, true);
    // Pointer x + 0.5 − 5 (half the handle) − 50 (track start) = offset.
    for (float x : {64.0f, 65.0f, 84.6f, 254.0f}) Frame(*slider, x, 110, true);
    // Offsets 9.5, 10.5, 30.1, 199.5 of 200 for a range of 100.
    EXPECT_EQ(m_values, (std::vector<int32_t>{4, 5, 15, 99}));
}

TEST_F(CUISliderTest, APointerThatDoesNotMoveWritesNothingMore) {
    auto slider = Make(Params(0, 100, 0));
    Frame(*slider, 55, 110, true, true);
    // The first move gives an offset of 100 + 0.5 − 5 − 50 = 45.5 of 200, which is 22.75 and
    // truncates to 22. The repeated 100 writes nothing.
    Frame(*slider, 100, 110, true);
    Frame(*slider, 100, 110, true);
    EXPECT_EQ(m_values.size(), 1u);
    // At an end the variable is written again for every move.
    Frame(*slider, 300, 110, true);
    // Both 300 and 310 lie past the end, so each writes 100.
    Frame(*slider, 310, 110, true);
    EXPECT_EQ(m_values, (std::vector<int32_t>{22, 100, 100}));
}

TEST_F(CUISliderTest, PressOutsideTheTrackStartsNoDrag) {
    auto slider = Make(Params(0, 100, 50));
    // y = 50 lies above the track's rows 100..119, so the press misses it.
    Frame(*slider, 150, 50, true, true);  // above the track
    EXPECT_FALSE(slider->IsDragging());
    Frame(*slider, 150, 110, true);  // back onto the track, still held
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_TRUE(m_values.empty());
    // Holding the button back onto the track neither starts a drag nor moves the handle from 150.
    EXPECT_FLOAT_EQ(slider->GetHandle().GetLeft(), 150);
    // Released, the drag state is gone; a new press on the track starts one.
    Frame(*slider, 150, 110, false);
    Frame(*slider, 150, 110, true, true);
    EXPECT_TRUE(slider->IsDragging());
}

TEST_F(CUISliderTest, ReleaseEndsTheDrag) {
    auto slider = Make(Params(0, 100, 0));
    Frame(*slider, 55, 110, true, true);
    // A release ends the drag in the same frame, and no value is written even though the pointer
    // moved.
    Frame(*slider, 105, 110, false);
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_TRUE(m_values.empty());
}

TEST_F(CUISliderTest, VerticalSliderFollowsThePointerDown) {
    SSliderParams params = Params(0, 90, 0);
    params.hasWidth = false;
    params.hasHeight = true;
    params.backgroundPath = "vtrack";
    auto slider = Make(params);
    Frame(*slider, 55, 110, true, true);
    Frame(*slider, 55, 155, true);  // 155.5 − 10 − 100 = 45.5 of 90
    EXPECT_EQ(m_values, (std::vector<int32_t>{45}));
    // The handle top is 100 + 45.5 = 145.5.
    EXPECT_FLOAT_EQ(slider->GetHandle().GetTop(), 145.5f);
}

TEST_F(CUISliderTest, ZeroRangeOrTrackStaysAtTheStart) {
    // With equal minimum and maximum the handle sits at the start, and a drag writes only 7.
    auto flat = Make(Params(7, 7, 7));
    EXPECT_FLOAT_EQ(flat->GetHandle().GetLeft(), 50);
    Frame(*flat, 55, 110, true, true);
    Frame(*flat, 200, 110, true);
    EXPECT_EQ(m_values, (std::vector<int32_t>{7}));
    m_values.clear();
    // A handle as wide as the track leaves a track length of 210 − 210 = 0. The handle then stays
    // at the start whatever varNow is, and a drag writes 0.
    m_images["handle"] = SolidImage(210, 20, ISurface::kPixelBits32Opaque, kHandleColour);
    auto full = Make(Params(0, 100, 50));
    EXPECT_FLOAT_EQ(full->GetTrackLength(), 0);
    Frame(*full, 155, 110, true, true);
    Frame(*full, 200, 110, true);
    EXPECT_EQ(m_values, (std::vector<int32_t>{0}));
    EXPECT_FLOAT_EQ(full->GetHandle().GetLeft(), 50);
}

TEST_F(CUISliderTest, DrawsTrackThenHandle) {
    auto slider = Make(Params(0, 100, 50));
    m_target.renderer->Clear();
    slider->Render(CMatrix2D(), 1.0f);
    // Track colour at x = 60, handle over x = 150..159, track again at 160, and nothing left of
    // the slider at x = 40.
    EXPECT_EQ(m_target.Rgb(60, 110), kTrackColour & 0xFFFFFF);
    EXPECT_EQ(m_target.Rgb(155, 110), kHandleColour & 0xFFFFFF);  // handle at 150..159
    EXPECT_EQ(m_target.Rgb(160, 110), kTrackColour & 0xFFFFFF);
    EXPECT_EQ(m_target.Rgb(40, 110), 0u);
}

}  // namespace

}  // namespace korvane
