// Expressions per second for typical tag conditions, concatenations and spliced names,
// beside a plain std::unordered_map lookup of the same variables in the same run.
// Release build: cmake --build BUILD --target bench_compute && BUILD/bench/bench_compute
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>

#include "engine/expr/attribute_evaluation.h"
#include "engine/expr/korvane_variables.h"

namespace korvane {
namespace {

// A store as a game holds it mid-run: a few hundred variables, those the
// expressions read set as the var tag sets them (texts) or as integers.
void Fill(CKorvaneVariables& store) {
    store.AddQuoteCharacter('\'');
    for (int i = 0; i < 300; ++i) store.SetInt("f.filler" + std::to_string(i), i);
    store.SetString("f.flag", "1");
    store.SetInt("f.count", 5);
    store.SetString("f.name", "Alice");
    store.SetInt("f.i", 3);
    store.SetInt("f.item3.hp", 42);
}

void Evaluate(benchmark::State& state, const char* expression, const char* expected) {
    CKorvaneVariables store;
    Fill(store);
    if (store.Compute(expression) != expected) {
        state.SkipWithError("unexpected result");
        return;
    }
    for (auto _ : state) {
        std::string result = store.Compute(expression);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ComputeCondition(benchmark::State& state) { Evaluate(state, "f.flag==1 && f.count>3", "1"); }
void BM_ComputeArithmetic(benchmark::State& state) { Evaluate(state, "(f.count+1)*2-f.i", "9"); }
void BM_ComputeConcatenation(benchmark::State& state) {
    Evaluate(state, "'Hello, '+f.name+'! You have '+f.count+' items.'", "Hello, Alice! You have 5 items.");
}
void BM_ComputeSplicedName(benchmark::State& state) { Evaluate(state, "f.item(f.i).hp>0", "1"); }

void BM_EvaluateDollarAttribute(benchmark::State& state) {
    CKorvaneVariables store;
    Fill(store);
    for (auto _ : state) {
        std::string result = EvaluateAttribute(store, "$f.flag==1 && f.count>3");
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
}

// The reference: the two lookups of the condition in a plain map of texts.
void BM_UnorderedMapTwoLookups(benchmark::State& state) {
    std::unordered_map<std::string, std::string> map;
    for (int i = 0; i < 300; ++i) map.emplace("f.filler" + std::to_string(i), std::to_string(i));
    map.emplace("f.flag", "1");
    map.emplace("f.count", "5");
    for (auto _ : state) {
        // Keys built as an evaluator would cut them out of the expression.
        auto flag = map.find(std::string("f.flag"));
        auto count = map.find(std::string("f.count"));
        benchmark::DoNotOptimize(flag);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ComputeCondition);
BENCHMARK(BM_ComputeArithmetic);
BENCHMARK(BM_ComputeConcatenation);
BENCHMARK(BM_ComputeSplicedName);
BENCHMARK(BM_EvaluateDollarAttribute);
BENCHMARK(BM_UnorderedMapTwoLookups);

}  // namespace
}  // namespace korvane

BENCHMARK_MAIN();
