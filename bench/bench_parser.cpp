// Throughput of the scenario parser on a generated 20 MB Shift_JIS scenario
// (text lines, tags with attributes, line tags, labels, if and loop blocks,
// comments), beside passes that merely read the same bytes in the same run:
// counting line feeds with memchr and copying them with memcpy. Also the
// compiled-script reader on the parser's output written in compiled form.
#include <benchmark/benchmark.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "fs/charset.h"
#include "fs/encoding.h"
#include "fs/ini.h"
#include "script/compiled_script.h"
#include "script/korvane_parser.h"

namespace korvane {
namespace {

constexpr size_t kScenarioBytes = 20 * 1024 * 1024;

constexpr char kTagIni[] = "[bg]\n0=storage\n1=left\n2=top\n";

// Pieces of a scenario in UTF-8, converted to Shift_JIS once; picked by a
// fixed pseudo-random sequence so every run parses the same text.
const char* const kPieces[] = {
    "\\今朝は早くから雨が降っていたので、駅まで歩くのをやめてバスに乗った。[l][r]\n",
    "「また来週続きを話しましょう」と課長が言って、皆は自分の席に戻った。@\n",
    "車内はいつもより混んでいて、窓の外を流れる街の景色もぼんやりとしか見えなかった。\n",
    "[bg storage=\"room_evening\" time=500 method=crossfade]\n",
    "[chara name=\"haruka\" face=smile pos=center layer=1 opacity=255]\n",
    "[playse storage=door.ogg loop=false volume=80]\n",
    "bg park,0,0\n",
    "; a comment line explaining the scene\n",
    "/* a block comment\n   over two lines */\n",
    "*scene_label\n",
    "[if exp=\"f.route == 1\"]\n\\ハルカのルート。\n[elseif exp=\"f.route == 2\"]\n\\ミナのルート。\n[else]\n\\共通ルート。\n[/if]\n",
    "[loop times=3]\n[wait time=100]\n[/loop]\n",
    "  Ａ子「ゼッケンの表示はソフトウェアで」[p]\n",
};

uint32_t NextRandom(uint32_t& state) {
    state = state * 1664525u + 1013904223u;  // a fixed linear congruential sequence
    return state >> 8;
}

const std::string& Scenario() {
    static const std::string text = [] {
        std::vector<std::string> pieces;
        for (const char* piece : kPieces) pieces.push_back(Utf8ToCp932(piece));
        std::string out;
        out.reserve(kScenarioBytes + 1024);
        uint32_t state = 1;
        int label = 0;
        while (out.size() < kScenarioBytes) {
            const std::string& piece = pieces[NextRandom(state) % pieces.size()];
            out += piece;
            if (piece[0] == '*') out.insert(out.size() - 1, std::to_string(label++));  // unique labels
        }
        return out;
    }();
    return text;
}

std::optional<CIni> TagIni() {
    CIni ini(ECharset::ShiftJis);
    ini.Parse(kTagIni);
    return ini;
}

long MinorPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// A loaded script lives on in the script store: freeing it is not part of
// reading it, so it happens with the clock stopped. The C library finishes
// freeing small blocks lazily, at the next large request; a large request
// here keeps that out of the next read. With `toSystem` the freed memory
// goes back to the system, so the next read touches fresh pages only.
void ReleaseOutsideTiming(benchmark::State& state, SParsedScript& script, bool toSystem) {
    state.PauseTiming();
    script = SParsedScript();
    void* large = std::malloc(size_t(1) << 20);
    benchmark::DoNotOptimize(large);
    std::free(large);
#ifdef __GLIBC__
    if (toSystem) malloc_trim(0);
#else
    (void)toSystem;
#endif
    state.ResumeTiming();
}

void ParseScenario(benchmark::State& state, bool freshMemory) {
    CEngineCharsetScope scope(ECharset::ShiftJis);
    const std::string& text = Scenario();
    size_t commands = 0;
    long faults = MinorPageFaults();
    for (auto _ : state) {
        CKorvaneParser parser(TagIni());
        SParsedScript script = parser.Parse(text);
        commands = script.commands.size();
        benchmark::DoNotOptimize(script.commands.data());
        ReleaseOutsideTiming(state, script, freshMemory);
    }
    state.counters["commands"] = double(commands);
    state.counters["faults_per_parse"] = double(MinorPageFaults() - faults) / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// As a program parses a file once: the output lands in memory fresh from
// the system, so the first touch of each of its pages is inside the parse
// (faults_per_parse); on this kind of machine that cost can dominate.
void BM_ParseScenario(benchmark::State& state) { ParseScenario(state, true); }
BENCHMARK(BM_ParseScenario)->Unit(benchmark::kMillisecond);

// The first `lines` lines of the scenario.
std::string ScenarioLines(size_t lines) {
    const std::string& text = Scenario();
    size_t end = 0;
    for (size_t i = 0; i < lines && end < text.size(); ++i) {
        size_t next = text.find('\n', end);
        end = next == std::string::npos ? text.size() : next + 1;
    }
    return text.substr(0, end);
}

// Memory the parse result of a 100,000-line script holds while it lives
// (what a script costs in the script store): the heap in use after the
// parse, less the heap in use before it, the text excluded.
void BM_ParsedScriptMemory(benchmark::State& state) {
    CEngineCharsetScope scope(ECharset::ShiftJis);
    const std::string text = ScenarioLines(100000);
    double held = 0;
    for (auto _ : state) {
#ifdef __GLIBC__
        struct mallinfo2 before = mallinfo2();
#endif
        SParsedScript script;
        {
            CKorvaneParser parser(TagIni());
            script = parser.Parse(text);
        }
#ifdef __GLIBC__
        struct mallinfo2 after = mallinfo2();
        held = double((after.uordblks + after.hblkhd) - (before.uordblks + before.hblkhd));
#endif
        benchmark::DoNotOptimize(script.commands.data());
        ReleaseOutsideTiming(state, script, false);
    }
    state.counters["held_MB"] = held / 1e6;
    state.counters["text_MB"] = double(text.size()) / 1e6;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParsedScriptMemory)->Unit(benchmark::kMillisecond);

// Reference: one memchr pass finding every line feed.
void BM_CountLineFeeds(benchmark::State& state) {
    const std::string& text = Scenario();
    for (auto _ : state) {
        size_t lines = 0;
        const char* p = text.data();
        const char* end = p + text.size();
        while ((p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))) != nullptr) {
            ++lines;
            ++p;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_CountLineFeeds)->Unit(benchmark::kMillisecond);

// Reference: copying the bytes once.
void BM_CopyBytes(benchmark::State& state) {
    const std::string& text = Scenario();
    std::string copy(text.size(), '\0');
    for (auto _ : state) {
        std::memcpy(copy.data(), text.data(), text.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_CopyBytes)->Unit(benchmark::kMillisecond);

// The same commands and labels read back from their compiled form.
void BM_ReadCompiledScript(benchmark::State& state) {
    CEngineCharsetScope scope(ECharset::ShiftJis);
    CKorvaneParser parser(TagIni());
    const std::string compiled = WriteCompiledScript(parser.Parse(Scenario()));
    for (auto _ : state) {
        SParsedScript script;
        benchmark::DoNotOptimize(ReadCompiledScript(compiled, script));
        benchmark::DoNotOptimize(script.commands.data());
        ReleaseOutsideTiming(state, script, false);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(compiled.size()));
}
BENCHMARK(BM_ReadCompiledScript)->Unit(benchmark::kMillisecond);

// The parser's own work: the C library keeps freed memory and serves the
// next parse from it, so after the first iteration nothing faults.
// Registered last so its allocator settings do not leak into the others.
void BM_ParseScenarioWarmHeap(benchmark::State& state) {
#ifdef __GLIBC__
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
#endif
    ParseScenario(state, false);
}
BENCHMARK(BM_ParseScenarioWarmHeap)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvane

BENCHMARK_MAIN();
