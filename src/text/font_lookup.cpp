// Face lookup through fontconfig.
#include "text/font_lookup.h"

#include <fontconfig/fontconfig.h>

#include <cstring>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
// fontconfig's parser of its own configuration files loses a few small
// blocks when it first loads them (outside our control, once per process);
// the leak checker of sanitized builds is told so instead of failing every
// program that looks up a face. Our own fontconfig objects are freed by
// RAII below, so nothing of ours hides behind this.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
// Without this every sanitized run would end with a table of the above.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace korvane {
namespace {

struct SPatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using CPattern = std::unique_ptr<FcPattern, SPatternDeleter>;

bool HasFamily(const FcPattern& font, const char* family) {
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(&font, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
        if (FcStrCmpIgnoreCase(value, reinterpret_cast<const FcChar8*>(family)) == 0) {
            return true;
        }
    }
    return false;
}

// The best installed match for `family` (and `lang` when not null). With
// `exactFamily` a substitute of another family does not count: fontconfig
// always answers with some face.
SFontFile Match(FcConfig* config, const char* family, const char* lang, bool exactFamily) {
    CPattern pattern(FcPatternCreate());
    if (!pattern) {
        return {};
    }
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    if (lang) {
        FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>(lang));
    }
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    CPattern font(FcFontMatch(config, pattern.get(), &result));
    if (!font || result != FcResultMatch || (exactFamily && !HasFamily(*font, family))) {
        return {};
    }
    FcChar8* file = nullptr;
    if (FcPatternGetString(font.get(), FC_FILE, 0, &file) != FcResultMatch || !file || !*file) {
        return {};
    }
    SFontFile found;
    found.path = reinterpret_cast<const char*>(file);
    int index = 0;
    if (FcPatternGetInteger(font.get(), FC_INDEX, 0, &index) == FcResultMatch) {
        found.index = index;
    }
    return found;
}

}  // namespace

SFontFile FindFieldFontFile() {
    // The library keeps its default configuration for the process; the
    // handle is only borrowed here.
    if (!FcInit()) {
        return {};
    }
    FcConfig* config = FcConfigGetCurrent();
    SFontFile found = Match(config, "IPAGothic", nullptr, true);
    if (found.path.empty()) {
        found = Match(config, "monospace", "ja", false);
    }
    return found;
}

}  // namespace korvane
