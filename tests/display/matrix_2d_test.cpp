// CMatrix2D: normalisation, inversion, and the order of the local transform.
#include "display/matrix_2d.h"

#include <gtest/gtest.h>

#include <cmath>

#include "display/display_object.h"

namespace korvane {
namespace {

TEST(CMatrix2D, StartsAsIdentity) {
    const CMatrix2D m;
    EXPECT_TRUE(m.IsLinearIdentity());
    EXPECT_EQ(m.m02, 0.0f);
    EXPECT_EQ(m.m12, 0.0f);
}

TEST(CMatrix2D, QuarterTurnsLeaveExactZeros) {
    // cos(90°) in float is about −4.4e-8: below epsilon, so it must vanish.
    for (float degrees : {90.0f, -90.0f, 180.0f, 270.0f}) {
        CMatrix2D m;
        m.Rotate(degrees);
        SCOPED_TRACE(degrees);
        for (float v : {m.m00, m.m01, m.m10, m.m11}) {
            EXPECT_TRUE(v == 0.0f || v == 1.0f || v == -1.0f) << v;
        }
    }
    CMatrix2D m;
    m.Rotate(90);
    const TPoint<float> p = m.Apply(1, 0);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 1.0f);  // +x turns onto +y: clockwise with y down
}

TEST(CMatrix2D, TinyEntriesAreFlushedAfterEveryStep) {
    CMatrix2D m;
    m.Translate(1e-8f, 5e-8f);
    EXPECT_EQ(m.m02, 0.0f);
    EXPECT_EQ(m.m12, 0.0f);
    m.Scale(1e-8f, 1);
    EXPECT_EQ(m.m00, 0.0f);
    m = CMatrix2D();
    m.Translate(2e-7f, 0);  // above epsilon: kept
    EXPECT_EQ(m.m02, 2e-7f);
}

TEST(CMatrix2D, InverseUndoesAndSingularFails) {
    CMatrix2D m;
    m.Translate(10, -4);
    m.Rotate(30);
    m.Scale(2, 0.5f);
    CMatrix2D inverse;
    ASSERT_FALSE(m.Invert(inverse));
    const TPoint<float> p = m.Apply(3, 7);
    const TPoint<float> back = inverse.Apply(p.x, p.y);
    EXPECT_NEAR(back.x, 3, 1e-4);
    EXPECT_NEAR(back.y, 7, 1e-4);
    CMatrix2D flat;
    flat.Scale(0, 1);
    EXPECT_TRUE(flat.Invert(inverse));
}

// The local transform moves to left/top, pivots around the anchor, rotates,
// scales, mirrors and moves back by the anchor. The expected point is built
// step by step on the point itself (innermost step first).
TEST(CMatrix2D, LocalTransformOrder) {
    struct SCase {
        float left, top, ax, ay, rotate, sx, sy;
        bool rx, ry;
    };
    const SCase cases[] = {
        {5, 7, 0, 0, 0, 1, 1, false, false},     {5, 7, 2, 3, 90, 1, 1, false, false},
        {-3, 4, 4, 2, 0, 2, 3, false, false},    {10, 20, 4, 2, 90, 2, 1, true, false},
        {1, 2, 3, 4, 30, 1.5f, 0.5f, true, true}, {0, 0, 8, 8, -45, 1, 2, false, true},
    };
    for (const SCase& c : cases) {
        CDisplayObject object;
        object.SetLeft(c.left);
        object.SetTop(c.top);
        object.SetAnchorX(c.ax);
        object.SetAnchorY(c.ay);
        object.SetRotate(c.rotate);
        object.SetXScale(c.sx);
        object.SetYScale(c.sy);
        object.SetReverseX(c.rx);
        object.SetReverseY(c.ry);
        CMatrix2D m;
        object.ApplyLocalTransform(m);
        for (const TPoint<float> q : {TPoint<float>{0, 0}, TPoint<float>{3, 1}, TPoint<float>{-2, 5}}) {
            double x = q.x - c.ax, y = q.y - c.ay;
            if (c.rx) x = -x;
            if (c.ry) y = -y;
            x *= c.sx;
            y *= c.sy;
            const double r = c.rotate * 3.14159265358979 / 180;
            const double rx = std::cos(r) * x - std::sin(r) * y, ry = std::sin(r) * x + std::cos(r) * y;
            const TPoint<float> p = m.Apply(q.x, q.y);
            SCOPED_TRACE(testing::Message() << "rotate " << c.rotate << " point " << q.x << "," << q.y);
            EXPECT_NEAR(p.x, rx + c.ax + c.left, 1e-4);
            EXPECT_NEAR(p.y, ry + c.ay + c.top, 1e-4);
        }
    }
}

}  // namespace
}  // namespace korvane
