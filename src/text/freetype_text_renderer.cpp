// Glyph loading, placement and drawing for the ime field through FreeType.
#include "text/freetype_text_renderer.h"
#include "text/freetype_util.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>

#include "text/coverage_blend.h"
#include "text/utf8_decode.h"

namespace korvane {

// Owns one FreeType library and the face opened in it. HasFace builds it once; Draw and Measure
// both go through Run and share it, so the size last set on the face carries over from one call to
// the next.
struct CFreeTypeTextRenderer::SFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // Run compares the clamped request with this value and calls FT_Set_Pixel_Sizes only when they
    // differ. It starts at 0, and Run rejects heights of 0 or less, so the first Run always sets a
    // size.
    int pixelHeight = 0;  // the size last set on the face

    // The face is released before the library it was opened in. Either pointer can still be null
    // here, because HasFace drops a half-built SFace when a load step fails.
    ~SFace() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

namespace {

// The box drawn for a character the face lacks: an outline inside the
// advance, from just under the line's top to the baseline.
void DrawMissingBox(ISurface& target, int left, int top, int baseline, int advance, uint32_t colour) {
    // There is a one-pixel margin inside the advance on each side. For example, left 10 with
    // advance 8 gives boxLeft 11 and right 16, so the box covers columns 11 to 16.
    const int right = left + advance - 2;
    const int boxLeft = left + 1;
    // When the advance is 3 or less, right is not past boxLeft and nothing is drawn. The same
    // happens when the baseline is not below the box's top.
    if (right <= boxLeft || baseline <= top) {
        return;
    }
    // The four edges are one pixel thick with inclusive ends, so the corners are drawn twice.
    FillOpaque(target, TRect<int>::FromSize(boxLeft, top, right - boxLeft + 1, 1), colour);
    FillOpaque(target, TRect<int>::FromSize(boxLeft, baseline, right - boxLeft + 1, 1), colour);
    FillOpaque(target, TRect<int>::FromSize(boxLeft, top, 1, baseline - top + 1), colour);
    FillOpaque(target, TRect<int>::FromSize(right, top, 1, baseline - top + 1), colour);
}

}  // namespace

CFreeTypeTextRenderer::CFreeTypeTextRenderer(FReport report) : m_report(std::move(report)), m_lookup(true) {}

CFreeTypeTextRenderer::CFreeTypeTextRenderer(SFontFile file, FReport report)
    : m_report(std::move(report)), m_lookup(false), m_file(std::move(file)) {}

CFreeTypeTextRenderer::~CFreeTypeTextRenderer() = default;

void CFreeTypeTextRenderer::Report(const std::string& message) {
    if (m_report) {
        m_report(message);
    } else {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
}

// m_tried allows a single load attempt and a single report. After a failure, every later call
// returns false without touching the disk again.
bool CFreeTypeTextRenderer::HasFace() {
    if (m_tried) {
        return m_face != nullptr;
    }
    m_tried = true;
    if (m_lookup) {
        m_file = FindFieldFontFile();
    }
    if (m_file.path.empty()) {
        Report("text field: no font face found (IPAGothic, monospace for ja); the field shows no text");
        return false;
    }
    // The face is built in a local and moved into m_face only after every check has passed. So
    // m_face is either null or a scalable, loaded face.
    auto face = std::make_unique<SFace>();
    FT_Error error = FT_Init_FreeType(&face->library);
    if (error == 0) {
        error = FT_New_Face(face->library, m_file.path.c_str(), FT_Long(m_file.index), &face->face);
    }
    if (error == 0 && !FT_IS_SCALABLE(face->face)) {
        // Fixed-size bitmap faces cannot follow the field's height.
        error = FT_Err_Invalid_Pixel_Size;
    }
    if (error != 0) {
        Report("text field: cannot load the font face " + m_file.path + ": " + FreeTypeError(error) +
               "; the field shows no text");
        return false;
    }
    m_face = std::move(face);
    return true;
}

bool CFreeTypeTextRenderer::HasGlyph(char32_t codePoint) {
    return HasFace() && FT_Get_Char_Index(m_face->face, FT_ULong(codePoint)) != 0;
}

int CFreeTypeTextRenderer::Draw(ISurface& target, TPoint<int> at, std::string_view text, int pixelHeight,
                                uint32_t colour) {
    return Run(&target, at, text, pixelHeight, colour);
}

int CFreeTypeTextRenderer::Measure(std::string_view text, int pixelHeight) {
    return Run(nullptr, {}, text, pixelHeight, 0);
}

int CFreeTypeTextRenderer::Run(ISurface* target, TPoint<int> at, std::string_view text, int pixelHeight,
                               uint32_t colour) {
    if (text.empty() || pixelHeight <= 0 || !HasFace()) {
        return 0;
    }
    // Heights above the cap are drawn at the cap, so the advance Run returns is measured at the
    // capped size too.
    pixelHeight = std::min(pixelHeight, kMaxPixelHeight);
    FT_Face face = m_face->face;
    if (m_face->pixelHeight != pixelHeight) {
        if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelHeight)) != 0) {
            return 0;
        }
        m_face->pixelHeight = pixelHeight;
    }
    // The ascender is in 26.6 fixed point, and RoundPixels rounds it to whole pixels. An ascender
    // of 1100 becomes (1100 + 32) >> 6 = 17 pixels below at.y.
    const int baseline = at.y + RoundPixels(face->size->metrics.ascender);
    // Half the pixel height, rounded up, and at least 1. A height of 15 gives 8; a height of 1
    // gives 1.
    const int missingAdvance = std::max(1, (pixelHeight + 1) / 2);
    int64_t pen = 0;
    // Nothing in the loop moves pos except DecodeUtf8, so the loop depends on that call consuming
    // at least one byte.
    for (size_t pos = 0; pos < text.size();) {
        const char32_t codePoint = DecodeUtf8(text, pos);
        const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(codePoint));
        // The pen position is kept in 64 bits, so a long run that starts far to the right cannot
        // overflow int.
        const int64_t x = int64_t(at.x) + pen;
        if (index == 0) {
            if (target && x > -missingAdvance && x < target->GetWidth()) {
                // The box's top sits a tenth of the height below the line top, and at least 1
                // pixel below it. A height of 30 puts it 3 pixels down.
                DrawMissingBox(*target, int(x), at.y + std::max(1, pixelHeight / 10), baseline, missingAdvance,
                               colour);
            }
            pen += missingAdvance;
            continue;
        }
        // Measure passes no target, so glyphs are only loaded for their advance and never
        // rasterised.
        if (FT_Load_Glyph(face, index, target ? FT_LOAD_RENDER : FT_LOAD_DEFAULT) != 0) {
            continue;  // a broken glyph takes no room rather than stopping the line
        }
        const FT_GlyphSlot glyph = face->glyph;
        const int advance = std::max(0, RoundPixels(glyph->advance.x));
        // Only 8-bit grey bitmaps are blended; glyphs in other pixel modes still advance the pen.
        // The cull window reaches left by the advance plus the pixel height, so a glyph whose
        // bitmap reaches right of its pen can still show.
        if (target && glyph->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && x > -int64_t(advance) - pixelHeight &&
            x < target->GetWidth()) {
            SCoverageBitmap bitmap;
            bitmap.rows = glyph->bitmap.buffer;
            bitmap.width = int(glyph->bitmap.width);
            bitmap.height = int(glyph->bitmap.rows);
            bitmap.pitch = glyph->bitmap.pitch;
            // bitmap_left is measured from the pen and bitmap_top upward from the baseline, so the
            // bitmap's top row lands at baseline − bitmap_top.
            BlendCoverage(*target, {int(x) + glyph->bitmap_left, baseline - glyph->bitmap_top}, bitmap, colour);
        }
        pen += advance;
    }
    // The 64-bit pen is clamped so a very long run still returns a valid int.
    return int(std::min<int64_t>(pen, INT32_MAX));
}

}  // namespace korvane
