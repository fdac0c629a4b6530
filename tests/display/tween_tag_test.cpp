// Tests of reading layer tween tags: properties, timing, repetition, endings, history.
#include "display/tween_tag.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "display/tween_table.h"

namespace korvane {
namespace {

using CAttributes = std::map<std::string, std::string, std::less<>>;

// Adapts the map to the lookup callback: a present attribute yields a pointer to its value, an
// absent one yields nullptr. std::less<> lets find take the string_view without building a
// std::string.
std::optional<CLayerTweenRequest> Read(const CAttributes& attributes) {
    return ReadLayerTweenTag([&attributes](std::string_view name) -> const std::string* {
        auto it = attributes.find(name);
        return it == attributes.end() ? nullptr : &it->second;
    });
}

// Left, top and rotate keep the script value. Alpha divides by 255, so 50 becomes 50 / 255 and 255
// becomes 1. The scales divide by 100, so 50 becomes 0.5 and 255 becomes 2.55.
TEST(ReadLayerTweenTag, PropertiesAndTheirScales) {
    struct CCase {
        const char* param;
        ETweenProperty property;
        double from, to;  // of script values 50 and 255
    };
    const CCase cases[] = {
        {"left", ETweenProperty::Left, 50, 255},
        {"top", ETweenProperty::Top, 50, 255},
        {"rotate", ETweenProperty::Rotate, 50, 255},
        {"alpha", ETweenProperty::Alpha, 50 / 255.0, 1.0},
        {"xscale", ETweenProperty::XScale, 0.5, 2.55},
        {"yscale", ETweenProperty::YScale, 0.5, 2.55},
    };
    for (const CCase& c : cases) {
        auto request = Read({{"id", "bg/chara"}, {"param", c.param}, {"from", "50"}, {"to", "255"}});
        ASSERT_TRUE(request) << c.param;
        EXPECT_EQ(request->property, c.property) << c.param;
        EXPECT_DOUBLE_EQ(request->from, c.from) << c.param;
        EXPECT_DOUBLE_EQ(request->to, c.to) << c.param;
        EXPECT_EQ(request->target, "bg/chara");
        EXPECT_EQ(request->param, c.param);
    }
}

// The param must match exactly: upper case, a trailing space or a name outside the list all give
// no request, as does a missing param.
TEST(ReadLayerTweenTag, UnknownOrMissingParamStartsNothing) {
    for (const char* param : {"", "x", "Alpha", "anchorx", "alpha "}) {
        EXPECT_FALSE(Read({{"id", "a"}, {"param", param}, {"to", "1"}})) << param;
    }
    EXPECT_FALSE(Read({{"id", "a"}, {"to", "1"}}));
}

// A leading space and a trailing unit are skipped: " -12.5px" reads -12.5 and "40ms" reads 40.
// Every attribute left out takes its zero or None default.
TEST(ReadLayerTweenTag, NumbersFollowScriptConventions) {
    auto request = Read({{"param", "left"}, {"to", " -12.5px"}, {"delay", "250"}, {"loopdelay", "40ms"}});
    ASSERT_TRUE(request);
    EXPECT_EQ(request->from, 0.0);  // missing reads as 0
    EXPECT_EQ(request->to, -12.5);
    EXPECT_EQ(request->delay, 250);
    EXPECT_EQ(request->loopDelay, 40);
    EXPECT_EQ(request->duration, 0);
    EXPECT_EQ(request->ease, 0);
    EXPECT_EQ(request->completion, ETweenCompletion::None);
}

TEST(ReadLayerTweenTag, TimeBeforeMsec) {
    // With both present, "time" supplies the 300.
    EXPECT_EQ(Read({{"param", "top"}, {"time", "300"}, {"msec", "700"}})->duration, 300);
    EXPECT_EQ(Read({{"param", "top"}, {"msec", "700"}})->duration, 700);
    // A present but empty "time" still wins over "msec".
    EXPECT_EQ(Read({{"param", "top"}, {"time", ""}, {"msec", "700"}})->duration, 0);
}

// A name that is not recognised gives the same 0 as "none". Only the returned numbers are checked
// here.
TEST(ReadLayerTweenTag, EaseNames) {
    EXPECT_EQ(Read({{"param", "top"}, {"ease", "easeout_bounce"}})->ease, 29);
    EXPECT_EQ(Read({{"param", "top"}, {"ease", "bounce"}})->ease, 0);
    EXPECT_EQ(Read({{"param", "top"}, {"ease", "none"}})->ease, 0);
}

// The first present of loop or repeat sets loopCount. Yoyo is read only when neither is present,
// so a present loop of 0 still hides yoyo 2.
TEST(ReadLayerTweenTag, LoopThenRepeatThenYoyo) {
    struct CCase {
        CAttributes attributes;
        int loop, yoyo;
    };
    const CCase cases[] = {
        {{{"loop", "3"}, {"repeat", "5"}, {"yoyo", "2"}}, 3, 0},
        {{{"repeat", "5"}, {"yoyo", "2"}}, 5, 0},
        {{{"yoyo", "2"}}, 0, 2},
        {{{"yoyo", "-1"}}, 0, -1},
        {{{"loop", "-1"}}, -1, 0},
        {{{"loop", "0"}, {"yoyo", "2"}}, 0, 0},  // a present loop hides yoyo
        {{}, 0, 0},
    };
    for (const CCase& c : cases) {
        CAttributes attributes = c.attributes;
        attributes["param"] = "left";
        auto request = Read(attributes);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->loopCount, c.loop) << c.loop << "/" << c.yoyo;
        EXPECT_EQ(request->yoyoCount, c.yoyo) << c.loop << "/" << c.yoyo;
    }
}

// The first matching entry wins, in this order: sync, delete, then file, label or handler. A value
// of "0" turns an entry off. "call" is not one of the entries.
TEST(ReadLayerTweenTag, CompletionFirstMatch) {
    struct CCase {
        CAttributes attributes;
        ETweenCompletion completion;
    };
    const CCase cases[] = {
        {{{"sync", "1"}, {"delete", "1"}, {"label", "*a"}}, ETweenCompletion::Sync},
        {{{"sync", "true"}}, ETweenCompletion::Sync},
        {{{"sync", ""}}, ETweenCompletion::Sync},  // any value but "0"
        {{{"sync", "0"}, {"delete", "1"}}, ETweenCompletion::Delete},
        {{{"delete", "0"}, {"file", "a.iet"}}, ETweenCompletion::EventHandler},
        {{{"label", "*b"}}, ETweenCompletion::EventHandler},
        {{{"handler", "cm"}}, ETweenCompletion::EventHandler},
        {{{"sync", "0"}, {"delete", "0"}}, ETweenCompletion::None},
        {{{"call", "1"}}, ETweenCompletion::None},
    };
    for (const CCase& c : cases) {
        CAttributes attributes = c.attributes;
        attributes["param"] = "alpha";
        EXPECT_EQ(Read(attributes)->completion, c.completion);
    }
}

// Endless repetition (-1 on any of the three) or a delete completion keeps the tag. Otherwise
// valueAttribute names where the value ends: yoyo 1 and 3 end on "from", yoyo 2 ends on "to". With
// loop present yoyo is unread, and sync outranks delete.
TEST(TweenHistoryOf, EndlessOrDeletingTweensKeepTheirTag) {
    struct CCase {
        CAttributes attributes;
        bool keepTag;
        std::string_view valueAttribute;
    };
    const CCase cases[] = {
        {{}, false, "to"},
        {{{"loop", "-1"}}, true, {}},
        {{{"repeat", "-1"}}, true, {}},
        {{{"yoyo", "-1"}}, true, {}},
        {{{"delete", "1"}}, true, {}},
        {{{"yoyo", "1"}}, false, "from"},
        {{{"yoyo", "2"}}, false, "to"},
        {{{"yoyo", "3"}}, false, "from"},
        {{{"loop", "3"}, {"yoyo", "1"}}, false, "to"},  // yoyo unread
        {{{"sync", "1"}, {"delete", "1"}}, false, "to"},  // waits instead of deleting
    };
    for (const CCase& c : cases) {
        CAttributes attributes = c.attributes;
        attributes["param"] = "xscale";
        CTweenHistory history = TweenHistoryOf(*Read(attributes));
        EXPECT_EQ(history.keepTag, c.keepTag);
        // valueAttribute is only compared when the tag is not kept.
        if (!c.keepTag) {
            EXPECT_EQ(history.valueAttribute, c.valueAttribute);
        }
    }
}

// A display object with the setters a tween drives.
struct CFakeLayer {
    // The start values match the `untouched` array below: 0 for position and rotation, 1 for alpha
    // and the scales.
    float left = 0, top = 0, rotate = 0, alpha = 1, xScale = 1, yScale = 1;
    void SetLeft(float v) { left = v; }
    void SetTop(float v) { top = v; }
    void SetRotate(float v) { rotate = v; }
    void SetAlpha(float v) { alpha = v; }
    void SetXScale(float v) { xScale = v; }
    void SetYScale(float v) { yScale = v; }
};

TEST(MakeLayerTween, AlphaTagFadesInOverOneSecond) {
    auto request = Read({{"id", "a"}, {"param", "alpha"}, {"from", "0"}, {"to", "255"}, {"time", "1000"}});
    ASSERT_TRUE(request);
    auto layer = std::make_shared<CFakeLayer>();
    TTween<float>::CSetter setter = MakeTweenSetter(layer, request->property);
    // Calls the setter directly to write the start value before the tween's first frame.
    setter(static_cast<float>(request->from));  // the tag sets "from" at once
    EXPECT_EQ(layer->alpha, 0.0f);

    CTweenTable table;
    int id = table.Register(MakeLayerTween(*request, std::move(setter)));
    // Alpha goes from 0 to 1 over 1000 ms starting at 2000. At 2500 it stands at 0.5. At 3000 it
    // reaches 1 and the tween leaves the table.
    table.AdvanceAll(2000);
    EXPECT_EQ(layer->alpha, 0.0f);
    table.AdvanceAll(2500);
    EXPECT_FLOAT_EQ(layer->alpha, 0.5f);
    table.AdvanceAll(3000);
    EXPECT_EQ(layer->alpha, 1.0f);
    EXPECT_FALSE(table.Contains(id));
}

TEST(MakeLayerTween, CarriesTimingAndRepetition) {
    auto request = Read({{"param", "left"}, {"from", "10"}, {"to", "20"}, {"time", "100"}, {"delay", "50"},
                         {"ease", "easein_cubic"}, {"yoyo", "3"}, {"loopdelay", "5"}});
    auto tween = MakeLayerTween(*request, [](float) {});
    EXPECT_EQ(tween->GetFrom(), 10.0);
    EXPECT_EQ(tween->GetTo(), 20.0);
    EXPECT_EQ(tween->GetDuration(), 100);
    EXPECT_EQ(tween->GetDelay(), 50);
    EXPECT_EQ(tween->GetEase(), 4);
    // loopCount stays 0 because neither loop nor repeat is present, which is what lets yoyo 3 be
    // read.
    EXPECT_EQ(tween->GetLoopCount(), 0);
    EXPECT_EQ(tween->GetYoyoCount(), 3);
    EXPECT_EQ(tween->GetLoopDelay(), 5);
}

TEST(MakeTweenSetter, WritesItsPropertyAndKeepsTheTargetAlive) {
    const ETweenProperty properties[] = {ETweenProperty::Left,  ETweenProperty::Top,    ETweenProperty::Rotate,
                                         ETweenProperty::Alpha, ETweenProperty::XScale, ETweenProperty::YScale};
    for (ETweenProperty property : properties) {
        auto layer = std::make_shared<CFakeLayer>();
        // The setter shares ownership of the layer, so the layer outlives the reset below until
        // the setter itself is cleared.
        auto setter = MakeTweenSetter(layer, property);
        std::weak_ptr<CFakeLayer> watch = layer;
        CFakeLayer* raw = layer.get();
        layer.reset();
        ASSERT_FALSE(watch.expired());
        setter(7.0f);
        float written[] = {raw->left, raw->top, raw->rotate, raw->alpha, raw->xScale, raw->yScale};
        float untouched[] = {0, 0, 0, 1, 1, 1};
        // Uses the enum value as an index into `written`, assuming the order Left, Top, Rotate,
        // Alpha, XScale, YScale from 0 to 5.
        int index = static_cast<int>(property);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(written[i], i == index ? 7.0f : untouched[i]) << index << ":" << i;
        setter = nullptr;
        EXPECT_TRUE(watch.expired());
    }
}

}  // namespace
}  // namespace korvane
