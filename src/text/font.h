// CFont: one font back end turning a character code into a coverage bitmap.
#pragma once

#include <cstdint>
#include <string>

namespace korvane {

// One glyph as a back end hands it out. `bits` stays valid until the next
// Select or GetGlyph on the same back end; null for an empty glyph (a
// space), which then has only an advance and a cell height.
struct SGlyph {
    const uint8_t* bits = nullptr;
    int advance = 0;        // pixels the pen moves
    int cellHeight = 0;     // pixels, at least top + height
    int left = 0;           // box position inside the cell, never negative
    int top = 0;
    int width = 0;          // box size in pixels
    int height = 0;
    int bytesPerPixel = 1;  // 1: coverage 0..255; 4: B,G,R,A pixels
    int pitch = 0;          // bytes from one box row to the next
};

// Character sets of the layer's text.
enum EFontCharset : int { kFontShiftJis = 0, kFontEucJp = 1, kFontUtf8 = 2 };

// The shift-JIS character set number passed to Select by the font renderer.
inline constexpr int kShiftJisCharsetNumber = 128;

class CFont {
public:
    virtual ~CFont() = default;
    // Makes `face` at `size` pixels current. True means this back end
    // cannot serve the face (the renderer then tries the next one).
    virtual bool Select(const std::string& face, int charsetNumber, int size, bool bold, bool italic, int flag) = 0;
    virtual int GetCharset() const { return m_charset; }
    virtual void SetCharset(int charset) { m_charset = charset; }
    // The glyph of `code` (a layer code: Shift-JIS or EUC-JP lead × 256 +
    // trail, or a UTF-16 unit). True means there is no glyph.
    virtual bool GetGlyph(uint16_t code, SGlyph* glyph) = 0;
    virtual int GetSize() const { return m_size; }
    // Bars in pixels; positions count from the top of the cell.
    virtual int GetStrikeoutSize() const { return m_strikeoutSize; }
    virtual int GetStrikeoutPosition() const { return m_strikeoutPosition; }
    virtual int GetUnderscoreSize() const { return m_underscoreSize; }
    virtual int GetUnderscorePosition() const { return m_underscorePosition; }

protected:
    // Whether `code` is one of the spaces that may lack a glyph and is then
    // an empty glyph: the space, and the full-width space (0x8140 in the
    // two-byte sets, U+3000 everywhere).
    bool IsSpaceCode(uint16_t code) const {
        return code == 32 || code == 0x3000 || (m_charset != kFontUtf8 && code == 0x8140);
    }

    int m_charset = kFontShiftJis;
    uint8_t m_size = 0;
    int m_strikeoutSize = 0;
    int m_strikeoutPosition = 0;
    int m_underscoreSize = 0;
    int m_underscorePosition = 0;
};

// The Unicode character of a layer code: the code itself on UTF-8
// layers; on Shift-JIS and EUC-JP layers the character its one or two
// bytes encode. 0 when the bytes encode nothing.
char32_t FontCodeToUnicode(uint16_t code, int charset);

}  // namespace korvane
