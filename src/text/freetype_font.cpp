// FreeType faces loaded from game data, and the layer-code to Unicode mapping.
#include "text/freetype_font.h"
#include "text/freetype_util.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <map>

#include "fs/encoding.h"
#include "fs/korvane_pack_file.h"

namespace korvane {

// Codes below 0x80 and all UTF-8 codes pass through unchanged. Other codes become one byte, or two
// with the lead byte when the code is 0x100 or more; EUC-JP bytes are converted to Shift-JIS and
// then decoded as CP932. The result is 0 unless the decode gives exactly one UTF-16 unit other
// than '?', and Render refuses 0. For example, 0x8140 is decoded from the bytes 0x81, 0x40.
char32_t FontCodeToUnicode(uint16_t code, int charset) {
    if (charset == kFontUtf8 || code < 0x80) {
        return code;
    }
    std::string bytes;
    if (code >= 0x100) {
        bytes += char(code >> 8);
    }
    bytes += char(code & 0xFF);
    if (charset == kFontEucJp) {
        bytes = ConvertEncoding(bytes, EEncoding::EucJp, EEncoding::ShiftJis);
    }
    // The converters write '?' for bytes that encode nothing.
    const std::u16string wide = Cp932ToWide(bytes);
    if (wide.size() != 1 || wide[0] == u'?') {
        return 0;
    }
    return wide[0];
}

struct CFreeTypeFont::COneFont::SImpl {
    // FT_New_Memory_Face reads from this buffer, so it must outlive `face`. SImpl owns both.
    std::vector<uint8_t> bytes;  // FreeType reads the face from here for its whole life
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The size last applied, in 26.6 units (pixels × 64). It is -1 when no size is set or the last
    // set failed, so SetCharHeight can skip a repeated FT_Set_Char_Size and Render can refuse a
    // face with no size.
    int64_t height26 = -1;

    ~SImpl() {
        // The face belongs to this object's own library, so it is released before the library.
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

namespace {

// Copies the slot's bitmap as 8-bit coverage; false for kinds other than
// 8-bit grey and 1-bit mono (colour and sub-pixel bitmaps).
bool CopyCoverage(const FT_Bitmap& bitmap, std::vector<uint8_t>* out) {
    const int width = int(bitmap.width);
    const int height = int(bitmap.rows);
    // Output rows are packed `width` bytes apart, top row first, whatever the source pitch.
    out->assign(size_t(width) * size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        const int pitch = bitmap.pitch;
        // A negative pitch stores rows bottom-up in memory, so top row y sits at (height − 1 − y)
        // × |pitch|.
        const uint8_t* row = pitch >= 0 ? bitmap.buffer + int64_t(y) * pitch
                                        : bitmap.buffer + int64_t(height - 1 - y) * -pitch;
        uint8_t* dst = out->data() + size_t(y) * size_t(width);
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            // Levels are rescaled to 0..255; max(2, …) keeps the divisor from being 0. With 16
            // greys, level 7 becomes 7 × 255 / 15 = 119.
            const int grays = std::max(2, int(bitmap.num_grays));
            if (grays == 256) {
                std::copy_n(row, width, dst);  // already 0..255
                continue;
            }
            for (int x = 0; x < width; ++x) dst[x] = uint8_t(row[x] * 255 / (grays - 1));
        } else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
            // Mono pixels are packed most significant bit first. For x = 10 the code reads byte 1
            // with mask 0x20.
            for (int x = 0; x < width; ++x) dst[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        } else {
            // The rows copied before this point stay in `out`; callers drop the result on false.
            return false;
        }
    }
    return true;
}

// Whether the loaded outline or bitmap is small enough to render.
bool FitsRendering(FT_GlyphSlot slot) {
    const int64_t limit = int64_t(CFreeTypeFont::kMaxGlyphSide);
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        // The control box is in 26.6 units, so dividing by 64 gives whole pixels. Outlines must be
        // strictly below the limit, while bitmaps may equal it.
        return (int64_t(box.xMax) - box.xMin) / 64 < limit && (int64_t(box.yMax) - box.yMin) / 64 < limit;
    }
    return slot->bitmap.width <= unsigned(limit) && slot->bitmap.rows <= unsigned(limit);
}

std::map<std::string, std::shared_ptr<CFreeTypeFont::COneFont>>& LoadedFaces() {
    // Faces are keyed by the name given to Select and shared by every CFreeTypeFont instance.
    // ClearLoadedFaces empties the map, but instances still hold their current face.
    static std::map<std::string, std::shared_ptr<CFreeTypeFont::COneFont>> faces;
    return faces;
}

}  // namespace

CFreeTypeFont::COneFont::COneFont(std::unique_ptr<SImpl> impl) : m_impl(std::move(impl)) {}

CFreeTypeFont::COneFont::~COneFont() = default;

std::shared_ptr<CFreeTypeFont::COneFont> CFreeTypeFont::COneFont::Open(std::vector<uint8_t> bytes, int index,
                                                                      std::string* error) {
    auto impl = std::make_unique<SImpl>();
    impl->bytes = std::move(bytes);
    FT_Error result = FT_Init_FreeType(&impl->library);
    if (result == 0) {
        result = FT_New_Memory_Face(impl->library, impl->bytes.data(), FT_Long(impl->bytes.size()), FT_Long(index),
                                    &impl->face);
    }
    // A units_per_EM of 0 would be a divisor in AscenderPixels.
    if (result == 0 && (impl->face->units_per_EM == 0 || !FT_IS_SCALABLE(impl->face))) {
        result = FT_Err_Invalid_File_Format;  // fixed bitmap strikes cannot follow the layer's size
    }
    // The SImpl destructor releases whatever was made before the failure.
    if (result != 0) {
        if (error) *error = FreeTypeError(result);
        return nullptr;
    }
    return std::shared_ptr<COneFont>(new COneFont(std::move(impl)));
}

bool CFreeTypeFont::COneFont::SetCharHeight(int64_t height26) {
    if (height26 == m_impl->height26) {
        return true;
    }
    // At 72 dpi, 26.6 points equal pixels, so size 24 gives 1536 and 24 pixels per em. Unlike
    // Select, this returns true on success.
    if (height26 <= 0 || FT_Set_Char_Size(m_impl->face, 0, FT_F26Dot6(height26), 72, 72) != 0) {
        m_impl->height26 = -1;
        return false;
    }
    m_impl->height26 = height26;
    return true;
}

int CFreeTypeFont::COneFont::AscenderPixels() const {
    const FT_Face face = m_impl->face;
    // Font units are scaled by ppem / units_per_EM and truncated. For example, ascender 880, 1000
    // units and 24 ppem give 21.
    return int(int64_t(face->ascender) * face->size->metrics.y_ppem / face->units_per_EM);
}

CFreeTypeFont::SFaceTables CFreeTypeFont::COneFont::Tables() const {
    const FT_Face face = m_impl->face;
    SFaceTables tables;
    tables.unitsPerEm = face->units_per_EM;
    tables.ascender = face->ascender;
    tables.descender = face->descender;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // Version 0xFFFF is treated as no OS/2 table. The hasOs2 and hasPost flags say which fields
    // were filled.
    if (os2 && os2->version != 0xFFFF) {
        tables.hasOs2 = true;
        tables.winAscent = os2->usWinAscent;
        tables.winDescent = os2->usWinDescent;
        tables.strikeoutSize = os2->yStrikeoutSize;
        tables.strikeoutPosition = os2->yStrikeoutPosition;
    }
    const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    if (post) {
        tables.hasPost = true;
        tables.underlinePosition = post->underlinePosition;
        tables.underlineThickness = post->underlineThickness;
    }
    return tables;
}

bool CFreeTypeFont::COneFont::HasGlyph(char32_t unicode) const {
    // Glyph index 0 means the face has no glyph for the code.
    return unicode != 0 && FT_Get_Char_Index(m_impl->face, FT_ULong(unicode)) != 0;
}

bool CFreeTypeFont::COneFont::Render(char32_t unicode, bool hinting, bool embolden, bool oblique,
                                     SRendered* out) const {
    const FT_Face face = m_impl->face;
    const FT_UInt index = unicode ? FT_Get_Char_Index(face, FT_ULong(unicode)) : 0;
    if (index == 0 || m_impl->height26 <= 0) {
        return false;
    }
    // Loaded first without rendering so an absurd outline is refused before
    // FreeType allocates its bitmap.
    // Hinted glyphs are drawn from outlines: embedded mono strikes would
    // lose the grey levels.
    const FT_Int32 flags = hinting ? FT_LOAD_NO_BITMAP : FT_LOAD_NO_HINTING;
    if (FT_Load_Glyph(face, index, flags) != 0) {
        return false;
    }
    const FT_GlyphSlot slot = face->glyph;
    // Slant and emboldening only apply to outlines; bitmap glyphs get neither.
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (oblique) FT_GlyphSlot_Oblique(slot);
        if (embolden) FT_GlyphSlot_Embolden(slot);
    }
    // The size check must come before FT_Render_Glyph, which allocates the bitmap.
    if (!FitsRendering(slot) || FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0 ||
        !CopyCoverage(slot->bitmap, &out->coverage)) {
        return false;
    }
    out->width = int(slot->bitmap.width);
    out->height = int(slot->bitmap.rows);
    out->bearingX = slot->bitmap_left;
    out->bearingY = slot->bitmap_top;
    // The advance is in 26.6 units, rounded to pixels and never negative.
    out->advance = std::max(0, RoundPixels(slot->advance.x));
    return true;
}

CFreeTypeFont::CFreeTypeFont(std::shared_ptr<const CFileFactory> files)
    : m_files(files ? std::move(files) : std::make_shared<CKorvanePackFileFactory>()) {}

void CFreeTypeFont::ClearLoadedFaces() { LoadedFaces().clear(); }

size_t CFreeTypeFont::LoadedFaceCount() { return LoadedFaces().size(); }

bool CFreeTypeFont::Select(const std::string& face, int, int size, bool, bool, int) {
    // Returns false on success. The charset, bold, italic and last arguments are ignored.
    if (m_font && face == m_face && size == m_size) {
        return false;
    }
    // m_size is stored as uint8_t, which is why sizes are limited to 1..255.
    if (face.empty() || size <= 0 || size > 255) {
        return true;
    }
    // operator[] inserts an empty entry. Each failure path erases it, so a missing face is looked
    // up again next time instead of being remembered.
    std::shared_ptr<COneFont>& loaded = LoadedFaces()[face];
    if (!loaded) {
        std::unique_ptr<CFile> file = m_files->Create();
        std::string bytes;
        // Open returns true on failure, which gives a size of -1.
        const int64_t fileSize = file->Open(face) ? -1 : file->GetSize();
        if (fileSize <= 0 || fileSize > kMaxFontFileBytes || !ReadWholeFile(*file, bytes)) {
            LoadedFaces().erase(face);
            return true;
        }
        loaded = COneFont::Open(std::vector<uint8_t>(bytes.begin(), bytes.end()), 0, nullptr);
        if (!loaded) {
            LoadedFaces().erase(face);
            return true;
        }
    }
    std::shared_ptr<COneFont> font = loaded;
    if (!font->SetCharHeight(int64_t(size) * 64)) {
        // On failure, the previous selection stays current.
        return true;
    }
    m_font = std::move(font);
    m_face = face;
    m_size = uint8_t(size);
    // The ascender is taken at this size; FillGlyph uses it to place the bitmap's top edge.
    m_ascender = m_font->AscenderPixels();
    return false;
}

bool CFreeTypeFont::GetGlyph(uint16_t code, SGlyph* glyph) {
    // Another layer may have left the shared face at another size.
    if (!m_font || !m_font->SetCharHeight(int64_t(m_size) * 64)) {
        return true;
    }
    *glyph = SGlyph();
    glyph->cellHeight = m_size;
    const char32_t unicode = FontCodeToUnicode(code, m_charset);
    // The coverage lives in the member m_rendered, so glyph->bits is valid only until the next
    // GetGlyph on this object.
    if (!m_font->Render(unicode, false, false, false, &m_rendered)) {
        if (!IsSpaceCode(code)) {
            return true;
        }
        // A space code with no glyph gets an empty box. For size 25, code 32 advances 13 pixels
        // and other space codes advance 25.
        glyph->advance = code == 32 ? (m_size + 1) / 2 : m_size;
        return false;
    }
    m_rendered.FillGlyph(m_ascender, glyph);
    return false;
}

void CFreeTypeFont::SRendered::FillGlyph(int ascent, SGlyph* glyph) const {
    // Negative bearings are clamped to 0. For example, ascent 21 and bearingY 17 give top 4.
    glyph->left = std::max(0, bearingX);
    glyph->top = std::max(0, ascent - bearingY);
    glyph->width = width;
    glyph->height = height;
    // The pitch equals the width because CopyCoverage packs rows tightly.
    glyph->pitch = width;
    glyph->bits = coverage.empty() ? nullptr : coverage.data();
    // The advance and cell height grow to hold the box. For left 2, width 20 and advance 18, the
    // advance becomes 22.
    glyph->advance = std::max(advance, glyph->left + glyph->width);
    glyph->cellHeight = std::max(glyph->cellHeight, glyph->top + glyph->height);
}

}  // namespace korvane
