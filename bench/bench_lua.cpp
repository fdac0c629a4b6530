// Benchmarks of the Lua host: an engine method called from Lua, a calllua
// tag dispatched from the scenario, the tag filter over dispatched
// commands, and pluto.persist of a 10,000-entry table. Each has a reference
// measured in the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/korvane.h"
#include "lua/korvane_lua.h"

namespace korvane {
namespace {

constexpr int kCallsPerRun = 1000;

// A quiet engine (debug mode 0) with a Lua host and the benchmark's code.
struct SLuaEngine {
    SLuaEngine() : engine(SEngineConfig{}) {
        auto host = std::make_unique<CLua>(engine);
        lua = host.get();
        engine.SetLuaHost(std::move(host));
        std::string error;
        lua->RunChunk(R"(
            function method_calls(e) for i = 1, 1000 do e:now() end end
            function lua_calls(e) local f = function(x) return x end for i = 1, 1000 do f(e) end end
            function empty(e, t) end
            function install_other_filter(e) e:setTagFilter({print = function() return 0 end}) end
            function install_matching_filter(e) e:setTagFilter({lua = function() return 0 end}) end
            big = {} for i = 1, 10000 do big["key" .. i] = i end
            parts = {} for i = 1, 10000 do parts[i] = "key" .. i end
            function persist_big(e) return pluto.persist(big) end
            function concat_parts(e) return table.concat(parts, "=1;") end
        )", "bench", error);
    }
    void Call(const char* name) {
        std::string error;
        lua->CallFunction(name, nullptr, error);
    }
    CKorvane engine;
    CLua* lua = nullptr;
};

void BM_EngineMethodFromLua(benchmark::State& state) {
    SLuaEngine setup;
    for (auto _ : state) setup.Call("method_calls");
    state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}
BENCHMARK(BM_EngineMethodFromLua);

// Reference: a Lua function calling a Lua function.
void BM_LuaFunctionFromLua(benchmark::State& state) {
    SLuaEngine setup;
    for (auto _ : state) setup.Call("lua_calls");
    state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}
BENCHMARK(BM_LuaFunctionFromLua);

void BM_CallLuaTag(benchmark::State& state) {
    SLuaEngine setup;
    CScriptBlock command("calllua", 1);
    command.SetAttribute("function", "empty");
    command.SetAttribute("name", "value");
    for (auto _ : state) setup.engine.Dispatch(command, false);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CallLuaTag);

// Reference for the calllua tag and the filters: dispatching a tag that does nothing.
void DispatchNothing(benchmark::State& state, const char* install) {
    SLuaEngine setup;
    if (install) setup.Call(install);
    CScriptBlock command("lua", 1);
    command.SetAttribute("script", "");
    for (auto _ : state) {
        for (int i = 0; i < 1000000; ++i) setup.engine.Dispatch(command, false);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
void BM_DispatchUnfiltered(benchmark::State& state) { DispatchNothing(state, nullptr); }
void BM_DispatchTagFilterOtherTag(benchmark::State& state) { DispatchNothing(state, "install_other_filter"); }
void BM_DispatchTagFilterThisTag(benchmark::State& state) { DispatchNothing(state, "install_matching_filter"); }
BENCHMARK(BM_DispatchUnfiltered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DispatchTagFilterOtherTag)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DispatchTagFilterThisTag)->Unit(benchmark::kMillisecond);

void BM_PlutoPersist10000(benchmark::State& state) {
    SLuaEngine setup;
    for (auto _ : state) setup.Call("persist_big");
}
BENCHMARK(BM_PlutoPersist10000)->Unit(benchmark::kMillisecond);

// Reference: one string of the same keys and values by table.concat.
void BM_TableConcat10000(benchmark::State& state) {
    SLuaEngine setup;
    for (auto _ : state) setup.Call("concat_parts");
}
BENCHMARK(BM_TableConcat10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvane

BENCHMARK_MAIN();
