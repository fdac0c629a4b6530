// PrepareImage: placement, clipping, masks and sampling against a slow reference.
#include "gfx/resampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace korvane {
namespace {

// The seed makes each image reproducible. Every byte is random, including the alpha bytes of
// opaque images, which the reference reads as 255 instead.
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

// Every test draws into a 200×200 target, and the request's other fields keep their defaults.
SResampleRequest Request(std::shared_ptr<CSurface> image, SAffine2D world) {
    SResampleRequest r;
    r.image = std::move(image);
    r.world = world;
    r.targetWidth = 200;
    r.targetHeight = 200;
    return r;
}

// Slow reference written from the rules in resampler.h: placement from the
// mapped corner pixel centres, every position computed by multiplication
// from the rounded start and steps (no stepping), every neighbour looked up
// with explicit checks.
struct SReference {
    // empty stays true until a placement survives every check. For copies, pixels holds four bytes
    // per destination pixel, row after row.
    bool empty = true;
    bool shared = false;  // the image itself is drawn
    TRect<int> dest;
    int kind = 0;
    std::vector<uint8_t> pixels;  // dest.width × dest.height × 4
};

// 2^28 keeps floored coordinates inside int, and scaled by 65536 for 16.16 it stays near 2^44, far
// inside int64.
constexpr double kLimit = double(1 << 28);

// NaN and anything at or below −2^28 give −2^28, and anything above 2^28 gives 2^28. Other values
// are floored, so −0.5 gives −1.
int FloorLimited(double v) {
    if (std::isnan(v) || v <= -kLimit) return -int(kLimit);
    return v > kLimit ? int(kLimit) : int(std::floor(v));
}

// Converts to 16.16 fixed point, rounding to nearest after clamping, so 1.5 becomes 98304.
int64_t Fixed(double v) { return int64_t(std::llround(std::clamp(v, -kLimit, kLimit) * 65536.0)); }

// Dividing as double before flooring rounds negatives down: −1 in 16.16 (just below zero) gives
// −1, where integer division would give 0.
int64_t Floor16(int64_t v) { return int64_t(std::floor(double(v) / 65536.0)); }

SReference Reference(const SResampleRequest& r) {
    SReference out;
    const ISurface* image = r.image.get();
    // A null image, an 8-bit image or one with no pixel rows gives nothing to draw.
    if (!image || image->GetPixelBits() == ISurface::kPixelBits8 || !image->GetRow(0)) return out;
    const ISurface* mask = r.mask.get();
    // A mask counts only if it is 8-bit and the size of the whole image, not of the clip;
    // otherwise it is dropped and drawing goes on without it.
    if (mask && (mask->GetPixelBits() != ISurface::kPixelBits8 || mask->GetWidth() != image->GetWidth() ||
                 mask->GetHeight() != image->GetHeight())) {
        mask = nullptr;
    }
    // A clip width of 0 means no clip. Otherwise ox, oy is the clip's top-left in image pixels and
    // w, h its size, which may reach past the image.
    const bool clipped = r.clip.width != 0;
    const int ox = clipped ? r.clip.left : 0, oy = clipped ? r.clip.top : 0;
    const int w = clipped ? r.clip.width : image->GetWidth(), h = clipped ? r.clip.height : image->GetHeight();
    SAffine2D inv;
    // A non-positive size or a world that Invert rejects, such as Scaling(0, 1), gives an empty
    // result.
    if (w <= 0 || h <= 0 || r.world.Invert(inv)) return out;
    double xs[4], ys[4];
    // Bounds come from the mapped centres of the corner pixels, not the outer corners: an 8-wide
    // image spans x 0.5 to 7.5.
    const double cx[4] = {0.5, w - 0.5, w - 0.5, 0.5}, cy[4] = {0.5, 0.5, h - 0.5, h - 0.5};
    for (int k = 0; k < 4; ++k) {
        xs[k] = r.world.a * cx[k] + r.world.c * cy[k] + r.world.tx;
        ys[k] = r.world.b * cx[k] + r.world.d * cy[k] + r.world.ty;
    }
    // Bounds are inclusive floors. With scale 2 and translation (180, −10) on 50×50, x centres 0.5
    // and 49.5 map to 181 and 279, and y to −9 and 89.
    const int left = FloorLimited(*std::min_element(xs, xs + 4)), right = FloorLimited(*std::max_element(xs, xs + 4));
    const int top = FloorLimited(*std::min_element(ys, ys + 4)), bottom = FloorLimited(*std::max_element(ys, ys + 4));
    // Only the linear part is compared, so any translation still counts as identity.
    const bool identity = r.world.a == 1 && r.world.b == 0 && r.world.c == 0 && r.world.d == 1;
    // A pure translation with no clip or mask shares the image, and dest is not clamped to the
    // target. For tx 10 and width 8, floor(17.5) − floor(10.5) + 1 = 8.
    if (identity && !clipped && !mask) {
        out.empty = false;
        out.shared = true;
        out.dest = TRect<int>::FromSize(left, top, right - left + 1, bottom - top + 1);
        return out;
    }
    // Every other case is clamped to the target, and nothing left on it means empty.
    const int l = std::max(left, 0), t = std::max(top, 0);
    const int rr = std::min(right, r.targetWidth - 1), bb = std::min(bottom, r.targetHeight - 1);
    if (rr < l || bb < t) return out;
    out.empty = false;
    out.dest = TRect<int>::FromSize(l, t, rr - l + 1, bb - t + 1);
    // A mask writes alpha, so it forces an alpha surface even for opaque sources.
    out.kind = mask ? ISurface::kPixelBits32Alpha : image->GetPixelBits();
    // Readable source pixels lie in the overlap of clip and image. Anything outside reads as 0 in
    // every channel, including alpha and the mask.
    const int sl = std::max(ox, 0), st = std::max(oy, 0);
    const int sr = std::min(ox + w, image->GetWidth()), sb = std::min(oy + h, image->GetHeight());
    // Channels 0 to 3 are image bytes and 4 is the mask byte, 255 without a mask. An opaque
    // image's alpha reads as 255.
    auto fetch = [&](int64_t x, int64_t y, int c) -> int {
        if (x < sl || x >= sr || y < st || y >= sb) return 0;
        if (c == 4) return mask ? mask->GetRow(int(y))[x] : 255;
        if (c == 3 && image->GetPixelBits() == ISurface::kPixelBits32Opaque) return 255;
        return image->GetRow(int(y))[x * 4 + c];
    };
    // The centre of the first destination pixel is mapped back into clip-relative source space.
    const double sx = inv.a * (l + 0.5) + inv.c * (t + 0.5) + inv.tx;
    const double sy = inv.b * (l + 0.5) + inv.d * (t + 0.5) + inv.ty;
    // Subtracting 0.5 moves from centres to pixel corners, and adding the clip origin turns
    // clip-relative into image coordinates. Start and steps are each rounded to 16.16 on their
    // own.
    const int64_t u0 = Fixed(sx - 0.5 + ox), v0 = Fixed(sy - 0.5 + oy);
    for (int j = 0; j < out.dest.height; ++j) {
        for (int i = 0; i < out.dest.width; ++i) {
            const int64_t u = u0 + i * Fixed(inv.a) + j * Fixed(inv.c);
            const int64_t v = v0 + i * Fixed(inv.b) + j * Fixed(inv.d);
            int value[5];
            if (identity) {
                // Nearest sampling: adding half a pixel (32768) before flooring picks the closest
                // centre, so u = 2.5 pixels reads pixel 3.
                for (int c = 0; c < 5; ++c) value[c] = fetch(Floor16(u + 32768), Floor16(v + 32768), c);
            } else {
                const int64_t x = Floor16(u), y = Floor16(v);
                // fx and fy are the fractions cut to 8 bits, 0 to 255.
                const int fx = int((u - x * 65536) / 256), fy = int((v - y * 65536) / 256);
                // Each weight gets +1, so with fx = fy = 0 they are 257, 1, 1, 1. An all-255
                // neighbourhood then sums to 260 × 255, which /256 gives 258, and the cap brings
                // that back to 255.
                const int weight[4] = {(256 - fx) * (256 - fy) / 256 + 1, fx * (256 - fy) / 256 + 1,
                                       (256 - fx) * fy / 256 + 1, fx * fy / 256 + 1};
                for (int c = 0; c < 5; ++c) {
                    const int sum = weight[0] * fetch(x, y, c) + weight[1] * fetch(x + 1, y, c) +
                                    weight[2] * fetch(x, y + 1, c) + weight[3] * fetch(x + 1, y + 1, c);
                    value[c] = std::min(sum / 256, 255);
                }
            }
            // Alpha is scaled by (mask + 1) / 256, so mask 255 keeps it and alpha 255 with mask
            // 127 becomes 255 × 128 / 256 = 127.
            if (mask) value[3] = value[3] * (value[4] + 1) / 256;
            for (int c = 0; c < 4; ++c) out.pixels.push_back(uint8_t(value[c]));
        }
    }
    return out;
}

// Reports the first difference found: emptiness, dest, sharing, then kind and size of the copy,
// then each row's width × 4 bytes, so row padding is never compared.
testing::AssertionResult SameAsReference(const SResampleRequest& r, const SPreparedImage& got) {
    const SReference want = Reference(r);
    if (got.empty != want.empty) return testing::AssertionFailure() << "empty " << got.empty;
    if (want.empty) return testing::AssertionSuccess();
    if (got.dest.left != want.dest.left || got.dest.top != want.dest.top || got.dest.width != want.dest.width ||
        got.dest.height != want.dest.height) {
        return testing::AssertionFailure() << "dest " << got.dest.left << "," << got.dest.top << " "
                                           << got.dest.width << "x" << got.dest.height << ", want "
                                           << want.dest.left << "," << want.dest.top << " " << want.dest.width
                                           << "x" << want.dest.height;
    }
    // A shared result must be the very image pointer, and its pixels are not compared.
    if (want.shared) {
        return got.surface == r.image ? testing::AssertionSuccess() : testing::AssertionFailure() << "not shared";
    }
    // A copy must be a surface distinct from the image.
    if (!got.surface || got.surface == r.image) return testing::AssertionFailure() << "no copy";
    if (got.surface->GetPixelBits() != want.kind || got.surface->GetWidth() != want.dest.width ||
        got.surface->GetHeight() != want.dest.height) {
        return testing::AssertionFailure() << "surface kind or size";
    }
    for (int j = 0; j < want.dest.height; ++j) {
        const uint8_t* row = got.surface->GetRow(j);
        for (int i = 0; i < want.dest.width * 4; ++i) {
            const uint8_t expected = want.pixels[size_t(j * want.dest.width * 4 + i)];
            if (row[i] != expected) {
                return testing::AssertionFailure() << "pixel " << i / 4 << "," << j << " channel " << i % 4
                                                   << ": " << int(row[i]) << ", want " << int(expected);
            }
        }
    }
    return testing::AssertionSuccess();
}

void ExpectMatchesReference(const SResampleRequest& r, const SPreparedImage& got) {
    EXPECT_TRUE(SameAsReference(r, got));
}

TEST(PrepareImage, PureTranslationSharesTheImage) {
    auto image = RandomImage(8, 6, ISurface::kPixelBits32Alpha, 1);
    // The top of −3 shows that sharing skips the clamp to the target.
    const SPreparedImage got = PrepareImage(Request(image, SAffine2D::Translation(10, -3)));
    ASSERT_FALSE(got.empty);
    EXPECT_EQ(got.surface.get(), image.get());
    EXPECT_EQ(got.dest.left, 10);
    EXPECT_EQ(got.dest.top, -3);
    EXPECT_EQ(got.dest.width, 8);
    EXPECT_EQ(got.dest.height, 6);
}

// With an integer translation the copy's pixel (x, y) is source (x + 2, y + 3). For left 10, the
// centre 10.5 maps back to 0.5, then −0.5 plus clip left 2 gives 2.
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

// Opaque alpha reads as 255, so each output alpha is 255 × (mask + 1) >> 8. Destination rows start
// at the image's first row, so row 2 matches image row 2.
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

// Left centre 0.5 × 2 + 180 = 181. The right edge, 279, clamps to 199, and the top, −9, clamps to
// 0. A translation of 300 puts the left edge at 301, past the target.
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
    // The clip, 40×30 at (5, 4), lies inside the 61×47 image, and the mask covers the whole image,
    // as the reference requires.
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

// Scaled by 10^6 the 16.16 steps round to 0, so every target pixel samples
// one source position; placed exactly on whole pixels from one outside the
// image to one past it, it meets each edge of the inside and partly-inside
// ranges exactly (the clip reaches one pixel past the image on each side).
TEST(PrepareImage, SamplesExactlyOnTheSourceEdgesWithZeroSteps) {
    constexpr double kScale = 1e6;
    for (int kind : {ISurface::kPixelBits32Alpha, ISurface::kPixelBits32Opaque}) {
        auto image = RandomImage(4, 4, kind, 12);
        for (int kx = -1; kx <= 4; ++kx) {
            for (int ky = -1; ky <= 4; ++ky) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << " at " << kx << "," << ky);
                // Clip-relative centre that lands on source pixel k: k − origin + 0.5.
                const double sx = kx + 1 + 0.5, sy = ky + 1 + 0.5;
                // Steps of 1e-6 × 65536 ≈ 0.066 round to 0, so all 9 pixels of the 3×3 target
                // sample one point. The first centre maps back to clip-relative sx exactly, and
                // −0.5 plus clip left −1 gives kx with zero fraction.
                SResampleRequest r = Request(image, SAffine2D::Translation(0.5 - sx * kScale, 0.5 - sy * kScale) *
                                                        SAffine2D::Scaling(kScale, kScale));
                // kx and ky of −1 and 4 read positions just outside the image, where the clip
                // still reaches, so neighbours there fetch as 0.
                r.clip = TRect<int>::FromSize(-1, -1, 6, 6);
                r.targetWidth = r.targetHeight = 3;
                r.mask = RandomImage(4, 4, ISurface::kPixelBits8, 13);
                const SPreparedImage got = PrepareImage(r);
                ASSERT_FALSE(got.empty);
                EXPECT_TRUE(SameAsReference(r, got));
            }
        }
    }
}

// A random layer placement: any linear part (rotations, right angles,
// mirrors, shears, extreme scales whose 16.16 steps round to 0 or become
// huge), fractional translations that put the image partly or wholly off
// the target, clips reaching past the image, masks, opaque and alpha
// sources of 1 to 40 pixels a side.
SResampleRequest RandomRequest(std::mt19937& random, uint32_t seed, std::string& description) {
    // Each uniform call builds a fresh distribution from the shared generator. pick(n) gives 0 to
    // n − 1 by modulo.
    const auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const int kind = pick(2) ? ISurface::kPixelBits32Alpha : ISurface::kPixelBits32Opaque;
    const int iw = 1 + pick(40), ih = 1 + pick(40);
    SResampleRequest r;
    r.image = RandomImage(iw, ih, kind, seed);
    r.targetWidth = 100 + pick(60);
    r.targetHeight = 80 + pick(60);
    SAffine2D linear;
    const int shape = pick(7);
    const double mirror = pick(2) ? -1 : 1;
    switch (shape) {
        case 0:  // translation only: nearest pixels
            break;
        case 1:
            linear = SAffine2D::Rotation(uniform(-360, 360)) * SAffine2D::Scaling(uniform(0.2, 3), uniform(0.2, 3));
            break;
        case 2:
            linear = SAffine2D::Rotation(90 * pick(4)) * SAffine2D::Scaling(mirror, 1);
            break;
        case 3:
            linear = SAffine2D::Scaling(mirror * uniform(0.1, 4), uniform(-4, -0.1));
            break;
        case 4:
            linear = {uniform(-3, 3), uniform(-3, 3), uniform(-3, 3), uniform(-3, 3), 0, 0};
            break;
        case 5: {
            // A scale of 3e4 to 1e6 makes inverse steps of about 2.2 down to 0.066 in 16.16, so
            // they round to at most 2 or to 0. A scale of 1e-4 to 1e-2 makes steps of 100 pixels
            // or more.
            const double huge = pick(2) ? uniform(3e4, 1e6) : uniform(1e-4, 1e-2);
            linear = SAffine2D::Rotation(pick(2) ? 0 : uniform(0, 360)) * SAffine2D::Scaling(huge, huge * mirror);
            break;
        }
        default:
            linear = SAffine2D::Scaling(1 + (pick(2) ? 1 : -1) / 65536.0 * pick(3), 1);  // steps of 65535..65537
            break;
    }
    double tx = uniform(-50, r.targetWidth + 20), ty = uniform(-50, r.targetHeight + 20);
    // One placement in 50 goes up to 1e9, past kLimit, so both FloorLimited and the clamp in Fixed
    // are exercised.
    if (pick(50) == 0) tx = uniform(-1e9, 1e9);  // beyond the coordinate limit
    // The image's centre is moved to the origin, the linear part is applied, and the centre lands
    // at (tx, ty).
    r.world = SAffine2D::Translation(tx, ty) * linear * SAffine2D::Translation(-iw / 2.0, -ih / 2.0);
    if (pick(3) == 0) {
        // The clip's left and top range from −5 to the image size, and its size from 1 to 4 past
        // the image, so it often reaches beyond the image.
        r.clip = TRect<int>::FromSize(pick(iw + 6) - 5, pick(ih + 6) - 5, 1 + pick(iw + 4), 1 + pick(ih + 4));
    }
    if (pick(3) == 0) {
        const bool wrongSize = pick(10) == 0;  // ignored
        r.mask = RandomImage(iw + (wrongSize ? 1 : 0), ih, ISurface::kPixelBits8, seed + 1);
    }
    char text[200];
    // The text records every random choice for SCOPED_TRACE, so a failing round can be rebuilt;
    // snprintf truncates it at 199 characters.
    std::snprintf(text, sizeof text, "shape %d, %dx%d kind %d, world %g %g %g %g %g %g, clip %d,%d %dx%d, mask %d",
                  shape, iw, ih, kind, r.world.a, r.world.b, r.world.c, r.world.d, r.world.tx, r.world.ty,
                  r.clip.left, r.clip.top, r.clip.width, r.clip.height, r.mask != nullptr);
    description = text;
    return r;
}

TEST(PrepareImage, MatchesReferenceForRandomPlacements) {
    std::mt19937 random(61127);
    for (uint32_t round = 0; round < 800; ++round) {
        std::string description;
        // Image seeds are round × 2 and mask seeds round × 2 + 1, so image and mask never share a
        // sequence.
        SResampleRequest r = RandomRequest(random, round * 2, description);
        SCOPED_TRACE(description);
        ASSERT_TRUE(SameAsReference(r, PrepareImage(r))) << "round " << round;
    }
}

// A surface full of bytes that no resampled pixel is made of by chance.
std::shared_ptr<CSurface> Stale(int w, int h, int kind) {
    auto s = std::make_shared<CSurface>();
    EXPECT_FALSE(s->Create(w, h, kind, 0));
    s->Fill(0xA5A5A5A5u);
    return s;
}

TEST(PrepareImage, RefillsAnEarlierSurfaceNothingElseHolds) {
    std::mt19937 random(99);
    for (uint32_t round = 0; round < 200; ++round) {
        std::string description;
        SResampleRequest r = RandomRequest(random, round * 2, description);
        SCOPED_TRACE(description);
        // The reference supplies the exact size and kind a reusable surface must have. Empty and
        // shared results produce no copy and are skipped.
        const SReference want = Reference(r);
        if (want.empty || want.shared) continue;
        auto stale = Stale(want.dest.width, want.dest.height, want.kind);
        const ISurface* old = stale.get();
        // Moving the surface in leaves the request as its only owner. Its stale bytes would show
        // as mismatches wherever PrepareImage failed to write.
        r.reuse = std::move(stale);
        const SPreparedImage got = PrepareImage(r);
        EXPECT_EQ(got.surface.get(), old);
        ASSERT_TRUE(SameAsReference(r, got)) << "round " << round;  // every stale byte overwritten
    }
}

TEST(PrepareImage, LeavesEarlierSurfacesThatDoNotFitOrAreHeldElsewhere) {
    auto image = RandomImage(20, 20, ISurface::kPixelBits32Alpha, 11);
    SResampleRequest r = Request(image, SAffine2D::Translation(30, 30) * SAffine2D::Rotation(30));
    const SReference want = Reference(r);
    ASSERT_FALSE(want.empty);
    const int w = want.dest.width, h = want.dest.height;
    struct SCase {
        const char* name;
        std::shared_ptr<CSurface> surface;
        bool held;
    };
    const SCase cases[] = {
        {"held by another owner", Stale(w, h, ISurface::kPixelBits32Alpha), true},
        {"one column narrower", Stale(w - 1, h, ISurface::kPixelBits32Alpha), false},
        {"one row taller", Stale(w, h + 1, ISurface::kPixelBits32Alpha), false},
        {"opaque instead of alpha", Stale(w, h, ISurface::kPixelBits32Opaque), false},
        {"8-bit", Stale(w, h, ISurface::kPixelBits8), false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<CSurface> keep = c.surface;
        // The held case copies keep, so keep remains a second owner. The others move it into the
        // request.
        r.reuse = c.held ? keep : std::move(keep);
        const ISurface* old = r.reuse.get();
        const SPreparedImage got = PrepareImage(r);
        EXPECT_NE(got.surface.get(), old);
        EXPECT_TRUE(SameAsReference(r, got));
        // The first pixel still holds the fill, so the surface was left unwritten. 8-bit surfaces
        // hold one byte per pixel, hence 0xA5.
        EXPECT_EQ(c.surface->GetPixel({0, 0}), c.surface->GetPixelBits() == ISurface::kPixelBits8 ? 0xA5 : 0xA5A5A5A5);
    }
    // The image itself, passed back as with a pure translation, is never written.
    SResampleRequest own = Request(image, SAffine2D::Translation(2, 2));
    // Clipping the whole image forces a copy with exactly the image's size and kind, so the image
    // itself would otherwise fit as the surface to reuse.
    own.clip = TRect<int>::FromSize(0, 0, 20, 20);  // a copy of the same size and kind
    // The image's bytes are saved before the call to compare against afterwards.
    const std::vector<uint8_t> before(image->GetRow(0), image->GetRow(0) + image->GetByteSize());
    own.reuse = image;
    const SPreparedImage got = PrepareImage(own);
    EXPECT_NE(got.surface.get(), image.get());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), image->GetRow(0)));
}

}  // namespace
}  // namespace korvane
