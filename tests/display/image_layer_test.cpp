// CLayer: software drawing (clip, mirror, rotation, scale, screen edges) and hit testing.
#include "display/image_layer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "display_test_support.h"

namespace korvane {
namespace {

using test::SetPixel;
using test::SolidImage;
using test::SScriptedPointer;
using test::SSoftwareTarget;

struct SLayerFixture {
    SSoftwareTarget target;
    std::shared_ptr<CDisplayContext> context;
    std::shared_ptr<SScriptedPointer> pointer = std::make_shared<SScriptedPointer>();

    SLayerFixture(int w, int h) : target(w, h), context(std::make_shared<CDisplayContext>(target.renderer)) {
        context->SetPointerState(pointer);
    }
    std::shared_ptr<CLayer> Layer(std::shared_ptr<ISurface> image) {
        auto layer = std::make_shared<CLayer>(context);
        layer->SetImage(std::move(image));
        return layer;
    }
    void Draw(CLayer& layer) {
        target.renderer->Clear();
        layer.Render(CMatrix2D(), 1);
        layer.ClearDirty();
    }
};

// A w × h opaque image whose pixel (x, y) has R = 40x + 1, G = 40y + 1, B = 7.
std::shared_ptr<ISurface> Gradient(int w, int h) {
    auto image = SolidImage(w, h, ISurface::kPixelBits32Opaque, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            SetPixel(*image, x, y, 0xFF000000u | uint32_t(40 * x + 1) << 16 | uint32_t(40 * y + 1) << 8 | 7u);
        }
    }
    return image;
}

uint32_t GradientRgb(int x, int y) { return uint32_t(40 * x + 1) << 16 | uint32_t(40 * y + 1) << 8 | 7u; }

TEST(CLayer, TranslatedImageIsCopiedUnchanged) {
    SLayerFixture f(16, 12);
    auto layer = f.Layer(Gradient(4, 3));
    layer->SetLeft(5);
    layer->SetTop(2);
    f.Draw(*layer);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool inside = x >= 5 && x < 9 && y >= 2 && y < 5;
            EXPECT_EQ(f.target.Rgb(x, y), inside ? GradientRgb(x - 5, y - 2) : 0u) << x << "," << y;
        }
    }
}

TEST(CLayer, ClipDrawsOnlyTheClippedPartAtTheLayerPosition) {
    SLayerFixture f(16, 12);
    auto layer = f.Layer(Gradient(6, 5));
    layer->SetClip(TRect<float>::FromSize(2, 1, 3, 2));
    layer->SetLeft(4);
    layer->SetTop(4);
    EXPECT_FLOAT_EQ(layer->GetWidth(), 3);
    EXPECT_FLOAT_EQ(layer->GetHeight(), 2);
    f.Draw(*layer);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool inside = x >= 4 && x < 7 && y >= 4 && y < 6;
            EXPECT_EQ(f.target.Rgb(x, y), inside ? GradientRgb(2 + x - 4, 1 + y - 4) : 0u) << x << "," << y;
        }
    }
}

// Mirroring goes through the bilinear path; with pixel centres landing on
// pixel centres the result is the mirrored pixel, give or take the small
// weight every neighbour keeps (+1), so channels may be up to 3 higher.
TEST(CLayer, ClipAndMirrorDrawTheClippedPartReversed) {
    SLayerFixture f(16, 12);
    auto layer = f.Layer(Gradient(6, 5));
    layer->SetClip(TRect<float>::FromSize(1, 1, 4, 3));
    layer->SetLeft(3);
    layer->SetTop(2);
    layer->SetAnchorX(2);  // mirror about the middle of the 4-wide clip, in place
    layer->SetReverseX(true);
    f.Draw(*layer);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool inside = x >= 3 && x < 7 && y >= 2 && y < 5;
            const uint32_t got = f.target.Rgb(x, y);
            if (!inside) {
                EXPECT_EQ(got, 0u) << x << "," << y;
                continue;
            }
            const uint32_t want = GradientRgb(1 + (3 - (x - 3)), 1 + (y - 2));
            for (int shift : {0, 8, 16}) {
                const int d = test::Channel(got, shift) - test::Channel(want, shift);
                EXPECT_TRUE(d >= 0 && d <= 3) << x << "," << y << " channel " << shift << " off by " << d;
            }
        }
    }
}

// Anchor, rotation and scale: each window pixel centre is mapped back into
// the image by undoing the transform step by step; pixels whose bilinear
// neighbours are all red (all blue) must be pure red (blue), pixels whose
// neighbours all lie outside the image must stay black.
TEST(CLayer, AnchorRotateAndScaleLandWhereTheGeometrySays) {
    SLayerFixture f(40, 40);
    auto image = SolidImage(8, 4, ISurface::kPixelBits32Opaque, 0xFFFF0000u);  // red
    for (int y = 0; y < 4; ++y) {
        for (int x = 4; x < 8; ++x) {
            SetPixel(*image, x, y, 0xFF0000FFu);  // blue right half
        }
    }
    auto layer = f.Layer(image);
    const float left = 12, top = 9, ax = 4, ay = 2, angle = 90, sx = 2, sy = 1.5f;
    layer->SetLeft(left);
    layer->SetTop(top);
    layer->SetAnchorX(ax);
    layer->SetAnchorY(ay);
    layer->SetRotate(angle);
    layer->SetXScale(sx);
    layer->SetYScale(sy);
    f.Draw(*layer);

    const double r = angle * 3.14159265358979 / 180, c = std::cos(r), s = std::sin(r);
    const double eps = 0.02;
    int red = 0, blue = 0, black = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            const double qx = x + 0.5 - (ax + left), qy = y + 0.5 - (ay + top);
            const double ux = (c * qx + s * qy) / sx + ax, uy = (-s * qx + c * qy) / sy + ay;
            const double a = ux - 0.5, b = uy - 0.5;  // bilinear sample position
            const int loX = int(std::floor(a - eps)), hiX = int(std::floor(a + eps)) + 1;
            const int loY = int(std::floor(b - eps)), hiY = int(std::floor(b + eps)) + 1;
            const uint32_t got = f.target.Rgb(x, y);
            if (hiX < 0 || loX >= 8 || hiY < 0 || loY >= 4) {
                EXPECT_EQ(got, 0u) << x << "," << y;
                ++black;
            } else if (loY >= 0 && hiY <= 3 && loX >= 0 && hiX <= 3) {
                EXPECT_EQ(got, 0xFF0000u) << x << "," << y;
                ++red;
            } else if (loY >= 0 && hiY <= 3 && loX >= 4 && hiX <= 7) {
                EXPECT_EQ(got, 0x0000FFu) << x << "," << y;
                ++blue;
            }
        }
    }
    // The 8 × 4 image becomes 16 × 6 turned upright: 6 wide, 16 tall.
    EXPECT_GT(red, 10);
    EXPECT_GT(blue, 10);
    EXPECT_GT(black, 1000);
    // Red (image left) ends up above blue after a clockwise quarter turn.
    EXPECT_EQ(f.target.Rgb(int(left + ax) - 1, int(top + ay) - 5), 0xFF0000u);
    EXPECT_EQ(f.target.Rgb(int(left + ax) - 1, int(top + ay) + 5), 0x0000FFu);
}

TEST(CLayer, LayerHalfOutsideIsClippedAndFullyOutsideDrawsNothing) {
    SLayerFixture f(16, 12);
    auto layer = f.Layer(Gradient(6, 6));
    layer->SetLeft(-3);
    layer->SetTop(9);
    f.Draw(*layer);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool inside = x < 3 && y >= 9;
            EXPECT_EQ(f.target.Rgb(x, y), inside ? GradientRgb(x + 3, y - 9) : 0u) << x << "," << y;
        }
    }
    layer->SetLeft(20);    // a 10° turn about the top-left swings 1 pixel left
    layer->SetRotate(10);  // outside through the resampling path as well
    f.Draw(*layer);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 16; ++x) {
            EXPECT_EQ(f.target.Rgb(x, y), 0u);
        }
    }
}

TEST(CLayer, EightBitImageAndZeroScaleDrawNothing) {
    SLayerFixture f(8, 8);
    auto grey = f.Layer(SolidImage(4, 4, ISurface::kPixelBits8, 0xFF));
    f.Draw(*grey);
    auto flat = f.Layer(SolidImage(4, 4, ISurface::kPixelBits32Opaque, 0xFFFFFFFF));
    flat->SetXScale(0);
    f.target.renderer->Clear();
    flat->Render(CMatrix2D(), 1);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(f.target.Rgb(x, y), 0u);
        }
    }
}

TEST(CLayer, MaskNeedsMatchingSizeAndDepth) {
    SLayerFixture f(8, 8);
    auto layer = f.Layer(SolidImage(4, 4, ISurface::kPixelBits32Opaque, 0xFF102030));
    EXPECT_TRUE(layer->SetMask(SolidImage(3, 4, ISurface::kPixelBits8, 0)));
    EXPECT_TRUE(layer->SetMask(SolidImage(4, 4, ISurface::kPixelBits32Alpha, 0)));
    EXPECT_EQ(layer->GetMask(), nullptr);
    auto mask = SolidImage(4, 4, ISurface::kPixelBits8, 0);
    EXPECT_FALSE(layer->SetMask(mask));
    EXPECT_EQ(layer->GetMask(), mask);
    f.Draw(*layer);  // mask 0 everywhere: (0 + 1) >> 8 leaves nothing visible
    EXPECT_EQ(f.target.Rgb(1, 1), 0u);
    layer->SetImage(SolidImage(4, 4, ISurface::kPixelBits32Opaque, 0xFF102030));
    EXPECT_EQ(layer->GetMask(), nullptr);  // a new image drops the mask
    f.Draw(*layer);
    EXPECT_EQ(f.target.Rgb(1, 1), 0x102030u);
    EXPECT_FALSE(layer->SetMask(nullptr));
}

TEST(CLayer, HitTestHonoursBoundsClipAndThreshold) {
    SLayerFixture f(32, 32);
    auto image = SolidImage(8, 4, ISurface::kPixelBits32Alpha, 0x64FFFFFFu);  // alpha 100
    for (int y = 0; y < 4; ++y) {
        for (int x = 4; x < 8; ++x) {
            SetPixel(*image, x, y, 0xC8FFFFFFu);  // alpha 200 on the right half
        }
    }
    auto layer = f.Layer(image);
    layer->SetLeft(10);
    layer->SetTop(10);
    layer->Update(CMatrix2D(), 1);
    struct SCase {
        float x, y;
        int threshold;
        bool hit;
    };
    const SCase cases[] = {
        {10, 10, 0, true},    {17, 13, 0, true},  {18, 13, 0, false}, {9, 10, 0, false}, {10, 14, 0, false},
        {11, 11, 128, false}, {15, 11, 128, true}, {15, 11, 200, true}, {15, 11, 201, false},
    };
    for (const SCase& c : cases) {
        layer->SetClickableThreshold(c.threshold);
        f.pointer->cursor = {c.x, c.y};
        EXPECT_EQ(layer->HitTest(), c.hit) << c.x << "," << c.y << " threshold " << c.threshold;
    }
    layer->SetClickableThreshold(0);
    layer->SetClip(TRect<float>::FromSize(4, 0, 2, 2));  // now 2 × 2 from image (4, 0)
    layer->Update(CMatrix2D(), 1);
    f.pointer->cursor = {11, 11};
    EXPECT_TRUE(layer->HitTest());
    f.pointer->cursor = {12, 11};
    EXPECT_FALSE(layer->HitTest());
}

TEST(CLayer, ZeroScaleLayerIsNeverHit) {
    SLayerFixture f(16, 16);
    auto layer = f.Layer(SolidImage(8, 8, ISurface::kPixelBits32Opaque, 0xFFFFFFFF));
    int clicks = 0;
    layer->SetEventHandler(kEventClick, {[&clicks] { ++clicks; }, false});
    f.pointer->ClickAt(2, 2);
    layer->Update(CMatrix2D(), 1);
    EXPECT_EQ(clicks, 1);
    f.context->BeginFrame();
    layer->Update(CMatrix2D(), 1);
    EXPECT_EQ(clicks, 2);  // a new frame: the click is free again
    layer->SetXScale(0);
    f.context->BeginFrame();
    layer->Update(CMatrix2D(), 1);
    EXPECT_EQ(clicks, 2);
}

}  // namespace
}  // namespace korvane
