// Blend routines against a slow per-pixel reference written from the mode table.
#include "gfx/blend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "gfx/blend_rows.h"
#include "gfx/surface.h"

namespace korvane {
namespace {

// Channels in memory order B, G, R, A, held as int so intermediate sums and products do not wrap.
struct SPixel {
    int b, g, r, a;
};

// Clamps only at the top; every use passes a non-negative value.
int Sat(int x) { return std::min(x, 255); }

// Floor division by 256, spelled out so the reference does not lean on
// the shift behaviour the routines use.
int Floor256(int x) { return x >= 0 ? x / 256 : -((-x + 255) / 256); }

// The full-strength result of a mode for an opaque source.
int ModeFull(int mode, int s, int d) {
    // Mode 1 adds with saturation, 2 multiplies (255 × 200 → 199), 4 gives s + d − s·d/256 clamped
    // to 255, and any other mode returns the source.
    switch (mode) {
        case 1: return Sat(s + d);
        case 2: return Floor256(s * d);
        case 4: return Sat(s + d - s * d / 256);
        default: return s;
    }
}

// One channel on an opaque target, straight from the table.
int OpaqueTargetChannel(int mode, bool alphaSource, int a, int s, int d, int A) {
    // "Faded" means the layer alpha a is below full strength, which selects the scaled formulas
    // below.
    const bool faded = a < 255;
    if (mode == 3) {  // colour key: the source alpha never matters
        alphaSource = false;
        mode = 0;
    }
    switch (mode) {
        case 0:
            // E.g. s 10, d 30, a 128: 30 + floor(−2560/256) = 20, the R channel of the worked
            // example.
            if (!alphaSource) return faded ? d + Floor256(a * (s - d)) : s;
            if (A == 0) return d;
            // A faded alpha source applies two floor scalings, first by a, then by the pixel's own
            // alpha A.
            return faded ? d + Floor256(A * Floor256(a * (s - d))) : d + Floor256(A * (s - d));
        case 1:
            if (!alphaSource) return faded ? Sat(d + Floor256(a * s)) : Sat(s + d);
            if (A == 0) return d;
            return faded ? Sat(d + Floor256(A * Floor256(a * s))) : Sat(d + s * A / 256);
        case 2: {
            // Mode 2 at partial strength computes k, how far the full multiply would darken, and
            // scales d by (255 − k)/256 instead of using s·d.
            int k;  // how much of (255 - s) darkens d
            if (!alphaSource) {
                if (!faded) return Floor256(s * d);
                k = Floor256(a * (255 - s));
            } else {
                k = faded ? Floor256(A * Floor256(a * (255 - s))) : Floor256(A * (255 - s));
            }
            return Floor256(d * (255 - k));
        }
        case 4: {
            int sp;
            if (!alphaSource) {
                sp = faded ? Floor256(a * s) : s;
            } else {
                if (A == 0) return d;
                sp = faded ? Floor256(A * Floor256(a * s)) : s * A / 256;
            }
            // Mode 4 uses the same combination as at full strength, with the source weakened to sp
            // first.
            return Sat(d + sp - d * sp / 256);
        }
    }
    // Reached only for modes outside 0–4.
    return d;
}

// Mode 3 is a colour key: a keyed source pixel leaves the target untouched whatever the target
// kind.
SPixel Reference(int mode, bool alphaSource, bool alphaTarget, int a, uint32_t key, SPixel s, SPixel d) {
    // Only R, G and B are compared; the key's top byte is not.
    if (mode == 3 && s.r == int((key >> 16) & 0xFF) && s.g == int((key >> 8) & 0xFF) && s.b == int(key & 0xFF)) {
        return d;
    }
    if (!alphaTarget) {
        if (mode == 0 && !alphaSource && a == 255) {
            // This case copies the source alpha byte too; every other opaque-target case keeps d's
            // alpha.
            return s;  // plain row copy, alpha byte included
        }
        SPixel out = d;
        out.b = OpaqueTargetChannel(mode, alphaSource, a, s.b, d.b, s.a);
        out.g = OpaqueTargetChannel(mode, alphaSource, a, s.g, d.g, s.a);
        out.r = OpaqueTargetChannel(mode, alphaSource, a, s.r, d.r, s.a);
        return out;
    }
    // Past the key check, mode 3 on an alpha target blends like mode 0 with an opaque source.
    if (mode == 3) {
        mode = 0;
        alphaSource = false;
    }
    const int T = d.a;
    // Mixes the mode's result by target alpha T with the plain source for the rest; e.g. mode 1, T
    // 255, s = d = 100 gives floor(255·200/256) = 199.
    auto weighted = [&](int sc, int dc) {
        if (mode == 0) return sc;
        return Floor256(T * ModeFull(mode, sc, dc)) + Floor256(sc * (255 - T));
    };
    if (!alphaSource && a == 255) {
        // An opaque full-strength source leaves the target fully opaque.
        return {weighted(s.b, d.b), weighted(s.g, d.g), weighted(s.r, d.r), 255};
    }
    // f is the source's coverage: the layer alpha, the pixel alpha, or their product, e.g. pixel
    // 200 at layer 128 gives 100.
    const int f = !alphaSource ? a : (a == 255 ? s.a : Floor256(s.a * a));
    if (f == 0) {
        return d;
    }
    // E.g. T 255, f 100: floor(255·155/256) + 100 = 154 + 100 = 254; newT is at least f, so it is
    // never 0 here.
    const int newT = Floor256(T * (255 - f)) + f;
    auto channel = [&](int sc, int dc) {
        // The old colour weighted by T and by what the source leaves, plus the source weighted by
        // f, divided by newT/255 in float, truncated and capped at 255.
        const int num = Floor256((dc * T / 256) * (255 - f)) + Floor256(f * weighted(sc, dc));
        const float value = float(num) / (float(newT) / 255.0f);
        return std::min(int(value), 255);
    };
    return {channel(s.b, d.b), channel(s.g, d.g), channel(s.r, d.r), newT};
}

// Each pixel is four bytes, so pixel x starts at byte 4x of its row.
SPixel At(const ISurface& surface, int x, int y) {
    const uint8_t* p = surface.GetRow(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Random bytes with a bias to 0 and 255 so the edges of every formula show up.
void Randomise(ISurface& surface, std::mt19937& random) {
    // pick gives 0 and 1 one time in ten each, forcing 0 or 255; otherwise a uniform byte.
    std::uniform_int_distribution<int> pick(0, 9);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int y = 0; y < surface.GetHeight(); ++y) {
        uint8_t* row = surface.GetRow(y);
        // Fills the whole pitch, alpha bytes included.
        for (int i = 0; i < surface.GetPitch(); ++i) {
            const int k = pick(random);
            row[i] = uint8_t(k == 0 ? 0 : k == 1 ? 255 : byte(random));
        }
    }
}

TEST(BlendSurface, MatchesReferenceForEveryModeSourceAlphaAndTarget) {
    std::mt19937 random(1234);
    const int kAlphas[] = {255, 254, 200, 128, 1};
    // 71 = 8 × 8 + 4 + 3: the 8-pixel, 4-pixel and per-pixel steps all run.
    constexpr int kSize = 71;
    // Kinds 1 and 2 are the opaque and alpha 32-bit kinds; kind 2 is what the reference treats as
    // an alpha source or target.
    for (int mode = 0; mode <= 4; ++mode) {
        for (int sourceKind = 1; sourceKind <= 2; ++sourceKind) {
            for (int targetKind = 1; targetKind <= 2; ++targetKind) {
                for (int a : kAlphas) {
                    CSurface source;
                    CSurface target;
                    CSurface before;
                    ASSERT_FALSE(source.Create(kSize, kSize, sourceKind, 0));
                    ASSERT_FALSE(target.Create(kSize, kSize, targetKind, 0));
                    ASSERT_FALSE(before.Create(kSize, kSize, targetKind, 0));
                    Randomise(source, random);
                    Randomise(target, random);
                    // Key one source pixel in four so the colour key has hits.
                    const uint32_t key = 0x00A0B0C0;
                    // Every second row and column, so one pixel in four carries the key colour.
                    for (int y = 0; y < kSize; y += 2) {
                        for (int x = 0; x < kSize; x += 2) {
                            uint8_t* p = source.GetRow(y) + x * 4;
                            // B 0xC0, G 0xB0, R 0xA0 match the key, whose red is in bits 16–23.
                            p[0] = 0xC0, p[1] = 0xB0, p[2] = 0xA0;
                        }
                    }
                    // A copy of the target before blending, for the reference to read.
                    for (int y = 0; y < kSize; ++y) {
                        std::copy_n(target.GetRow(y), target.GetPitch(), before.GetRow(y));
                    }
                    SBlendOptions options;
                    options.mode = ELayerMode(mode);
                    options.alpha = a;
                    // The top byte is set so the routines must ignore it.
                    options.colourKey = key | 0x12000000;  // alpha of the key is ignored
                    ASSERT_FALSE(BlendSurface(target, source, {0, 0}, options));
                    for (int y = 0; y < kSize; ++y) {
                        for (int x = 0; x < kSize; ++x) {
                            const SPixel want = Reference(mode, sourceKind == 2, targetKind == 2, a, key,
                                                          At(source, x, y), At(before, x, y));
                            const SPixel got = At(target, x, y);
                            const std::string where = "mode " + std::to_string(mode) + " source " +
                                                      std::to_string(sourceKind) + " target " +
                                                      std::to_string(targetKind) + " alpha " + std::to_string(a) +
                                                      " at " + std::to_string(x) + "," + std::to_string(y);
                            ASSERT_EQ(want.b, got.b) << where;
                            ASSERT_EQ(want.g, got.g) << where;
                            ASSERT_EQ(want.r, got.r) << where;
                            ASSERT_EQ(want.a, got.a) << where;
                        }
                    }
                }
            }
        }
    }
}

TEST(BlendSurface, HalfAlphaNormalMatchesWorkedExamples) {
    // Source R 0x0A, G 0x64, B 0x32 over 0x1E in every channel at alpha 128.
    struct SCase {
        int sourceKind;
        uint32_t expected;
    };
    const SCase cases[] = {
        // Opaque source: d + (128(s − d) >> 8): B 30 + 10, G 30 + 35, R 30 − 10.
        {ISurface::kPixelBits32Opaque, 0xFF144128},
        // Alpha source with A = 255: d + (255 × (128(s − d) >> 8) >> 8): B +9, G +34, R −10.
        {ISurface::kPixelBits32Alpha, 0xFF144027},
    };
    for (const SCase& c : cases) {
        CSurface source;
        CSurface target;
        ASSERT_FALSE(source.Create(1, 1, c.sourceKind, 0));
        ASSERT_FALSE(target.Create(1, 1, ISurface::kPixelBits32Opaque, 0));
        // A 0xFF, R 0x0A, G 0x64, B 0x32.
        source.Fill(0xFF0A6432);
        target.Fill(0xFF1E1E1E);
        SBlendOptions options;
        options.alpha = 128;
        ASSERT_FALSE(BlendSurface(target, source, {0, 0}, options));
        EXPECT_EQ(target.GetPixel({0, 0}), int64_t(c.expected)) << c.sourceKind;
    }
}

constexpr uint32_t kRowKey = 0x00A0B0C0;

// Runs one row routine over `source` onto a copy of `before` and compares
// every pixel with the reference; empty when all match, else the count and
// the first mismatch.
std::string CompareRow(EBlendCpu cpu, int mode, int sourceKind, int targetKind, int a,
                       const std::vector<uint8_t>& source, const std::vector<uint8_t>& before) {
    // The routine is chosen by mode, source kind, whether a < 255, target kind and instruction
    // set; a null result means no routine exists.
    const FBlendRow row = SelectBlendRow(ELayerMode(mode), sourceKind, a < 255, targetKind, cpu);
    if (!row) {
        return "no routine";
    }
    const int count = int(source.size() / 4);
    std::vector<uint8_t> target(before);
    // The key carries a nonzero top byte, as in BlendSurface, so the row routines must ignore it
    // too.
    row(target.data(), source.data(), count, a, kRowKey | 0x12000000);
    int mismatches = 0;
    std::string first;
    const auto text = [](const SPixel& p) {
        return std::to_string(p.b) + "," + std::to_string(p.g) + "," + std::to_string(p.r) + "," + std::to_string(p.a);
    };
    for (int i = 0; i < count; ++i) {
        const uint8_t* s = &source[size_t(i) * 4];
        const uint8_t* d = &before[size_t(i) * 4];
        const uint8_t* g = &target[size_t(i) * 4];
        const SPixel sp{s[0], s[1], s[2], s[3]};
        const SPixel dp{d[0], d[1], d[2], d[3]};
        const SPixel want = Reference(mode, sourceKind == 2, targetKind == 2, a, kRowKey, sp, dp);
        if (want.b == g[0] && want.g == g[1] && want.r == g[2] && want.a == g[3]) {
            continue;
        }
        // Counts every mismatch but describes only the first.
        if (mismatches++ == 0) {
            first = "source " + text(sp) + " target " + text(dp) + ": want " + text(want) + " got " +
                    text({g[0], g[1], g[2], g[3]});
        }
    }
    if (mismatches == 0) {
        return "";
    }
    return std::to_string(mismatches) + " pixels differ (cpu " + std::to_string(int(cpu)) + " mode " +
           std::to_string(mode) + " source " + std::to_string(sourceKind) + " target " +
           std::to_string(targetKind) + " alpha " + std::to_string(a) + "), first: " + first;
}

const EBlendCpu kCpus[] = {EBlendCpu::Baseline, EBlendCpu::Avx2};

// Every (source alpha, target alpha) pair, source-alpha-major so that runs
// of eight pixels share one source alpha (whole runs of transparent and of
// opaque pixels), with pseudo-random colours and one pixel in seven keyed:
// every routine of every instruction set against the reference.
TEST(SelectBlendRow, EveryInstructionSetMatchesTheReferenceForAllAlphaPairs) {
    // 256 × 256 pixels: one for each pair of source and target alpha.
    constexpr int kCount = 256 * 256;
    std::vector<uint8_t> source(size_t(kCount) * 4);
    std::vector<uint8_t> before(size_t(kCount) * 4);
    std::mt19937 random(99);
    for (int i = 0; i < kCount; ++i) {
        uint8_t* s = &source[size_t(i) * 4];
        uint8_t* d = &before[size_t(i) * 4];
        for (int c = 0; c < 3; ++c) {
            s[c] = uint8_t(random());
            d[c] = uint8_t(random());
        }
        // One pixel in seven gets the key colour, so the keyed path also meets every alpha.
        if (i % 7 == 3) {
            s[0] = 0xC0, s[1] = 0xB0, s[2] = 0xA0;
        }
        // Source alpha changes every 256 pixels and target alpha runs 0–255 within each run, e.g.
        // pixel 513 has source alpha 2 and target alpha 1.
        s[3] = uint8_t(i / 256);
        d[3] = uint8_t(i % 256);
    }
    for (EBlendCpu cpu : kCpus) {
        // Instruction sets the machine lacks are skipped.
        if (!HasBlendCpu(cpu)) {
            continue;
        }
        for (int mode = 0; mode <= 4; ++mode) {
            for (int sourceKind = 1; sourceKind <= 2; ++sourceKind) {
                for (int targetKind = 1; targetKind <= 2; ++targetKind) {
                    for (int a : {255, 254, 128, 1}) {
                        EXPECT_EQ(CompareRow(cpu, mode, sourceKind, targetKind, a, source, before), "");
                    }
                }
            }
        }
    }
}

// Over a transparent target the new alpha is the source alpha f and each
// channel is (f·s >> 8) / (f / 255) in float: every f with every source
// value gives every numerator up to each scale, the rounding edge cases of
// the float division included.
TEST(SelectBlendRow, OverATransparentTargetEveryScaleAndNumeratorMatches) {
    std::vector<uint8_t> source;
    std::vector<uint8_t> before;
    for (int f = 0; f < 256; ++f) {
        for (int value = 0; value < 256; ++value) {
            // The three colour channels vary differently with value, and the source alpha f is
            // constant across each run of 256 pixels.
            source.insert(source.end(), {uint8_t(value), uint8_t(255 - value), uint8_t(value ^ 0x5A), uint8_t(f)});
            // Target alpha 0 makes the target colour carry no weight, so its colour bytes must not
            // leak into the result.
            before.insert(before.end(), {uint8_t(value * 7), uint8_t(value), 0xFF, 0});
        }
    }
    for (EBlendCpu cpu : kCpus) {
        if (HasBlendCpu(cpu)) {
            // Mode 0 at full layer alpha, with alpha source and alpha target: the case where newT
            // equals f.
            EXPECT_EQ(CompareRow(cpu, 0, ISurface::kPixelBits32Alpha, ISurface::kPixelBits32Alpha, 255, source, before),
                      "");
        }
    }
}

struct SClipCase {
    const char* name;
    TPoint<int> at;
    int width, height;  // expected drawn area
    int drawnX, drawnY;
};

// BlendSurface returns true when nothing is drawn; drawn pixels are recognised by the white the
// source was filled with.
TEST(BlendSurface, ClipsToTarget) {
    const SClipCase cases[] = {
        {"inside", {2, 3}, 4, 4, 2, 3},
        {"half left", {-2, 0}, 2, 4, 0, 0},
        {"half bottom right", {8, 9}, 2, 1, 8, 9},
        {"entirely left", {-4, 0}, 0, 0, 0, 0},
        {"entirely below", {0, 10}, 0, 0, 0, 0},
        {"far outside", {-2000000000, 2000000000}, 0, 0, 0, 0},
    };
    for (const SClipCase& c : cases) {
        CSurface source;
        CSurface target;
        ASSERT_FALSE(source.Create(4, 4, ISurface::kPixelBits32Opaque, 0));
        ASSERT_FALSE(target.Create(10, 10, ISurface::kPixelBits32Opaque, 0));
        source.Fill(0xFFFFFFFF);
        // E.g. at (−2, 0) only source columns 2–3 fall on the target, drawn at x 0–1.
        const bool nothing = BlendSurface(target, source, c.at, SBlendOptions{});
        EXPECT_EQ(nothing, c.width == 0) << c.name;
        int count = 0;
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                const bool drawn = target.GetPixel({x, y}) == int64_t(0xFFFFFFFF);
                const bool expected =
                    x >= c.drawnX && x < c.drawnX + c.width && y >= c.drawnY && y < c.drawnY + c.height;
                EXPECT_EQ(drawn, expected) << c.name << " at " << x << "," << y;
                count += drawn;
            }
        }
        EXPECT_EQ(count, c.width * c.height) << c.name;
    }
}

// The 3×3 source placed at (−1, −2) shows only its bottom row, on the top row of the 2×2 target.
TEST(BlendSurface, ClippedSourceStartsAtTheRightPixel) {
    CSurface source;
    CSurface target;
    ASSERT_FALSE(source.Create(3, 3, ISurface::kPixelBits32Opaque, 0));
    ASSERT_FALSE(target.Create(2, 2, ISurface::kPixelBits32Opaque, 0));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            // The blue byte of each source pixel encodes 10y + x, so the drawn values show which
            // source pixel arrived.
            source.GetRow(y)[x * 4] = uint8_t(10 * y + x);
        }
    }
    ASSERT_FALSE(BlendSurface(target, source, {-1, -2}, SBlendOptions{}));
    // Target (0,0) takes source (1,2): 10·2 + 1 = 21; target (1,0) takes (2,2): 22.
    EXPECT_EQ(target.GetRow(0)[0], 21);
    EXPECT_EQ(target.GetRow(0)[4], 22);
    EXPECT_EQ(target.GetRow(1)[0], 0);  // below the source's last row: untouched
}

// An 8-bit source or an 8-bit target is refused for every mode, and the target is left as it was.
TEST(BlendSurface, DrawsNothingFromOrOntoEightBitSurfaces) {
    for (int mode = 0; mode <= 4; ++mode) {
        CSurface mask;
        CSurface target;
        ASSERT_FALSE(mask.Create(4, 4, ISurface::kPixelBits8, 0));
        ASSERT_FALSE(target.Create(4, 4, ISurface::kPixelBits32Opaque, 0));
        mask.Fill(0xFF);
        target.Fill(0x80808080);
        SBlendOptions options;
        options.mode = ELayerMode(mode);
        EXPECT_TRUE(BlendSurface(target, mask, {0, 0}, options));
        EXPECT_EQ(target.GetPixel({1, 1}), int64_t(0x80808080));
        CSurface eightBitTarget;
        ASSERT_FALSE(eightBitTarget.Create(4, 4, ISurface::kPixelBits8, 0));
        EXPECT_TRUE(BlendSurface(eightBitTarget, target, {0, 0}, options));
        EXPECT_EQ(eightBitTarget.GetPixel({1, 1}), 0);
    }
}

// Layer alpha 0 and mode 7 are both refused, and the target keeps its white.
TEST(BlendSurface, ZeroAlphaAndUnknownModeDrawNothing) {
    CSurface source;
    CSurface target;
    ASSERT_FALSE(source.Create(2, 2, ISurface::kPixelBits32Opaque, 0));
    ASSERT_FALSE(target.Create(2, 2, ISurface::kPixelBits32Opaque, 0));
    source.Fill(0xFF000000);
    target.Fill(0xFFFFFFFF);
    SBlendOptions options;
    options.mode = ELayerMode::Multiply;
    options.alpha = 0;
    EXPECT_TRUE(BlendSurface(target, source, {0, 0}, options));
    options.alpha = 255;
    options.mode = ELayerMode(7);
    EXPECT_TRUE(BlendSurface(target, source, {0, 0}, options));
    EXPECT_EQ(target.GetPixel({0, 0}), int64_t(0xFFFFFFFF));
}

// CopySurface copies all four bytes, alpha included, even onto an opaque target, and clips like
// BlendSurface.
TEST(CopySurface, CopiesAllBytesAndClips) {
    CSurface source;
    CSurface target;
    ASSERT_FALSE(source.Create(2, 2, ISurface::kPixelBits32Alpha, 0));
    ASSERT_FALSE(target.Create(3, 3, ISurface::kPixelBits32Opaque, 0));
    source.Fill(0x11223344);
    // At (2,2) only the source's top-left pixel fits on the 3×3 target.
    EXPECT_FALSE(CopySurface(target, source, {2, 2}));
    EXPECT_EQ(target.GetPixel({2, 2}), int64_t(0x11223344));
    EXPECT_EQ(target.GetPixel({1, 1}), 0);
    // At (3,0) the source lies wholly outside, so the call returns true.
    EXPECT_TRUE(CopySurface(target, source, {3, 0}));
}

}  // namespace
}  // namespace korvane
