// CFontGlyphSource: a message layer's font object, glyphs from a CFontRenderer.
#pragma once

#include <memory>

#include "text/font_renderer.h"
#include "text/glyph_source.h"

namespace korvane {

// Every call is handed straight to m_fonts, so this class adds no state or checks of its own and
// behaves exactly as the renderer does.
class CFontGlyphSource final : public IGlyphSource {
public:
    // The graphics renderer is moved on into the CFontRenderer's constructor rather than kept here
    // as well.
    CFontGlyphSource(std::shared_ptr<IGraphicsRenderer> renderer, int charset) : m_fonts(std::move(renderer), charset) {}

    bool SelectFont(const std::string& face, int size, bool bold, bool italic, bool underline,
                    bool strikeout) override {
        return m_fonts.SelectFont(face, size, bold, italic, underline, strikeout);
    }
    void SetShadow(bool on) override { m_fonts.SetShadow(on); }
    void SetOutline(bool on) override { m_fonts.SetOutline(on); }
    int GetCharset() const override { return m_fonts.GetCharset(); }
    void SetCharset(int charset) override { m_fonts.SetCharset(charset); }
    uint16_t CharCode(std::string_view text, size_t* length) const override { return m_fonts.CharCode(text, length); }
    SGlyphImage RenderGlyph(uint16_t code, uint32_t color, uint32_t shadowColor, uint32_t outlineColor) override {
        // The cell's surface pointer and rectangle are passed on unchanged, so the returned image
        // shares its surface with the renderer's cell rather than copying pixels.
        const CFontRenderer::CClippedSurface cell = m_fonts.RenderGlyph(code, color, shadowColor, outlineColor);
        return {cell.surface, cell.rect};
    }

private:
    CFontRenderer m_fonts;
};

}  // namespace korvane
