// Finding the installed font file the ime text field draws with.
#pragma once

#include <string>

namespace korvane {

struct SFontFile {
    std::string path;  // empty: nothing found
    int index = 0;     // face index inside a collection file
};

// The Japanese fixed-pitch gothic through fontconfig: the family
// "IPAGothic" when installed, else the best "monospace" face for the
// language "ja" (which may lack Japanese glyphs when no such face exists).
SFontFile FindFieldFontFile();

}  // namespace korvane
