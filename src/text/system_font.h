// CSystemFont: the font back end for faces installed on the system, found through fontconfig.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "text/freetype_font.h"

namespace korvane {

// Face names are looked up in the set of installed families (any of a
// face's family names, ASCII case ignored) and in an alias table that maps
// the face names games ask for ("ＭＳ ゴシック", "ＭＳ 明朝", "メイリオ", …)
// to installed Japanese families. Names arrive in the layer's character
// set. Bold and italic use a bold or italic face of the family when one is
// installed, else FreeType makes them from the regular one. The cell is
// `size` pixels high: the face is scaled so that its Windows ascent plus
// descent (OS/2 table; else its own ascender and descender) is `size`.
class CSystemFont : public CFont {
public:
    // One installed face file of a family.
    struct SInstalledFace {
        std::string path;  // operating-system path
        int index = 0;     // face index inside a collection file
        bool bold = false;
        bool italic = false;
    };

    CSystemFont() = default;

    bool Select(const std::string& face, int charsetNumber, int size, bool bold, bool italic, int flag) override;
    bool GetGlyph(uint16_t code, SGlyph* glyph) override;

    // The installed faces serving `face` (UTF-8), best first: the family
    // itself when installed, else the families its alias names. Empty when
    // none is installed.
    static std::vector<SInstalledFace> FindFaces(const std::string& faceUtf8);
    // Process-wide: forgets the installed-face set and the loaded faces.
    static void ClearInstalledFaces();

private:
    void SetMetrics(const CFreeTypeFont::SFaceTables& tables, double pixelsPerUnit);

    std::string m_face;
    bool m_bold = false;
    bool m_italic = false;
    bool m_emboldenGlyphs = false;  // the face file is not bold itself
    bool m_slantGlyphs = false;     // the face file is not italic itself
    int64_t m_height26 = 0;
    int m_ascent = 0;
    int m_spaceAdvance = 0;  // half-width space, pixels
    std::shared_ptr<CFreeTypeFont::COneFont> m_font;
    CFreeTypeFont::SRendered m_rendered;
};

}  // namespace korvane
