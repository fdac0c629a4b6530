// STextStyle: how a message layer lays out and draws its text.
#pragma once

#include <cstdint>
#include <string>

namespace korvane {

// Style flag bits ("style" attribute names in comments).
enum ETextStyleFlag : uint32_t {
    kStyleSingle = 0x01,     // "single"
    kStyleShadow = 0x02,     // "shadow"
    kStyleOutline = 0x04,    // "outline"
    kStyleBold = 0x08,       // "bold"
    kStyleItalic = 0x10,     // "italic"
    kStyleUnderline = 0x20,  // "underline"
    kStyleStrikeout = 0x40,  // "strikeout"
};

enum ETextAlign : int32_t { kAlignLeft = 0, kAlignCenter = 1, kAlignRight = 2, kAlignEqualize = 3 };

// The default face: "ＭＳ ゴシック" as code page 932 bytes.
inline constexpr const char* kDefaultFaceCp932 = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";

// Fields in declaration order. Sizes are glyph heights in pixels; the
// text area (left, top, width, height) lies inside the layer; "entire"
// values transform the whole text about the entire anchor; alpha, scales
// and rotation apply to each character about its own centre.
struct STextStyle {
    float left = 0;
    float top = 0;
    float width = 640;
    float height = 480;
    float entireAnchorX = 0;
    float entireAnchorY = 0;
    bool anchorCenter = true;
    float entireAlpha = 1;  // 0..1
    float entireXScale = 1;
    float entireYScale = 1;
    float entireRotate = 0;  // degrees
    int32_t layerMode = 0;   // normal 0, add 1, multiply 2, screen 4
    bool visible = true;
    float alpha = 1;  // 0..1
    float xScale = 1;
    float yScale = 1;
    float rotate = 0;
    std::string face = kDefaultFaceCp932;
    std::string rubyFace = kDefaultFaceCp932;
    uint8_t size = 24;
    uint8_t rubySize = 8;
    float spaceTop = 0;     // above the ruby line
    float spaceMiddle = 0;  // between the ruby and the base line
    float spaceBottom = 0;  // below the base line
    float kerning = 0;      // added after every base glyph
    float rubyKerning = 0;  // added after every ruby glyph
    uint32_t color = 0xFFFFFF;  // 0xRRGGBB
    uint32_t shadowColor = 0;
    uint32_t outlineColor = 0;
    int32_t align = kAlignLeft;
    uint32_t styleFlags = 0;  // ETextStyleFlag bits
    bool vertical = false;
    bool hung = true;

    bool operator==(const STextStyle&) const = default;

    bool HasShadow() const { return (styleFlags & kStyleShadow) != 0; }
    bool HasOutline() const { return (styleFlags & kStyleOutline) != 0; }
    // Extra height a line gets from the shadow (2) and the outline (4 more).
    float EffectPadding() const { return (HasShadow() ? 2.0f : 0.0f) + (HasOutline() ? 4.0f : 0.0f); }
    // The base glyphs' shift from the shadow (1) and the outline (2).
    float EffectShift() const { return (HasShadow() ? 1.0f : 0.0f) + (HasOutline() ? 2.0f : 0.0f); }
};

}  // namespace korvane
