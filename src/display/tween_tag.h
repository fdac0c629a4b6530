// Reading a layer tween tag: its target property, values, timing and ending.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "display/tween.h"

namespace korvane {

// The layer properties a tween tag can drive, by their "param" names.
enum class ETweenProperty : uint8_t { Left, Top, Rotate, Alpha, XScale, YScale };

// "left", "top", "rotate", "alpha", "xscale", "yscale" (exact bytes);
// nothing for another name, which starts no tween.
std::optional<ETweenProperty> FindTweenProperty(std::string_view param);

// A script value of the property in internal units: alpha 0..255 becomes
// 0..1, scales in percent become factors; positions and degrees stay.
double TweenPropertyValue(ETweenProperty property, double scriptValue);

// A setter that writes `property` of `target` and keeps the target alive for
// as long as the tween lives (a deleted layer's tweens still run to their
// end). Target is a display object with SetLeft, SetTop, SetRotate,
// SetAlpha, SetXScale and SetYScale taking float.
template <class Target>
TTween<float>::CSetter MakeTweenSetter(std::shared_ptr<Target> target, ETweenProperty property) {
    switch (property) {
        case ETweenProperty::Left: return [target](float v) { target->SetLeft(v); };
        case ETweenProperty::Top: return [target](float v) { target->SetTop(v); };
        case ETweenProperty::Rotate: return [target](float v) { target->SetRotate(v); };
        case ETweenProperty::Alpha: return [target](float v) { target->SetAlpha(v); };
        case ETweenProperty::XScale: return [target](float v) { target->SetXScale(v); };
        case ETweenProperty::YScale: return [target](float v) { target->SetYScale(v); };
    }
    return [](float) {};
}

// What runs when a tag's tween ends, first match: "sync" true (the
// interpreter waits for the tween), "delete" true (the target layer is
// deleted as "lydel" would), "file", "label" or "handler" present (a copy of
// the tag runs as an event handler); otherwise nothing.
enum class ETweenCompletion : uint8_t { None, Sync, Delete, EventHandler };

// A layer tween tag's attributes, read with the script conventions: a
// missing number is 0, flags are false exactly for "0" (and when absent).
struct CLayerTweenRequest {
    // The "id" text: a layer path, "!" for the root, "~name" for a message
    // layer; resolving it is the caller's.
    std::string target;
    // The "param" text as given (the save record names this attribute).
    std::string param;
    ETweenProperty property = ETweenProperty::Left;
    // In internal units (TweenPropertyValue).
    double from = 0.0;
    double to = 0.0;
    // Milliseconds: "time", or "msec" when "time" is absent.
    int32_t duration = 0;
    int32_t delay = 0;
    // Curve number; a missing or unknown "ease" is linear.
    int32_t ease = 0;
    // "loop", else "repeat"; TTween<float>::kForever for -1.
    int32_t loopCount = 0;
    // "yoyo", read only when neither "loop" nor "repeat" is present.
    int32_t yoyoCount = 0;
    int32_t loopDelay = 0;
    ETweenCompletion completion = ETweenCompletion::None;
};

// An attribute of the tag: its text, or null when the tag lacks it.
using CTweenAttributeLookup = std::function<const std::string*(std::string_view name)>;

// The request of a layer tween tag; nothing when "param" names no property
// (the tag then does nothing and reports nothing).
std::optional<CLayerTweenRequest> ReadLayerTweenTag(const CTweenAttributeLookup& attribute);

// A tween for the request that writes through `setter`, with the request's
// curve, delay and repetition; the caller adds the completion. Outside a
// tween set the caller first sets the property to `from`, then registers.
std::unique_ptr<TTween<float>> MakeLayerTween(const CLayerTweenRequest& request, TTween<float>::CSetter setter);

// How save data remembers a layer tween tag. A tween that repeats for ever
// or deletes its layer keeps the tag itself, so loading restarts it. Any
// other is remembered as a property tag ("lyprop") for the same "id" whose
// attribute named by `param` holds the text of the attribute `valueAttribute`
// of the tween tag ("to", or "from" when an odd yoyo count ends it there),
// so loading shows the end value.
struct CTweenHistory {
    bool keepTag = false;
    std::string_view valueAttribute;
};

CTweenHistory TweenHistoryOf(const CLayerTweenRequest& request);

}  // namespace korvane
