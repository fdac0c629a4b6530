// Text: glyphs rendered into the atlas pages (cold cache) beside bare
// FreeType rendering of the same characters from the same face file (plain,
// and hinted at the size the system-face back end uses); a
// page of 200 characters laid out with a warm cache; frames of a 1280×720
// stage showing that page.
// Release build: cmake --build BUILD --target bench_text && BUILD/bench/bench_text
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <sys/resource.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "display/stage.h"
#include "display/tween_table.h"
#include "fs/encoding.h"
#include "gfx/software_renderer.h"
#include "platform/headless/headless_presenter.h"
#include "text/font_glyph_source.h"
#include "text/font_lookup.h"
#include "text/font_renderer.h"
#include "text/text_chars.h"
#include "text/text_layer.h"

namespace korvane {
namespace {

constexpr int kSize = 24;
const std::string kFace = "ＭＳ ゴシック";  // mapped to the installed gothic face

// 300 distinct characters the installed face has: hiragana, katakana and
// kanji. Characters the face lacks are left out, so that every program
// renders the same glyphs (FreeType alone would draw the missing-glyph box
// for them, the engine nothing).
std::vector<char16_t> Codes() {
    static const std::vector<char16_t> codes = [] {
        std::vector<char16_t> candidates;
        for (char16_t c = 0x3041; c < 0x3041 + 83; ++c) candidates.push_back(c);
        for (char16_t c = 0x30A1; c < 0x30A1 + 86; ++c) candidates.push_back(c);
        for (char16_t c = 0x4E00; c < 0x9FA0; c = char16_t(c + 7)) candidates.push_back(c);
        const SFontFile file = FindFieldFontFile();
        FT_Library library = nullptr;
        FT_Face face = nullptr;
        std::vector<char16_t> present;
        if (file.path.empty() || FT_Init_FreeType(&library) != 0 ||
            FT_New_Face(library, file.path.c_str(), file.index, &face) != 0) {
            if (library) FT_Done_FreeType(library);
            return present;
        }
        for (char16_t c : candidates) {
            if (present.size() < 300 && FT_Get_Char_Index(face, c) != 0) present.push_back(c);
        }
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        return present;
    }();
    return codes;
}

// A page of 200 characters: sentences of kana and kanji with punctuation.
std::string PageText() {
    const std::string sentence = "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ、";
    std::string text;
    while (SplitTextChars(text, kTextUtf8).size() < 200) text += sentence;
    const std::vector<std::string> chars = SplitTextChars(text, kTextUtf8);
    std::string page;
    for (size_t i = 0; i < 200; ++i) page += chars[i];
    return page;
}

// Minor page faults of this process so far: a fresh atlas page costs one
// per 4 KiB touched, which on some machines outweighs the drawing itself.
long MinorPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Glyphs from an empty glyph cache (no atlas page yet). With `freshFace`
// the face is loaded again before each pass (its file bytes and FreeType's
// tables new in memory); without, it stays loaded, as the bare FreeType
// references keep theirs.
void GlyphsCold(benchmark::State& state, bool freshFace) {
    const std::vector<char16_t> codes = Codes();
    auto renderer = std::make_shared<CSoftwareRenderer>();
    long faults = 0;
    CFontRenderer::ClearGlobalCache();
    auto fonts = std::make_unique<CFontRenderer>(renderer, kTextUtf8);
    for (auto _ : state) {
        state.PauseTiming();
        // Drops the cached glyphs, the atlas pages and the shared face
        // list; the layer's back end keeps its face unless made anew.
        CFontRenderer::ClearGlobalCache();
        if (freshFace) fonts = std::make_unique<CFontRenderer>(renderer, kTextUtf8);
        if (fonts->SelectFont(kFace, kSize, false, false, false, false)) {
            state.SkipWithError("no installed face for the default face name");
            break;
        }
        const long before = MinorPageFaults();
        state.ResumeTiming();
        for (char16_t code : codes) benchmark::DoNotOptimize(fonts->RenderGlyph(code, 0xFFFFFF, 0, 0));
        state.PauseTiming();
        faults += MinorPageFaults() - before;
        state.ResumeTiming();
    }
    state.counters["faults"] = double(faults) / double(std::max<int64_t>(1, int64_t(state.iterations())));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(codes.size()));
}

void BM_GlyphsCold(benchmark::State& state) { GlyphsCold(state, false); }
void BM_GlyphsColdFreshFace(benchmark::State& state) { GlyphsCold(state, true); }

// The reference: the same characters rendered by FreeType alone.
void BM_FreeTypeBare(benchmark::State& state) {
    const SFontFile file = FindFieldFontFile();
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (file.path.empty() || FT_Init_FreeType(&library) != 0 ||
        FT_New_Face(library, file.path.c_str(), file.index, &face) != 0 || FT_Set_Pixel_Sizes(face, 0, kSize) != 0) {
        state.SkipWithError("no face file");
        if (library) FT_Done_FreeType(library);
        return;
    }
    const std::vector<char16_t> codes = Codes();
    for (auto _ : state) {
        for (char16_t code : codes) {
            FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_NO_HINTING);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(codes.size()));
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

// The same characters as the engine asks FreeType for them from a system
// face: hinted outlines at the size that makes the face's ascent plus
// descent 24 pixels. Glyph rendering cannot be cheaper than this.
void BM_FreeTypeHintedAsSystemFace(benchmark::State& state) {
    const SFontFile file = FindFieldFontFile();
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (file.path.empty() || FT_Init_FreeType(&library) != 0 ||
        FT_New_Face(library, file.path.c_str(), file.index, &face) != 0) {
        state.SkipWithError("no face file");
        if (library) FT_Done_FreeType(library);
        return;
    }
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const int64_t cellUnits = os2 && os2->version != 0xFFFF ? os2->usWinAscent + os2->usWinDescent
                                                             : face->ascender - face->descender;
    const int64_t height26 = std::max<int64_t>(1, int64_t(kSize) * 64 * face->units_per_EM / std::max<int64_t>(1, cellUnits));
    FT_Set_Char_Size(face, 0, FT_F26Dot6(height26), 72, 72);
    const std::vector<char16_t> codes = Codes();
    for (auto _ : state) {
        for (char16_t code : codes) {
            if (FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_NO_BITMAP) == 0) {
                FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
            }
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(codes.size()));
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

STextStyle PageStyle() {
    STextStyle style;
    style.left = 40;
    style.top = 440;
    style.width = 1200;
    style.height = 260;
    style.size = kSize;
    style.rubySize = 0;
    style.face = kFace;
    return style;
}

void BM_PrintPage(benchmark::State& state) {
    const std::string page = PageText();
    auto renderer = std::make_shared<CSoftwareRenderer>();
    auto context = std::make_shared<CDisplayContext>(renderer);
    auto glyphs = std::make_shared<CFontGlyphSource>(renderer, kTextUtf8);
    CTextLayer warm(context, glyphs, kTextUtf8, PageStyle());
    warm.Print(page);
    for (auto _ : state) {
        CTextLayer layer(context, glyphs, kTextUtf8, PageStyle());
        benchmark::DoNotOptimize(layer.Print(page));
        layer.ComputePositions();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 200);
}

// Frames of the stage with the page shown and nothing moving.
void BM_PageFrame(benchmark::State& state) {
    auto presenter = std::make_shared<CHeadlessPresenter>();
    auto renderer = std::make_shared<CSoftwareRenderer>();
    if (renderer->Initialise(presenter, 1280, 720)) {
        state.SkipWithError("renderer");
        return;
    }
    CStage stage(renderer, 1280, 720, false, nullptr, CStage::kPowerSavingOff);
    auto layer = std::make_shared<CTextLayer>(stage.GetContext(), std::make_shared<CFontGlyphSource>(renderer, kTextUtf8),
                                              kTextUtf8, PageStyle());
    layer->Print(PageText());
    layer->ShowPending({}, false);
    stage.SetMessageLayer("message", layer);
    for (auto _ : state) {
        stage.Update();
        stage.Render();
        benchmark::DoNotOptimize(presenter->LastFrame().data());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_GlyphsCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlyphsColdFreshFace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeTypeBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeTypeHintedAsSystemFace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvane

BENCHMARK_MAIN();
