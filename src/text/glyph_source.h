// IGlyphSource: what a message layer asks of its font object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/rect.h"
#include "gfx/surface.h"

namespace korvane {

// A finished glyph: a cell of an atlas page. A blank (a space) has no
// surface but a size; a failure has neither.
struct SGlyphImage {
    std::shared_ptr<ISurface> surface;
    TRect<float> rect{0, 0, 0, 0, 0, 0};  // inclusive edges inside `surface`

    bool HasPixels() const { return surface != nullptr && rect.width > 0 && rect.height > 0; }
};

class IGlyphSource {
public:
    virtual ~IGlyphSource() = default;
    // Switches face, size and style bits; true when no back end serves the face.
    virtual bool SelectFont(const std::string& face, int size, bool bold, bool italic, bool underline,
                            bool strikeout) = 0;
    virtual void SetShadow(bool on) = 0;
    virtual void SetOutline(bool on) = 0;
    virtual int GetCharset() const = 0;
    virtual void SetCharset(int charset) = 0;
    // The code of the character at text[0]; `length` receives its bytes.
    virtual uint16_t CharCode(std::string_view text, size_t* length) const = 0;
    // Colours are 0xRRGGBB.
    virtual SGlyphImage RenderGlyph(uint16_t code, uint32_t color, uint32_t shadowColor, uint32_t outlineColor) = 0;
};

}  // namespace korvane
