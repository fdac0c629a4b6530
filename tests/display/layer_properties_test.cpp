// Layer property attributes: parsing rules and the order they are applied in.
#include "display/layer_properties.h"

#include <gtest/gtest.h>

#include <map>

#include "display/stage.h"
#include "display_test_support.h"

namespace korvane {
namespace {

using CAttributes = std::map<std::string, std::string, std::less<>>;

// Adapts a map to the lookup callback that the Apply functions take. The lambda holds the map by
// reference, so the map must outlive every call made through the returned lookup. An absent name
// yields nullptr.
CAttributeLookup Lookup(const CAttributes& attributes) {
    return [&attributes](std::string_view name) -> const std::string* {
        const auto found = attributes.find(name);
        return found == attributes.end() ? nullptr : &found->second;
    };
}

// ParseClip signals success by returning false. Its four parts are left, top, width and height,
// and right and bottom are derived inclusively: 2 + 10 − 1 = 11 and 3 + 20 − 1 = 22.
TEST(LayerProperties, ClipNeedsExactlyFourParts) {
    TRect<float> clip;
    ASSERT_FALSE(ParseClip("2,3,10,20", clip));
    EXPECT_FLOAT_EQ(clip.left, 2);
    EXPECT_FLOAT_EQ(clip.top, 3);
    EXPECT_FLOAT_EQ(clip.width, 10);
    EXPECT_FLOAT_EQ(clip.height, 20);
    EXPECT_FLOAT_EQ(clip.right, 11);
    EXPECT_FLOAT_EQ(clip.bottom, 22);
    // Three, five, one or zero parts (the empty string included) all make ParseClip return true
    // and leave the rectangle alone, so its left edge stays 9.
    for (const char* bad : {"1,2,3", "1,2,3,4,5", "", "1"}) {
        TRect<float> untouched = TRect<float>::FromSize(9, 9, 9, 9);
        EXPECT_TRUE(ParseClip(bad, untouched)) << bad;
        EXPECT_FLOAT_EQ(untouched.left, 9);
    }
}

TEST(LayerProperties, DragAreaTakesCornersAndEscapedCommas) {
    TRect<float> area;
    // Drag areas are given as two corners, so the width is inclusive: 110 − 10 + 1 = 101.
    ASSERT_FALSE(ParseDragArea("10,20,110,220", area));
    EXPECT_FLOAT_EQ(area.left, 10);
    EXPECT_FLOAT_EQ(area.top, 20);
    EXPECT_FLOAT_EQ(area.right, 110);
    EXPECT_FLOAT_EQ(area.bottom, 220);
    EXPECT_FLOAT_EQ(area.width, 101);
    // An escaped comma stays inside its part, so this is three parts.
    EXPECT_TRUE(ParseDragArea("1\\,5,2,3", area));
    // With four parts the first part "1,5" is read as a number only up to its comma, which gives
    // left 1.
    ASSERT_FALSE(ParseDragArea("1\\,5,2,3,4", area));
    EXPECT_FLOAT_EQ(area.left, 1);  // "1,5" reads as 1
    EXPECT_FLOAT_EQ(area.top, 2);
}

TEST(LayerProperties, ModeNamesAndHexValues) {
    // Mode names match case-sensitively, so "Add" is as unknown as "colorkey" and both map to -1.
    EXPECT_EQ(LayerModeFromName("normal"), 0);
    EXPECT_EQ(LayerModeFromName("add"), 1);
    EXPECT_EQ(LayerModeFromName("multiply"), 2);
    EXPECT_EQ(LayerModeFromName("screen"), 4);
    EXPECT_EQ(LayerModeFromName("colorkey"), -1);
    EXPECT_EQ(LayerModeFromName("Add"), -1);
    // ParseHexUnsigned accepts an optional 0x prefix and stops at the first non-hex character.
    // More than eight digits saturate at 0xFFFFFFFF, and empty text gives 0.
    EXPECT_EQ(ParseHexUnsigned("FF8000"), 0xFF8000u);  // no opaque-colour rule here
    EXPECT_EQ(ParseHexUnsigned("0x80ff0000"), 0x80FF0000u);
    EXPECT_EQ(ParseHexUnsigned("12zz"), 0x12u);
    EXPECT_EQ(ParseHexUnsigned("123456789"), 0xFFFFFFFFu);
    EXPECT_EQ(ParseHexUnsigned(""), 0u);
}

TEST(LayerProperties, ScriptColoursAndFilledSurfaces) {
    struct SCase {
        const char* text;
        uint32_t value;
        bool opaque;
    };
    // Six hex digits, with or without 0x, gain alpha 0xFF and report opaque. Eight digits keep
    // their own alpha. Shorter or broken text, such as "33669g" read as 0x33669, comes back as
    // read and is not opaque.
    const SCase cases[] = {{"336699", 0xFF336699u, true},   {"0x336699", 0xFF336699u, true},
                           {"80336699", 0x80336699u, false}, {"3366", 0x3366u, false},
                           {"33669g", 0x33669u, false},      {"", 0, false}};
    for (const SCase& c : cases) {
        // Seeding the flag with the opposite of the expected answer proves that ParseScriptColour
        // writes it in every case.
        bool opaque = !c.opaque;
        EXPECT_EQ(ParseScriptColour(c.text, opaque), c.value) << c.text;
        EXPECT_EQ(opaque, c.opaque) << c.text;
    }
    test::SSoftwareTarget target(4, 4);
    // An opaque colour gives an opaque 32-bit surface filled to its last pixel, checked here at
    // (2, 1). A colour with its own alpha gives an alpha surface that keeps 0x40.
    auto solid = CreateFilledSurface(*target.renderer, 3, 2, "112233");
    ASSERT_TRUE(solid);
    EXPECT_EQ(solid->GetPixelBits(), ISurface::kPixelBits32Opaque);
    EXPECT_EQ(solid->GetPixel({2, 1}), int64_t(0xFF112233u));
    auto translucent = CreateFilledSurface(*target.renderer, 1, 1, "40112233");
    ASSERT_TRUE(translucent);
    EXPECT_EQ(translucent->GetPixelBits(), ISurface::kPixelBits32Alpha);
    EXPECT_EQ(translucent->GetPixel({0, 0}), int64_t(0x40112233u));
    // A zero dimension or an oversized one makes CreateFilledSurface return nullptr instead of a
    // surface.
    EXPECT_EQ(CreateFilledSurface(*target.renderer, 0, 5, "112233"), nullptr);
    EXPECT_EQ(CreateFilledSurface(*target.renderer, 5, 100000, "112233"), nullptr);
}

TEST(LayerProperties, CommonPropertiesConvertUnitsAndSkipAbsentOnes) {
    CDisplayObject object;
    object.SetTop(7);
    const CAttributes attributes = {
        {"left", "12.5"},     {"alpha", "51"},     {"anchorx", "3"},  {"rotate", "-450"},
        {"xscale", "150"},    {"yscale", "abc"},   {"reversex", "1"}, {"reversey", "0"},
        {"clip", "1,2,3"},    {"layermode", "add"}, {"negative", "yes"}, {"colormultiply", "ff0000"},
        {"visible", "0"},
    };
    // Values are converted on the way in. Alpha 51 / 255 = 0.2, rotate −450 loses a full turn to
    // become −90, scales are percentages so 150 gives 1.5, and text with no digits reads as 0.
    ApplyCommonProperties(object, Lookup(attributes));
    EXPECT_FLOAT_EQ(object.GetLeft(), 12.5f);
    EXPECT_FLOAT_EQ(object.GetTop(), 7);  // absent: untouched
    EXPECT_FLOAT_EQ(object.GetAlpha(), 0.2f);
    EXPECT_FLOAT_EQ(object.GetAnchorX(), 3);
    EXPECT_FLOAT_EQ(object.GetRotate(), -90);
    EXPECT_FLOAT_EQ(object.GetXScale(), 1.5f);
    EXPECT_FLOAT_EQ(object.GetYScale(), 0);  // no digits read as 0
    EXPECT_TRUE(object.GetReverseX());
    EXPECT_FALSE(object.GetReverseY());
    // A clip with three parts is dropped, so the clip keeps its default zero width.
    EXPECT_FLOAT_EQ(object.GetClip().width, 0);  // three parts: ignored
    EXPECT_EQ(object.GetLayerMode(), kModeAdd);
    EXPECT_TRUE(object.GetNegative());
    // "yes" turns negative on, and grayscale stays off because it is absent.
    EXPECT_FALSE(object.GetGrayscale());
    EXPECT_EQ(object.GetColourMultiply(), 0xFF0000u);
    EXPECT_FALSE(object.GetVisible());
    // An unknown layer mode leaves the previous mode in place rather than resetting it.
    const CAttributes unknownMode = {{"layermode", "colorkey"}};
    ApplyCommonProperties(object, Lookup(unknownMode));
    EXPECT_EQ(object.GetLayerMode(), kModeAdd);
}

TEST(LayerProperties, LayerOnlyPropertiesGoToTheEditedContent) {
    test::SSoftwareTarget target(16, 16);
    CStage stage(target.renderer, 16, 16, false, nullptr, CStage::kPowerSavingOff);
    auto layer = stage.CreateImageLayer(test::SolidImage(4, 4, ISurface::kPixelBits32Opaque, 0xFFFFFFFF));
    stage.GetRoot()->SetChild("a", layer);
    // Committing once first makes the edits below land on the back page only.
    stage.Commit();
    const CAttributes attributes = {{"clickablethreshold", "300"}, {"draggable", "1"}, {"dragarea", "1,2,3,4"},
                                    {"alpha", "102"}, {"left", "5"}};
    // ApplyLayerProperties writes the edited content, while the getters read the fore page, so
    // nothing shows until the next commit.
    ApplyLayerProperties(*layer, Lookup(attributes), nullptr);
    EXPECT_EQ(layer->GetClickableThreshold(), 0);  // fore content unchanged until the commit
    EXPECT_FLOAT_EQ(layer->GetLeft(), 0);
    stage.Commit();
    // 300 is clamped to 255; alpha 102 / 255 = 0.4, and the group alpha follows it.
    EXPECT_EQ(layer->GetClickableThreshold(), 255);  // clamped to 0..255
    EXPECT_TRUE(layer->GetDraggable());
    EXPECT_FLOAT_EQ(layer->GetDragArea().bottom, 4);
    EXPECT_FLOAT_EQ(layer->GetLeft(), 5);
    EXPECT_FLOAT_EQ(layer->GetAlpha(), 0.4f);
    EXPECT_FLOAT_EQ(layer->GetGroupAlpha(), 0.4f);

    auto group = std::dynamic_pointer_cast<CLayerSet>(stage.GetRoot()->FindChild("a"));
    const CAttributes intermediate = {{"intermediate_render", "2"}};
    // intermediate_render accepts 2. The out-of-range 3 is refused and leaves 2 in place.
    ApplyLayerProperties(*stage.GetRoot(), Lookup(intermediate), nullptr);
    EXPECT_EQ(stage.GetRoot()->GetIntermediateRender(), 2);
    const CAttributes bad = {{"intermediate_render", "3"}};
    ApplyLayerProperties(*stage.GetRoot(), Lookup(bad), nullptr);
    EXPECT_EQ(stage.GetRoot()->GetIntermediateRender(), 2);
}

TEST(LayerProperties, EventPenetrationAndModes) {
    const std::string one = "1", zero = "0";
    // Without an attribute each event type uses its own default: clicks and rollovers do not
    // penetrate, rollouts do, and drags penetrate even when given "0". For a click, "1" turns
    // penetration on.
    EXPECT_FALSE(EventPenetration(kEventClick, nullptr));
    EXPECT_FALSE(EventPenetration(kEventClick, &zero));
    EXPECT_TRUE(EventPenetration(kEventClick, &one));
    EXPECT_FALSE(EventPenetration(kEventRollover, nullptr));
    EXPECT_TRUE(EventPenetration(kEventRollout, nullptr));
    EXPECT_TRUE(EventPenetration(kEventDrag, &zero));
    // EventTypeFromName is case-sensitive and returns -1 for names it does not know.
    EXPECT_EQ(EventTypeFromName("dragout"), kEventDragOut);
    EXPECT_EQ(EventTypeFromName("Click"), -1);

    test::SSoftwareTarget target(8, 8);
    CStage stage(target.renderer, 8, 8, false, nullptr, CStage::kPowerSavingOff);
    auto layer = stage.CreateImageLayer(test::SolidImage(2, 2, ISurface::kPixelBits32Opaque, 0));
    layer->SetEventEnabled(kEventClick, false);
    // ApplyLayerEvent returns false on success. "init" installs the handler with the given
    // penetration flag and re-enables the event even after it was disabled.
    EXPECT_FALSE(ApplyLayerEvent(*layer, kEventClick, "init", [] {}, false));
    ASSERT_NE(layer->GetEventHandler(kEventClick), nullptr);
    EXPECT_FALSE(layer->GetEventHandler(kEventClick)->penetration);
    EXPECT_TRUE(layer->IsEventEnabled(kEventClick));  // init enables image layers
    // "disable" keeps the handler but turns the event off, and "reset" removes the handler
    // altogether.
    EXPECT_FALSE(ApplyLayerEvent(*layer, kEventClick, "disable", nullptr, true));
    EXPECT_FALSE(layer->IsEventEnabled(kEventClick));
    EXPECT_FALSE(ApplyLayerEvent(*layer, kEventClick, "reset", nullptr, true));
    EXPECT_EQ(layer->GetEventHandler(kEventClick), nullptr);
    // An unknown action is refused with true. "init" on type 6 is refused with true as well.
    EXPECT_TRUE(ApplyLayerEvent(*layer, kEventClick, "other", nullptr, true));
    EXPECT_TRUE(ApplyLayerEvent(*layer, 6, "init", [] {}, true));
}

}  // namespace
}  // namespace korvane
