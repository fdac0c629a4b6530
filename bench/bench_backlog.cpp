// The backlog: the time to show the first page when the page view opens over
// 1,000 kept pages; frames of the layer view scrolling through them on a
// 1280×720 software stage; the heap a kept 3-line page holds, and what
// 100,000 written pages hold (the page limit keeps it bounded).
// Release build: cmake --build BUILD --target bench_backlog && BUILD/bench/bench_backlog
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "display/stage.h"
#include "display/tween_table.h"
#include "fs/encoding.h"
#include "gfx/software_renderer.h"
#include "platform/headless/headless_presenter.h"
#include "text/backlog.h"
#include "text/font_glyph_source.h"
#include "text/text_chars.h"

// Live heap bytes, counted by the global allocation functions.
namespace {
std::atomic<int64_t> g_heapBytes{0};
}  // namespace

void* operator new(size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p) throw std::bad_alloc();
    g_heapBytes += int64_t(malloc_usable_size(p));
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    g_heapBytes -= int64_t(malloc_usable_size(p));
    std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace korvane {
namespace {

constexpr int kPages = 1000;
const std::string kFace = "ＭＳ ゴシック";  // mapped to the installed gothic face

STextStyle PageStyle() {
    STextStyle style;
    style.left = 40;
    style.top = 20;
    style.width = 1200;
    style.height = 130;
    style.size = 24;
    style.rubySize = 0;
    style.face = kFace;
    return style;
}

CScriptBlock Print(const std::string& text) {
    CScriptBlock tag("print", 12);
    tag.SetAttribute("data", text);
    return tag;
}

// A typical page: a voiced line of three text lines with their waits.
std::vector<CScriptBlock> PageRecord(int n) {
    CScriptBlock voice("voice", 10);
    voice.SetAttribute("id", "voice");
    voice.SetAttribute("file", "voice/v" + std::to_string(n) + ".ogg");
    return {voice,
            Print("「吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。"),
            CScriptBlock("rt", 13),
            Print("何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは記憶している。"),
            CScriptBlock("rt", 14),
            Print("吾輩はここで始めて人間というものを見た。」"),
            CScriptBlock("/voice", 15),
            CScriptBlock("@", 15)};
}

struct SScene {
    std::shared_ptr<CHeadlessPresenter> presenter = std::make_shared<CHeadlessPresenter>();
    std::shared_ptr<CSoftwareRenderer> renderer = std::make_shared<CSoftwareRenderer>();
    std::unique_ptr<CStage> stage;
    std::shared_ptr<CLinkableTextLayer> message;
    std::shared_ptr<CBackLog> backlog;

    bool Build(int pages) {
        if (renderer->Initialise(presenter, 1280, 720)) return false;
        stage = std::make_unique<CStage>(renderer, 1280, 720, false, nullptr, CStage::kPowerSavingOff);
        auto make = [this] {
            return std::make_shared<CLinkableTextLayer>(
                stage->GetContext(), std::make_shared<CFontGlyphSource>(renderer, kTextUtf8), kTextUtf8, PageStyle());
        };
        message = make();
        message->SetTop(560);
        backlog = std::make_shared<CBackLog>(make);
        backlog->SetPageLimit(size_t(pages));
        backlog->SetViewArea([] { return TRect<float>::FromSize(0, 0, 1280, 720); });
        for (int i = 0; i < pages; ++i) backlog->AddPage({PageStyle()}, PageRecord(i), true, "", *message);
        return true;
    }
};

// Opening the page view and drawing the frame that shows the newest page.
void BM_OpenFirstPage(benchmark::State& state) {
    SScene scene;
    if (!scene.Build(kPages)) {
        state.SkipWithError("renderer");
        return;
    }
    scene.stage->SetMessageLayer("backlog", scene.message);
    // The glyphs of the page are in the cache, as after the page was read.
    scene.backlog->OpenPages(scene.message);
    scene.stage->Update();
    scene.stage->Render();
    scene.backlog->CloseView();
    scene.stage->Update();
    for (auto _ : state) {
        scene.backlog->OpenPages(scene.message);
        scene.stage->Update();
        scene.stage->Render();
        benchmark::DoNotOptimize(scene.presenter->LastFrame().data());
        state.PauseTiming();
        scene.backlog->CloseView();
        scene.stage->Update();
        state.ResumeTiming();
    }
    state.counters["pages"] = double(scene.backlog->PageCount());
}

// Frames of the layer view scrolling 9 pixels a frame through every page.
void BM_ScrollFrame(benchmark::State& state) {
    SScene scene;
    if (!scene.Build(kPages)) {
        state.SkipWithError("renderer");
        return;
    }
    scene.stage->SetMessageLayer("log", scene.backlog);
    scene.backlog->OpenLayerView();
    scene.stage->Update();
    const float bottom = scene.backlog->ScrollMax();
    float top = bottom;
    for (auto _ : state) {
        top = top + 9 > 0 ? bottom : top + 9;
        scene.backlog->SetTop(top);
        scene.stage->Update();
        scene.stage->Render();
        benchmark::DoNotOptimize(scene.presenter->LastFrame().data());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Heap held per kept page, and by a backlog after 100,000 written pages.
void BM_PageMemory(benchmark::State& state) {
    const int pages = int(state.range(0));
    const bool unlimited = pages <= kPages;
    auto renderer = std::make_shared<CSoftwareRenderer>();
    auto context = std::make_shared<CDisplayContext>(renderer);
    CLinkableTextLayer message(context, nullptr, kTextUtf8, PageStyle());
    const STextStyle style = PageStyle();
    std::vector<std::vector<CScriptBlock>> records;
    for (int i = 0; i < 16; ++i) records.push_back(PageRecord(i));
    int64_t held = 0;
    size_t kept = 0;
    for (auto _ : state) {
        const int64_t before = g_heapBytes.load();
        {
            CBackLog backlog(nullptr);
            if (unlimited) backlog.SetPageLimit(size_t(pages));
            for (int i = 0; i < pages; ++i) backlog.AddPage({style}, records[size_t(i) % records.size()], true, "",
                                                            message);
            held = g_heapBytes.load() - before;
            kept = backlog.PageCount();
        }
    }
    state.counters["kept_pages"] = double(kept);
    state.counters["bytes_per_kept_page"] = double(held) / double(kept);
    state.counters["held_KB"] = double(held) / 1024.0;
}

BENCHMARK(BM_OpenFirstPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageMemory)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace korvane

BENCHMARK_MAIN();
