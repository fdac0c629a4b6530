// Software drawing on a 1920×1080 frame, in the same run as memcpy of the
// same bytes (8,294,400 per frame):
//  - every blend routine: mode × source kind × constant alpha × target kind;
//  - the resampler: a rotated and a scaled copy of a full-frame image, and
//    a clipped (nearest-pixel) copy.
// Bytes processed are the frame's bytes, so GB/s compare directly with memcpy.
// Run: build/<release>/bench/bench_blend
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gfx/blend.h"
#include "gfx/resampler.h"
#include "gfx/surface.h"

namespace korvane {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int64_t kFrameBytes = int64_t(kWidth) * kHeight * 4;

std::shared_ptr<CSurface> RandomFrame(int kind, uint32_t seed) {
    auto s = std::make_shared<CSurface>();
    s->Create(kWidth, kHeight, kind, 0);
    std::mt19937 random(seed);
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* row = s->GetRow(y);
        for (int i = 0; i < s->GetPitch(); ++i) {
            row[i] = uint8_t(random());
        }
    }
    return s;
}

// Reference for every blend and resample case: one plain copy of a frame's worth of bytes, counted
// with the same byte total so the GB/s figures line up.
void Memcpy(benchmark::State& state) {
    std::vector<uint8_t> from(size_t(kFrameBytes), 1), to(size_t(kFrameBytes), 2);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    // kFrameBytes is int64_t so that iterations times 8,294,400 cannot overflow an int.
    state.SetBytesProcessed(state.iterations() * kFrameBytes);
}

// Source and target use different seeds, so the two frames never hold the same pixels.
void Blend(benchmark::State& state, ELayerMode mode, int sourceKind, int alpha, int targetKind) {
    const auto source = RandomFrame(sourceKind, 1);
    const auto target = RandomFrame(targetKind, 2);
    SBlendOptions options;
    options.mode = mode;
    options.alpha = alpha;
    options.colourKey = 0x00808080;
    for (auto _ : state) {
        // The target is blended in place, so each iteration after the first starts from the
        // previous iteration's result rather than from the fresh random frame.
        BlendSurface(*target, *source, {0, 0}, options);
        benchmark::ClobberMemory();
    }
    // The count is the frame's bytes whatever the mode or alpha, so a slower routine shows as
    // fewer GB/s.
    state.SetBytesProcessed(state.iterations() * kFrameBytes);
}

// Each iteration prepares a new image; the bytes counted are those of the surface it returns, and
// a null surface adds nothing.
void Resample(benchmark::State& state, SAffine2D world, bool clip) {
    SResampleRequest request;
    request.image = RandomFrame(ISurface::kPixelBits32Alpha, 3);
    request.world = world;
    request.targetWidth = kWidth;
    request.targetHeight = kHeight;
    if (clip) {
        // Keeps one pixel off every edge: a 1918×1058 area starting at (1, 1).
        request.clip = TRect<int>::FromSize(1, 1, kWidth - 2, kHeight - 2);
    }
    int64_t bytes = 0;
    for (auto _ : state) {
        const SPreparedImage prepared = PrepareImage(request);
        benchmark::DoNotOptimize(prepared.surface.get());
        bytes += prepared.surface ? prepared.surface->GetByteSize() : 0;
    }
    state.SetBytesProcessed(bytes);
}

void RegisterAll() {
    benchmark::RegisterBenchmark("memcpy", Memcpy)->Unit(benchmark::kMillisecond);
    // The names are looked up by the same index that is cast to ELayerMode, so this order is what
    // ties each name to its mode.
    const char* modeNames[] = {"normal", "add", "multiply", "colourkey", "screen"};
    // 5 modes × 2 targets × 2 sources × 2 alphas gives 40 blend benchmarks.
    for (int mode = 0; mode <= 4; ++mode) {
        for (int targetKind = 1; targetKind <= 2; ++targetKind) {
            for (int sourceKind = 1; sourceKind <= 2; ++sourceKind) {
                for (int alpha : {255, 128}) {
                    // For example, mode 1, alpha source, alpha 128 and opaque target give
                    // "blend/add/alpha_src/alpha128/opaque_dst".
                    const std::string name = std::string("blend/") + modeNames[mode] +
                                             (sourceKind == 1 ? "/opaque_src" : "/alpha_src") + "/alpha" +
                                             std::to_string(alpha) +
                                             (targetKind == 1 ? "/opaque_dst" : "/alpha_dst");
                    benchmark::RegisterBenchmark(name.c_str(), Blend, ELayerMode(mode), sourceKind, alpha, targetKind)
                        ->Unit(benchmark::kMillisecond);
                }
            }
        }
    }
    // Read right to left: move the frame centre to the origin, rotate or scale, then move it back,
    // so the turn or zoom is about the centre.
    const SAffine2D centre = SAffine2D::Translation(kWidth / 2.0, kHeight / 2.0);
    const SAffine2D back = SAffine2D::Translation(-kWidth / 2.0, -kHeight / 2.0);
    benchmark::RegisterBenchmark("resample/rotated10", Resample, centre * SAffine2D::Rotation(10) * back, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("resample/scaled1.5", Resample,
                                 centre * SAffine2D::Scaling(1.5, 1.5) * back, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("resample/translated_with_clip", Resample, SAffine2D::Translation(0.25, 0.25), true)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace
}  // namespace korvane

int main(int argc, char** argv) {
    // Registration comes before Initialize, so a benchmark filter given on the command line sees
    // these names.
    korvane::RegisterAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
