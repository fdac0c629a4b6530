// Tests of the easing curves against their closed forms on the unit interval.
#include "display/easing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace korvane {
namespace {

// The curves were tuned with single-precision constants; the expected
// values are derived here from the numbers they stand for, rounded to float.
const double kS = static_cast<float>(1.70158);
const double kInOutS = kS * static_cast<double>(1.525f);  // scaled in double
const double kHalfPiF = static_cast<float>(std::numbers::pi / 2);
const double kPiF = static_cast<float>(std::numbers::pi);
const double kTwoPiF = static_cast<float>(2 * std::numbers::pi);
const double kPeriodF = 0.3f;
const double kInOutPeriodF = 0.3f * 1.5f;

double Sq(double x) { return x * x; }

// Out bounce on x in [0, 1], breakpoints at 1/2.75, 2/2.75, 2.5/2.75 (float).
double BounceOut01(double x) {
    const double n = 7.5625;
    if (x < static_cast<float>(1 / 2.75)) return n * x * x;
    if (x < static_cast<float>(2 / 2.75)) return n * Sq(x - static_cast<float>(1.5 / 2.75)) + 0.75;
    if (x < static_cast<float>(2.5 / 2.75)) return n * Sq(x - static_cast<float>(2.25 / 2.75)) + 0.9375;
    return n * Sq(x - static_cast<float>(2.625 / 2.75)) + 0.984375;
}

// Elastic with the default amplitude (a = c) and period factor k of the
// duration: the quarter-period shift makes the wave start at its trough.
double ElasticIn01(double x, double k) {
    if (x == 0 || x == 1) return x;
    return -std::pow(2.0, 10 * (x - 1)) * std::sin(((x - 1) - k / 4) * kTwoPiF / k);
}

double ElasticOut01(double x, double k) {
    if (x == 0 || x == 1) return x;
    return std::pow(2.0, -10 * x) * std::sin((x - k / 4) * kTwoPiF / k) + 1;
}

// In-out curves as two halves of the in curve: y = 2x.
double InOut(double x, const std::function<double(double)>& in) {
    return x < 0.5 ? in(2 * x) / 2 : 1 - in(2 - 2 * x) / 2;
}

struct CCurveCase {
    int curve;
    const char* name;
    std::function<double(double)> shape;  // 0 at x = 0, 1 at x = 1
};

std::vector<CCurveCase> Curves() {
    auto powIn = [](int n) { return [n](double x) { return std::pow(x, n); }; };
    auto powOut = [](int n) { return [n](double x) { return 1 - std::pow(1 - x, n); }; };
    auto powInOut = [](int n) { return [n](double x) { return InOut(x, [n](double y) { return std::pow(y, n); }); }; };
    auto circIn = [](double x) { return 1 - std::sqrt(1 - x * x); };
    auto backIn = [](double s) { return [s](double x) { return x * x * ((s + 1) * x - s); }; };
    return {
        {0, "linear", [](double x) { return x; }},
        {1, "easein_quad", powIn(2)},
        {2, "easeout_quad", powOut(2)},
        {3, "easeinout_quad", powInOut(2)},
        {4, "easein_cubic", powIn(3)},
        {5, "easeout_cubic", powOut(3)},
        {6, "easeinout_cubic", powInOut(3)},
        {7, "easein_quart", powIn(4)},
        {8, "easeout_quart", powOut(4)},
        {9, "easeinout_quart", powInOut(4)},
        {10, "easein_quint", powIn(5)},
        {11, "easeout_quint", powOut(5)},
        {12, "easeinout_quint", powInOut(5)},
        {13, "easein_expo", [](double x) { return x == 0 ? 0 : std::pow(2.0, 10 * x - 10); }},
        {14, "easeout_expo", [](double x) { return x == 1 ? 1 : 1 - std::pow(2.0, -10 * x); }},
        {15, "easeinout_expo",
         [](double x) {
             if (x == 0 || x == 1) return x;
             return x < 0.5 ? std::pow(2.0, 20 * x - 10) / 2 : (2 - std::pow(2.0, 10 - 20 * x)) / 2;
         }},
        {16, "easein_circ", circIn},
        {17, "easeout_circ", [](double x) { return std::sqrt(1 - Sq(x - 1)); }},
        {18, "easeinout_circ", [circIn](double x) { return InOut(x, circIn); }},
        {19, "easein_sine", [](double x) { return 1 - std::cos(x * kHalfPiF); }},
        {20, "easeout_sine", [](double x) { return std::sin(x * kHalfPiF); }},
        {21, "easeinout_sine", [](double x) { return (1 - std::cos(x * kPiF)) / 2; }},
        {22, "easein_back", backIn(kS)},
        {23, "easeout_back", [backIn](double x) { return 1 - backIn(kS)(1 - x); }},
        {24, "easeinout_back", [backIn](double x) { return InOut(x, backIn(kInOutS)); }},
        {25, "easein_elastic", [](double x) { return ElasticIn01(x, kPeriodF); }},
        {26, "easeout_elastic", [](double x) { return ElasticOut01(x, kPeriodF); }},
        {27, "easeinout_elastic",
         [](double x) {
             if (x == 0 || x == 1) return x;
             // The in-out period is 0.45 of the whole duration, i.e. 0.9 of a half.
             double y = 2 * x - 1;
             double wave = std::sin((y - kInOutPeriodF / 4) * kTwoPiF / kInOutPeriodF);
             return y < 0 ? -0.5 * std::pow(2.0, 10 * y) * wave : 0.5 * std::pow(2.0, -10 * y) * wave + 1;
         }},
        {28, "easein_bounce", [](double x) { return 1 - BounceOut01(1 - x); }},
        {29, "easeout_bounce", BounceOut01},
        {30, "easeinout_bounce", [](double x) { return InOut(x, [](double y) { return 1 - BounceOut01(1 - y); }); }},
    };
}

// Points away from the bounce breakpoints, on both halves of the in-out
// curves, and the ends.
constexpr double kPoints[] = {0.0, 0.05, 0.2, 0.3, 0.45, 0.5, 0.55, 0.7, 0.8, 0.95, 1.0};

TEST(Easing, EveryCurveFollowsItsClosedForm) {
    const double b = 10, c = 50, d = 400;
    for (const CCurveCase& curve : Curves()) {
        for (double x : kPoints) {
            double expected = b + c * curve.shape(x);
            EXPECT_NEAR(Ease(curve.curve, x * d, b, c, d), expected, 1e-9) << curve.name << " at x = " << x;
        }
    }
}

TEST(Easing, EveryCurveStartsAtBeginAndEndsAtBeginPlusChange) {
    for (const CCurveCase& curve : Curves()) {
        EXPECT_NEAR(Ease(curve.curve, 0, -20, 80, 1000), -20, 1e-5) << curve.name;
        EXPECT_NEAR(Ease(curve.curve, 1000, -20, 80, 1000), 60, 1e-5) << curve.name;
    }
}

TEST(Easing, NegativeChangeMirrorsTheCurve) {
    // A tween running down follows the same shape scaled by a negative
    // change; the elastic amplitude then defaults to that negative change.
    for (const CCurveCase& curve : Curves()) {
        for (double x : kPoints) {
            double expected = 255 - 200 * curve.shape(x);
            EXPECT_NEAR(Ease(curve.curve, x * 300, 255, -200, 300), expected, 1e-9) << curve.name << " at x = " << x;
        }
    }
}

TEST(Easing, BackTakesAnExplicitOvershoot) {
    const double s = 3.0;
    for (double x : kPoints) {
        double in = x * x * ((s + 1) * x - s);
        double y = x - 1;
        double out = 1 + y * y * ((s + 1) * y + s);
        double inOutS = s * static_cast<double>(1.525f);
        double inOut = InOut(x, [inOutS](double z) { return z * z * ((inOutS + 1) * z - inOutS); });
        EXPECT_NEAR(Ease(22, x * 200, 0, 100, 200, s), 100 * in, 1e-9) << x;
        EXPECT_NEAR(Ease(23, x * 200, 0, 100, 200, s), 100 * out, 1e-9) << x;
        EXPECT_NEAR(Ease(24, x * 200, 0, 100, 200, s), 100 * inOut, 1e-9) << x;
    }
}

TEST(Easing, ElasticTakesAmplitudeAndPeriod) {
    // With an amplitude above the change the wave is shifted by
    // p/2pi * asin(c/a) instead of a quarter period.
    const double b = 5, c = 50, d = 400, a = 100, p = 120;
    const double shift = p / kTwoPiF * std::asin(c / a);
    for (double x : {0.1, 0.3, 0.5, 0.77, 0.9}) {
        double u = x - 1;
        double in = -(a * std::pow(2.0, 10 * u) * std::sin((u * d - shift) * kTwoPiF / p)) + b;
        double out = a * std::pow(2.0, -10 * x) * std::sin((x * d - shift) * kTwoPiF / p) + c + b;
        EXPECT_NEAR(Ease(25, x * d, b, c, d, a, p), in, 1e-9) << x;
        EXPECT_NEAR(Ease(26, x * d, b, c, d, a, p), out, 1e-9) << x;
    }
    // An amplitude below the change is replaced by the change itself.
    EXPECT_NEAR(Ease(26, 100, b, c, d, 10, p), Ease(26, 100, b, c, d, 0, p), 1e-12);
    EXPECT_NE(Ease(26, 100, b, c, d, 0, p), Ease(26, 100, b, c, d, 0, 0));
    // The comparison is with the size of the change: a falling tween too.
    for (int curve : {25, 26, 27}) {
        double small = Ease(curve, 100, b, -c, d, 30, p);
        EXPECT_FALSE(std::isnan(small)) << curve;
        EXPECT_NEAR(small, Ease(curve, 100, b, -c, d, 0, p), 1e-12) << curve;
    }
}

TEST(Easing, CurvesOutsideTheRangeAreLinear) {
    for (int curve : {-1, 31, 1000}) {
        EXPECT_DOUBLE_EQ(Ease(curve, 100, 0, 50, 400), 12.5) << curve;
    }
}

TEST(Easing, ZeroDurationGivesTheEndValue) {
    for (int curve = 0; curve <= kEaseCurveCount; ++curve) {
        double value = Ease(curve, 0, 3, 4, 0);
        EXPECT_EQ(value, 7) << curve;
    }
}

TEST(Easing, NamesMapToTheirCurveNumbers) {
    struct CCase {
        std::string name;
        std::optional<int> curve;
    };
    const CCase cases[] = {
        {"easein_quad", 1},      {"easeinout_quad", 3},    {"easeout_cubic", 5},   {"easeinout_quart", 9},
        {"easein_quint", 10},    {"easeout_expo", 14},     {"easein_circ", 16},    {"easeinout_sine", 21},
        {"easeout_back", 23},    {"easein_elastic", 25},   {"easeinout_elastic", 27}, {"easeout_bounce", 29},
        {"easeinout_bounce", 30}, {"none", std::nullopt},  {"", std::nullopt},     {"EaseIn_Quad", std::nullopt},
        {"easein_quad ", std::nullopt}, {"linear", std::nullopt},
    };
    for (const CCase& c : cases) {
        EXPECT_EQ(FindEaseByName(c.name), c.curve) << c.name;
        EXPECT_EQ(EaseFromName(c.name), c.curve.value_or(kEaseLinear)) << c.name;
    }
    for (const CCurveCase& curve : Curves()) {
        if (curve.curve != 0) {
            EXPECT_EQ(FindEaseByName(curve.name), curve.curve) << curve.name;
        }
    }
}

}  // namespace
}  // namespace korvane
