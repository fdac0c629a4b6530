// The font families installed on the system, read through fontconfig.
#include "text/installed_fonts.h"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <set>

namespace korvane {

// An empty pattern matches every installed font; with monospace set, FC_SPACING = FC_MONO keeps
// only fixed-pitch ones. Each fontconfig object is freed by its unique_ptr on every return path.
std::vector<std::string> ListInstalledFontFamilies(bool monospace) {
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), FcPatternDestroy);
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(FcObjectSetBuild(FC_FAMILY, nullptr),
                                                                       FcObjectSetDestroy);
    if (!pattern || !objects) return {};
    if (monospace) FcPatternAddInteger(pattern.get(), FC_SPACING, FC_MONO);
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(FcFontList(nullptr, pattern.get(), objects.get()),
                                                                 FcFontSetDestroy);
    if (!fonts) return {};
    // The std::set removes families that appear once per style and orders them by byte. Only the
    // first family name of each font, index 0, is read.
    std::set<std::string> families;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8* family = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family) {
            families.insert(reinterpret_cast<const char*>(family));
        }
    }
    return {families.begin(), families.end()};
}

}  // namespace korvane
