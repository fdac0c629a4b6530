// CMatrix2D: the 2x3 affine matrix of the display tree.
#pragma once

#include "base/rect.h"
#include "gfx/affine_2d.h"

namespace korvane {

// x' = m00 x + m01 y + m02, y' = m10 x + m11 y + m12, in 32-bit floats.
// Every elementary operation right-multiplies (the new step applies to the
// point first) and then normalises: entries closer to 0 than float epsilon
// become exactly 0, so a rotation by 90 degrees gives a clean axis swap and
// "is the linear part identity" stays a plain comparison.
class CMatrix2D {
public:
    static constexpr float kEpsilon = 1.1920929e-7f;

    CMatrix2D() = default;
    CMatrix2D(float a00, float a01, float a02, float a10, float a11, float a12)
        : m00(a00), m01(a01), m02(a02), m10(a10), m11(a11), m12(a12) {}
    virtual ~CMatrix2D() = default;
    CMatrix2D(const CMatrix2D&) = default;
    CMatrix2D& operator=(const CMatrix2D&) = default;

    void Translate(float x, float y);
    // Degrees; positive turns clockwise on screen (y points down).
    void Rotate(float degrees);
    void Scale(float sx, float sy);
    void MirrorX();  // negates column 0
    void MirrorY();  // negates column 1
    // this := this × other (other applies to the point first).
    void Multiply(const CMatrix2D& other);
    void Normalise();

    TPoint<float> Apply(float x, float y) const { return {m00 * x + m01 * y + m02, m10 * x + m11 * y + m12}; }
    // Returns true (failure) when the matrix is singular or not finite.
    bool Invert(CMatrix2D& out) const;
    bool IsLinearIdentity() const { return m00 == 1 && m01 == 0 && m10 == 0 && m11 == 1; }
    bool SameLinearPart(const CMatrix2D& o) const {
        return m00 == o.m00 && m01 == o.m01 && m10 == o.m10 && m11 == o.m11;
    }
    bool operator==(const CMatrix2D& o) const { return SameLinearPart(o) && m02 == o.m02 && m12 == o.m12; }
    // The same transform for the drawing code of the graphics backend.
    SAffine2D ToAffine() const { return {m00, m10, m01, m11, m02, m12}; }

    float m00 = 1, m01 = 0, m02 = 0;
    float m10 = 0, m11 = 1, m12 = 0;
};

}  // namespace korvane
