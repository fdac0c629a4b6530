// Easing curves: the shapes a tween's value follows from start to end.
#pragma once

#include <optional>
#include <string_view>

namespace korvane {

// Curve numbers: 0 linear, 1..30 in the order of kEaseNames below. Any
// other number eases linearly, so a stored or scripted curve number is
// always safe to pass.
inline constexpr int kEaseLinear = 0;
inline constexpr int kEaseCurveCount = 30;

// The script names of curves 1..30 (index 0 names curve 1).
inline constexpr std::string_view kEaseNames[kEaseCurveCount] = {
    "easein_quad",    "easeout_quad",    "easeinout_quad",    "easein_cubic",   "easeout_cubic",
    "easeinout_cubic", "easein_quart",   "easeout_quart",     "easeinout_quart", "easein_quint",
    "easeout_quint",  "easeinout_quint", "easein_expo",       "easeout_expo",   "easeinout_expo",
    "easein_circ",    "easeout_circ",    "easeinout_circ",    "easein_sine",    "easeout_sine",
    "easeinout_sine", "easein_back",     "easeout_back",      "easeinout_back", "easein_elastic",
    "easeout_elastic", "easeinout_elastic", "easein_bounce",  "easeout_bounce", "easeinout_bounce",
};

// The curve number 1..30 of a script name (exact bytes); nothing for any
// other text, "none" and the empty text included.
std::optional<int> FindEaseByName(std::string_view name);

// The curve of a tween tag's "ease": a missing or unknown name is linear.
inline int EaseFromName(std::string_view name) { return FindEaseByName(name).value_or(kEaseLinear); }

// The value of `curve` at time t (milliseconds since the start) of a run of
// d milliseconds from b by the change c. `overshoot` is the back curves'
// overshoot and the elastic curves' amplitude, `period` the elastic period;
// 0 selects the default of each. Everything is computed in double with the
// single-precision constants of the curves widened to double. A duration of
// 0 or less has no inside: it gives the end value b + c.
double Ease(int curve, double t, double b, double c, double d, double overshoot = 0.0,
            double period = 0.0);

}  // namespace korvane
