// CMatrix2D: elementary steps, normalisation and inversion.
#include "display/matrix_2d.h"

#include <cmath>

namespace korvane {
namespace {

// Zeroes any entry whose magnitude is below kEpsilon, so a float cos(90°) of about -4e-8 becomes
// exactly 0.
float Clean(float v) { return std::fabs(v) < CMatrix2D::kEpsilon ? 0.0f : v; }

}  // namespace

// All six entries are cleaned, the translation column included.
void CMatrix2D::Normalise() {
    m00 = Clean(m00);
    m01 = Clean(m01);
    m02 = Clean(m02);
    m10 = Clean(m10);
    m11 = Clean(m11);
    m12 = Clean(m12);
}

void CMatrix2D::Translate(float x, float y) {
    // The translation applies before the current linear part, so the offset is mapped through it:
    // after Scale(2, 2), Translate(3, 0) adds 6 to m02.
    m02 += m00 * x + m01 * y;
    m12 += m10 * x + m11 * y;
    Normalise();
}

void CMatrix2D::Rotate(float degrees) {
    // The angle constant is a float on purpose: results match what the
    // scripts were authored against to the last bit.
    const float theta = degrees / 180.0f * 3.1415927f;
    const float c = std::cos(theta), s = std::sin(theta);
    // Right-multiplies by [c −s; s c], mixing the two columns; the translation column is left
    // untouched.
    const float n00 = m00 * c + m01 * s, n01 = m01 * c - m00 * s;
    const float n10 = m10 * c + m11 * s, n11 = m11 * c - m10 * s;
    m00 = n00;
    m01 = n01;
    m10 = n10;
    m11 = n11;
    Normalise();
}

void CMatrix2D::Scale(float sx, float sy) {
    // Scales column 0 by sx and column 1 by sy; the translation is unchanged because the scale
    // acts on the point first.
    m00 *= sx;
    m10 *= sx;
    m01 *= sy;
    m11 *= sy;
    Normalise();
}

void CMatrix2D::MirrorX() {
    m00 = -m00;
    m10 = -m10;
    Normalise();
}

void CMatrix2D::MirrorY() {
    m01 = -m01;
    m11 = -m11;
    Normalise();
}

void CMatrix2D::Multiply(const CMatrix2D& o) {
    // A copy is needed because every new entry reads the old ones.
    const CMatrix2D a = *this;
    m00 = a.m00 * o.m00 + a.m01 * o.m10;
    m01 = a.m00 * o.m01 + a.m01 * o.m11;
    m02 = a.m00 * o.m02 + a.m01 * o.m12 + a.m02;
    m10 = a.m10 * o.m00 + a.m11 * o.m10;
    m11 = a.m10 * o.m01 + a.m11 * o.m11;
    m12 = a.m10 * o.m02 + a.m11 * o.m12 + a.m12;
    Normalise();
}

bool CMatrix2D::Invert(CMatrix2D& out) const {
    // The determinant is computed in double to lessen cancellation; a zero or non-finite value
    // returns true and leaves out unchanged.
    const double det = double(m00) * m11 - double(m01) * m10;
    if (det == 0 || !std::isfinite(det)) {
        return true;
    }
    const double i00 = m11 / det, i01 = -m01 / det, i10 = -m10 / det, i11 = m00 / det;
    out.m00 = float(i00);
    out.m01 = float(i01);
    out.m10 = float(i10);
    out.m11 = float(i11);
    // The inverse translation is the inverse linear part applied to the old translation, negated.
    out.m02 = float(-(i00 * m02 + i01 * m12));
    out.m12 = float(-(i10 * m02 + i11 * m12));
    // A finite determinant can still give a translation that overflows a float; then true is
    // returned, with out already written.
    return !std::isfinite(out.m02) || !std::isfinite(out.m12);
}

}  // namespace korvane
