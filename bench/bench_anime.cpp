// One 1280×720 frame of 50 frame animations through the stage and the
// software renderer, the clock moving one 60 Hz frame each time, in frames
// per second, beside memcpy of one frame in the same run.
// Release build: cmake --build BUILD --target bench_anime && BUILD/bench/bench_anime
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "display/anime_layer.h"
#include "display/animation_clock.h"
#include "display/image_layer.h"
#include "display/stage.h"
#include "gfx/software_renderer.h"
#include "gfx/surface.h"
#include "platform/headless/headless_presenter.h"

namespace korvane {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kAnimations = 50;
constexpr int kFramesEach = 4;        // pictures per animation
constexpr uint32_t kFrameMs = 100;    // each picture shows this long, then the loop starts again

// A 96×96 sprite with per-pixel alpha: a soft disc whose colour tells the frame.
std::shared_ptr<ISurface> MakeSprite(int frame) {
    constexpr int kSize = 96;
    auto surface = std::make_shared<CSurface>();
    if (surface->Create(kSize, kSize, ISurface::kPixelBits32Alpha, 0)) return nullptr;
    const float centre = float(kSize - 1) / 2;
    for (int y = 0; y < kSize; ++y) {
        uint8_t* row = surface->GetRow(y);
        for (int x = 0; x < kSize; ++x) {
            const float d = std::hypot(float(x) - centre, float(y) - centre) / (centre + 1);
            const float a = d >= 1 ? 0.0f : (d < 0.7f ? 1.0f : (1 - d) / 0.3f);
            row[x * 4 + 0] = uint8_t(frame * 60);
            row[x * 4 + 1] = uint8_t(y * 255 / kSize);
            row[x * 4 + 2] = uint8_t(x * 255 / kSize);
            row[x * 4 + 3] = uint8_t(a * 255);
        }
    }
    return surface;
}

std::shared_ptr<ISurface> MakeBackground() {
    auto surface = std::make_shared<CSurface>();
    if (surface->Create(kWidth, kHeight, ISurface::kPixelBits32Opaque, 0)) return nullptr;
    surface->Fill(0xFF203060u);
    return surface;
}

struct SAnimeFrame {
    std::shared_ptr<CHeadlessPresenter> presenter = std::make_shared<CHeadlessPresenter>();
    std::shared_ptr<CSoftwareRenderer> renderer = std::make_shared<CSoftwareRenderer>();
    std::unique_ptr<CStage> stage;
    bool failed = false;

    SAnimeFrame() {
        failed = renderer->Initialise(presenter, kWidth, kHeight);
        stage = std::make_unique<CStage>(renderer, kWidth, kHeight, false, nullptr, CStage::kPowerSavingOff);
        failed |= stage->GetRoot()->SetChild("0bg", stage->CreateImageLayer(MakeBackground()));
        std::vector<std::shared_ptr<ISurface>> pictures;
        for (int f = 0; f < kFramesEach; ++f) pictures.push_back(MakeSprite(f));
        for (int i = 0; i < kAnimations; ++i) {
            // As the anime tag builds them: one image layer per frame,
            // anchored at its centre, each with its own place.
            auto animation = std::make_shared<CAnimationLayer>();
            for (int f = 0; f < kFramesEach; ++f) {
                auto frame = std::make_shared<CLayer>(stage->GetContext());
                frame->SetImage(pictures[size_t(f)]);
                frame->SetAnchorX(48);
                frame->SetAnchorY(48);
                frame->SetLeft(float((i * 197) % (kWidth - 96)));
                frame->SetTop(float((i * 131) % (kHeight - 96)) + float(f * 4));
                if (f == 0) {
                    animation->Reset(frame);
                } else {
                    animation->SetFrame(frame, uint32_t(f) * kFrameMs);
                }
            }
            animation->SetFrame(nullptr, kFramesEach * kFrameMs);
            // Animations started at different moments, as a game starts them.
            CAnimationClockScope start(1 + uint32_t(i) * 7);
            animation->UpdateFrame();
            char name[8];
            std::snprintf(name, sizeof name, "a%02d", i);
            failed |= stage->GetRoot()->SetChild(name, CKorvaneLayer::CreateWrapper(stage->GetContext(), animation, false));
        }
        stage->Commit();
    }

    void Frame(uint32_t frame) {
        CAnimationClock::Publish(1 + frame * 1000 / 60);
        stage->Update();
        if (stage->Render() != CStage::ERenderResult::Presented) failed = true;
    }
};

void BM_AnimeFrame(benchmark::State& state) {
    CAnimationClockScope restore(0);
    SAnimeFrame scene;
    uint32_t frame = 0;
    scene.Frame(frame++);  // first frame: prepared copies are built
    for (auto _ : state) {
        scene.Frame(frame++);
        benchmark::DoNotOptimize(scene.presenter->LastFrame().data());
    }
    if (scene.failed || scene.presenter->LastWidth() != kWidth) {
        state.SkipWithError("the frame was not drawn and presented");
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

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

BENCHMARK(BM_AnimeFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvane

BENCHMARK_MAIN();
