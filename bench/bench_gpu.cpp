// The GPU renderer beside the software renderer in the same run: one
// 1280×720 frame of 200 image layers, and a 1920×1080 cross-fade, in frames
// per second. Needs an X display with OpenGL 3.3 (bench/gpu.sh starts Xvfb
// with Mesa when there is none); on a real GPU run it on your own display.
// Release build: cmake --build BUILD --target bench_gpu && bench/gpu.sh BUILD/bench/bench_gpu
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "display/stage.h"
#include "display/stage_transition.h"
#include "gfx/software_renderer.h"
#include "gfx/surface.h"
#include "platform/gl/gpu_renderer.h"
#include "platform/headless/headless_presenter.h"
#include "platform/sdl/sdl_window.h"

namespace korvane {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kMoving = 100;   // position changes every frame
constexpr int kTurned = 50;    // rotated and scaled
constexpr int kFaded = 50;     // drawn with layer alpha below 1
constexpr int kLayers = kMoving + kTurned + kFaded;

// A soft disc with a colour gradient: every pixel has its own alpha, from
// opaque in the middle to 0 outside the circle, as game artwork does.
std::shared_ptr<ISurface> MakeSprite(int size, uint32_t seed) {
    auto surface = std::make_shared<CSurface>();
    if (surface->Create(size, size, ISurface::kPixelBits32Alpha, 0)) {
        return nullptr;
    }
    const float centre = float(size - 1) / 2;
    for (int y = 0; y < size; ++y) {
        uint8_t* row = surface->GetRow(y);
        for (int x = 0; x < size; ++x) {
            const float d = std::hypot(float(x) - centre, float(y) - centre) / (centre + 1);
            const float a = d >= 1 ? 0.0f : (d < 0.7f ? 1.0f : (1 - d) / 0.3f);
            row[x * 4 + 0] = uint8_t(x * 255 / size);
            row[x * 4 + 1] = uint8_t(y * 255 / size);
            row[x * 4 + 2] = uint8_t(seed * 60);
            row[x * 4 + 3] = uint8_t(a * 255);
        }
    }
    return surface;
}

// An opaque full-screen background, so the frame is cleared as in a game.
std::shared_ptr<ISurface> MakeBackground() {
    auto surface = std::make_shared<CSurface>();
    if (surface->Create(kWidth, kHeight, ISurface::kPixelBits32Opaque, 0)) {
        return nullptr;
    }
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* row = surface->GetRow(y);
        for (int x = 0; x < kWidth; ++x) {
            row[x * 4 + 0] = uint8_t(x * 255 / kWidth);
            row[x * 4 + 1] = uint8_t(y * 255 / kHeight);
            row[x * 4 + 2] = 96;
            row[x * 4 + 3] = 255;
        }
    }
    return surface;
}

// Layer i's starting place, spread over the frame (sprites may cross the
// edge, which the clipping has to handle).
float StartLeft(int i) { return float((i * 197) % (kWidth - 64)); }
float StartTop(int i) { return float((i * 131) % (kHeight - 64)); }

struct SLayerFrame {
    std::shared_ptr<IGraphicsRenderer> renderer;
    std::unique_ptr<CStage> stage;
    std::vector<std::shared_ptr<CKorvaneLayer>> moving;
    std::vector<std::shared_ptr<CKorvaneLayer>> turned;
    bool failed = false;

    explicit SLayerFrame(std::shared_ptr<IGraphicsRenderer> r) : renderer(std::move(r)) {
        stage = std::make_unique<CStage>(renderer, kWidth, kHeight, false, nullptr, CStage::kPowerSavingOff);
        // Four sizes from 64×64 to 256×256, shared as a game shares images.
        const std::vector<std::shared_ptr<ISurface>> sprites = {MakeSprite(64, 1), MakeSprite(96, 2),
                                                                MakeSprite(128, 3), MakeSprite(256, 4)};
        auto background = stage->CreateImageLayer(MakeBackground());
        failed |= stage->GetRoot()->SetChild("0bg", background);
        for (int i = 0; i < kLayers; ++i) {
            // Sizes weighted to the small ones: one in eight is 256×256.
            const int size = (i % 8 == 7) ? 3 : i % 3;
            auto layer = stage->CreateImageLayer(sprites[size_t(size)]);
            IDisplayObject& page = layer->GetEditPage();
            page.SetLeft(StartLeft(i));
            page.SetTop(StartTop(i));
            if (i < kMoving) {
                moving.push_back(layer);
            } else if (i < kMoving + kTurned) {
                const float half = float(sprites[size_t(size)]->GetWidth()) / 2;
                page.SetAnchorX(half);
                page.SetAnchorY(half);
                page.SetRotate(float(i * 37 % 360));
                page.SetXScale(0.6f + float(i % 5) * 0.2f);
                page.SetYScale(0.6f + float(i % 4) * 0.2f);
                turned.push_back(layer);
            } else {
                page.SetAlpha(float(40 + i % 8 * 25) / 255);
            }
            char name[8];
            std::snprintf(name, sizeof name, "%03d", i);
            failed |= stage->GetRoot()->SetChild(name, layer);
        }
        stage->Commit();
    }

    // One frame as the engine runs it: tweens set properties on the layer
    // sets (both pages), then the update pass, then drawing.
    void Frame(uint32_t frame, bool turning) {
        for (size_t i = 0; i < moving.size(); ++i) {
            const float step = float((frame * (3 + i % 5)) % 600);
            moving[i]->SetLeft(StartLeft(int(i)) + step - 300);
            moving[i]->SetTop(StartTop(int(i)) + float(frame % 100) - 50);
        }
        if (turning) {
            for (size_t i = 0; i < turned.size(); ++i) {
                turned[i]->SetRotate(float((frame * 2 + i * 37) % 360));
            }
        }
        stage->Update();
        if (stage->Render() != CStage::ERenderResult::Presented) {
            failed = true;
        }
    }
};

// One window for the whole run; each benchmark makes its own context.
CSdlWindow* Window(int width, int height) {
    static std::unique_ptr<CSdlWindow> window;
    static int made = 0;
    if (made != width * 100000 + height) {
        window = std::make_unique<CSdlWindow>();
        SWindowStyle style;
        style.openGl = true;
        if (window->Create("bench", 0, 0, width, height, style)) window.reset();
        made = width * 100000 + height;
    }
    return window.get();
}

std::shared_ptr<IGraphicsRenderer> MakeRenderer(bool gpu, int width, int height) {
    if (!gpu) {
        auto software = std::make_shared<CSoftwareRenderer>();
        if (software->Initialise(std::make_shared<CHeadlessPresenter>(), width, height)) return nullptr;
        return software;
    }
    CSdlWindow* window = Window(width, height);
    auto gl = window ? window->CreateGlSurface() : nullptr;
    if (!gl) return nullptr;
    auto renderer = std::make_shared<CGpuRenderer>(std::move(gl));
    if (renderer->Initialise(nullptr, width, height)) return nullptr;
    renderer->SetSynchronised(false);  // drawing is measured, not the display
    return renderer;
}

// The GPU draws asynchronously: a frame counts once it is finished.
void Finish(IGraphicsRenderer& renderer) {
    if (auto* gpu = dynamic_cast<CGpuRenderer*>(&renderer)) gpu->Finish();
}

void RunFrames(benchmark::State& state, bool gpu, bool turning) {
    auto renderer = MakeRenderer(gpu, kWidth, kHeight);
    if (!renderer) {
        state.SkipWithError("OpenGL 3.3 core cannot start (no X display or no driver)");
        return;
    }
    state.SetLabel(renderer->Describe());
    SLayerFrame scene(renderer);
    uint32_t frame = 0;
    scene.Frame(frame++, turning);
    for (auto _ : state) {
        scene.Frame(frame++, turning);
        Finish(*renderer);
    }
    if (scene.failed) state.SkipWithError("the frame was not drawn and presented");
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Layers_Software(benchmark::State& state) { RunFrames(state, false, false); }
void BM_Layers_Gpu(benchmark::State& state) { RunFrames(state, true, false); }
void BM_LayersTurning_Software(benchmark::State& state) { RunFrames(state, false, true); }
void BM_LayersTurning_Gpu(benchmark::State& state) { RunFrames(state, true, true); }

// A 1920×1080 cross-fade: an opaque picture, a new one on the back pages
// captured once, the capture laid over the old picture at a new alpha
// every frame.
void RunCrossFade(benchmark::State& state, bool gpu) {
    constexpr int kW = 1920, kH = 1080;
    auto renderer = MakeRenderer(gpu, kW, kH);
    if (!renderer) {
        state.SkipWithError("OpenGL 3.3 core cannot start (no X display or no driver)");
        return;
    }
    state.SetLabel(renderer->Describe());
    CStage stage(renderer, kW, kH, false, nullptr, CStage::kPowerSavingOff);
    auto transition = std::make_shared<CStageTransition>(stage);
    stage.SetTransition(transition);
    auto picture = [&](uint8_t blue) {
        auto surface = std::make_shared<CSurface>();
        surface->Create(kW, kH, ISurface::kPixelBits32Opaque, 0);
        for (int y = 0; y < kH; ++y) {
            uint8_t* row = surface->GetRow(y);
            for (int x = 0; x < kW; ++x) {
                row[x * 4 + 0] = blue;
                row[x * 4 + 1] = uint8_t(y * 255 / kH);
                row[x * 4 + 2] = uint8_t(x * 255 / kW);
                row[x * 4 + 3] = 255;
            }
        }
        return surface;
    };
    stage.GetRoot()->SetChild("old", stage.CreateImageLayer(picture(40)));
    stage.Commit();
    stage.Render();
    stage.GetRoot()->SetChild("old", nullptr);
    stage.GetRoot()->SetChild("new", stage.CreateImageLayer(picture(200)));
    transition->StartCrossFade();
    int frame = 0;
    for (auto _ : state) {
        transition->SetAlpha(float(frame++ % 60) / 60.0f);
        stage.Update();
        stage.Render();
        Finish(*renderer);
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_CrossFade1080p_Software(benchmark::State& state) { RunCrossFade(state, false); }
void BM_CrossFade1080p_Gpu(benchmark::State& state) { RunCrossFade(state, true); }

BENCHMARK(BM_Layers_Software)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Layers_Gpu)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LayersTurning_Software)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LayersTurning_Gpu)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CrossFade1080p_Software)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CrossFade1080p_Gpu)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace korvane

BENCHMARK_MAIN();
