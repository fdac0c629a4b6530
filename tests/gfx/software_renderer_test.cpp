// CSoftwareRenderer with the headless presenter, and layer drawing through it.
#include "gfx/software_renderer.h"

#include <gtest/gtest.h>

#include "gfx/layer_draw.h"
#include "platform/headless/headless_presenter.h"

namespace korvane {
namespace {

// An 8×6 renderer whose presenter stays reachable, so presented frames can be inspected.
struct SRendererFixture {
    std::shared_ptr<CHeadlessPresenter> presenter = std::make_shared<CHeadlessPresenter>();
    CSoftwareRenderer renderer;
    SRendererFixture() { EXPECT_FALSE(renderer.Initialise(presenter, 8, 6)); }
};

// The kind is passed as a raw number: the surface tests accept 0, 1 and 2, with 0 using one byte
// per pixel and the others four.
std::shared_ptr<ISurface> Solid(int w, int h, int kind, uint32_t value) {
    auto s = std::make_shared<CSurface>();
    EXPECT_FALSE(s->Create(w, h, kind, 0));
    s->Fill(value);
    return s;
}

SPreparedImage At(std::shared_ptr<ISurface> surface, int x, int y) {
    return PlacedImage(std::move(surface), x, y);
}

TEST(CSoftwareRenderer, InitialiseRefusesEmptySizeOrNoPresenter) {
    CSoftwareRenderer renderer;
    // Initialise returns true on failure: here a zero width fails, and so does a null presenter on
    // the next line.
    EXPECT_TRUE(renderer.Initialise(std::make_shared<CHeadlessPresenter>(), 0, 10));
    EXPECT_TRUE(renderer.Initialise(nullptr, 10, 10));
    // After only failed initialisations, Present fails too.
    EXPECT_TRUE(renderer.Present());
    EXPECT_FALSE(renderer.Initialise(std::make_shared<CHeadlessPresenter>(), 10, 4));
    EXPECT_EQ(renderer.GetWidth(), 10);
    EXPECT_EQ(renderer.GetHeight(), 4);
    EXPECT_EQ(renderer.GetBackBuffer().GetPixelBits(), ISurface::kPixelBits32Opaque);
}

TEST(CSoftwareRenderer, PresentHandsTheBackBufferToThePresenter) {
    SRendererFixture f;
    f.renderer.BeginFrame();
    // A 2×2 opaque image at (3, 4) on the 8×6 target.
    ASSERT_FALSE(DrawLayerImage(f.renderer, At(Solid(2, 2, 1, 0xFF112233), 3, 4), 1.0, ELayerMode::Normal, 0));
    ASSERT_FALSE(f.renderer.Present());
    ASSERT_EQ(f.presenter->PresentCount(), 1u);
    ASSERT_EQ(f.presenter->LastWidth(), 8);
    ASSERT_EQ(f.presenter->LastHeight(), 6);
    // (4 × 8 + 3) × 4 = 140 is the byte offset of pixel (3, 4) in rows of 8 pixels; its bytes come
    // in B, G, R order.
    const uint8_t* p = f.presenter->LastFrame().data() + (4 * 8 + 3) * 4;
    EXPECT_EQ(p[0], 0x33);
    EXPECT_EQ(p[1], 0x22);
    EXPECT_EQ(p[2], 0x11);
    // Pixels not drawn stay zero, so the initial back buffer is zeroed.
    EXPECT_EQ(f.presenter->LastFrame()[0], 0);
}

TEST(CSoftwareRenderer, TargetSwitchingRedirectsDrawingAndClear) {
    SRendererFixture f;
    auto back = Solid(8, 6, 1, 0xFF0000FF);
    ASSERT_FALSE(DrawLayerImage(f.renderer, At(back, 0, 0), 1.0, ELayerMode::Normal, 0));
    // CreateSurface returns an alpha-kind surface with no pixels yet, which the test sizes itself.
    auto offscreen = f.renderer.CreateSurface();
    EXPECT_EQ(offscreen->GetPixelBits(), ISurface::kPixelBits32Alpha);
    EXPECT_EQ(offscreen->GetRow(0), nullptr);
    ASSERT_FALSE(offscreen->Create(4, 4, ISurface::kPixelBits32Alpha, 0));
    offscreen->Fill(0x80808080);
    f.renderer.SetTarget(offscreen);
    EXPECT_EQ(&f.renderer.GetTarget(), offscreen.get());
    // Clear works on the current target only; the back buffer check after it proves this.
    f.renderer.Clear();
    EXPECT_EQ(offscreen->GetPixel({3, 3}), 0);
    EXPECT_EQ(f.renderer.GetBackBuffer().GetPixel({3, 3}), int64_t(0xFF0000FF));
    ASSERT_FALSE(DrawLayerImage(f.renderer, At(Solid(1, 1, 1, 0xFF00FF00), 1, 1), 1.0, ELayerMode::Normal, 0));
    EXPECT_EQ(offscreen->GetPixel({1, 1}), int64_t(0xFF00FF00));  // copied RGB, alpha := 255
    EXPECT_EQ(f.renderer.GetBackBuffer().GetPixel({1, 1}), int64_t(0xFF0000FF));
    // Passing null returns drawing and clearing to the back buffer.
    f.renderer.SetTarget(nullptr);
    EXPECT_EQ(&f.renderer.GetTarget(), &f.renderer.GetBackBuffer());
    f.renderer.Clear();
    EXPECT_EQ(f.renderer.GetBackBuffer().GetPixel({1, 1}), 0);
}

TEST(CSoftwareRenderer, CaptureCopiesTheBackBufferNotTheTarget) {
    SRendererFixture f;
    ASSERT_FALSE(DrawLayerImage(f.renderer, At(Solid(8, 6, 2, 0x7F203040), 0, 0), 1.0, ELayerMode::Normal, 0));
    // The expected value is read before the target changes, and Capture must still return it.
    const int64_t expected = f.renderer.GetBackBuffer().GetPixel({5, 5});
    auto other = Solid(2, 2, 2, 0);
    f.renderer.SetTarget(other);
    CSurface capture;
    // The capture surface starts as 1×1 8-bit; Capture replaces both its size and its kind.
    ASSERT_FALSE(capture.Create(1, 1, ISurface::kPixelBits8, 0));
    f.renderer.Capture(capture);
    EXPECT_EQ(capture.GetPixelBits(), ISurface::kPixelBits32Opaque);
    EXPECT_EQ(capture.GetWidth(), 8);
    EXPECT_EQ(capture.GetHeight(), 6);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(capture.GetPixel({x, y}), f.renderer.GetBackBuffer().GetPixel({x, y}));
        }
    }
    EXPECT_EQ(capture.GetPixel({5, 5}), expected);
}

TEST(CSoftwareRenderer, CopyFirstCopiesClearsUncoveredPartsAndResets) {
    SRendererFixture f;
    // A white back buffer first, so pixels cleared by copy-first show up as 0.
    ASSERT_FALSE(DrawLayerImage(f.renderer, At(Solid(8, 6, 1, 0xFFFFFFFF), 0, 0), 1.0, ELayerMode::Normal, 0));
    f.renderer.SetCopyFirst(true);
    // A half-transparent image is copied as is, not blended, at any alpha.
    ASSERT_FALSE(DrawLayerImage(f.renderer, At(Solid(2, 2, 2, 0x40102030), 1, 1), 0.5, ELayerMode::Add, 0));
    // A single draw consumes the flag.
    EXPECT_FALSE(f.renderer.GetCopyFirst());
    // The source alpha 0x40 survives, despite Add mode, 0.5 alpha and an opaque back buffer.
    EXPECT_EQ(f.renderer.GetBackBuffer().GetPixel({1, 1}), int64_t(0x40102030));
    EXPECT_EQ(f.renderer.GetBackBuffer().GetPixel({0, 0}), 0);  // cleared: the image does not cover the target
    EXPECT_EQ(f.renderer.GetBackBuffer().GetPixel({7, 5}), 0);
    // Covering the whole target: no clear needed, copy replaces everything.
    f.renderer.SetCopyFirst(true);
    // A 10×8 image at (-1, -1) overhangs every edge of the 8×6 target.
    ASSERT_FALSE(DrawLayerImage(f.renderer, At(Solid(10, 8, 1, 0xFF010203), -1, -1), 1.0, ELayerMode::Normal, 0));
    EXPECT_EQ(f.renderer.GetBackBuffer().GetPixel({0, 0}), int64_t(0xFF010203));
}

TEST(DrawLayerImage, AlphaIsRoundedAndOutsideOrEightBitDrawsNothing) {
    SRendererFixture f;
    // 0.5 × 255 + 0.5 = 128: d + (128(s − d) >> 8) = 0 + (128·200 >> 8) = 100.
    ASSERT_FALSE(DrawLayerImage(f.renderer, At(Solid(1, 1, 1, 0xFFC8C8C8), 0, 0), 0.5, ELayerMode::Normal, 0));
    EXPECT_EQ(f.renderer.GetBackBuffer().GetRow(0)[0], 100);
    // These calls return true when nothing is drawn: x = 8 starts past the right edge, and a 4×4
    // image at (-4, -4) ends exactly at 0.
    EXPECT_TRUE(DrawLayerImage(f.renderer, At(Solid(4, 4, 1, 0xFFFFFFFF), 8, 0), 1.0, ELayerMode::Normal, 0));
    EXPECT_TRUE(DrawLayerImage(f.renderer, At(Solid(4, 4, 1, 0xFFFFFFFF), -4, -4), 1.0, ELayerMode::Normal, 0));
    // An 8-bit source and an alpha of 0.0 also draw nothing.
    EXPECT_TRUE(DrawLayerImage(f.renderer, At(Solid(4, 4, 0, 0xFF), 0, 0), 1.0, ELayerMode::Normal, 0));
    EXPECT_TRUE(DrawLayerImage(f.renderer, At(Solid(4, 4, 1, 0xFFFFFFFF), 0, 0), 0.0, ELayerMode::Normal, 0));
    // None of the refused draws reached (1, 1), which is still the cleared zero.
    EXPECT_EQ(f.renderer.GetBackBuffer().GetPixel({1, 1}), 0);
}

TEST(CHeadlessPresenter, RejectsBadFramesAndPacksRows) {
    CHeadlessPresenter presenter;
    // Two rows with a pitch of 12: bytes 8..11 are padding after row 0, and the array's unlisted
    // tail is zero.
    const uint8_t pixels[2 * 12] = {1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 9, 10, 11, 12, 13, 14, 15, 16};
    // Present returns true on failure: a pitch of 4 is shorter than the 8 bytes of a 2-pixel row.
    EXPECT_TRUE(presenter.Present(pixels, 2, 2, 4));  // pitch shorter than a row
    EXPECT_TRUE(presenter.Present(nullptr, 2, 2, 8));
    EXPECT_EQ(presenter.PresentCount(), 0u);
    // The accepted frame is packed to 8 bytes per row and the padding is dropped.
    ASSERT_FALSE(presenter.Present(pixels, 2, 2, 12));
    const std::vector<uint8_t> want = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(presenter.LastFrame(), want);
}

}  // namespace
}  // namespace korvane
