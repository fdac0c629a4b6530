// CSoftwareRenderer frames: composing only what changed gives the same
// pixels as drawing every frame in full, and the composed area is the
// changed part.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gfx/layer_draw.h"
#include "gfx/software_renderer.h"
#include "platform/headless/headless_presenter.h"

namespace korvane {
namespace {

constexpr int kWidth = 40;
constexpr int kHeight = 30;

// Fills a w×h 32-bit surface with bytes that change with x, y and seed, so that different seeds,
// positions and pixels almost never share colours. Bytes go to offsets 0..3 of each pixel, the
// order the surface tests read back as B, G, R, A. For example, seed 1 at x = 2 gives a first byte
// of 1 + 14 = 15.
std::shared_ptr<CSurface> Gradient(int w, int h, int kind, uint32_t seed) {
    auto s = std::make_shared<CSurface>();
    // Create returns true on failure, so EXPECT_FALSE asserts success; the row writes below assume
    // four bytes per pixel.
    EXPECT_FALSE(s->Create(w, h, kind, 0));
    for (int y = 0; y < h; ++y) {
        uint8_t* row = s->GetRow(y);
        for (int x = 0; x < w; ++x) {
            row[x * 4 + 0] = uint8_t(seed + x * 7);
            row[x * 4 + 1] = uint8_t(seed * 3 + y * 11);
            row[x * 4 + 2] = uint8_t(x * y + seed);
            // The opaque kind gets alpha 255, so the layer fully covers what lies under it. The
            // alpha kind gets alpha that varies per pixel, so blends are tried at many alphas:
            // seed 9 at (1, 0) gives 37 + 0 + 9 = 46.
            row[x * 4 + 3] = uint8_t(kind == ISurface::kPixelBits32Opaque ? 255 : (x * 37 + y * 13 + seed) % 256);
        }
    }
    return s;
}

SPreparedImage At(std::shared_ptr<ISurface> surface, int x, int y) {
    return PlacedImage(std::move(surface), x, y);
}

// One layer of a test scene.
struct SSceneLayer {
    // Layers in a scene may share this pointer, so changing its pixels is seen by every layer and
    // case holding it.
    std::shared_ptr<CSurface> image;
    int x = 0;
    int y = 0;
    double alpha = 1.0;
    ELayerMode mode = ELayerMode::Normal;
    // A hidden layer is skipped by DrawScene, not drawn at zero alpha.
    bool visible = true;
};

struct SScene {
    bool clear = false;      // the frame starts with a clear
    bool copyFirst = false;  // the first layer copies instead of blending
    std::vector<SSceneLayer> layers;
};

// Draws the scene: as a recorded frame (BeginFrame ... Present) or at once.
void DrawScene(CSoftwareRenderer& renderer, const SScene& scene, bool recorded) {
    // Only the recorded path brackets the draws with BeginFrame and Present; the other path draws
    // straight into the back buffer.
    if (recorded) renderer.BeginFrame();
    if (scene.clear) renderer.Clear();
    // Copy-first applies to the next layer drawn, which here is the first visible one.
    renderer.SetCopyFirst(scene.copyFirst);
    for (const SSceneLayer& layer : scene.layers) {
        if (layer.visible) DrawLayerImage(renderer, At(layer.image, layer.x, layer.y), layer.alpha, layer.mode, 0);
    }
    // A draw consumes the flag, as the copy-first renderer test shows. If no layer was drawn, this
    // reset keeps it from carrying into the next frame.
    renderer.SetCopyFirst(false);
    if (recorded) {
        // Present returns false on success.
        EXPECT_FALSE(renderer.Present());
    }
}

// Copies GetByteSize bytes starting at row 0, which relies on rows being packed one after another
// without gaps.
std::vector<uint8_t> Pixels(const CSoftwareRenderer& renderer) {
    const ISurface& back = renderer.GetBackBuffer();
    std::vector<uint8_t> bytes(size_t(back.GetByteSize()));
    std::memcpy(bytes.data(), back.GetRow(0), bytes.size());
    return bytes;
}

// Runs `frames` steps; each step changes the scene, then both renderers
// draw it. The recorded one must match the one drawing everything.
void ExpectSameAsFullDrawing(SScene scene, int frames, const std::function<void(SScene&, int)>& step,
                             const std::string& label) {
    // Only the recorded renderer's presenter is kept, so the presented frame can be checked as
    // well as the back buffer.
    auto presenter = std::make_shared<CHeadlessPresenter>();
    CSoftwareRenderer recorded;
    CSoftwareRenderer full;
    ASSERT_FALSE(recorded.Initialise(presenter, kWidth, kHeight));
    // The full renderer never presents, so its presenter is not kept.
    ASSERT_FALSE(full.Initialise(std::make_shared<CHeadlessPresenter>(), kWidth, kHeight));
    for (int frame = 0; frame < frames; ++frame) {
        // The step runs before the draw, so frame 0 already shows the step's first change.
        step(scene, frame);
        DrawScene(recorded, scene, true);
        DrawScene(full, scene, false);
        ASSERT_EQ(Pixels(recorded), Pixels(full)) << label << ", frame " << frame;
        // The frame handed to the presenter must match too, not only the back buffer left behind.
        ASSERT_EQ(presenter->LastFrame(), Pixels(full)) << label << ", frame " << frame;
    }
}

// A single opaque layer covering the whole 40×30 target at (0, 0).
SScene Background() {
    SScene scene;
    scene.layers.push_back({Gradient(kWidth, kHeight, ISurface::kPixelBits32Opaque, 1)});
    return scene;
}

TEST(CSoftwareRendererFrames, ComposingOnlyChangesGivesTheFullPicture) {
    struct SCase {
        std::string name;
        SScene scene;
        std::function<void(SScene&, int)> step;
    };
    auto sprite = Gradient(8, 6, ISurface::kPixelBits32Alpha, 9);
    // Brace-initialised layers such as {sprite, 5, 5} keep the defaults alpha 1.0, Normal mode and
    // visible.
    auto withSprite = [&](SSceneLayer layer) {
        SScene scene = Background();
        scene.layers.push_back(layer);
        return scene;
    };
    const SCase cases[] = {
        {"still picture", withSprite({sprite, 5, 5}), [](SScene&, int) {}},
        {"sprite moves, partly outside", withSprite({sprite, 5, 5}),
         [](SScene& s, int f) {
             // Over frames 0..9, x runs -4, 3, ..., 59 and y runs 20, 17, ..., -7. So the 8×6
             // sprite starts across the left edge, lies entirely beyond the right edge from frame
             // 7 (x = 45), and is also above the top by frame 9.
             s.layers[1].x = -4 + f * 7;
             s.layers[1].y = 20 - f * 3;
         }},
        {"sprite fades", withSprite({sprite, 10, 10}),
         [](SScene& s, int f) { s.layers[1].alpha = 1.0 - f * 0.1; }},
        {"sprite changes mode", withSprite({sprite, 10, 10}),
         [](SScene& s, int f) { s.layers[1].mode = ELayerMode(f % 5); }},
        {"sprite pixels change in place", withSprite({sprite, 3, 4}),
         [](SScene& s, int f) {
             // On odd frames this writes byte 5 of row 2, the second byte of pixel 1, with f × 40
             // wrapped to a byte (frame 9 gives 104). No layer field changes, so the recorded
             // renderer has to notice changed pixels. The sprite is shared, so later cases draw
             // the altered bytes.
             if (f % 2) s.layers[1].image->GetRow(2)[5] = uint8_t(f * 40);
         }},
        {"sprite shows and hides", withSprite({sprite, 12, 3}),
         [](SScene& s, int f) { s.layers[1].visible = f % 3 != 0; }},
        {"background replaced", withSprite({sprite, 12, 3}),
         [](SScene& s, int f) {
             // Odd frames swap in a new surface made with seed f; even frames keep the last one.
             if (f % 2) s.layers[0].image = Gradient(kWidth, kHeight, ISurface::kPixelBits32Opaque, uint32_t(f));
         }},
        // Without an opaque background a blend mixes with the last frame,
        // every frame.
        {"translucent layer over nothing", [&] {
             SScene scene;
             scene.layers.push_back({sprite, 2, 2, 0.5});
             return scene;
         }(), [](SScene&, int) {}},
        {"background only partly covers", [&] {
             SScene scene;
             // Only columns 0..19 get the opaque background; columns 20..39 hold whatever earlier
             // frames left.
             scene.layers.push_back({Gradient(20, 30, ISurface::kPixelBits32Opaque, 4), 0, 0});
             // The Add sprite spans x 16..23, across the edge of the background at 20.
             scene.layers.push_back({sprite, 16, 8, 0.7, ELayerMode::Add});
             return scene;
         }(), [](SScene&, int) {}},
        {"clear every other frame", withSprite({sprite, 30, 20}),
         [](SScene& s, int f) { s.clear = f % 2 == 0; }},
        {"copy-first of a small image", [&] {
             SScene scene;
             // The first layer is copied, not blended; since a 10×10 image does not cover the
             // target, the rest is cleared, as the copy-first renderer test shows.
             scene.copyFirst = true;
             scene.layers.push_back({Gradient(10, 10, ISurface::kPixelBits32Alpha, 7), 3, 3});
             scene.layers.push_back({sprite, 20, 9, 0.4});
             return scene;
         }(), [](SScene& s, int f) { s.layers[0].x = f; }},
        {"layers added and removed", Background(),
         [&](SScene& s, int f) {
             // Sprites are added at frames 0, 3, 6 and 9, and index 1 is erased at frames 3 and 7.
             // The layers go [bg, s0], then [bg, s0, s3] and [bg, s3] at frame 3, [bg, s3, s6] at
             // frame 6, [bg, s6] at frame 7 and [bg, s6, s9] at frame 9.
             if (f % 3 == 0) s.layers.push_back({sprite, f, f});
             if (f % 4 == 3) s.layers.erase(s.layers.begin() + 1);
         }},
    };
    // Each case gets new renderers and a copy of its scene, but image surfaces are shared through
    // their pointers.
    for (const SCase& c : cases) ExpectSameAsFullDrawing(c.scene, 10, c.step, c.name);
}

TEST(CSoftwareRendererFrames, ComposedAreaIsWhatChanged) {
    using SArea = CSoftwareRenderer::SArea;
    auto presenter = std::make_shared<CHeadlessPresenter>();
    CSoftwareRenderer renderer;
    ASSERT_FALSE(renderer.Initialise(presenter, kWidth, kHeight));
    SScene scene = Background();
    scene.layers.push_back({Gradient(8, 6, ISurface::kPixelBits32Alpha, 2), 5, 5});
    DrawScene(renderer, scene, true);
    // Areas read as left, top, right, bottom with exclusive ends.
    EXPECT_EQ(renderer.GetLastComposedArea(), (SArea{0, 0, kWidth, kHeight}));  // nothing to compare with
    DrawScene(renderer, scene, true);
    // Drawing the same scene again changes nothing, so nothing is composed.
    EXPECT_TRUE(renderer.GetLastComposedArea().IsEmpty());
    scene.layers[1].x = 9;  // 5..13 before, 9..17 now
    DrawScene(renderer, scene, true);
    // The area is the union of the sprite's old and new rectangles: x 5..13 and 9..17 give 5..17,
    // and y 5..5+6 gives 5..11.
    EXPECT_EQ(renderer.GetLastComposedArea(), (SArea{5, 5, 17, 11}));
    scene.layers[1].x = 36;  // half outside: only the visible part counts
    DrawScene(renderer, scene, true);
    // 36 + 8 = 44 is clipped to 40 and joined with the previous 9..17, giving 9..40.
    EXPECT_EQ(renderer.GetLastComposedArea(), (SArea{9, 5, kWidth, 11}));
    // Drawing outside a frame leaves nothing to compare with.
    DrawLayerImage(renderer, At(scene.layers[1].image, 0, 0), 1.0, ELayerMode::Normal, 0);
    // The draw above touched the back buffer outside any frame, so this frame composes the whole
    // target.
    DrawScene(renderer, scene, true);
    EXPECT_EQ(renderer.GetLastComposedArea(), (SArea{0, 0, kWidth, kHeight}));
    // Five presents come from the five recorded DrawScene calls; the direct draw presents nothing.
    EXPECT_EQ(presenter->PresentCount(), 5u);
}

TEST(CSoftwareRendererFrames, CaptureInTheMiddleOfAFrameDrawsWhatIsRecorded) {
    CSoftwareRenderer renderer;
    ASSERT_FALSE(renderer.Initialise(std::make_shared<CHeadlessPresenter>(), kWidth, kHeight));
    renderer.BeginFrame();
    // This draw is recorded but not yet presented when Capture runs.
    DrawLayerImage(renderer, At(Gradient(kWidth, kHeight, ISurface::kPixelBits32Opaque, 5), 0, 0), 1.0,
                   ELayerMode::Normal, 0);
    CSurface captured;
    renderer.Capture(captured);
    // Masking to the low 24 bits compares colour only and ignores the alpha byte.
    EXPECT_EQ(captured.GetPixel({3, 4}) & 0xFFFFFF, renderer.GetBackBuffer().GetPixel({3, 4}) & 0xFFFFFF);
    // Seed 5 at (3, 4) gives a first byte of 5 + 21 = 26. A non-zero colour shows the recorded
    // draw reached the capture and did not just match an untouched zero buffer.
    EXPECT_NE(captured.GetPixel({3, 4}) & 0xFFFFFF, 0);
    EXPECT_FALSE(renderer.Present());
}

TEST(CHeadlessPresenter, ReadsTheFrameOnlyWhenAsked) {
    CHeadlessPresenter presenter;
    uint8_t pixels[2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The pitch of 8 is exactly 2 pixels × 4 bytes, so there is no padding.
    ASSERT_FALSE(presenter.Present(pixels, 2, 1, 8));
    pixels[0] = 9;  // changed after the present, before the frame is read
    // The presenter reads the pixels when LastFrame is first called, not during Present, so the
    // change shows.
    EXPECT_EQ(presenter.LastFrame(), (std::vector<uint8_t>{9, 2, 3, 4, 5, 6, 7, 8}));
    pixels[1] = 9;  // read once per present
    // The first read is kept, so this second change is not seen.
    EXPECT_EQ(presenter.LastFrame()[1], 2);
    EXPECT_EQ(presenter.PresentCount(), 1u);
}

}  // namespace
}  // namespace korvane
