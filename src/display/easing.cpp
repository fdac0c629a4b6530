// Easing curves: closed forms over (t, b, c, d) in double precision.
#include "display/easing.h"

#include <cmath>

namespace korvane {

namespace {

// Single-precision constants widened to double: curves that use them must
// match the values games were tuned with to the last bit, so none of these
// is the exact double of the number it stands for.
constexpr double kBackOvershoot = 1.7015800476074219;     // 1.70158f
constexpr double kBackInOutFactor = 1.524999976158142;    // 1.525f
constexpr double kElasticPeriod = 0.30000001192092896;    // 0.3f
constexpr double kElasticInOutPeriod = 0.45000001788139343;  // 0.45f
constexpr double kHalfPi = 1.5707963705062866;            // float pi / 2
constexpr double kPi = 3.1415927410125732;                // float pi
constexpr double kTwoPi = 6.2831854820251465;             // float 2 pi
constexpr double kBounceScale = 7.5625;
constexpr double kBounceBreak1 = 0.3636363744735718;      // 1 / 2.75
constexpr double kBounceBreak2 = 0.7272727489471436;      // 2 / 2.75
constexpr double kBounceBreak3 = 0.9090909361839294;      // 2.5 / 2.75
constexpr double kBounceOffset2 = 0.5454545617103577;     // 1.5 / 2.75
constexpr double kBounceOffset3 = 0.8181818127632141;     // 2.25 / 2.75
constexpr double kBounceOffset4 = 0.9545454382896423;     // 2.625 / 2.75

// u to a small whole power by repeated products, as the curves were tuned.
double IntPow(double u, int power) {
    double result = u;
    for (int i = 1; i < power; ++i) result *= u;
    return result;
}

// The shapes of the power curves, shared by quad, cubic, quart and quint.
double PowerIn(double t, double b, double c, double d, int power) {
    // With t = 250, d = 1000, c = 100, b = 0 and power 2, t / d is 0.25, its square is 0.0625, and
    // the result is 6.25.
    return c * IntPow(t / d, power) + b;
}

double PowerOut(double t, double b, double c, double d, int power) {
    // u runs from −1 at the start to 0 at the end. For quad with t = 500, d = 1000 and c = 100: u
    // = −0.5, u² = 0.25, and −100 × (0.25 − 1) gives 75.
    double u = t / d - 1.0;
    // Even powers are mirrored with a minus: -c·(u⁴ − 1); odd ones add 1.
    if (power % 2 == 0) return -c * (IntPow(u, power) - 1.0) + b;
    return c * (IntPow(u, power) + 1.0) + b;
}

double PowerInOut(double t, double b, double c, double d, int power) {
    // u runs from 0 to 2 over the run. Below 1 the first half is the in-curve scaled to c / 2.
    double u = t / (d / 2.0);
    if (u < 1.0) return c / 2.0 * IntPow(u, power) + b;
    // Quad's second half keeps u in 0..1. At u = 0 it gives c / 2 and at u = 1 it gives −c / 2 ×
    // (−2) = c, so it joins both halves.
    if (power == 2) {
        u -= 1.0;
        return -c / 2.0 * (u * (u - 2.0) - 1.0) + b;
    }
    // For the higher powers u runs from −1 to 0. At the end u = 0, the even form gives −c / 2 ×
    // (−2) and the odd form gives c / 2 × 2, which are both c.
    u -= 2.0;
    if (power % 2 == 0) return -c / 2.0 * (IntPow(u, power) - 2.0) + b;
    return c / 2.0 * (IntPow(u, power) + 2.0) + b;
}

double ExpoIn(double t, double b, double c, double d) {
    // The formula alone would leave c × 2⁻¹⁰ (about c / 1024) at t = 0, so the start is returned
    // exactly.
    if (t == 0.0) return b;
    return c * std::exp2(10.0 * (t / d - 1.0)) + b;
}

double ExpoOut(double t, double b, double c, double d) {
    // The formula alone would stop c / 1024 short of b + c at t = d.
    if (t == d) return b + c;
    return c * (1.0 - std::exp2(-10.0 * t / d)) + b;
}

double ExpoInOut(double t, double b, double c, double d) {
    if (t == 0.0) return b;
    if (t == d) return b + c;
    double u = t / (d / 2.0);
    // At the midpoint u = 1 this branch is skipped. The second branch then gives c / 2 × (2 − 1) =
    // c / 2, so the halves meet.
    if (u < 1.0) return c / 2.0 * std::exp2(10.0 * (u - 1.0)) + b;
    return c / 2.0 * (2.0 - std::exp2(-10.0 * (u - 1.0))) + b;
}

// sqrt of a slightly negative 1 − u² (t a hair past d) would be NaN; the
// curve's edge value is 0 there.
double RootOneMinusSquare(double u) { return std::sqrt(std::fmax(0.0, 1.0 - u * u)); }

double CircIn(double t, double b, double c, double d) {
    // u = 0 gives −c × (1 − 1) + b = b, and u = 1 gives −c × (0 − 1) + b = b + c.
    double u = t / d;
    return -c * (RootOneMinusSquare(u) - 1.0) + b;
}

double CircOut(double t, double b, double c, double d) {
    double u = t / d - 1.0;
    return c * RootOneMinusSquare(u) + b;
}

double CircInOut(double t, double b, double c, double d) {
    double u = t / (d / 2.0);
    if (u < 1.0) return -c / 2.0 * (RootOneMinusSquare(u) - 1.0) + b;
    u -= 2.0;
    return c / 2.0 * (RootOneMinusSquare(u) + 1.0) + b;
}

// The cosine falls from 1 towards 0 across the run, so the value climbs from b towards b + c.
double SineIn(double t, double b, double c, double d) { return -c * std::cos(t / d * kHalfPi) + c + b; }

double SineOut(double t, double b, double c, double d) { return c * std::sin(t / d * kHalfPi) + b; }

double SineInOut(double t, double b, double c, double d) {
    return -c / 2.0 * (std::cos(kPi * t / d) - 1.0) + b;
}

double BackIn(double t, double b, double c, double d, double s) {
    double u = t / d;
    // This dips below the start before rising. At u = 0.5 with the default s: 0.25 × (2.70158 ×
    // 0.5 − 1.70158) ≈ −0.0877, so the value is about b − 0.0877·c. At u = 1 the result is exactly
    // c + b.
    return c * u * u * ((s + 1.0) * u - s) + b;
}

double BackOut(double t, double b, double c, double d, double s) {
    double u = t / d - 1.0;
    return c * (u * u * ((s + 1.0) * u + s) + 1.0) + b;
}

double BackInOut(double t, double b, double c, double d, double s) {
    // Both halves use the widened overshoot. The default s becomes about 1.70158 × 1.525 ≈ 2.595.
    s *= kBackInOutFactor;
    double u = t / (d / 2.0);
    if (u < 1.0) return c / 2.0 * (u * u * ((s + 1.0) * u - s)) + b;
    u -= 2.0;
    return c / 2.0 * (u * u * ((s + 1.0) * u + s) + 2.0) + b;
}

// Amplitude and phase shift of the elastic curves for change c and period p.
struct CElasticShape {
    double amplitude;
    double shift;
};

CElasticShape ElasticShape(double c, double amplitude, double p) {
    // Without a usable amplitude the wave's amplitude is c itself. The shift p / 4 is what the
    // second formula gives when amplitude equals c, because asin(1) × p / 2π = p / 4.
    if (amplitude == 0.0 || amplitude < std::fabs(c)) return {c, p / 4.0};
    return {amplitude, p / kTwoPi * std::asin(c / amplitude)};
}

double ElasticIn(double t, double b, double c, double d, double amplitude, double period) {
    if (t == 0.0) return b;
    double u = t / d;
    if (u == 1.0) return b + c;
    // With a 1000 ms run and no period given, the period is 1000 × 0.3 ≈ 300 ms.
    double p = period != 0.0 ? period : d * kElasticPeriod;
    CElasticShape shape = ElasticShape(c, amplitude, p);
    u -= 1.0;
    return -(shape.amplitude * std::exp2(10.0 * u) * std::sin((u * d - shape.shift) * kTwoPi / p)) + b;
}

double ElasticOut(double t, double b, double c, double d, double amplitude, double period) {
    if (t == 0.0) return b;
    double u = t / d;
    if (u == 1.0) return b + c;
    double p = period != 0.0 ? period : d * kElasticPeriod;
    CElasticShape shape = ElasticShape(c, amplitude, p);
    return shape.amplitude * std::exp2(-10.0 * u) * std::sin((u * d - shape.shift) * kTwoPi / p) + c + b;
}

double ElasticInOut(double t, double b, double c, double d, double amplitude, double period) {
    if (t == 0.0) return b;
    double u = t / (d / 2.0);
    // u reaches 2 exactly when t = d, so the end value is returned exactly, as the first line does
    // for the start.
    if (u == 2.0) return b + c;
    double p = period != 0.0 ? period : d * kElasticInOutPeriod;
    CElasticShape shape = ElasticShape(c, amplitude, p);
    // After this shift u runs from −1 to 1. Its sign picks the rising first half or the settling
    // second half.
    u -= 1.0;
    double wave = std::sin((u * d - shape.shift) * kTwoPi / p);
    if (u < 0.0) return -0.5 * shape.amplitude * std::exp2(10.0 * u) * wave + b;
    return shape.amplitude * std::exp2(-10.0 * u) * wave * 0.5 + c + b;
}

double BounceOut(double t, double b, double c, double d) {
    // There are four parabolas of the same curvature. Their tops are 1 (at the end of the first
    // one), 0.75, 0.9375 and 0.984375. With u = 0.5 the second applies: (0.5 − 0.5455)² × 7.5625 +
    // 0.75 ≈ 0.7656.
    double u = t / d;
    if (u < kBounceBreak1) return c * (kBounceScale * u * u) + b;
    if (u < kBounceBreak2) {
        u -= kBounceOffset2;
        return c * (kBounceScale * u * u + 0.75) + b;
    }
    if (u < kBounceBreak3) {
        u -= kBounceOffset3;
        return c * (kBounceScale * u * u + 0.9375) + b;
    }
    u -= kBounceOffset4;
    return c * (kBounceScale * u * u + 0.984375) + b;
}

// The out-bounce is mirrored in both time and value: the in-curve at t equals c minus the
// out-curve at d − t.
double BounceIn(double t, double b, double c, double d) { return c - BounceOut(d - t, 0.0, c, d) + b; }

double BounceInOut(double t, double b, double c, double d) {
    // Each half runs its curve at double speed and half height. At t = d / 2 the second branch
    // starts with BounceOut(0) = 0, giving exactly b + c / 2.
    if (t < d / 2.0) return BounceIn(t * 2.0, 0.0, c, d) * 0.5 + b;
    return BounceOut(t * 2.0 - d, 0.0, c, d) * 0.5 + c * 0.5 + b;
}

}  // namespace

std::optional<int> FindEaseByName(std::string_view name) {
    // The scan compares exact text and stops at the first match. Table index i is curve i + 1, so
    // "easein_quad" at index 0 returns 1.
    for (int i = 0; i < kEaseCurveCount; ++i) {
        if (kEaseNames[i] == name) return i + 1;
    }
    return std::nullopt;
}

double Ease(int curve, double t, double b, double c, double d, double overshoot, double period) {
    // The negated test also catches a NaN duration, which would fail a plain d <= 0 check.
    if (!(d > 0.0)) return b + c;
    // Only the back curves take this default. The elastic curves get the raw value, and
    // ElasticShape treats 0 as "amplitude c".
    double s = overshoot != 0.0 ? overshoot : kBackOvershoot;
    switch (curve) {
        case 1: return PowerIn(t, b, c, d, 2);
        case 2: return PowerOut(t, b, c, d, 2);
        case 3: return PowerInOut(t, b, c, d, 2);
        case 4: return PowerIn(t, b, c, d, 3);
        case 5: return PowerOut(t, b, c, d, 3);
        case 6: return PowerInOut(t, b, c, d, 3);
        case 7: return PowerIn(t, b, c, d, 4);
        case 8: return PowerOut(t, b, c, d, 4);
        case 9: return PowerInOut(t, b, c, d, 4);
        case 10: return PowerIn(t, b, c, d, 5);
        case 11: return PowerOut(t, b, c, d, 5);
        case 12: return PowerInOut(t, b, c, d, 5);
        case 13: return ExpoIn(t, b, c, d);
        case 14: return ExpoOut(t, b, c, d);
        case 15: return ExpoInOut(t, b, c, d);
        case 16: return CircIn(t, b, c, d);
        case 17: return CircOut(t, b, c, d);
        case 18: return CircInOut(t, b, c, d);
        case 19: return SineIn(t, b, c, d);
        case 20: return SineOut(t, b, c, d);
        case 21: return SineInOut(t, b, c, d);
        case 22: return BackIn(t, b, c, d, s);
        case 23: return BackOut(t, b, c, d, s);
        case 24: return BackInOut(t, b, c, d, s);
        case 25: return ElasticIn(t, b, c, d, overshoot, period);
        case 26: return ElasticOut(t, b, c, d, overshoot, period);
        case 27: return ElasticInOut(t, b, c, d, overshoot, period);
        case 28: return BounceIn(t, b, c, d);
        case 29: return BounceOut(t, b, c, d);
        case 30: return BounceInOut(t, b, c, d);
        // Curve 0 and every number outside 1..30 end here. For example, t = 250, d = 1000, c = 80,
        // b = 10 gives 30.
        default: return c * t / d + b;
    }
}

}  // namespace korvane
