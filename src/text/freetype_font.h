// CFreeTypeFont: the font back end for font files in the game data, drawn by FreeType.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fs/file_factory.h"
#include "text/font.h"

namespace korvane {

class CFreeTypeFont : public CFont {
public:
    // Font files larger than this are refused before they are read: the
    // largest Japanese faces are a few tens of MiB, and an archive entry
    // size is an untrusted 32-bit count.
    static constexpr int64_t kMaxFontFileBytes = 128 * 1024 * 1024;
    // A glyph outline wider or taller than this many pixels is not
    // rendered: no cell can hold it, and rendering would allocate its box.
    static constexpr int kMaxGlyphSide = 1024;

    // A rendered glyph of one face.
    struct SRendered {
        std::vector<uint8_t> coverage;  // width × height bytes, top row first
        int width = 0;
        int height = 0;
        int bearingX = 0;  // pixels from the pen to the box's left edge
        int bearingY = 0;  // pixels from the baseline up to the box's top edge
        int advance = 0;   // pixels, rounded

        // Places the box in a cell whose baseline is `ascent` below its
        // top: boxes reaching left of the pen or above the cell are moved
        // inside (a cell has no room before its first column or row); the
        // advance and cell height grow to hold the box. `glyph` keeps
        // pointing into this object's coverage.
        void FillGlyph(int ascent, SGlyph* glyph) const;
    };

    // Values from the face's OS/2 and post tables, in font units; `has…`
    // false when the table is absent.
    struct SFaceTables {
        int unitsPerEm = 0;
        int ascender = 0;  // of the face's own metrics (hhea or OS/2)
        int descender = 0; // negative below the baseline
        bool hasOs2 = false;
        int winAscent = 0;
        int winDescent = 0;  // positive below the baseline
        int strikeoutSize = 0;
        int strikeoutPosition = 0;  // above the baseline
        bool hasPost = false;
        int underlinePosition = 0;  // above the baseline (negative below)
        int underlineThickness = 0;
    };

    // One loaded face with its own FreeType library, shared by every back
    // end that uses the same file. Not thread-safe.
    class COneFont {
    public:
        ~COneFont();
        COneFont(const COneFont&) = delete;
        COneFont& operator=(const COneFont&) = delete;

        // Opens face `index` of the file bytes, which the face keeps. Null on
        // failure, with FreeType's reason in `error`.
        static std::shared_ptr<COneFont> Open(std::vector<uint8_t> bytes, int index, std::string* error);

        // Requests the character height in 26.6 fixed point at 72 dpi (so one
        // point is one pixel); done only when it differs from the current
        // one. False on failure.
        bool SetCharHeight(int64_t height26);
        // The ascender in pixels at the current height: ascender × y pixels
        // per em ÷ units per em.
        int AscenderPixels() const;
        SFaceTables Tables() const;
        // Whether the face maps `unicode` to a glyph.
        bool HasGlyph(char32_t unicode) const;
        // Renders the glyph of `unicode` as 8-bit coverage. `hinting` false
        // loads without hinting; `embolden` and `oblique` synthesise bold and
        // italic. False when the face has no such glyph or it fails to load
        // or is too large.
        bool Render(char32_t unicode, bool hinting, bool embolden, bool oblique, SRendered* out) const;

    private:
        struct SImpl;
        explicit COneFont(std::unique_ptr<SImpl> impl);
        std::unique_ptr<SImpl> m_impl;
    };

    // Font files open through `files` (the game's virtual file system by default).
    explicit CFreeTypeFont(std::shared_ptr<const CFileFactory> files = nullptr);

    bool Select(const std::string& face, int charsetNumber, int size, bool bold, bool italic, int flag) override;
    bool GetGlyph(uint16_t code, SGlyph* glyph) override;

    // Process-wide: forgets every loaded face (back ends keep theirs).
    static void ClearLoadedFaces();
    static size_t LoadedFaceCount();

private:
    std::shared_ptr<const CFileFactory> m_files;
    std::string m_face;
    std::shared_ptr<COneFont> m_font;
    int m_ascender = 0;
    SRendered m_rendered;
};

}  // namespace korvane
