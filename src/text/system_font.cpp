// Installed faces through fontconfig, the Windows face-name aliases, and drawing them with FreeType.
#include "text/system_font.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

#include "fs/encoding.h"
#include "text/font_lookup.h"

namespace korvane {
namespace {

// Families tried for the Japanese faces games name, best first.
const char* const kGothic[] = {"IPAGothic", "IPAexGothic", "Noto Sans Mono CJK JP", "Noto Sans CJK JP",
                               "VL Gothic", "TakaoGothic", nullptr};
const char* const kPGothic[] = {"IPAPGothic", "IPAexGothic", "IPAGothic", "Noto Sans CJK JP", "VL PGothic",
                                "TakaoPGothic", nullptr};
const char* const kMincho[] = {"IPAMincho", "IPAexMincho", "Noto Serif CJK JP", "TakaoMincho", "IPAGothic",
                               nullptr};
const char* const kPMincho[] = {"IPAPMincho", "IPAexMincho", "IPAMincho", "Noto Serif CJK JP", "TakaoPMincho",
                                "IPAPGothic", nullptr};

struct SAlias {
    const char* name;  // UTF-8
    const char* const* families;
};

const SAlias kAliases[] = {
    {"ＭＳ ゴシック", kGothic},   {"MS Gothic", kGothic},         {"ＭＳ Ｐゴシック", kPGothic},
    {"MS PGothic", kPGothic},     {"MS UI Gothic", kPGothic},     {"メイリオ", kPGothic},
    {"Meiryo", kPGothic},         {"Meiryo UI", kPGothic},        {"游ゴシック", kPGothic},
    {"Yu Gothic", kPGothic},      {"ＭＳ 明朝", kMincho},         {"MS Mincho", kMincho},
    {"ＭＳ Ｐ明朝", kPMincho},    {"MS PMincho", kPMincho},       {"游明朝", kPMincho},
    {"Yu Mincho", kPMincho},
};

// Only ASCII letters are folded; bytes of 0x80 and above pass unchanged, so full-width and
// Japanese names must match byte for byte.
std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return text;
}

using CFamilies = std::map<std::string, std::vector<CSystemFont::SInstalledFace>>;

// Deleters let unique_ptr release each fontconfig object on every return path of
// ListInstalledFaces.
struct SFontSetDeleter {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
struct SPatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct SObjectSetDeleter {
    void operator()(FcObjectSet* set) const { FcObjectSetDestroy(set); }
};

// Every scalable installed face under each of its family names (lower case).
CFamilies ListInstalledFaces() {
    CFamilies families;
    // When fontconfig cannot start, the map stays empty and Installed caches that empty result
    // until ClearInstalledFaces.
    if (!FcInit()) {
        return families;
    }
    // An empty pattern matches every font; the object set limits each result to the properties
    // read below.
    std::unique_ptr<FcPattern, SPatternDeleter> pattern(FcPatternCreate());
    std::unique_ptr<FcObjectSet, SObjectSetDeleter> objects(
        FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_OUTLINE, nullptr));
    if (!pattern || !objects) {
        return families;
    }
    std::unique_ptr<FcFontSet, SFontSetDeleter> set(FcFontList(nullptr, pattern.get(), objects.get()));
    for (int i = 0; set && i < set->nfont; ++i) {
        const FcPattern* font = set->fonts[i];
        FcChar8* file = nullptr;
        FcBool outline = FcFalse;
        // Entries without a file and non-outline (bitmap) faces are skipped, since only outline
        // faces can be scaled to any cell size.
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file ||
            FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline) {
            continue;
        }
        CSystemFont::SInstalledFace face;
        face.path = reinterpret_cast<const char*>(file);
        // Return codes are not checked: a missing index stays 0, and a missing weight or slant
        // keeps the regular and roman defaults set just below.
        FcPatternGetInteger(font, FC_INDEX, 0, &face.index);
        int weight = FC_WEIGHT_REGULAR;
        int slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(font, FC_SLANT, 0, &slant);
        // Demibold and anything heavier counts as bold.
        face.bold = weight >= FC_WEIGHT_DEMIBOLD;
        // Any slant other than roman, italic or oblique alike, counts as italic.
        face.italic = slant != FC_SLANT_ROMAN;
        FcChar8* family = nullptr;
        // A face with several family names (for example a Japanese and a Latin one) is filed under
        // each, so either name finds it.
        for (int n = 0; FcPatternGetString(font, FC_FAMILY, n, &family) == FcResultMatch; ++n) {
            families[LowerAscii(reinterpret_cast<const char*>(family))].push_back(face);
        }
    }
    return families;
}

// Collected once per process, like the installed-font list of the system.
std::unique_ptr<CFamilies>& InstalledFamilies() {
    // Null until the first Installed call, and null again after ClearInstalledFaces.
    static std::unique_ptr<CFamilies> families;
    return families;
}

const CFamilies& Installed() {
    std::unique_ptr<CFamilies>& families = InstalledFamilies();
    // Built on first use, so fontconfig is only queried once a face is actually looked up.
    if (!families) {
        families = std::make_unique<CFamilies>(ListInstalledFaces());
    }
    return *families;
}

// Loaded faces by path and index, shared by every layer.
std::map<std::pair<std::string, int>, std::shared_ptr<CFreeTypeFont::COneFont>>& LoadedSystemFaces() {
    // Keyed by path and face index, so each face of a collection file is loaded and cached on its
    // own.
    static std::map<std::pair<std::string, int>, std::shared_ptr<CFreeTypeFont::COneFont>> faces;
    return faces;
}

std::shared_ptr<CFreeTypeFont::COneFont> LoadFace(const CSystemFont::SInstalledFace& face) {
    // operator[] inserts a null entry on the first lookup; a load that fails leaves it null, so a
    // later call tries the file again.
    auto& loaded = LoadedSystemFaces()[{face.path, face.index}];
    if (!loaded) {
        // Read in one piece at its known size: a Japanese face is several
        // MiB, and reading it through a stream iterator took longer than
        // the rest of a game's first frame.
        std::ifstream in(face.path, std::ios::binary | std::ios::ate);
        // The file is opened at its end, so tellg gives its size; -1 marks a file that could not
        // be opened.
        const std::streamoff size = in ? std::streamoff(in.tellg()) : std::streamoff(-1);
        // Empty files and files over kMaxFontFileBytes are refused before any buffer is allocated.
        if (size <= 0 || int64_t(size) > CFreeTypeFont::kMaxFontFileBytes) {
            return nullptr;
        }
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        in.seekg(0);
        if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size))) {
            return nullptr;  // shortened while being read
        }
        // The bytes are moved into the face; if Open returns null the cache entry stays null.
        loaded = CFreeTypeFont::COneFont::Open(std::move(bytes), face.index, nullptr);
    }
    return loaded;
}

// A UTF-8 layer's name passes through, EUC-JP is converted, and every other charset value is read
// as code page 932.
std::string FaceToUtf8(const std::string& face, int charset) {
    switch (charset) {
    case kFontUtf8: return face;
    case kFontEucJp: return ConvertEncoding(face, EEncoding::EucJp, EEncoding::Utf8);
    default: return Cp932ToUtf8(face);
    }
}

// lround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int RoundToInt(double value) { return int(std::lround(value)); }

}  // namespace

// A family installed under the requested name wins over the alias table, so a system that has the
// named face itself uses it.
std::vector<CSystemFont::SInstalledFace> CSystemFont::FindFaces(const std::string& faceUtf8) {
    const CFamilies& installed = Installed();
    auto family = installed.find(LowerAscii(faceUtf8));
    if (family != installed.end()) {
        return family->second;
    }
    // Alias names are compared exactly; within an alias, families are tried in list order and the
    // first installed one is returned.
    for (const SAlias& alias : kAliases) {
        if (faceUtf8 != alias.name) continue;
        for (const char* const* name = alias.families; *name; ++name) {
            family = installed.find(LowerAscii(*name));
            if (family != installed.end()) return family->second;
        }
        // Any face fontconfig offers for Japanese, so Japanese text has a font.
        const SFontFile fallback = FindFieldFontFile();
        // The fallback face is marked neither bold nor italic, so Select synthesises both when
        // they are asked for.
        if (!fallback.path.empty()) return {SInstalledFace{fallback.path, fallback.index, false, false}};
    }
    return {};
}

void CSystemFont::ClearInstalledFaces() {
    // The next lookup lists fonts again; layers that already hold a face keep their own shared_ptr
    // to it.
    InstalledFamilies().reset();
    LoadedSystemFaces().clear();
}

// Needs m_ascent and m_size to be set first, because every position here is measured from the cell
// top. Example: size 24 gives bar lround(1.5) = 2, a strikeout at m_ascent − 6 and an underline at
// m_ascent + 2.
void CSystemFont::SetMetrics(const CFreeTypeFont::SFaceTables& tables, double pixelsPerUnit) {
    // Bars default to a sixteenth of the size, the strikeout a quarter of the
    // size above the baseline and the underline one bar below it.
    const int bar = std::max(1, RoundToInt(m_size / 16.0));
    m_strikeoutSize = bar;
    m_strikeoutPosition = m_ascent - RoundToInt(m_size / 4.0);
    m_underscoreSize = bar;
    m_underscorePosition = m_ascent + bar;
    // Font-table positions are in font units and count upward from the baseline, so they are
    // scaled and subtracted from the ascent; a negative underline position lands below the
    // baseline.
    if (tables.hasOs2 && tables.strikeoutSize > 0) {
        m_strikeoutSize = std::max(1, RoundToInt(tables.strikeoutSize * pixelsPerUnit));
        m_strikeoutPosition = m_ascent - RoundToInt(tables.strikeoutPosition * pixelsPerUnit);
    }
    if (tables.hasPost && tables.underlineThickness > 0) {
        m_underscoreSize = std::max(1, RoundToInt(tables.underlineThickness * pixelsPerUnit));
        m_underscorePosition = m_ascent - RoundToInt(tables.underlinePosition * pixelsPerUnit);
    }
}

bool CSystemFont::Select(const std::string& face, int, int size, bool bold, bool italic, int) {
    // The same selection returns success (false) without reloading; true means failure throughout.
    if (m_font && face == m_face && size == m_size && bold == m_bold && italic == m_italic) {
        return false;
    }
    // The size must fit the uint8_t m_size, so it is limited to 1..255.
    if (face.empty() || size <= 0 || size > 255) {
        return true;
    }
    const std::vector<SInstalledFace> candidates = FindFaces(FaceToUtf8(face, m_charset));
    if (candidates.empty()) {
        return true;
    }
    // The face whose own weight and slant match best; the rest is synthesised.
    const auto score = [&](const SInstalledFace& f) { return (f.bold == bold ? 2 : 0) + (f.italic == italic ? 1 : 0); };
    const SInstalledFace& chosen = *std::max_element(
        candidates.begin(), candidates.end(), [&](const auto& a, const auto& b) { return score(a) < score(b); });
    std::shared_ptr<CFreeTypeFont::COneFont> font = LoadFace(chosen);
    if (!font) {
        return true;
    }
    const CFreeTypeFont::SFaceTables tables = font->Tables();
    // The cell is winAscent + winDescent from OS/2; without it, ascender − descender (descender is
    // negative); failing both, one em.
    int cellUnits = tables.hasOs2 ? tables.winAscent + tables.winDescent : 0;
    int ascentUnits = tables.winAscent;
    if (cellUnits <= 0) {
        cellUnits = tables.ascender - tables.descender;
        ascentUnits = tables.ascender;
    }
    if (cellUnits <= 0) {
        cellUnits = ascentUnits = tables.unitsPerEm;
    }
    // The em height in 26.6 fixed point that makes the cell `size` pixels. Example: size 16, 1000
    // units per em, cell 1100 gives 1024000 / 1100 = 930, about 14.5 px.
    const int64_t height26 = std::max<int64_t>(1, int64_t(size) * 64 * tables.unitsPerEm / cellUnits);
    if (!font->SetCharHeight(height26)) {
        return true;
    }
    m_font = std::move(font);
    m_face = face;
    m_size = uint8_t(size);
    m_bold = bold;
    m_italic = italic;
    // Weight and slant are synthesised only when requested and missing from the chosen file.
    m_emboldenGlyphs = bold && !chosen.bold;
    m_slantGlyphs = italic && !chosen.italic;
    m_height26 = height26;
    // Continuing the example, 16 / 1100 px per unit and winAscent 880 give 12.8, so m_ascent is
    // 13.
    const double pixelsPerUnit = double(size) / cellUnits;
    m_ascent = RoundToInt(ascentUnits * pixelsPerUnit);
    SetMetrics(tables, pixelsPerUnit);
    CFreeTypeFont::SRendered space;
    // When the space does not render, half the size rounded up is used: 16 gives 8 and 15 gives 8.
    m_spaceAdvance = m_font->Render(U' ', true, false, false, &space) ? space.advance : (size + 1) / 2;
    return false;
}

// Returns true on failure. The height is set again on every call because the face object is shared
// through LoadedSystemFaces.
bool CSystemFont::GetGlyph(uint16_t code, SGlyph* glyph) {
    // Another layer may have left the shared face at another size.
    if (!m_font || !m_font->SetCharHeight(m_height26)) {
        return true;
    }
    *glyph = SGlyph();
    // The cell height is the selected size, whatever the glyph's own extent.
    glyph->cellHeight = m_size;
    // The code is in the layer's character set and is converted to Unicode for FreeType.
    const char32_t unicode = FontCodeToUnicode(code, m_charset);
    if (!m_font->Render(unicode, true, m_emboldenGlyphs, m_slantGlyphs, &m_rendered)) {
        // A code that does not render fails unless it is a space code; then the glyph is empty
        // with only an advance: code 32 gets the half-width advance and other space codes twice
        // that.
        if (!IsSpaceCode(code)) {
            return true;
        }
        glyph->advance = code == 32 ? m_spaceAdvance : m_spaceAdvance * 2;
        return false;
    }
    // The rendered image is placed relative to the cell's ascent, so glyphs of different heights
    // share one baseline.
    m_rendered.FillGlyph(m_ascent, glyph);
    return false;
}

}  // namespace korvane
