// The OpenGL renderer against the software renderer: a table of scenes drawn
// through the stage by both, compared pixel by pixel within the tolerance
// written beside each scene. Runs on an X server (xvfb-run with Mesa's
// llvmpipe in CI); without OpenGL 3.3 every test is skipped saying so.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/stage.h"
#include "display/stage_transition.h"
#include "gfx/pixel_filters.h"
#include "gfx/software_renderer.h"
#include "platform/gl/gpu_renderer.h"
#include "platform/headless/headless_presenter.h"
#include "platform/sdl/sdl_window.h"

namespace korvane {
namespace {

// Every target, window, stage and scene layout uses this size; at 160 × 120 a scene covers 19200
// pixels.
constexpr int kWidth = 160;
constexpr int kHeight = 120;

// ---- Images the scenes draw (pixels the test makes itself)

std::shared_ptr<ISurface> Gradient(int w, int h, int kind, uint32_t seed) {
    // The test treats a false return from Create as success, here and in every later call checked
    // with EXPECT_FALSE or ASSERT_FALSE.
    auto s = std::make_shared<CSurface>();
    EXPECT_FALSE(s->Create(w, h, kind, 0));
    for (int y = 0; y < h; ++y) {
        uint8_t* row = s->GetRow(y);
        for (int x = 0; x < w; ++x) {
            // Byte 0 ramps across the row: with w = 40, x = 0 gives 0, x = 20 gives 20 * 255 / 39
            // = 130, and x = 39 gives 255. std::max keeps the divisor at least 1 when w or h is 1.
            row[x * 4 + 0] = uint8_t(x * 255 / std::max(w - 1, 1));
            row[x * 4 + 1] = uint8_t(y * 255 / std::max(h - 1, 1));
            row[x * 4 + 2] = uint8_t((x * 7 + y * 13 + seed * 50) & 0xFF);
            // Alpha from 0 to 255 in steps, with some fully transparent and
            // fully opaque runs.
            const int a = (x + y * 3 + int(seed) * 17) % 40;
            // a runs over 0..39. The 5 values below 5 give 0, the 9 values above 30 give 255, and
            // the rest give a * 8, from 40 to 240. For example, x = 0, y = 0, seed = 1 gives a =
            // 17, so alpha 136.
            row[x * 4 + 3] = uint8_t(a < 5 ? 0 : (a > 30 ? 255 : a * 8));
        }
    }
    return s;
}

std::shared_ptr<ISurface> Bytes(int w, int h, int step) {
    auto s = std::make_shared<CSurface>();
    // One byte per pixel, as masks and transition rules use. The value wraps at 256: with step 5
    // on row 0, x = 51 gives 255 and x = 52 gives 4.
    EXPECT_FALSE(s->Create(w, h, ISurface::kPixelBits8, 0));
    for (int y = 0; y < h; ++y) {
        uint8_t* row = s->GetRow(y);
        for (int x = 0; x < w; ++x) row[x] = uint8_t((x * step + y * 3) & 0xFF);
    }
    return s;
}

// ---- One scene drawn by one renderer

struct SScene;

// One renderer, the stage drawing through it, and the transition installed on that stage. Members
// are destroyed in reverse order: transition, then stage, then renderer.
struct SStageUnderTest {
    std::shared_ptr<IGraphicsRenderer> renderer;
    std::unique_ptr<CStage> stage;
    std::shared_ptr<CStageTransition> transition;

    // Creates an image layer, places its edit page at (left, top) and attaches it under the root
    // at `path`. The layer is returned so scenes can set more page properties.
    std::shared_ptr<CKorvaneLayer> Add(const std::string& path, std::shared_ptr<ISurface> image, float left, float top) {
        auto layer = stage->CreateImageLayer(std::move(image));
        layer->GetEditPage().SetLeft(left);
        layer->GetEditPage().SetTop(top);
        EXPECT_FALSE(stage->GetRoot()->SetChild(path, layer));
        return layer;
    }
    std::shared_ptr<CKorvaneLayer> Background() {
        // A full-size opaque gradient at the origin, so no target pixel is left undrawn.
        return Add("0bg", Gradient(kWidth, kHeight, ISurface::kPixelBits32Opaque, 9), 0, 0);
    }
};

// ExpectAlike checks the two limits separately. {0, 0} demands identical RGB everywhere.
struct STolerance {
    int channel = 0;      // largest difference allowed in one channel
    double share = 0;     // share of pixels allowed to differ at all
};

struct SScene {
    const char* name;
    STolerance tolerance;
    // Builds the layers (the same images for both renderers: `images` are
    // made once per scene).
    std::function<void(SStageUnderTest&)> build;
    // Without a step, the scene is committed once and rendered twice.
    int frames = 2;
    // Runs between frames (frame number given).
    std::function<void(SStageUnderTest&, int)> step;
};

class CGpuParityTest : public testing::TestWithParam<SScene> {
protected:
    // Without DISPLAY, or when Create fails, s_window stays null. MakeGpu then returns null and
    // every test skips.
    static void SetUpTestSuite() {
        if (!std::getenv("DISPLAY")) return;
        s_window = std::make_unique<CSdlWindow>();
        SWindowStyle style;
        style.openGl = true;
        if (s_window->Create("parity", 0, 0, kWidth, kHeight, style)) s_window.reset();
    }
    static void TearDownTestSuite() { s_window.reset(); }

    // A GPU renderer on the shared window, or a skip saying why not.
    std::shared_ptr<CGpuRenderer> MakeGpu() {
        // Each null return becomes the GTEST_SKIP in the test body. A true result from Initialise
        // counts as failure.
        if (!s_window) return nullptr;
        auto gl = s_window->CreateGlSurface();
        if (!gl) return nullptr;
        auto gpu = std::make_shared<CGpuRenderer>(std::move(gl));
        // The GPU renderer gets no presenter, unlike the software one, which gets a headless
        // presenter.
        if (gpu->Initialise(nullptr, kWidth, kHeight)) return nullptr;
        return gpu;
    }

    static SStageUnderTest MakeStage(std::shared_ptr<IGraphicsRenderer> renderer) {
        SStageUnderTest s;
        s.renderer = std::move(renderer);
        // The stage lives on the heap, so returning `s` by move keeps the object handed to
        // CStageTransition at the same address.
        s.stage = std::make_unique<CStage>(s.renderer, kWidth, kHeight, false, nullptr, CStage::kPowerSavingOff);
        s.transition = std::make_shared<CStageTransition>(*s.stage);
        s.stage->SetTransition(s.transition);
        return s;
    }

    // build runs, then one Commit. Each frame runs the step first, then Update and Render. Only
    // the picture after the last frame is captured. With frames = 3 and a step acting at frame 1,
    // frames 1 and 2 both render the changed scene.
    static std::unique_ptr<CSurface> Run(SStageUnderTest& s, const SScene& scene) {
        scene.build(s);
        s.stage->Commit();
        for (int frame = 0; frame < scene.frames; ++frame) {
            if (scene.step) scene.step(s, frame);
            s.stage->Update();
            s.stage->Render();
        }
        auto picture = std::make_unique<CSurface>();
        s.renderer->Capture(*picture);
        return picture;
    }

    static std::unique_ptr<CSdlWindow> s_window;
};

// Definition of the static window shared by all parameters of the suite.
std::unique_ptr<CSdlWindow> CGpuParityTest::s_window;

// Compares RGB (the back buffer's alpha byte is not part of the picture).
void ExpectAlike(const CSurface& software, const CSurface& gpu, const STolerance& tolerance, const char* name) {
    // An ASSERT failure here leaves only this function, and the pixel loop needs equal sizes.
    ASSERT_EQ(software.GetWidth(), gpu.GetWidth());
    ASSERT_EQ(software.GetHeight(), gpu.GetHeight());
    int differing = 0, worst = 0, firstX = -1, firstY = -1;
    uint32_t firstSoftware = 0, firstGpu = 0;
    for (int y = 0; y < software.GetHeight(); ++y) {
        const uint8_t* a = software.GetRow(y);
        const uint8_t* b = gpu.GetRow(y);
        for (int x = 0; x < software.GetWidth(); ++x) {
            int diff = 0;
            // diff is the largest difference over bytes 0 to 2 of the 4-byte pixel.
            for (int c = 0; c < 3; ++c) diff = std::max(diff, std::abs(int(a[x * 4 + c]) - int(b[x * 4 + c])));
            if (diff == 0) continue;
            // Only the first differing pixel is kept for the failure message, with its values
            // masked to 24 bits.
            if (firstX < 0) {
                firstX = x;
                firstY = y;
                firstSoftware = uint32_t(software.GetPixel({x, y})) & 0xFFFFFF;
                firstGpu = uint32_t(gpu.GetPixel({x, y})) & 0xFFFFFF;
            }
            ++differing;
            worst = std::max(worst, diff);
        }
    }
    // With 19200 pixels, a share of 0.01 allows 192 differing pixels.
    const double share = double(differing) / (software.GetWidth() * software.GetHeight());
    // Both expectations always run, so one failure message reports the worst channel and the other
    // the count.
    EXPECT_LE(worst, tolerance.channel) << name << ": first difference at " << firstX << "," << firstY << " software "
                                        << std::hex << firstSoftware << " gpu " << firstGpu;
    EXPECT_LE(share, tolerance.share) << name << ": " << differing << " pixels differ";
}

TEST_P(CGpuParityTest, DrawsAsTheSoftwareRendererDoes) {
    const SScene& scene = GetParam();
    // The GPU is tried first, so a skip happens before either stage is built.
    auto gpu = MakeGpu();
    if (!gpu) GTEST_SKIP() << "OpenGL 3.3 core cannot start here (no X display or no driver)";
    auto presenter = std::make_shared<CHeadlessPresenter>();
    auto software = std::make_shared<CSoftwareRenderer>();
    ASSERT_FALSE(software->Initialise(presenter, kWidth, kHeight));
    SStageUnderTest onCpu = MakeStage(software);
    SStageUnderTest onGpu = MakeStage(gpu);
    // The software picture is the reference. Each Run calls the scene's build on its own stage.
    const auto expected = Run(onCpu, scene);
    const auto actual = Run(onGpu, scene);
    ExpectAlike(*expected, *actual, scene.tolerance, scene.name);
}

// ---- The scenes

const auto kAlphaImage = [] { return Gradient(40, 30, ISurface::kPixelBits32Alpha, 1); };
// Each call makes a new 40 × 30 surface, seed 1 for alpha and seed 2 for opaque.
const auto kOpaqueImage = [] { return Gradient(40, 30, ISurface::kPixelBits32Opaque, 2); };

// Every layer mode with both source kinds and with and without constant alpha.
void EveryMode(SStageUnderTest& s) {
    s.Background();
    int i = 0;
    // 5 modes × 2 kinds × 2 fades gives 20 layers, i = 0..19. i advances in the innermost loop.
    for (int mode = 0; mode <= 4; ++mode) {
        for (int kind = 1; kind <= 2; ++kind) {
            for (int faded = 0; faded < 2; ++faded, ++i) {
                auto image = kind == 1 ? kOpaqueImage() : kAlphaImage();
                // The grid has 5 columns 30 apart and rows 28 apart. i = 7 lands at (60, 28); i =
                // 19 lands at (120, 84), so its image ends at (160, 114).
                auto layer = s.Add("l" + std::to_string(i), image, float(i % 5 * 30), float(i / 5 * 28));
                layer->GetEditPage().SetLayerMode(mode);
                if (mode == 3) {
                    // A key present in the image: its pixel (10, 5).
                    layer->GetEditContent()->SetColourKey(uint32_t(image->GetPixel({10, 5})) & 0xFFFFFF);
                }
                // Each mode and kind is drawn once opaque and once at half constant alpha.
                if (faded) layer->GetEditPage().SetAlpha(0.5f);
            }
        }
    }
}

void Turned(SStageUnderTest& s) {
    s.Background();
    const float angles[] = {30, 45, 200, 333};
    for (int i = 0; i < 4; ++i) {
        // Odd i use the alpha image. Lefts are 10, 45, 80, 115 and tops 20, 35, 50, 65.
        auto layer = s.Add("t" + std::to_string(i), i % 2 ? kAlphaImage() : kOpaqueImage(), float(10 + i * 35),
                           float(20 + i * 15));
        IDisplayObject& page = layer->GetEditPage();
        // The anchor (20, 15) is the centre of the 40 × 30 image, about which rotation and scaling
        // act.
        page.SetAnchorX(20);
        page.SetAnchorY(15);
        page.SetRotate(angles[i]);
        // X scales are 0.6, 1.1, 1.6, 2.1 and Y scales 1.3, 1.1, 0.9, 0.7, so both shrinking and
        // stretching are sampled.
        page.SetXScale(0.6f + 0.5f * float(i));
        page.SetYScale(1.3f - 0.2f * float(i));
        if (i == 3) page.SetAlpha(0.7f);
    }
}

void ClipAndMirror(SStageUnderTest& s) {
    s.Background();
    auto clipped = s.Add("c", kAlphaImage(), 10, 10);
    clipped->GetEditPage().SetClip(TRect<float>::FromSize(5, 4, 20, 15));
    auto mirrored = s.Add("m", kOpaqueImage(), 60, 10);
    mirrored->GetEditPage().SetAnchorX(20);
    // A scale of −1 with the anchor at x = 20 mirrors the image about its centre column.
    mirrored->GetEditPage().SetXScale(-1);
    auto flipped = s.Add("f", kAlphaImage(), 100, 40);
    flipped->GetEditPage().SetAnchorY(15);
    // −1.5 flips about y = 15 and stretches, and the clip then applies to the flipped layer.
    flipped->GetEditPage().SetYScale(-1.5f);
    flipped->GetEditPage().SetClip(TRect<float>::FromSize(0, 0, 30, 20));
    // At (140, 100) the 40 × 30 image would reach (180, 130), past the 160 × 120 target.
    auto edge = s.Add("e", kAlphaImage(), 140, 100);  // half outside the target
    edge->GetEditPage().SetRotate(10);
}

void Masked(SStageUnderTest& s) {
    s.Background();
    auto plain = s.Add("p", kOpaqueImage(), 10, 10);
    // Each mask matches its layer's 40 × 30 size. Steps 6 and 11 make different patterns.
    EXPECT_FALSE(plain->GetEditContent()->SetMask(Bytes(40, 30, 6)));
    auto turned = s.Add("t", kAlphaImage(), 70, 40);
    EXPECT_FALSE(turned->GetEditContent()->SetMask(Bytes(40, 30, 11)));
    turned->GetEditPage().SetRotate(25);
    turned->GetEditPage().SetXScale(1.4f);
}

void Intermediate(SStageUnderTest& s, int mode) {
    s.Background();
    // The group's intermediate-render mode comes from the scene table: 1 or 2.
    auto group = CKorvaneLayer::CreateGroup(s.stage->GetContext());
    EXPECT_FALSE(s.stage->GetRoot()->SetChild("g", group));
    group->SetIntermediateRender(mode);
    for (int i = 0; i < 4; ++i) {
        auto child = s.stage->CreateImageLayer(i % 2 ? kAlphaImage() : kOpaqueImage());
        // Lefts are 10, 35, 60, 85 and tops 10, 22, 34, 46, so the four children overlap inside
        // the group.
        child->GetEditPage().SetLeft(float(10 + i * 25));
        child->GetEditPage().SetTop(float(10 + i * 12));
        child->GetEditPage().SetLayerMode(i == 3 ? 3 : i);  // normal, add, multiply, colour key
        if (i == 2) child->GetEditPage().SetAlpha(0.6f);
        if (i == 1) child->GetEditPage().SetRotate(20);
        EXPECT_FALSE(group->SetChild("c" + std::to_string(i), child));
    }
    // The alpha and offset are set on the group, so they act on its combined children.
    group->GetEditPage().SetAlpha(0.8f);
    group->GetEditPage().SetLeft(12);
}

// The old picture, then the new one on the back pages during a transition.
void OldAndNew(SStageUnderTest& s) {
    s.Background();
    s.Add("a", kAlphaImage(), 20, 20);
}

void ChangeToNew(SStageUnderTest& s) {
    // Runs from a step after earlier frames drew "a". The path "a" is set to null and a rotated
    // opaque layer is added at "b".
    s.stage->GetRoot()->SetChild("a", nullptr);
    auto layer = s.Add("b", kOpaqueImage(), 70, 50);
    layer->GetEditPage().SetRotate(15);
}

std::vector<SScene> Scenes() {
    std::vector<SScene> scenes;
    // Fields in order: name, tolerance, build, then frames (default 2) and step.
    scenes.push_back({"every_mode_kind_and_alpha", {0, 0}, EveryMode});
    scenes.push_back({"rotated_and_scaled_bilinear", {0, 0}, Turned});
    scenes.push_back({"clip_and_mirror", {0, 0}, ClipAndMirror});
    scenes.push_back({"masks", {0, 0}, Masked});
    // Targets with alpha divide in float: one step in a few pixels.
    scenes.push_back({"intermediate_with_alpha", {1, 0.01}, [](SStageUnderTest& s) { Intermediate(s, 1); }});
    scenes.push_back({"intermediate_opaque", {1, 0.01}, [](SStageUnderTest& s) { Intermediate(s, 2); }});
    // Three frames. The change and the cross-fade at 0.4 happen before frame 1's Update, so frames
    // 1 and 2 render mid-fade.
    scenes.push_back({"cross_fade_at_40_percent", {0, 0}, OldAndNew, 3, [](SStageUnderTest& s, int frame) {
                          if (frame != 1) return;
                          ChangeToNew(s);
                          s.transition->StartCrossFade();
                          s.transition->SetAlpha(0.4f);
                      }});
    // Each step value gets its own scene: −20 is "before start", 60 is named for itself, and 200
    // takes the last name.
    for (int step : {-20, 60, 200}) {
        scenes.push_back({step == 60 ? "rule_at_step_60" : (step < 0 ? "rule_before_start" : "rule_at_step_200"),
                          {0, 0}, OldAndNew, 3, [step](SStageUnderTest& s, int frame) {
                              if (frame != 1) return;
                              ChangeToNew(s);
                              // The 50 × 40 rule is smaller than the 160 × 120 target.
                              EXPECT_FALSE(s.transition->SetRule(Bytes(50, 40, 5)));  // tiled over the screen
                              s.transition->StartRule(32);
                              s.transition->SetStep(step);
                          }});
    }
    // A pixel filter changes an image already drawn: the texture follows.
    scenes.push_back({"pixel_filters_after_a_frame", {0, 0},
                      [](SStageUnderTest& s) {
                          s.Background();
                          s.Add("n", kOpaqueImage(), 10, 10);
                          s.Add("g", kAlphaImage(), 60, 30);
                          s.Add("m", kAlphaImage(), 100, 60);
                      },
                      3, [](SStageUnderTest& s, int frame) {
                          // Frame 2 is the last of three, so frames 0 and 1 already drew the
                          // unfiltered images.
                          if (frame != 2) return;
                          auto root = s.stage->GetRoot();
                          EXPECT_FALSE(ApplyNegativeFilter(*root->FindChild("n")->GetImage()));
                          EXPECT_FALSE(ApplyGrayFilter(*root->FindChild("g")->GetImage()));
                          EXPECT_FALSE(ApplyMultiplyFilter(*root->FindChild("m")->GetImage(), 0xFF80C040));
                      }});
    // No background: every frame must start black (no trail, no build-up).
    scenes.push_back({"moving_layer_over_nothing", {0, 0},
                      [](SStageUnderTest& s) {
                          // Half alpha over an empty target shows whether earlier frames leave
                          // anything behind.
                          auto layer = s.Add("a", kAlphaImage(), 0, 0);
                          layer->GetEditPage().SetAlpha(0.5f);
                      },
                      6, [](SStageUnderTest& s, int frame) {
                          // Each frame moves the layer 20 pixels: lefts 0, 20, …, 100 over six
                          // frames. Commit follows each move, before that frame's Update.
                          auto layer = std::dynamic_pointer_cast<CKorvaneLayer>(s.stage->GetRoot()->FindChild("a"));
                          layer->GetEditPage().SetLeft(float(frame * 20));
                          s.stage->Commit();
                      }});
    return scenes;
}

// Test names come from each scene's name, which uses only letters, digits and underscores as gtest
// requires.
INSTANTIATE_TEST_SUITE_P(Scenes, CGpuParityTest, testing::ValuesIn(Scenes()),
                         [](const testing::TestParamInfo<SScene>& scene) { return std::string(scene.param.name); });

}  // namespace
}  // namespace korvane
