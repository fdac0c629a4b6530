// One frame of the tween table with 10,000 running tweens, beside a plain loop
// that computes the same eased values into the same floats in the same run.
// Release build: cmake --build BUILD --target bench_tween && BUILD/bench/bench_tween
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "display/easing.h"
#include "display/tween.h"
#include "display/tween_table.h"

namespace korvane {
namespace {

constexpr int kTweens = 10000;
constexpr uint32_t kFrameMs = 16;  // about 60 frames per second

// The curve of tween i: all linear, or every curve in turn.
int CurveOf(int i, bool mixed) { return mixed ? i % (kEaseCurveCount + 1) : kEaseLinear; }

// Endless loops of 0.5 to 2 seconds, so no tween finishes while measured
// and repeats with their carry are part of the work.
int DurationOf(int i) { return 500 + (i * 37) % 1500; }

void AdvanceTable(benchmark::State& state, bool mixed) {
    std::vector<float> targets(kTweens, 0.0f);
    CTweenTable table;
    for (int i = 0; i < kTweens; ++i) {
        auto tween = std::make_unique<TTween<float>>([&targets, i](float v) { targets[i] = v; }, 0.0, 640.0,
                                                      DurationOf(i));
        tween->SetEase(CurveOf(i, mixed));
        tween->SetLoopCount(TTween<float>::kForever);
        table.Register(std::move(tween));
    }
    uint32_t now = 1000;
    table.AdvanceAll(now);
    for (auto _ : state) {
        now += kFrameMs;
        table.AdvanceAll(now);
        benchmark::DoNotOptimize(targets.data());
        benchmark::ClobberMemory();
    }
    if (table.Count() != static_cast<size_t>(kTweens)) state.SkipWithError("a tween finished");
    state.SetItemsProcessed(state.iterations() * kTweens);
}

// The floor: the same curves and values without table, ids or setters.
void PlainLoop(benchmark::State& state, bool mixed) {
    std::vector<float> targets(kTweens, 0.0f);
    uint32_t now = 1000;
    for (auto _ : state) {
        now += kFrameMs;
        for (int i = 0; i < kTweens; ++i) {
            double d = DurationOf(i);
            double t = static_cast<double>((now - 1000) % static_cast<uint32_t>(d));
            targets[i] = static_cast<float>(Ease(CurveOf(i, mixed), t, 0.0, 640.0, d));
        }
        benchmark::DoNotOptimize(targets.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTweens);
}

void BM_TableFrame_Linear(benchmark::State& state) { AdvanceTable(state, false); }
void BM_TableFrame_AllCurves(benchmark::State& state) { AdvanceTable(state, true); }
void BM_PlainLoop_Linear(benchmark::State& state) { PlainLoop(state, false); }
void BM_PlainLoop_AllCurves(benchmark::State& state) { PlainLoop(state, true); }

BENCHMARK(BM_TableFrame_Linear)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TableFrame_AllCurves)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLoop_Linear)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLoop_AllCurves)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvane

BENCHMARK_MAIN();
