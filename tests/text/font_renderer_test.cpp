// CFontRenderer: back-end choice, compositing, atlas packing, the shared cache and its dump.
#include "text/font_renderer.h"

#include <gtest/gtest.h>

#include "fs/temp_dir.h"
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "fs/file_write.h"
#include "gfx/software_renderer.h"
#include "text/freetype_font.h"
#include "text/system_font.h"

namespace korvane {
namespace {

// Clears the process-wide glyph cache before and after a test.
class CCacheScope {
public:
    // Both ends clear the process-wide cache, so a test neither sees cells from an earlier test
    // nor leaves its own pages behind; deleted copying keeps it to one clear on each side.
    CCacheScope() { CFontRenderer::ClearGlobalCache(); }
    ~CCacheScope() { CFontRenderer::ClearGlobalCache(); }
    CCacheScope(const CCacheScope&) = delete;
    CCacheScope& operator=(const CCacheScope&) = delete;
};


// A back end serving the face "fake" with one glyph picture for every code
// but those in `missing`; counts GetGlyph calls.
class CFakeFont : public CFont {
public:
    // Stores the size cut to 8 bits and fails by returning true for any face but m_face; the style
    // arguments are ignored.
    bool Select(const std::string& face, int, int size, bool, bool, int) override {
        m_size = uint8_t(size);
        return face != m_face;
    }
    // Every call counts, misses included, which lets tests prove cache hits. A code listed in
    // missing fails and leaves *glyph untouched; otherwise the glyph is the shape, with bits
    // pointing into coverage, or null when coverage is empty.
    bool GetGlyph(uint16_t code, SGlyph* glyph) override {
        ++calls;
        if (std::find(missing.begin(), missing.end(), code) != missing.end()) return true;
        *glyph = shape;
        glyph->bits = coverage.empty() ? nullptr : coverage.data();
        return false;
    }
    void SetBars(int strikeoutPosition, int strikeoutSize, int underscorePosition, int underscoreSize) {
        m_strikeoutPosition = strikeoutPosition;
        m_strikeoutSize = strikeoutSize;
        m_underscorePosition = underscorePosition;
        m_underscoreSize = underscoreSize;
    }

    std::string m_face = "fake";
    SGlyph shape;
    // Backing store for the bits pointer handed out by GetGlyph, so it must stay alive and
    // unresized while a render reads it.
    std::vector<uint8_t> coverage;
    std::vector<uint16_t> missing;
    int calls = 0;
};

// A fake glyph: a box of `width` × `height` with every coverage `value`,
// at (left, top) in an advance × cellHeight cell.
std::shared_ptr<CFakeFont> MakeFake(int advance, int cellHeight, int left, int top, int width, int height,
                                    uint8_t value) {
    // Rows are packed with pitch equal to width, and the buffer holds width × height bytes of one
    // value; a zero size gives an empty buffer and so null bits.
    auto font = std::make_shared<CFakeFont>();
    font->shape.advance = advance;
    font->shape.cellHeight = cellHeight;
    font->shape.left = left;
    font->shape.top = top;
    font->shape.width = width;
    font->shape.height = height;
    font->shape.pitch = width;
    font->coverage.assign(size_t(width) * size_t(height), value);
    return font;
}

// Builds a software-backed renderer in Shift JIS over the given back ends and selects the face
// fake, failing the test if no back end serves it.
std::unique_ptr<CFontRenderer> MakeRenderer(std::vector<std::shared_ptr<CFont>> fonts, int size = 16) {
    auto renderer = std::make_unique<CFontRenderer>(std::make_shared<CSoftwareRenderer>(), kFontShiftJis,
                                                    std::move(fonts));
    EXPECT_FALSE(renderer->SelectFont("fake", size, false, false, false, false));
    return renderer;
}

// The B,G,R,A bytes of cell pixel (x, y).
std::vector<int> PixelAt(const CFontRenderer::CClippedSurface& cell, int x, int y) {
    // Cell coordinates are offsets from the cell's top-left within its atlas page; each pixel is 4
    // bytes, read as B, G, R, A.
    const uint8_t* row = cell.surface->GetRow(int(cell.rect.top) + y);
    const uint8_t* p = row + (int(cell.rect.left) + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

int AlphaAt(const CFontRenderer::CClippedSurface& cell, int x, int y) { return PixelAt(cell, x, y)[3]; }

// The compositing rule written out independently, on a B,G,R,A pixel.
std::vector<int> Over(std::vector<int> dst, uint32_t rgb, int a) {
    // Worked on a clear pixel with coverage 128 and a channel of 192: the new alpha is 128,
    // nothing is kept, and 192 × 128 / 256 = 96, divided by 128/255, gives 191.25, floored to 191.
    const int alpha = dst[3];
    // The old alpha's share uses >> 8, which divides by 256: alpha 128 under coverage 128 becomes
    // 128 + (128 × 127 >> 8) = 191.
    const int newAlpha = a + ((alpha * (255 - a)) >> 8);
    const int src[3] = {int(rgb & 0xFF), int(rgb >> 8 & 0xFF), int(rgb >> 16 & 0xFF)};
    for (int i = 0; i < 3; ++i) {
        // Existing channels are weighted by the old alpha and by the uncovered share, the source
        // is added, and the sum is divided by the new alpha, capped at 255.
        const double kept = double((((dst[size_t(i)] * alpha) >> 8) * (255 - a)) >> 8);
        dst[size_t(i)] = int(std::min(255.0, std::floor((kept + src[i] * a / 256.0) / (newAlpha / 255.0))));
    }
    dst[3] = newAlpha;
    return dst;
}

// Pages are 512 × 512. Cells fill a shelf left to right with a one-pixel gap, the next shelf
// starts one row below the tallest cell on the current one, and a cell that fits nowhere opens a
// new page.
TEST(CFontRenderer, AtlasPacksShelvesAndPagesWithOnePixelGaps) {
    struct SStep {
        int w, h;
        float left, top;
        bool newPage;
    };
    struct SCase {
        const char* name;
        std::vector<SStep> steps;
    };
    // Worked: 100-wide cells sit at 0, 101 and 202. 300 + 1 + 211 ends exactly at column 511, so
    // the next cell wraps to top 31, one below the 30-high cell. A 512 × 512 cell fills a page. A
    // 211-high shelf at row 301 ends at row 511 and leaves no room below.
    const SCase cases[] = {
        {"side by side", {{100, 10, 0, 0, true}, {100, 20, 101, 0, false}, {100, 5, 202, 0, false}}},
        {"width runs out", {{300, 10, 0, 0, true}, {211, 30, 301, 0, false}, {2, 4, 0, 31, false}}},
        {"exact fit", {{512, 512, 0, 0, true}, {1, 1, 0, 0, true}}},
        {"height runs out", {{300, 300, 0, 0, true}, {300, 211, 0, 301, false}, {300, 2, 0, 0, true}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CSoftwareRenderer renderer;
        CFontRenderer::CAtlas atlas;
        int64_t bytes = 0;
        int pages = 0;
        std::shared_ptr<ISurface> previous;
        for (const SStep& step : c.steps) {
            CFontRenderer::CClippedSurface cell;
            ASSERT_FALSE(atlas.Allocate(renderer, step.w, step.h, &cell, &bytes));
            ASSERT_TRUE(cell.surface);
            EXPECT_EQ(cell.surface->GetWidth(), 512);
            EXPECT_EQ(cell.rect.left, step.left);
            EXPECT_EQ(cell.rect.top, step.top);
            // Rectangles are inclusive, so right is left + width - 1.
            EXPECT_EQ(cell.rect.right, step.left + float(step.w) - 1);
            EXPECT_EQ(cell.rect.bottom, step.top + float(step.h) - 1);
            EXPECT_EQ(cell.surface != previous, step.newPage);
            pages += step.newPage ? 1 : 0;
            previous = cell.surface;
        }
        // Memory counts 512 × 512 × 4 = 1048576 bytes for each page opened.
        EXPECT_EQ(bytes, int64_t(pages) * 512 * 512 * 4);
    }
    CSoftwareRenderer renderer;
    CFontRenderer::CAtlas atlas;
    CFontRenderer::CClippedSurface cell;
    int64_t bytes = 0;
    // A cell wider than a page, or with zero height, is refused with true.
    EXPECT_TRUE(atlas.Allocate(renderer, 513, 1, &cell, &bytes));
    EXPECT_TRUE(atlas.Allocate(renderer, 1, 0, &cell, &bytes));
}

// A repeated key returns the same page and position without calling the back end again.
TEST(CFontRenderer, CacheHitReturnsTheSameCellWithoutRenderingAgain) {
    CCacheScope scope;
    auto font = MakeFake(10, 16, 1, 2, 6, 8, 200);
    auto renderer = MakeRenderer({font});
    const auto first = renderer->RenderGlyph(0x41, 0xFFFFFF, 0, 0);
    ASSERT_TRUE(first.HasPixels());
    const auto second = renderer->RenderGlyph(0x41, 0xFFFFFF, 0, 0);
    EXPECT_EQ(second.surface, first.surface);
    EXPECT_EQ(second.rect.left, first.rect.left);
    EXPECT_EQ(second.rect.top, first.rect.top);
    EXPECT_EQ(font->calls, 1);
    // Another colour or code is another cell, next to the first on its shelf.
    const auto red = renderer->RenderGlyph(0x41, 0xFF0000, 0, 0);
    EXPECT_EQ(red.surface, first.surface);
    // Left is right + 2 because right is inclusive and one gap column follows it.
    EXPECT_EQ(red.rect.left, first.rect.right + 2);
    EXPECT_EQ(font->calls, 2);
    EXPECT_EQ(CFontRenderer::GlyphCache().size(), 2u);
    // Both cells share one page, so memory is a single page's bytes.
    EXPECT_EQ(CFontRenderer::GlyphMemoryBytes(), 512 * 512 * 4);
}

// The cache key holds face name, colours, size, code and flags but not the back-end object, so the
// second renderer gets the first one's cell and never calls its own back end.
TEST(CFontRenderer, TwoRenderersWithTheSameSettingsShareGlyphs) {
    CCacheScope scope;
    auto one = MakeFake(10, 16, 0, 0, 4, 4, 255);
    auto two = MakeFake(10, 16, 0, 0, 4, 4, 255);
    auto first = MakeRenderer({one});
    auto second = MakeRenderer({two});
    const auto a = first->RenderGlyph(0x8260, 0x102030, 0x405060, 0x708090);
    const auto b = second->RenderGlyph(0x8260, 0x102030, 0x405060, 0x708090);
    EXPECT_EQ(a.surface, b.surface);
    EXPECT_EQ(a.rect.left, b.rect.left);
    EXPECT_EQ(two->calls, 0);
    // Another size is another key.
    ASSERT_FALSE(second->SelectFont("fake", 17, false, false, false, false));
    const auto c = second->RenderGlyph(0x8260, 0x102030, 0x405060, 0x708090);
    EXPECT_EQ(two->calls, 1);
    EXPECT_TRUE(c.HasPixels());
}

// Underline and shadow are part of the key: each new combination calls the back end once and takes
// its own cell.
TEST(CFontRenderer, StyleBitsKeepTheirOwnCells) {
    CCacheScope scope;
    auto font = MakeFake(10, 16, 0, 0, 4, 4, 255);
    auto renderer = MakeRenderer({font});
    const auto plain = renderer->RenderGlyph(0x41, 0xFFFFFF, 0, 0);
    ASSERT_FALSE(renderer->SelectFont("fake", 16, false, false, true, false));
    const auto underlined = renderer->RenderGlyph(0x41, 0xFFFFFF, 0, 0);
    renderer->SetShadow(true);
    const auto shadowed = renderer->RenderGlyph(0x41, 0xFFFFFF, 0, 0);
    EXPECT_EQ(font->calls, 3);
    EXPECT_NE(underlined.rect.left, plain.rect.left);
    EXPECT_NE(shadowed.rect.left, underlined.rect.left);
    // Back to plain: the first cell again.
    renderer->SetShadow(false);
    ASSERT_FALSE(renderer->SelectFont("fake", 16, false, false, false, false));
    EXPECT_EQ(renderer->RenderGlyph(0x41, 0xFFFFFF, 0, 0).rect.left, plain.rect.left);
    EXPECT_EQ(font->calls, 3);
}

// A glyph with no coverage renders no pixels unless a bar is drawn, yet still reports its cell
// size. Shift JIS 0x20 and 0x8140 and UTF-8 0x3000 count as blanks, while 0x8140 under UTF-8 does
// not, so blankness follows the charset.
TEST(CFontRenderer, BlanksHaveNoPixelsButTheirCellSize) {
    struct SCase {
        uint16_t code;
        int charset;
        bool shadow, outline, underline;
        bool blank;
    };
    const SCase cases[] = {
        {0x20, kFontShiftJis, false, false, false, true}, {0x8140, kFontShiftJis, false, false, false, true},
        {0x3000, kFontUtf8, false, false, false, true},   {0x8140, kFontUtf8, false, false, false, false},
        {0x20, kFontShiftJis, true, false, false, true},  {0x20, kFontShiftJis, true, true, false, true},
        {0x20, kFontShiftJis, false, false, true, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.code);
        CCacheScope scope;
        auto font = MakeFake(12, 16, 0, 0, 0, 0, 0);
        font->SetBars(8, 1, 14, 1);
        CFontRenderer renderer(std::make_shared<CSoftwareRenderer>(), c.charset, {font});
        ASSERT_FALSE(renderer.SelectFont("fake", 16, false, false, c.underline, false));
        renderer.SetShadow(c.shadow);
        renderer.SetOutline(c.outline);
        const auto cell = renderer.RenderGlyph(c.code, 0xFFFFFF, 0, 0);
        // Shadow adds 1 and outline 2 to width and height; together k = 3 gives a 15 × 19 cell
        // from 12 × 16.
        const int k = (c.shadow ? 1 : 0) + (c.outline ? 2 : 0);
        EXPECT_EQ(cell.Width(), float(12 + k));
        EXPECT_EQ(cell.Height(), float(16 + k));
        EXPECT_EQ(cell.surface == nullptr, c.blank);
    }
}

// Failures yield a zero-width cell with no surface and add nothing to the cache: code 0, a glyph
// the back end cannot give, and an advance of 600, too wide for a 512-wide page.
TEST(CFontRenderer, FailuresGiveAnEmptyCellAndAreNotCached) {
    CCacheScope scope;
    auto font = MakeFake(10, 16, 0, 0, 2, 2, 255);
    font->missing = {0x42};
    auto renderer = MakeRenderer({font});
    const std::pair<const char*, uint16_t> cases[] = {{"code 0", 0}, {"missing glyph", 0x42}};
    for (const auto& [name, code] : cases) {
        const auto cell = renderer->RenderGlyph(code, 0xFFFFFF, 0, 0);
        EXPECT_FALSE(cell.surface) << name;
        EXPECT_EQ(cell.Width(), 0) << name;
    }
    font->shape.advance = 600;  // wider than a page
    EXPECT_EQ(renderer->RenderGlyph(0x43, 0xFFFFFF, 0, 0).Width(), 0);
    EXPECT_TRUE(CFontRenderer::GlyphCache().empty());
    // Without a current back end nothing renders.
    EXPECT_TRUE(renderer->SelectFont("other", 16, false, false, false, false));
    EXPECT_EQ(renderer->GetCurrentFont(), nullptr);
    EXPECT_EQ(renderer->RenderGlyph(0x41, 0xFFFFFF, 0, 0).Width(), 0);
}

// Back ends are asked in list order and the first that serves the face becomes current, even when
// a later one also serves it.
TEST(CFontRenderer, SelectFontTakesTheFirstBackEndThatServesTheFace) {
    auto first = std::make_shared<CFakeFont>();
    auto second = std::make_shared<CFakeFont>();
    auto third = std::make_shared<CFakeFont>();
    first->m_face = "a";
    second->m_face = "b";
    third->m_face = "b";
    CFontRenderer renderer(std::make_shared<CSoftwareRenderer>(), kFontShiftJis, {first, second, third});
    renderer.SetShadow(true);
    EXPECT_FALSE(renderer.SelectFont("b", 20, true, false, true, false));
    EXPECT_EQ(renderer.GetCurrentFont(), second);
    // The shadow set before SelectFont survives it and combines with the bold and underline
    // arguments; a face that no back end serves clears the current back end.
    EXPECT_EQ(renderer.GetFlags(), CFontRenderer::kShadow | CFontRenderer::kBold | CFontRenderer::kUnderline);
    EXPECT_EQ(renderer.GetSize(), 20);
    EXPECT_TRUE(renderer.SelectFont("c", 20, false, false, false, false));
    EXPECT_EQ(renderer.GetCurrentFont(), nullptr);
}

TEST(CFontRenderer, GlyphPixelsFollowTheCompositingRule) {
    CCacheScope scope;
    // A 2 × 2 box of coverage 128 at (1, 1); with a shadow its copy lies one
    // pixel lower right, so pixel (2, 2) holds shadow then glyph.
    auto font = MakeFake(6, 6, 1, 1, 2, 2, 128);
    auto renderer = MakeRenderer({font});
    const uint32_t text = 0xC08040, shadow = 0x2060A0;
    const auto plain = renderer->RenderGlyph(0x41, text, shadow, 0);
    const std::vector<int> clear = {0, 0, 0, 0};
    EXPECT_EQ(PixelAt(plain, 1, 1), Over(clear, text, 128));
    EXPECT_EQ(PixelAt(plain, 0, 0), clear);
    renderer->SetShadow(true);
    const auto shaded = renderer->RenderGlyph(0x41, text, shadow, 1);  // another key
    // The shadow widens the 6-wide cell by one column to 7.
    EXPECT_EQ(shaded.Width(), 7);
    EXPECT_EQ(PixelAt(shaded, 1, 1), Over(clear, text, 128));
    EXPECT_EQ(PixelAt(shaded, 2, 2), Over(Over(clear, shadow, 128), text, 128));
    EXPECT_EQ(PixelAt(shaded, 3, 3), Over(clear, shadow, 128));
}

// Every pixel of a glyph takes its own coverage (0 and 255 among them),
// rows read at the glyph's pitch, and a box running past the advance is
// cut at the cell edge without shifting the rest.
TEST(CFontRenderer, EachGlyphPixelTakesItsOwnCoverage) {
    struct SCase {
        const char* name;
        int advance, left, width;
    };
    // In the second case the box spans columns 2 to 6 of a 5-wide cell, so columns 5 and 6 are cut
    // while columns 2 to 4 still take the box's first three coverage columns.
    for (const SCase& c : {SCase{"inside", 8, 1, 5}, SCase{"past the advance", 5, 2, 5}}) {
        SCOPED_TRACE(c.name);
        CCacheScope scope;
        constexpr int kHeight = 4, kPitch = 9;
        auto font = MakeFake(c.advance, 6, c.left, 1, c.width, kHeight, 0);
        font->shape.pitch = kPitch;
        font->coverage.assign(size_t(kPitch) * kHeight, 0xEE);  // bytes past the width must not be read
        // Coverage is 0 in column 0 and 255 in column 1, the two extremes, and varies by row and
        // column elsewhere, so a pixel taken from the wrong place would differ.
        const auto coverage = [](int x, int y) { return x == 0 ? 0 : (x == 1 ? 255 : (x * 53 + y * 31) % 256); };
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < c.width; ++x) font->coverage[size_t(y * kPitch + x)] = uint8_t(coverage(x, y));
        }
        auto renderer = MakeRenderer({font});
        const uint32_t text = 0x3080C0;
        const auto cell = renderer->RenderGlyph(0x41, text, 0, 0);
        ASSERT_TRUE(cell.HasPixels());
        const int width = int(cell.Width());
        ASSERT_EQ(width, c.advance);
        const std::vector<int> clear = {0, 0, 0, 0};
        for (int y = 0; y < 6; ++y) {
            // The column just past the cell is the atlas gap and must stay transparent even when
            // the box overhangs.
            EXPECT_EQ(AlphaAt(cell, width, y), 0) << "the gap column after the cell, row " << y;
            for (int x = 0; x < width; ++x) {
                // Cell pixel (x, y) maps to box coordinates by subtracting the box's left and its
                // top of 1.
                const int gx = x - c.left, gy = y - 1;
                const bool inBox = gx >= 0 && gx < c.width && gy >= 0 && gy < kHeight;
                // Coverage 0 leaves the pixel alone.
                const bool drawn = inBox && coverage(gx, gy) != 0;
                EXPECT_EQ(PixelAt(cell, x, y), drawn ? Over(clear, text, coverage(gx, gy)) : clear) << x << "," << y;
            }
        }
    }
}

// The outline adds 2 to each side, giving 10 × 10, and spreads the glyph's coverage of 200 to each
// neighbour in the outline colour, with the glyph composited over it.
TEST(CFontRenderer, OutlineSpreadsCoverageOverTheNeighbourhood) {
    CCacheScope scope;
    auto font = MakeFake(8, 8, 2, 2, 1, 1, 200);
    auto renderer = MakeRenderer({font});
    renderer->SetOutline(true);
    const uint32_t text = 0xFFFFFF, outline = 0x0000FF;
    const auto cell = renderer->RenderGlyph(0x41, text, 0, outline);
    ASSERT_EQ(cell.Width(), 10);
    ASSERT_EQ(cell.Height(), 10);
    const std::vector<int> clear = {0, 0, 0, 0};
    // The glyph pixel moves to (3, 3); the outline covers (2..4, 2..4).
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            const bool ring = x >= 2 && x <= 4 && y >= 2 && y <= 4;
            std::vector<int> expected = ring ? Over(clear, outline, 200) : clear;
            if (x == 3 && y == 3) expected = Over(expected, text, 200);
            EXPECT_EQ(PixelAt(cell, x, y), expected);
        }
    }
}

// Bars span every column of the cell even with an empty glyph box. SetBars puts the strikeout at
// row 6, one row high, and the underline at row 12, two rows high, so the underline fills rows 12
// and 13. Bar pixels are opaque, with alpha 255 from Over at coverage 255.
TEST(CFontRenderer, BarsFillWholeRowsOfTheCell) {
    struct SCase {
        const char* name;
        bool underline, strikeout, shadow;
        std::vector<int> rows;  // rows with text colour; the rest stay clear
    };
    const SCase cases[] = {
        {"underline", true, false, false, {12, 13}},
        {"strikeout", false, true, false, {6}},
        {"both", true, true, false, {6, 12, 13}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CCacheScope scope;
        auto font = MakeFake(5, 16, 0, 0, 0, 0, 0);
        font->SetBars(6, 1, 12, 2);
        CFontRenderer renderer(std::make_shared<CSoftwareRenderer>(), kFontShiftJis, {font});
        ASSERT_FALSE(renderer.SelectFont("fake", 16, false, false, c.underline, c.strikeout));
        const auto cell = renderer.RenderGlyph(0x41, 0xFFFFFF, 0, 0);
        ASSERT_TRUE(cell.HasPixels());
        const int opaque = Over({0, 0, 0, 0}, 0xFFFFFF, 255)[3];
        for (int y = 0; y < 16; ++y) {
            const bool bar = std::find(c.rows.begin(), c.rows.end(), y) != c.rows.end();
            for (int x = 0; x < 5; ++x) EXPECT_EQ(AlphaAt(cell, x, y), bar ? opaque : 0) << x << "," << y;
        }
    }
    // With a shadow the bar is drawn again one row lower in the shadow colour.
    CCacheScope scope;
    auto font = MakeFake(5, 16, 0, 0, 0, 0, 0);
    font->SetBars(6, 1, 12, 1);
    CFontRenderer renderer(std::make_shared<CSoftwareRenderer>(), kFontShiftJis, {font});
    ASSERT_FALSE(renderer.SelectFont("fake", 16, false, false, true, false));
    renderer.SetShadow(true);
    const auto cell = renderer.RenderGlyph(0x41, 0xFFFFFF, 0x000080, 0);
    const std::vector<int> clear = {0, 0, 0, 0};
    EXPECT_EQ(PixelAt(cell, 3, 12), Over(clear, 0xFFFFFF, 255));
    EXPECT_EQ(PixelAt(cell, 3, 13), Over(clear, 0x000080, 255));
    EXPECT_EQ(PixelAt(cell, 3, 14), clear);
}

TEST(CFontRenderer, BoxesOverhangingTheCellAreClipped) {
    CCacheScope scope;
    // A box reaching beyond the advance and the cell height: the back end
    // promises neither, so the renderer must not write outside the cell.
    auto font = MakeFake(4, 4, 2, 2, 8, 8, 255);
    auto renderer = MakeRenderer({font});
    renderer->SetOutline(true);
    renderer->SetShadow(true);
    const auto first = renderer->RenderGlyph(0x41, 0xFFFFFF, 0, 0);
    const auto second = renderer->RenderGlyph(0x42, 0xFFFFFF, 0, 0);
    ASSERT_TRUE(first.HasPixels());
    // Width 7 is the 4-pixel advance plus 1 for shadow and 2 for outline, not the 8-pixel box.
    EXPECT_EQ(first.Width(), 7);
    // The gap column between the cells stays clear.
    for (int y = 0; y < 7; ++y) EXPECT_EQ(AlphaAt(first, 7, y), 0);
    // The next cell starts right after the single gap column, so nothing spilled past it.
    EXPECT_EQ(second.rect.left, first.rect.right + 2);
}

// Two-byte Shift JIS codes put the lead byte high, 0xB1 stands alone, and a lead byte with no
// trail is taken as one byte. EUC-JP pairs include the 0x8E prefix. UTF-8 gives the first UTF-16
// unit, so a four-byte sequence yields a high surrogate. A cut sequence gives 0xFFFD over the 2
// bytes present, and empty text gives code 0 with length 0.
TEST(CFontRenderer, CharCodeFollowsTheLeadByteRule) {
    struct SCase {
        int charset;
        std::string text;
        uint16_t code;
        size_t length;
    };
    const SCase cases[] = {
        {kFontShiftJis, "A", 0x41, 1},
        {kFontShiftJis, "\x82\xa0!", 0x82A0, 2},
        {kFontShiftJis, "\xe0\x40", 0xE040, 2},
        {kFontShiftJis, "\xb1", 0xB1, 1},  // half-width katakana
        {kFontShiftJis, "\x82", 0x82, 1},   // lead byte at the end
        {kFontEucJp, "\xa4\xa2", 0xA4A2, 2},
        {kFontEucJp, "\x8e\xb1", 0x8EB1, 2},
        {kFontUtf8, "\xe3\x81\x82", 0x3042, 3},
        {kFontUtf8, "\xf0\x9f\x98\x80", 0xD83D, 4},
        {kFontUtf8, "\xe3\x81", 0xFFFD, 2},
        {kFontUtf8, "", 0, 0},
    };
    for (const SCase& c : cases) {
        CFontRenderer renderer(std::make_shared<CSoftwareRenderer>(), c.charset, {});
        // Preset to 99 so the check proves that CharCode writes the length, even for empty text.
        size_t length = 99;
        EXPECT_EQ(renderer.CharCode(c.text, &length), c.code) << c.charset << " " << c.text;
        EXPECT_EQ(length, c.length) << c.charset << " " << c.text;
    }
}

// Sixty small outlined glyphs share page 0. At size 200, a 300 × 300 cell plus its outline is too
// wide for two per shelf and too tall for two shelves, so three glyphs take pages 1 to 3, and the
// dump writes 0.png to 3.png and nothing more.
TEST(CFontRenderer, CacheDumpLoadsBackTheSameCells) {
    CCacheScope scope;
    CTempDir folder;
    auto font = MakeFake(9, 20, 1, 1, 5, 7, 180);
    auto renderer = MakeRenderer({font});
    renderer->SetOutline(true);
    std::map<CFontRenderer::SGlyphKey, std::vector<int>> saved;  // key → left, top, right, bottom
    for (uint16_t code = 0x41; code < 0x41 + 60; ++code) renderer->RenderGlyph(code, 0xFF8000, 0, 0x0000FF);
    ASSERT_FALSE(renderer->SelectFont("fake", 200, false, false, false, false));
    font->shape.advance = 300;  // big cells: one page each in class 25
    font->shape.cellHeight = 300;
    for (uint16_t code = 0x41; code < 0x44; ++code) renderer->RenderGlyph(code, 0xFF8000, 0, 0x0000FF);
    renderer->RenderGlyph(0x20, 0xFF8000, 0, 0x0000FF);  // a blank: not in the dump
    std::map<CFontRenderer::SGlyphKey, CFontRenderer::CClippedSurface> before = CFontRenderer::GlyphCache();
    // 64 = 60 small + 3 big + the blank, which is cached although it has no pixels.
    ASSERT_EQ(before.size(), 64u);

    ASSERT_FALSE(CFontRenderer::SaveCache(folder.Path().string()));
    for (const char* name : {"0.png", "1.png", "2.png", "3.png", "index.dat"}) {
        EXPECT_TRUE(std::filesystem::exists(folder.Native("") + name)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(folder.Native("4.png")));

    CFontRenderer::ClearGlobalCache();
    ASSERT_FALSE(CFontRenderer::LoadCache(folder.Path().string()));
    const auto& after = CFontRenderer::GlyphCache();
    // 63: every cell with pixels comes back, and the blank does not.
    EXPECT_EQ(after.size(), 63u);
    for (const auto& [key, cell] : before) {
        auto loaded = after.find(key);
        if (!cell.HasPixels()) {
            EXPECT_EQ(loaded, after.end());
            continue;
        }
        ASSERT_NE(loaded, after.end()) << key.sizeCode;
        EXPECT_EQ(loaded->second.rect.left, cell.rect.left);
        EXPECT_EQ(loaded->second.rect.top, cell.rect.top);
        EXPECT_EQ(loaded->second.rect.width, cell.rect.width);
        EXPECT_EQ(loaded->second.rect.height, cell.rect.height);
        // Every third row of each loaded cell is compared pixel for pixel with the cell it was
        // saved from.
        for (int y = 0; y < int(cell.Height()); y += 3) {
            for (int x = 0; x < int(cell.Width()); ++x) {
                ASSERT_EQ(PixelAt(loaded->second, x, y), PixelAt(cell, x, y)) << key.sizeCode << " " << x << "," << y;
            }
        }
    }
    // A render after loading is a cache hit on the loaded page.
    const CFontRenderer::SGlyphKey big{"fake", 0xFF8000, 0, 0x0000FF, 200 * 65536 + 0x41, CFontRenderer::kOutline};
    // The key's size code is size × 65536 + code, here 200 × 65536 + 0x41 = 13107265, with the
    // outline flag.
    ASSERT_EQ(after.count(big), 1u);
    EXPECT_EQ(renderer->RenderGlyph(0x41, 0xFF8000, 0, 0x0000FF).surface, after.at(big).surface);
}

// Four 300 × 300 cells need four pages, 0.png to 3.png. Loading stops at the first missing page,
// so deleting 2.png also loses page 3 and only two cells return. An empty, halved or overwritten
// index makes LoadCache return true and load nothing.
TEST(CFontRenderer, CacheLoadSkipsMissingPagesAndRejectsBrokenIndexes) {
    CCacheScope scope;
    CTempDir folder;
    auto font = MakeFake(300, 300, 0, 0, 2, 2, 255);
    auto renderer = MakeRenderer({font}, 40);
    for (uint16_t code = 0x41; code < 0x45; ++code) renderer->RenderGlyph(code, 0xFFFFFF, 0, 0);
    ASSERT_EQ(CFontRenderer::GlyphCache().size(), 4u);
    ASSERT_FALSE(CFontRenderer::SaveCache(folder.Path().string()));
    // Cells of 300 × 300: one per page.
    std::filesystem::remove(folder.Native("2.png"));
    CFontRenderer::ClearGlobalCache();
    ASSERT_FALSE(CFontRenderer::LoadCache(folder.Path().string()));
    EXPECT_EQ(CFontRenderer::GlyphCache().size(), 2u) << "pages 0 and 1 load; 3 follows a gap";

    const std::string index = folder.Native("index.dat");
    std::string bytes;
    {
        std::ifstream in(index, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::pair<const char*, std::string> broken[] = {
        {"empty", ""},
        {"cut", bytes.substr(0, bytes.size() / 2)},
        {"garbage", std::string(bytes.size(), '\x7F')},
    };
    for (const auto& [name, content] : broken) {
        // The same path is rewritten for each broken form, and the cache is cleared first so an
        // empty result can only come from the failed load.
        std::ofstream(index, std::ios::binary | std::ios::trunc) << content;
        CFontRenderer::ClearGlobalCache();
        EXPECT_TRUE(CFontRenderer::LoadCache(folder.Path().string())) << name;
        EXPECT_TRUE(CFontRenderer::GlyphCache().empty()) << name;
    }
}

// The face files fontconfig knows for Japanese gothic, or none.
std::string JapaneseGothicFile() {
    // Families are tried in this order, and the first face found gives its file path.
    for (const char* family : {"IPAGothic", "IPAexGothic", "Noto Sans CJK JP", "Noto Sans Mono CJK JP"}) {
        const auto faces = CSystemFont::FindFaces(family);
        if (!faces.empty()) return faces.front().path;
    }
    return "";
}

// With a Japanese gothic face installed, the default Japanese face name selects a system back end.
// Underline and strikeout are on, so the bar metrics must be sensible and even the full-width
// space 0x8140 gets pixels.
TEST(CFontRenderer, SystemFaceServesTheDefaultJapaneseFaceName) {
    CCacheScope scope;
    if (JapaneseGothicFile().empty()) GTEST_SKIP() << "fontconfig has no Japanese gothic face";
    CFontRenderer renderer(std::make_shared<CSoftwareRenderer>(), kFontShiftJis);
    // "ＭＳ ゴシック" in code page 932.
    const std::string face = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";
    ASSERT_FALSE(renderer.SelectFont(face, 24, false, false, true, true));
    ASSERT_TRUE(std::dynamic_pointer_cast<CSystemFont>(renderer.GetCurrentFont()));
    const CFont& font = *renderer.GetCurrentFont();
    EXPECT_GT(font.GetUnderscoreSize(), 0);
    EXPECT_GT(font.GetStrikeoutPosition(), 0);
    // Strikeout sits above the underscore because rows grow downwards.
    EXPECT_LT(font.GetStrikeoutPosition(), font.GetUnderscorePosition());
    const auto hiragana = renderer.RenderGlyph(0x82A0, 0xFFFFFF, 0, 0);  // あ
    ASSERT_TRUE(hiragana.HasPixels());
    EXPECT_GE(hiragana.Height(), 24);
    EXPECT_GE(hiragana.Width(), 20);
    const auto space = renderer.RenderGlyph(0x8140, 0xFFFFFF, 0, 0);
    EXPECT_FALSE(space.surface == nullptr) << "bars make a space visible";
    EXPECT_TRUE(renderer.SelectFont("no such face anywhere", 24, false, false, false, false));
}


// A font file named like the family in the current folder is chosen over the installed system
// face, through the FreeType back end, which then holds one loaded face.
TEST(CFontRenderer, GameFontFileWinsOverTheSystemFaceOfTheSameName) {
    CCacheScope scope;
    const std::string source = JapaneseGothicFile();
    if (source.empty()) GTEST_SKIP() << "fontconfig has no Japanese gothic face";
    CTempDir folder;
    std::filesystem::copy_file(source, folder.Native("IPAGothic"));
    CCurrentFolderScope current(folder.Path().string());
    CFontRenderer renderer(std::make_shared<CSoftwareRenderer>(), kFontUtf8);
    ASSERT_FALSE(renderer.SelectFont("IPAGothic", 30, false, false, false, false));
    EXPECT_TRUE(std::dynamic_pointer_cast<CFreeTypeFont>(renderer.GetCurrentFont()));
    EXPECT_EQ(CFreeTypeFont::LoadedFaceCount(), 1u);
    const auto glyph = renderer.RenderGlyph(0x3042, 0xFFFFFF, 0, 0);
    EXPECT_TRUE(glyph.HasPixels());
    std::filesystem::remove(folder.Native("IPAGothic"));
    // Without the file only a system face of that family is left, if installed.
    CFontRenderer other(std::make_shared<CSoftwareRenderer>(), kFontUtf8);
    // The cache is cleared so the second renderer cannot pick up the first one's glyphs under the
    // same face name.
    CFontRenderer::ClearGlobalCache();
    if (!CSystemFont::FindFaces("IPAGothic").empty()) {
        ASSERT_FALSE(other.SelectFont("IPAGothic", 30, false, false, false, false));
        EXPECT_TRUE(std::dynamic_pointer_cast<CSystemFont>(other.GetCurrentFont()));
    }
}

// A file that is not a font and a missing file both fail to select and load no face, and a back
// end without a face fails GetGlyph.
TEST(CFontRenderer, FreeTypeRejectsFilesThatAreNoFont) {
    CCacheScope scope;
    CFreeTypeFont font;
    EXPECT_TRUE(font.Select(std::string(KORVANE_TEST_DATA_DIR) + "/not_a_font.ttf", 128, 24, false, false, 0));
    EXPECT_TRUE(font.Select(std::string(KORVANE_TEST_DATA_DIR) + "/absent.ttf", 128, 24, false, false, 0));
    EXPECT_EQ(CFreeTypeFont::LoadedFaceCount(), 0u);
    SGlyph glyph;
    EXPECT_TRUE(font.GetGlyph(0x41, &glyph));
}

}  // namespace
}  // namespace korvane
