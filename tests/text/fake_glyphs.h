// A glyph source for layout tests: UTF-8 text, ASCII glyphs half the size wide, others the full size; code 32 is a blank.
#pragma once

#include <memory>
#include <string>

#include "fs/encoding.h"
#include "gfx/surface.h"
#include "text/glyph_source.h"
#include "text/text_chars.h"

namespace korvane::testing_text {

// Glyph source that carries only a size: every non-blank glyph points at the same 64 × 64 page, so
// tests see widths and heights but no real pixels.
class CSizedGlyphs final : public IGlyphSource {
public:
    CSizedGlyphs() { m_page->Create(64, 64, 32, 0); }
    bool SelectFont(const std::string&, int size, bool, bool, bool, bool) override {
        m_size = size;
        return false;
    }
    void SetShadow(bool) override {}
    void SetOutline(bool) override {}
    int GetCharset() const override { return kTextUtf8; }
    void SetCharset(int) override {}
    uint16_t CharCode(std::string_view text, size_t* length) const override {
        // The first character's byte length comes from the UTF-8 rule, and its first UTF-16 unit
        // is the code; empty text gives 0.
        const size_t n = TextCharLength(text, kTextUtf8);
        *length = n;
        const std::u16string wide = Utf8ToWide(text.substr(0, n));
        return wide.empty() ? 0 : uint16_t(wide[0]);
    }
    SGlyphImage RenderGlyph(uint16_t code, uint32_t, uint32_t, uint32_t) override {
        SGlyphImage glyph;
        // Worked: size 25 gives ASCII glyphs 12 wide because the division is on integers; the
        // height is always the size.
        const float width = code < 128 ? float(m_size / 2) : float(m_size);
        glyph.rect = TRect<float>::FromSize(0, 0, width, float(m_size));
        // Code 32 leaves the surface null, so a blank keeps its width but draws nothing.
        if (code != 32) glyph.surface = m_page;
        return glyph;
    }

private:
    std::shared_ptr<ISurface> m_page = std::make_shared<CSurface>();
    int m_size = 0;
};

}  // namespace korvane::testing_text
