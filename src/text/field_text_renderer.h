// IFieldTextRenderer: one line of text drawn for the ime text field.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/rect.h"
#include "gfx/surface.h"

namespace korvane {

// The small text drawing the ime field needs until message layers bring
// the full text subsystem (font properties, glyph cache), which takes this
// role over. Widths are whole window pixels; a renderer without a usable
// face draws nothing and measures 0.
class IFieldTextRenderer {
public:
    virtual ~IFieldTextRenderer() = default;
    // Draws UTF-8 `text` (invalid bytes as U+FFFD) with the top of its line
    // at `at`, glyphs `pixelHeight` pixels per em, in `colour` (0xRRGGBB;
    // the top byte is ignored), blending each glyph's coverage over the
    // pixels of `target` (kind 2, or kind 1 whose alpha byte nobody reads;
    // an 8-bit target is left alone). Pixels
    // outside the target are skipped. Returns the pen advance in pixels.
    virtual int Draw(ISurface& target, TPoint<int> at, std::string_view text, int pixelHeight, uint32_t colour) = 0;
    // The advance Draw would return, without drawing.
    virtual int Measure(std::string_view text, int pixelHeight) = 0;
};

}  // namespace korvane
