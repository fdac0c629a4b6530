// CFontRenderer: finished glyph images (colour, shadow, outline, bars) cached process-wide in atlas pages.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/rect.h"
#include "gfx/graphics_renderer.h"
#include "gfx/surface.h"
#include "text/font.h"

namespace korvane {

// One per message layer. Turns a character code into a cell of an atlas
// page: the glyph in the text colour over its outline and drop shadow, with
// underline and strikeout bars. Cells are cached for the whole process by
// (face, colours, size, code), so layers with the same settings share them.
// Main thread only.
class CFontRenderer {
public:
    // Style flag bits.
    static constexpr uint8_t kBold = 0x01;
    static constexpr uint8_t kItalic = 0x02;
    static constexpr uint8_t kUnderline = 0x04;
    static constexpr uint8_t kStrikeout = 0x08;
    static constexpr uint8_t kShadow = 0x10;
    static constexpr uint8_t kOutline = 0x20;
    static constexpr uint8_t kOneBit = 0x40;  // always cleared by SelectFont
    // Atlas pages are square, this many pixels a side.
    static constexpr int kPageSize = 512;

    // An atlas cell: `surface` is the page (null for a blank or a failure),
    // `rect` the cell with inclusive edges. A blank (space) has a null
    // surface and a non-empty rect (cell size); a failure has an empty rect.
    struct CClippedSurface {
        std::shared_ptr<ISurface> surface;
        TRect<float> rect;

        bool HasPixels() const { return surface != nullptr && !rect.IsEmpty(); }
        float Width() const { return rect.width; }
        float Height() const { return rect.height; }
    };

    // One glyph page in use and its shelf packing: cells are placed left to
    // right on a shelf, one pixel apart; a cell that does not fit the width
    // opens a new shelf below the tallest cell of the current one, and one
    // that does not fit the height opens a new page.
    class CAtlas {
    public:
        // A cell of w × h pixels (1..kPageSize each) on the current page,
        // making the page through `renderer` (32-bit, cleared) when needed;
        // `pageBytes` grows by each new page's size. True on failure: a
        // page cannot be made, or the size cannot fit a page.
        bool Allocate(IGraphicsRenderer& renderer, int w, int h, CClippedSurface* cell, int64_t* pageBytes);
        const std::shared_ptr<ISurface>& GetPage() const { return m_page; }

    private:
        std::shared_ptr<ISurface> m_page;
        int m_x = 0;        // next cell's left edge on the shelf
        int m_y = 0;        // the shelf's top edge
        int m_tallest = 0;  // tallest cell on the shelf
    };

    // The cache key; `sizeCode` is size × 65536 + character code. `flags`
    // holds the style bits: an underlined or bold glyph is another picture
    // than the plain one.
    struct SGlyphKey {
        std::string face;
        uint32_t color = 0;
        uint32_t shadowColor = 0;
        uint32_t outlineColor = 0;
        uint32_t sizeCode = 0;
        uint8_t flags = 0;
        auto operator<=>(const SGlyphKey&) const = default;
    };
    using CGlyphCache = std::map<SGlyphKey, CClippedSurface>;

    // charset: 0 Shift-JIS, 1 EUC-JP, 2 UTF-8. `renderer` makes the pages.
    // The back ends are the game's font files, ".rft" files and system faces.
    CFontRenderer(std::shared_ptr<IGraphicsRenderer> renderer, int charset);
    // With back ends of the caller's choice, tried in the given order.
    CFontRenderer(std::shared_ptr<IGraphicsRenderer> renderer, int charset, std::vector<std::shared_ptr<CFont>> fonts);

    // Stores face, size and the four style bits, then makes the first back
    // end that can serve the face current. True when none can.
    bool SelectFont(const std::string& face, int size, bool bold, bool italic, bool underline, bool strikeout);
    void SetShadow(bool on) { SetFlag(kShadow, on); }
    void SetOutline(bool on) { SetFlag(kOutline, on); }
    uint8_t GetFlags() const { return m_flags; }
    int GetCharset() const { return m_charset; }
    void SetCharset(int charset);
    const std::string& GetFace() const { return m_face; }
    int GetSize() const { return m_size; }
    // The back end SelectFont chose; null when it failed.
    const std::shared_ptr<CFont>& GetCurrentFont() const { return m_current; }

    // The code of the character starting at text[0] (Shift-JIS and EUC-JP:
    // lead × 256 + trail; UTF-8: its first UTF-16 unit); `length` receives
    // its byte length by the lead-byte rule, never past the text. 0 for
    // empty text.
    uint16_t CharCode(std::string_view text, size_t* length = nullptr) const;
    // The finished glyph of `code` in the colours 0xRRGGBB, from the cache
    // or rendered and cached now.
    CClippedSurface RenderGlyph(uint16_t code, uint32_t color, uint32_t shadowColor, uint32_t outlineColor);

    // Process-wide: drops every cached glyph, atlas and loaded face.
    static void ClearGlobalCache();
    // Bytes of the atlas pages made or loaded since the last clear.
    static int64_t GlyphMemoryBytes();
    // The glyph cache itself, in key order (the dump's order).
    static CGlyphCache& GlyphCache();
    // Writes the cache to `folder` as numbered PNG pages plus "index.dat",
    // or merges such a dump into the cache. True on failure.
    static bool SaveCache(const std::string& folder);
    static bool LoadCache(const std::string& folder);

private:
    void SetFlag(uint8_t flag, bool on) { m_flags = on ? uint8_t(m_flags | flag) : uint8_t(m_flags & ~flag); }
    bool IsBlank(uint16_t code) const;
    CClippedSurface Draw(uint16_t code, const SGlyph& glyph, uint32_t color, uint32_t shadowColor,
                         uint32_t outlineColor);

    std::vector<std::shared_ptr<CFont>> m_fonts;
    std::shared_ptr<IGraphicsRenderer> m_renderer;
    std::shared_ptr<CFont> m_current;
    int m_charset;
    std::string m_face;
    int m_size = 0;
    uint8_t m_flags = 0;
};

}  // namespace korvane
