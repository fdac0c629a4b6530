// One 1280×720 frame of 200 image layers through the stage and the software
// renderer, in frames per second, beside memcpy of one frame in the same run.
// Release build: cmake --build BUILD --target bench_layers && BUILD/bench/bench_layers
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "display/stage.h"
#include "gfx/software_renderer.h"
#include "gfx/surface.h"
#include "platform/headless/headless_presenter.h"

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
    std::shared_ptr<CHeadlessPresenter> presenter = std::make_shared<CHeadlessPresenter>();
    std::shared_ptr<CSoftwareRenderer> renderer = std::make_shared<CSoftwareRenderer>();
    std::unique_ptr<CStage> stage;
    std::vector<std::shared_ptr<CKorvaneLayer>> moving;
    std::vector<std::shared_ptr<CKorvaneLayer>> turned;
    bool failed = false;

    SLayerFrame() {
        failed = renderer->Initialise(presenter, kWidth, kHeight);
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

void RunFrames(benchmark::State& state, bool turning) {
    SLayerFrame scene;
    uint32_t frame = 0;
    scene.Frame(frame++, turning);  // first frame: prepared copies are built
    for (auto _ : state) {
        scene.Frame(frame++, turning);
        benchmark::DoNotOptimize(scene.presenter->LastFrame().data());
    }
    if (scene.failed || scene.presenter->LastWidth() != kWidth) {
        state.SkipWithError("the frame was not drawn and presented");
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The frame as described: 100 moving, 50 still rotated and scaled, 50 faded.
void BM_LayerFrame(benchmark::State& state) { RunFrames(state, false); }
// The same, with the 50 rotated layers also turning every frame, so their
// transformed copies are resampled every frame.
void BM_LayerFrame_Turning(benchmark::State& state) { RunFrames(state, true); }

// The reference: copying one 1280×720 32-bit frame.
void BM_MemcpyFrame(benchmark::State& state) {
    const size_t bytes = size_t(kWidth) * kHeight * 4;
    std::vector<uint8_t> from(bytes, 0x5A);
    std::vector<uint8_t> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_LayerFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerFrame_Turning)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvane

BENCHMARK_MAIN();
