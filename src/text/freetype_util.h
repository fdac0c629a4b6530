// Small FreeType helpers shared by the glyph back ends and the text field renderer.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

namespace korvane {

inline std::string FreeTypeError(FT_Error error) {
    const char* text = FT_Error_String(error);
    return text ? text : "FreeType error " + std::to_string(error);
}

// FreeType metrics are 26.6 fixed point: 64 units per pixel.
inline int RoundPixels(FT_Pos value) { return int((value + 32) >> 6); }

}  // namespace korvane
