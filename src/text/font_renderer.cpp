// Glyph cells: back-end choice, compositing of shadow, outline, glyph and bars, atlas packing, the cache.
#include "text/font_renderer.h"

#include <algorithm>
#include <cstring>

#include "fs/charset.h"
#include "text/font_cache_file.h"
#include "text/freetype_font.h"
#include "text/rendered_font.h"
#include "text/system_font.h"
#include "text/utf8_decode.h"

namespace korvane {
namespace {

// Everything shared by all message layers.
struct SGlobalState {
    CFontRenderer::CGlyphCache cache;
    std::map<int, CFontRenderer::CAtlas> atlases;  // by size class: size ÷ 8
    int64_t glyphMemory = 0;                       // bytes of atlas pages
    // The renderer of the newest font renderer: loading a dump makes its
    // pages through it, as glyph rendering would.
    std::weak_ptr<IGraphicsRenderer> renderer;
};

SGlobalState& Global() {
    static SGlobalState state;
    return state;
}

// Mixes colour `rgb` (0xRRGGBB) at alpha `a` (0..255) into a B,G,R,A pixel:
// A' = a + (A × (255 − a) >> 8), and each channel becomes
// (((dst × A >> 8) × (255 − a) >> 8) + src × a / 256) / (A' / 255), the last
// two divisions in floating point (A' / 255 is below 1 for every A' < 255),
// truncated. Alpha 0 leaves the pixel alone.
void Composite(uint8_t* pixel, uint32_t rgb, int a) {
    if (a <= 0) {
        return;
    }
    const int alpha = pixel[3];
    const int newAlpha = a + ((alpha * (255 - a)) >> 8);
    const int source[3] = {int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF)};
    for (int i = 0; i < 3; ++i) {
        const int kept = ((pixel[i] * alpha) >> 8) * (255 - a) >> 8;
        const float value = (float(kept) + float(source[i] * a) / 256.0f) / (float(newAlpha) / 255.0f);
        pixel[i] = uint8_t(std::clamp(value, 0.0f, 255.0f));
    }
    pixel[3] = uint8_t(newAlpha);
}

// Colour `rgb` composited at every alpha 0..255 over a transparent pixel,
// as B,G,R,A bytes. Over a transparent pixel the result does not depend on
// its colour bytes, and at alpha 255 it does not depend on the pixel at
// all, so these cover most glyph pixels without the float divisions. The
// last few colours are kept (glyphs come in few colours).
class CClearComposites {
public:
    const uint8_t* For(uint32_t rgb) {
        for (SEntry& entry : m_entries) {
            if (entry.filled && entry.rgb == rgb) return entry.pixels;
        }
        SEntry& entry = m_entries[m_next];
        m_next = (m_next + 1) % kEntries;
        entry.rgb = rgb;
        entry.filled = true;
        for (int a = 0; a < 256; ++a) {
            uint8_t* pixel = entry.pixels + a * 4;
            std::memset(pixel, 0, 4);
            Composite(pixel, rgb, a);
        }
        return entry.pixels;
    }

private:
    static constexpr int kEntries = 8;
    struct SEntry {
        uint32_t rgb = 0;
        bool filled = false;
        uint8_t pixels[256 * 4];
    };
    SEntry m_entries[kEntries];
    int m_next = 0;
};

CClearComposites& ClearComposites() {
    static CClearComposites composites;
    return composites;
}

// Composite() for one colour, through its table where the result is known.
class CColourBlender {
public:
    explicit CColourBlender(uint32_t rgb) : m_rgb(rgb), m_clear(ClearComposites().For(rgb)) {}
    void Blend(uint8_t* pixel, int a) const {
        if (a <= 0) {
            return;
        }
        if (pixel[3] == 0 || a == 255) {
            std::memcpy(pixel, m_clear + a * 4, 4);
        } else {
            Composite(pixel, m_rgb, a);
        }
    }
    // A row of 8-bit coverage over pixels that are all transparent (a fresh
    // cell): every result comes from the table, and coverage 0 leaves the
    // transparent pixel as it is, which the table's first entry (all zero)
    // writes again.
    void BlendOverClear(uint8_t* pixels, const uint8_t* coverage, int count) const {
        for (int i = 0; i < count; ++i) std::memcpy(pixels + size_t(i) * 4, m_clear + size_t(coverage[i]) * 4, 4);
    }

private:
    uint32_t m_rgb;
    const uint8_t* m_clear;
};

// A cell of an atlas page; coordinates outside the cell are dropped, so
// boxes and bars that overhang it are clipped.
class CCellTarget {
public:
    CCellTarget(ISurface& page, const TRect<float>& rect)
        : m_page(page), m_x0(int(rect.left)), m_y0(int(rect.top)), m_width(int(rect.width)),
          m_height(int(rect.height)) {}
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The cell's row y (its first pixel); null outside the cell.
    uint8_t* Row(int y) {
        if (y < 0 || y >= m_height) return nullptr;
        uint8_t* row = m_page.GetRow(m_y0 + y);
        return row ? row + size_t(m_x0) * 4 : nullptr;
    }
    void Clear() {
        for (int y = 0; y < m_height; ++y) {
            if (uint8_t* pixel = Row(y)) std::memset(pixel, 0, size_t(m_width) * 4);
        }
    }
    void Blend(int x, int y, uint32_t rgb, int a) {
        uint8_t* row = Row(y);
        if (row && x >= 0 && x < m_width) Composite(row + size_t(x) * 4, rgb, a);
    }
    // Rows [top, top + count) across the whole cell, opaque.
    void BlendRows(int top, int count, uint32_t rgb) {
        const CColourBlender blender(rgb);
        for (int y = std::max(0, top); y < std::min(m_height, top + count); ++y) {
            uint8_t* row = Row(y);
            for (int x = 0; row && x < m_width; ++x) blender.Blend(row + size_t(x) * 4, 255);
        }
    }

private:
    ISurface& m_page;
    int m_x0;
    int m_y0;
    int m_width;
    int m_height;
};

// Coverage of a glyph pixel: the byte itself, or a 32-bit pixel's alpha.
int Coverage(const SGlyph& glyph, int x, int y) {
    const uint8_t* pixel = glyph.bits + size_t(y) * size_t(glyph.pitch) + size_t(x) * size_t(glyph.bytesPerPixel);
    return glyph.bytesPerPixel == 4 ? pixel[3] : pixel[0];
}

// Whether a back end's answer can be drawn without reading outside its bitmap.
bool IsDrawable(const SGlyph& glyph) {
    if (glyph.advance < 0 || glyph.cellHeight < 0 || glyph.left < 0 || glyph.top < 0 || glyph.width < 0 ||
        glyph.height < 0 || (glyph.bytesPerPixel != 1 && glyph.bytesPerPixel != 4)) {
        return false;
    }
    if (glyph.width == 0 || glyph.height == 0) {
        return true;
    }
    return glyph.bits != nullptr && int64_t(glyph.pitch) >= int64_t(glyph.width) * glyph.bytesPerPixel;
}

// The glyph's coverage as alpha in one colour, its box at (x, y).
// `overClear`: every pixel under the box is still transparent.
void BlendCoverage(CCellTarget& cell, const SGlyph& glyph, int x, int y, uint32_t rgb, bool overClear) {
    const CColourBlender blender(rgb);
    // Columns of the box inside the cell; 64 bits so a far box cannot overflow.
    const int first = int(std::clamp<int64_t>(-int64_t(x), 0, glyph.width));
    const int end = int(std::clamp<int64_t>(int64_t(cell.Width()) - x, first, glyph.width));
    for (int row = 0; row < glyph.height; ++row) {
        uint8_t* target = cell.Row(y + row);
        if (!target || end <= first) continue;
        uint8_t* pixels = target + (size_t(x) + size_t(first)) * 4;
        if (overClear && glyph.bytesPerPixel == 1) {
            blender.BlendOverClear(pixels, glyph.bits + size_t(row) * size_t(glyph.pitch) + size_t(first), end - first);
            continue;
        }
        for (int column = first; column < end; ++column, pixels += 4) {
            blender.Blend(pixels, Coverage(glyph, column, row));
        }
    }
}

// A 32-bit glyph in its own colours, its box at (x, y).
void BlendColourGlyph(CCellTarget& cell, const SGlyph& glyph, int x, int y) {
    for (int row = 0; row < glyph.height; ++row) {
        const uint8_t* pixel = glyph.bits + size_t(row) * size_t(glyph.pitch);
        for (int column = 0; column < glyph.width; ++column, pixel += 4) {
            const uint32_t rgb = uint32_t(pixel[2]) << 16 | uint32_t(pixel[1]) << 8 | pixel[0];
            cell.Blend(x + column, y + row, rgb, pixel[3]);
        }
    }
}

// The outline: every covered glyph pixel (box at left + 1, top + 1) spreads
// its coverage over its 3 × 3 neighbourhood, keeping the largest value; bar
// rows are fully set.
std::vector<uint8_t> OutlineMask(const SGlyph& glyph, int width, int height, const std::vector<int>& barRows) {
    std::vector<uint8_t> mask(size_t(width) * size_t(height), 0);
    const auto raise = [&](int x, int y, int value) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        uint8_t& m = mask[size_t(y) * size_t(width) + size_t(x)];
        m = uint8_t(std::max<int>(m, value));
    };
    for (int row = 0; row < glyph.height; ++row) {
        for (int column = 0; column < glyph.width; ++column) {
            const int v = Coverage(glyph, column, row);
            if (v == 0) continue;
            const int cx = glyph.left + 1 + column;
            const int cy = glyph.top + 1 + row;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) raise(cx + dx, cy + dy, v);
            }
        }
    }
    for (int y : barRows) {
        for (int x = 0; x < width; ++x) raise(x, y, 255);
    }
    return mask;
}

}  // namespace

bool CFontRenderer::CAtlas::Allocate(IGraphicsRenderer& renderer, int w, int h, CClippedSurface* cell,
                                     int64_t* pageBytes) {
    if (w < 1 || h < 1 || w > kPageSize || h > kPageSize) {
        return true;
    }
    if (m_page && m_x + w > kPageSize) {
        m_y += m_tallest + 1;
        m_x = 0;
        m_tallest = 0;
    }
    if (!m_page || m_y + h > kPageSize) {
        std::shared_ptr<ISurface> page = renderer.CreateSurface();
        // A new surface starts transparent: no clearing needed.
        if (!page || page->Create(kPageSize, kPageSize, ISurface::kPixelBits32Alpha, 0)) {
            return true;
        }
        m_page = std::move(page);
        m_x = m_y = m_tallest = 0;
        *pageBytes += int64_t(kPageSize) * kPageSize * 4;
    }
    m_tallest = std::max(m_tallest, h);
    cell->surface = m_page;
    cell->rect = TRect<float>::FromSize(float(m_x), float(m_y), float(w), float(h));
    m_x += w + 1;
    return false;
}

CFontRenderer::CFontRenderer(std::shared_ptr<IGraphicsRenderer> renderer, int charset)
    : CFontRenderer(std::move(renderer), charset,
                    {std::make_shared<CFreeTypeFont>(), std::make_shared<CRenderedFont>(),
                     std::make_shared<CSystemFont>()}) {}

CFontRenderer::CFontRenderer(std::shared_ptr<IGraphicsRenderer> renderer, int charset,
                             std::vector<std::shared_ptr<CFont>> fonts)
    : m_fonts(std::move(fonts)), m_renderer(std::move(renderer)), m_charset(kFontShiftJis) {
    Global().renderer = m_renderer;
    SetCharset(charset);
}

void CFontRenderer::SetCharset(int charset) {
    m_charset = std::clamp(charset, int(kFontShiftJis), int(kFontUtf8));
    for (const std::shared_ptr<CFont>& font : m_fonts) {
        font->SetCharset(m_charset);
    }
}

bool CFontRenderer::SelectFont(const std::string& face, int size, bool bold, bool italic, bool underline,
                               bool strikeout) {
    m_face = face;
    m_size = size;
    SetFlag(kBold, bold);
    SetFlag(kItalic, italic);
    SetFlag(kUnderline, underline);
    SetFlag(kStrikeout, strikeout);
    SetFlag(kOneBit, false);
    m_current.reset();
    for (const std::shared_ptr<CFont>& font : m_fonts) {
        if (!font->Select(face, kShiftJisCharsetNumber, size, bold, italic, 0)) {
            m_current = font;
            return false;
        }
    }
    return true;
}

uint16_t CFontRenderer::CharCode(std::string_view text, size_t* length) const {
    if (text.empty()) {
        if (length) *length = 0;
        return 0;
    }
    const size_t bytes = CharLength(text, 0, ECharset(m_charset));
    if (length) *length = bytes;
    const auto byte = [&](size_t i) { return uint16_t(static_cast<unsigned char>(text[i])); };
    if (m_charset != kFontUtf8) {
        return bytes >= 2 ? uint16_t(byte(0) << 8 | byte(1)) : byte(0);
    }
    size_t position = 0;
    const char32_t codePoint = DecodeUtf8(text, position);
    // Beyond the first plane the first UTF-16 unit is the high surrogate.
    return codePoint > 0xFFFF ? uint16_t(0xD800 + ((codePoint - 0x10000) >> 10)) : uint16_t(codePoint);
}

bool CFontRenderer::IsBlank(uint16_t code) const {
    return code == 32 || code == 0x3000 || (m_charset != kFontUtf8 && code == 0x8140);
}

CFontRenderer::CClippedSurface CFontRenderer::RenderGlyph(uint16_t code, uint32_t color, uint32_t shadowColor,
                                                          uint32_t outlineColor) {
    if (code == 0 || !m_current) {
        return {};
    }
    const SGlyphKey key{m_face, color, shadowColor, outlineColor, uint32_t(m_size) * 65536u + code,
                        uint8_t(m_flags & ~kOneBit)};
    CGlyphCache& cache = Global().cache;
    if (auto hit = cache.find(key); hit != cache.end()) {
        return hit->second;
    }
    SGlyph glyph;
    if (m_current->GetGlyph(code, &glyph) || !IsDrawable(glyph)) {
        return {};
    }
    CClippedSurface result = Draw(code, glyph, color, shadowColor, outlineColor);
    if (!result.rect.IsEmpty()) {
        cache[key] = result;  // failures are tried again next time
    }
    return result;
}

CFontRenderer::CClippedSurface CFontRenderer::Draw(uint16_t code, const SGlyph& glyph, uint32_t color,
                                                   uint32_t shadowColor, uint32_t outlineColor) {
    const bool shadow = (m_flags & kShadow) != 0;
    const bool outline = (m_flags & kOutline) != 0;
    const int k = (shadow ? 1 : 0) + (outline ? 2 : 0);
    const int64_t width = int64_t(glyph.advance) + k;
    const int64_t height = int64_t(glyph.cellHeight) + k;
    CClippedSurface cell;
    if (width < 1 || height < 1) {
        return cell;
    }
    if (IsBlank(code) && (m_flags & (kUnderline | kStrikeout)) == 0) {
        cell.rect = TRect<float>::FromSize(0, 0, float(width), float(height));
        return cell;
    }
    if (width > kPageSize || height > kPageSize ||
        Global().atlases[m_size / 8].Allocate(*m_renderer, int(width), int(height), &cell, &Global().glyphMemory)) {
        return {};
    }
    CCellTarget target(*cell.surface, cell.rect);
    target.Clear();
    // Bar rows relative to the glyph's own position in the cell.
    std::vector<int> barRows;
    const auto addBar = [&](int top, int size) {
        // Metrics may come from a file: rows far outside the cell are dropped
        // before counting, in 64 bits.
        const int64_t first = std::max<int64_t>(top, -4);
        const int64_t end = std::min<int64_t>(int64_t(top) + size, height + 4);
        for (int64_t y = first; y < end; ++y) barRows.push_back(int(y));
    };
    if (m_flags & kUnderline) addBar(m_current->GetUnderscorePosition(), m_current->GetUnderscoreSize());
    if (m_flags & kStrikeout) addBar(m_current->GetStrikeoutPosition(), m_current->GetStrikeoutSize());
    if (shadow) {
        const int d = outline ? 3 : 1;
        BlendCoverage(target, glyph, glyph.left + d, glyph.top + d, shadowColor, true);
        for (int y : barRows) target.BlendRows(y + d, 1, shadowColor);
    }
    if (outline) {
        std::vector<int> maskRows(barRows);
        for (int& y : maskRows) y += 1;
        const std::vector<uint8_t> mask = OutlineMask(glyph, target.Width(), target.Height(), maskRows);
        const CColourBlender blender(outlineColor);
        for (int y = 0; y < target.Height(); ++y) {
            uint8_t* row = target.Row(y);
            for (int x = 0; row && x < target.Width(); ++x) {
                blender.Blend(row + size_t(x) * 4, mask[size_t(y) * size_t(target.Width()) + size_t(x)]);
            }
        }
    }
    const int e = outline ? 1 : 0;
    if (glyph.bytesPerPixel == 4) {
        BlendColourGlyph(target, glyph, glyph.left + e, glyph.top + e);
    } else {
        // Shadow and outline draw first; without them the cell is still clear.
        BlendCoverage(target, glyph, glyph.left + e, glyph.top + e, color, !shadow && !outline);
    }
    for (int y : barRows) target.BlendRows(y + e, 1, color);
    return cell;
}

void CFontRenderer::ClearGlobalCache() {
    SGlobalState& global = Global();
    global.cache.clear();
    global.atlases.clear();
    global.glyphMemory = 0;
    CFreeTypeFont::ClearLoadedFaces();
    CSystemFont::ClearInstalledFaces();
    CRenderedFont::ClearLearntCharsets();
}

int64_t CFontRenderer::GlyphMemoryBytes() { return Global().glyphMemory; }

CFontRenderer::CGlyphCache& CFontRenderer::GlyphCache() { return Global().cache; }

bool CFontRenderer::SaveCache(const std::string& folder) { return SaveFontCache(folder, Global().cache); }

bool CFontRenderer::LoadCache(const std::string& folder) {
    std::shared_ptr<IGraphicsRenderer> renderer = Global().renderer.lock();
    return LoadFontCache(folder, renderer.get(), &Global().cache, &Global().glyphMemory);
}

}  // namespace korvane
