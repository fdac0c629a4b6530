// PrepareImage: placement, clipping, masks and sampling against a slow reference.
#include "gfx/resampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace korvane {
namespace {

std::shared_ptr<CSurface> RandomImage(int w, int h, int kind, uint32_t seed) {
    auto s = std::make_shared<CSurface>();
    EXPECT_FALSE(s->Create(w, h, kind, 0));
    std::mt19937 random(seed);
    for (int y = 0; y < h; ++y) {
        for (int i = 0; i < s->GetPitch(); ++i) {
            s->GetRow(y)[i] = uint8_t(random());
        }
    }
    return s;
}

SResampleRequest Request(std::shared_ptr<CSurface> image, SAffine2D world) {
    SResampleRequest r;
    r.image = std::move(image);
    r.world = world;
    r.targetWidth = 200;
    r.targetHeight = 200;
    return r;
}

// Slow reference: every pixel's 16.16 position computed by multiplication
// from the rounded start and steps (no stepping), every neighbour looked up
// with explicit checks.
void ExpectMatchesReference(const SResampleRequest& r, const SPreparedImage& got) {
    const ISurface& image = *r.image;
    const bool clipped = r.clip.width != 0;
    const int ox = clipped ? r.clip.left : 0, oy = clipped ? r.clip.top : 0;
    const int w = clipped ? r.clip.width : image.GetWidth(), h = clipped ? r.clip.height : image.GetHeight();
    SAffine2D inv;
    ASSERT_FALSE(r.world.Invert(inv));
    const auto start = inv.Apply(got.dest.left + 0.5, got.dest.top + 0.5);
    const auto fixed = [](double v) { return int64_t(std::llround(v * 65536.0)); };
    auto fetch = [&](int x, int y, int c) -> int {
        const bool inside = x >= std::max(ox, 0) && x < std::min(ox + w, image.GetWidth()) &&
                            y >= std::max(oy, 0) && y < std::min(oy + h, image.GetHeight());
        if (!inside) return 0;
        if (c == 4) return r.mask ? r.mask->GetRow(y)[x] : 255;
        if (c == 3 && image.GetPixelBits() == 1) return 255;
        return image.GetRow(y)[x * 4 + c];
    };
    for (int j = 0; j < got.dest.height; ++j) {
        for (int i = 0; i < got.dest.width; ++i) {
            const int64_t u = fixed(start.x - 0.5 + ox) + i * fixed(inv.a) + j * fixed(inv.c);
            const int64_t v = fixed(start.y - 0.5 + oy) + i * fixed(inv.b) + j * fixed(inv.d);
            int value[5];
            if (r.world.IsLinearIdentity()) {
                const int x = int(std::floor((double(u) + 32768.0) / 65536.0));
                const int y = int(std::floor((double(v) + 32768.0) / 65536.0));
                for (int c = 0; c < 5; ++c) value[c] = fetch(x, y, c);
            } else {
                const int x = int(std::floor(double(u) / 65536.0)), y = int(std::floor(double(v) / 65536.0));
                const int fx = int((u - int64_t(x) * 65536) / 256), fy = int((v - int64_t(y) * 65536) / 256);
                for (int c = 0; c < 5; ++c) {
                    const int sum = ((256 - fx) * (256 - fy) / 256 + 1) * fetch(x, y, c) +
                                    (fx * (256 - fy) / 256 + 1) * fetch(x + 1, y, c) +
                                    ((256 - fx) * fy / 256 + 1) * fetch(x, y + 1, c) +
                                    (fx * fy / 256 + 1) * fetch(x + 1, y + 1, c);
                    value[c] = std::min(sum / 256, 255);
                }
            }
            if (r.mask) value[3] = value[3] * (value[4] + 1) / 256;
            const uint8_t* p = got.surface->GetRow(j) + i * 4;
            for (int c = 0; c < 4; ++c) {
                ASSERT_EQ(p[c], value[c]) << "pixel " << i << "," << j << " channel " << c;
            }
        }
    }
}

TEST(PrepareImage, PureTranslationSharesTheImage) {
    auto image = RandomImage(8, 6, ISurface::kPixelBits32Alpha, 1);
    const SPreparedImage got = PrepareImage(Request(image, SAffine2D::Translation(10, -3)));
    ASSERT_FALSE(got.empty);
    EXPECT_EQ(got.surface.get(), image.get());
    EXPECT_EQ(got.dest.left, 10);
    EXPECT_EQ(got.dest.top, -3);
    EXPECT_EQ(got.dest.width, 8);
    EXPECT_EQ(got.dest.height, 6);
}

TEST(PrepareImage, ClipCopiesNearestPixels) {
    auto image = RandomImage(8, 8, ISurface::kPixelBits32Alpha, 2);
    SResampleRequest r = Request(image, SAffine2D::Translation(10, 20));
    r.clip = TRect<int>::FromSize(2, 3, 4, 2);
    const SPreparedImage got = PrepareImage(r);
    ASSERT_FALSE(got.empty);
    ASSERT_NE(got.surface.get(), image.get());
    EXPECT_EQ(got.dest.left, 10);
    EXPECT_EQ(got.dest.top, 20);
    ASSERT_EQ(got.dest.width, 4);
    ASSERT_EQ(got.dest.height, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(got.surface->GetPixel({x, y}), image->GetPixel({x + 2, y + 3}));
        }
    }
}

TEST(PrepareImage, MaskScalesAlphaOfOpaqueImage) {
    auto image = RandomImage(4, 4, ISurface::kPixelBits32Opaque, 3);
    auto mask = std::make_shared<CSurface>();
    ASSERT_FALSE(mask->Create(4, 4, ISurface::kPixelBits8, 0));
    const uint8_t values[4] = {0, 127, 128, 255};
    for (int y = 0; y < 4; ++y) {
        std::copy_n(values, 4, mask->GetRow(y));
    }
    SResampleRequest r = Request(image, SAffine2D::Translation(1, 1));
    r.mask = mask;
    const SPreparedImage got = PrepareImage(r);
    ASSERT_FALSE(got.empty);
    EXPECT_EQ(got.surface->GetPixelBits(), ISurface::kPixelBits32Alpha);
    for (int x = 0; x < 4; ++x) {
        const uint8_t* p = got.surface->GetRow(2) + x * 4;
        EXPECT_EQ(p[3], 255 * (values[x] + 1) >> 8) << x;  // 0, 127, 128, 255
        EXPECT_EQ(p[0], image->GetRow(2)[x * 4]);
    }
}

TEST(PrepareImage, RotationByNinetyDegreesSwapsTheBounds) {
    auto image = RandomImage(3, 2, ISurface::kPixelBits32Alpha, 4);
    const SPreparedImage got =
        PrepareImage(Request(image, SAffine2D::Translation(2, 0) * SAffine2D::Rotation(90)));
    ASSERT_FALSE(got.empty);
    EXPECT_EQ(got.dest.left, 0);
    EXPECT_EQ(got.dest.top, 0);
    EXPECT_EQ(got.dest.width, 2);
    EXPECT_EQ(got.dest.height, 3);
}

TEST(PrepareImage, ClampsToTargetAndSkipsWhatIsOutside) {
    auto image = RandomImage(50, 50, ISurface::kPixelBits32Alpha, 5);
    SResampleRequest r = Request(image, SAffine2D::Translation(180, -10) * SAffine2D::Scaling(2, 2));
    SPreparedImage got = PrepareImage(r);
    ASSERT_FALSE(got.empty);
    EXPECT_EQ(got.dest.left, 181);
    EXPECT_EQ(got.dest.top, 0);
    EXPECT_EQ(got.dest.right, 199);
    EXPECT_EQ(got.dest.bottom, 89);  // 49.5 × 2 − 10
    r.world = SAffine2D::Translation(300, 0) * SAffine2D::Scaling(2, 2);
    EXPECT_TRUE(PrepareImage(r).empty);
}

TEST(PrepareImage, RefusesEightBitImagesAndSingularTransforms) {
    EXPECT_TRUE(PrepareImage(Request(RandomImage(4, 4, ISurface::kPixelBits8, 6), {})).empty);
    EXPECT_TRUE(PrepareImage(Request(RandomImage(4, 4, 2, 7), SAffine2D::Scaling(0, 1))).empty);
    EXPECT_TRUE(PrepareImage(Request(nullptr, {})).empty);
}

TEST(PrepareImage, MatchesSlowReference) {
    struct SCase {
        const char* name;
        SAffine2D world;
        bool clip, mask;
        int kind;
    };
    const SCase cases[] = {
        {"rotated", SAffine2D::Translation(100, 90) * SAffine2D::Rotation(33), false, false, 2},
        {"scaled up", SAffine2D::Translation(-7.3, 4.6) * SAffine2D::Scaling(2.7, 1.9), false, false, 2},
        {"scaled down opaque", SAffine2D::Translation(3, 3) * SAffine2D::Scaling(0.37, 0.41), false, false, 1},
        {"rotated, clip and mask", SAffine2D::Translation(50, 60) * SAffine2D::Rotation(-71) * SAffine2D::Scaling(1.3, 1.3),
         true, true, 2},
        {"translated, clip and mask", SAffine2D::Translation(-5.25, 7.75), true, true, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = RandomImage(61, 47, c.kind, 8);
        SResampleRequest r = Request(image, c.world);
        if (c.clip) r.clip = TRect<int>::FromSize(5, 4, 40, 30);
        if (c.mask) r.mask = RandomImage(61, 47, ISurface::kPixelBits8, 9);
        const SPreparedImage got = PrepareImage(r);
        ASSERT_FALSE(got.empty);
        ASSERT_NE(got.surface.get(), image.get());
        ExpectMatchesReference(r, got);
    }
}

}  // namespace
}  // namespace korvane
