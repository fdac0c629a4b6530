// Reading a layer tween tag into a tween request and its save history.
#include "display/tween_tag.h"

#include <utility>

#include "base/text_number.h"
#include "display/easing.h"

namespace korvane {

namespace {

struct CPropertyName {
    std::string_view name;
    ETweenProperty property;
};

// The table is searched in order by exact name, so matching is case-sensitive and an unlisted name
// gives no property.
constexpr CPropertyName kPropertyNames[] = {
    {"left", ETweenProperty::Left},     {"top", ETweenProperty::Top},
    {"rotate", ETweenProperty::Rotate}, {"alpha", ETweenProperty::Alpha},
    {"xscale", ETweenProperty::XScale}, {"yscale", ETweenProperty::YScale},
};

// Script units: alpha 0..255, scales in percent.
constexpr double kAlphaScale = 255.0;
// For example, alpha "128" becomes 128 / 255 ≈ 0.502, and xscale "150" becomes 1.5.
constexpr double kPercent = 100.0;

// A missing attribute reads as empty text, so the number readers get the same input for an absent
// attribute as for an empty one.
std::string_view TextOf(const std::string* text) { return text ? std::string_view(*text) : std::string_view(); }

bool IsTrue(const std::string* text) { return text != nullptr && FlagValue(*text); }

int32_t RepeatCount(const std::string* count) { return DecimalInt(TextOf(count)); }

// The checks run in order: sync wins over delete, and either of them wins over a handler. File,
// label or handler only need to be present, even with empty text, to choose EventHandler.
ETweenCompletion CompletionOf(const CTweenAttributeLookup& attribute) {
    if (IsTrue(attribute("sync"))) return ETweenCompletion::Sync;
    if (IsTrue(attribute("delete"))) return ETweenCompletion::Delete;
    if (attribute("file") || attribute("label") || attribute("handler")) return ETweenCompletion::EventHandler;
    return ETweenCompletion::None;
}

}  // namespace

std::optional<ETweenProperty> FindTweenProperty(std::string_view param) {
    for (const CPropertyName& entry : kPropertyNames) {
        if (entry.name == param) return entry.property;
    }
    return std::nullopt;
}

// Alpha and the two scales are converted from script units to internal ones; left, top and rotate
// pass through unchanged.
double TweenPropertyValue(ETweenProperty property, double scriptValue) {
    switch (property) {
        case ETweenProperty::Alpha: return scriptValue / kAlphaScale;
        case ETweenProperty::XScale:
        case ETweenProperty::YScale: return scriptValue / kPercent;
        default: return scriptValue;
    }
}

// Nothing comes back when param names no known property. A present tag otherwise always yields a
// request, with unreadable numbers left to the number readers.
std::optional<CLayerTweenRequest> ReadLayerTweenTag(const CTweenAttributeLookup& attribute) {
    CLayerTweenRequest request;
    request.param = std::string(TextOf(attribute("param")));
    std::optional<ETweenProperty> property = FindTweenProperty(request.param);
    if (!property) return std::nullopt;
    request.property = *property;
    request.target = std::string(TextOf(attribute("id")));
    request.from = TweenPropertyValue(*property, DecimalReal(TextOf(attribute("from"))));
    request.to = TweenPropertyValue(*property, DecimalReal(TextOf(attribute("to"))));
    // Time takes precedence over msec, which is read only when time is absent.
    const std::string* time = attribute("time");
    request.duration = DecimalInt(TextOf(time ? time : attribute("msec")));
    request.delay = DecimalInt(TextOf(attribute("delay")));
    request.ease = EaseFromName(TextOf(attribute("ease")));
    // Loop comes first, then repeat. Yoyo is read only when neither is present, so a tag with both
    // loop and yoyo never reverses.
    if (const std::string* loop = attribute("loop")) {
        request.loopCount = RepeatCount(loop);
    } else if (const std::string* repeat = attribute("repeat")) {
        request.loopCount = RepeatCount(repeat);
    } else {
        request.yoyoCount = RepeatCount(attribute("yoyo"));
    }
    request.loopDelay = DecimalInt(TextOf(attribute("loopdelay")));
    // The completion is only recorded in the request; MakeLayerTween does not apply it to the
    // tween.
    request.completion = CompletionOf(attribute);
    return request;
}

// The target and the completion are left to the caller. The start time is fixed by the tween's
// first Advance, not here.
std::unique_ptr<TTween<float>> MakeLayerTween(const CLayerTweenRequest& request, TTween<float>::CSetter setter) {
    auto tween = std::make_unique<TTween<float>>(std::move(setter), request.from, request.to, request.duration);
    tween->SetEase(request.ease);
    tween->SetDelay(request.delay);
    tween->SetLoopCount(request.loopCount);
    tween->SetYoyoCount(request.yoyoCount);
    tween->SetLoopDelay(request.loopDelay);
    return tween;
}

CTweenHistory TweenHistoryOf(const CLayerTweenRequest& request) {
    constexpr int32_t kForever = TTween<float>::kForever;
    // Endless tweens and deleting completions yield true with no value name. Otherwise the name
    // mirrors TTween::Finish: yoyo 3 ends on "from", while yoyo 2 or any loop count ends on "to".
    bool endless = request.loopCount == kForever || request.yoyoCount == kForever;
    if (endless || request.completion == ETweenCompletion::Delete) return {true, {}};
    bool endsOnFrom = request.yoyoCount > 0 && request.yoyoCount % 2 == 1;
    return {false, endsOnFrom ? std::string_view("from") : std::string_view("to")};
}

}  // namespace korvane
