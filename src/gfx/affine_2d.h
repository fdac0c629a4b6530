// Minimal 2D affine transform for drawing (the display tree has its own matrix).
#pragma once

#include <cmath>

#include "base/rect.h"

namespace korvane {

// x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct SAffine2D {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static SAffine2D Translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static SAffine2D Scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Degrees, clockwise on screen (y grows downwards).
    static SAffine2D Rotation(double degrees) {
        const double r = degrees * (3.14159265358979323846 / 180.0);
        const double cs = std::cos(r), sn = std::sin(r);
        return {cs, sn, -sn, cs, 0, 0};
    }

    // The transform that applies `inner` first, then this one.
    SAffine2D operator*(const SAffine2D& inner) const {
        return {a * inner.a + c * inner.b, b * inner.a + d * inner.b, a * inner.c + c * inner.d,
                b * inner.c + d * inner.d, a * inner.tx + c * inner.ty + tx, b * inner.tx + d * inner.ty + ty};
    }
    TPoint<double> Apply(double x, double y) const { return {a * x + c * y + tx, b * x + d * y + ty}; }
    bool IsLinearIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1; }
    // Returns true (failure) for a singular or non-finite transform.
    bool Invert(SAffine2D& out) const {
        const double det = a * d - b * c;
        if (det == 0 || !std::isfinite(det)) {
            return true;
        }
        out.a = d / det;
        out.b = -b / det;
        out.c = -c / det;
        out.d = a / det;
        out.tx = -(out.a * tx + out.c * ty);
        out.ty = -(out.b * tx + out.d * ty);
        return false;
    }
};

}  // namespace korvane
