// STextTweenInfo: one appearance or leave tween of message text.
#pragma once

#include <string_view>

namespace korvane {

enum ETextTweenProperty : int {
    kTextTweenLeft = 0,
    kTextTweenTop = 1,
    kTextTweenAlpha = 2,
    kTextTweenXScale = 3,
    kTextTweenYScale = 4,
    kTextTweenRotate = 5,
    kTextTweenNone = 6,  // starts no tween
};

// Characters (or, with `entire`, whole blocks) start from value +
// difference and run back (appearing), or run from their value to value +
// difference (leaving). Each waits delay step × its place in the order.
struct STextTweenInfo {
    int property = kTextTweenNone;
    bool entire = false;
    int ease = 0;
    float difference = 0;  // alpha 0..1, scales as factors
    float duration = 0;    // milliseconds
    float delayStep = 0;   // milliseconds
    bool randomOrder = false;
    bool msec = false;  // the duration came from "msec"
    bool leave = false;

    bool operator==(const STextTweenInfo&) const = default;
};

// The "param" names: left … rotate (0..5), "entire" + name with the entire
// flag; anything else kTextTweenNone.
void ParseTextTweenParam(std::string_view name, int& property, bool& entire);

}  // namespace korvane
