// Fuzz target: a message layer fed arbitrary text, styles and operations,
// with glyphs whose sizes come from their codes. Every operation must end,
// and the layer's bookkeeping must stay consistent.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "display/tween_table.h"
#include "gfx/software_renderer.h"
#include "gfx/surface.h"
#include "text/text_chars.h"
#include "text/text_layer.h"

namespace {

using korvane::CTextLayer;

// Traps instead of returning, so a broken invariant stops the fuzzer with a crash at the failing
// check.
void Check(bool condition) {
    if (!condition) __builtin_trap();
}

// Glyph widths 0..36 from the code; every eleventh code has no glyph and
// the face "x" is served by nobody.
class CCodeGlyphs final : public korvane::IGlyphSource {
public:
    // Creates one page surface that every rendered glyph shares.
    CCodeGlyphs() { m_page->Create(8, 8, 32, 0); }
    // The requested size becomes the height of every later glyph; only face "x" gets true back.
    bool SelectFont(const std::string& face, int size, bool, bool, bool, bool) override {
        m_size = size;
        return face == "x";
    }
    void SetShadow(bool) override {}
    void SetOutline(bool) override {}
    int GetCharset() const override { return m_charset; }
    void SetCharset(int charset) override { m_charset = charset; }
    // Packs the character's bytes big-endian into 16 bits, so the two bytes 0x82 0xA0 give 0x82A0
    // (33440), and a longer character keeps only its last two bytes because the multiply wraps.
    uint16_t CharCode(std::string_view text, size_t* length) const override {
        *length = korvane::TextCharLength(text, m_charset);
        uint16_t code = 0;
        for (size_t i = 0; i < *length; ++i) code = uint16_t(code * 256 + uint8_t(text[i]));
        return code;
    }
    // A code divisible by 11 returns an empty glyph; otherwise the width is code % 37 and the
    // height is the selected size, so 'A' (65) is 28 wide.
    korvane::SGlyphImage RenderGlyph(uint16_t code, uint32_t, uint32_t, uint32_t) override {
        korvane::SGlyphImage glyph;
        if (code % 11 == 0) return glyph;
        glyph.rect = korvane::TRect<float>::FromSize(0, 0, float(code % 37), float(m_size));
        // The space (32) gets a 32-wide rectangle but no surface.
        if (code != 32) glyph.surface = m_page;
        return glyph;
    }

private:
    std::shared_ptr<korvane::ISurface> m_page = std::make_shared<korvane::CSurface>();
    int m_size = 0;
    int m_charset = 0;
};

struct SReader {
    const uint8_t* data;
    size_t size;
    // Once the bytes run out, every read yields 0, so the fixed style setup works on inputs of any
    // length.
    uint8_t Byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    // The bytes up to the next 0 (or the end).
    std::string_view Chunk() {
        // The terminating zero is consumed but not returned; at the end of the data the rest is
        // taken whole, so "ab\0c" yields "ab" and leaves "c".
        size_t length = 0;
        while (length < size && data[length] != 0) ++length;
        std::string_view chunk(reinterpret_cast<const char*>(data), length);
        const size_t used = length < size ? length + 1 : length;
        data += used;
        size -= used;
        return chunk;
    }
};

// Each line's width and character count are the sums over its blocks.
void CheckLines(const CTextLayer& layer) {
    // Besides the sums, at least one line exists, the current line index lies inside the list and
    // the display mark never passes the character count.
    const auto& lines = layer.GetLines();
    Check(!lines.empty());
    Check(layer.GetCurrentLine() >= 0 && size_t(layer.GetCurrentLine()) < lines.size());
    Check(layer.GetCharCount() >= 0 && layer.GetDisplayMark() <= layer.GetCharCount());
    for (const auto& line : lines) {
        float width = 0;
        int chars = 0;
        for (const auto& block : line->blocks) {
            width += block->width;
            chars += int(block->chars.size());
        }
        Check(chars == line->charCount);
        // The tolerance grows with the width to absorb float rounding: a summed width of 100 may
        // differ by 0.101.
        Check(std::fabs(width - line->width) <= 1e-3f * (1 + std::fabs(width)));
    }
}

}  // namespace

// The first eight bytes, plus one or two optional ones, fix the style, flags and charset; every
// later byte picks one of up to 64 operations, and the layer is checked after each one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SReader in{data, size};
    korvane::STextStyle style;
    style.width = float(in.Byte()) * 2;
    style.height = float(in.Byte()) * 2;
    style.size = in.Byte() % 40;
    style.rubySize = in.Byte() % 20;
    style.kerning = float(int8_t(in.Byte())) / 4;
    style.rubyKerning = float(int8_t(in.Byte())) / 4;
    const uint8_t flags = in.Byte();
    // Flag bits: 0 and 1 alignment, 2 hung, 3 vertical, 4 shadow and outline, 5 face "x", 6
    // indent, 7 the indent's last argument; bit 0 is used again below as fade.entire.
    style.align = flags & 3;
    style.hung = (flags & 4) != 0;
    style.vertical = (flags & 8) != 0;
    style.styleFlags = (flags & 16) ? korvane::kStyleShadow | korvane::kStyleOutline : 0;
    if (flags & 32) style.face = "x";
    const int charset = in.Byte() % 3;

    korvane::CTweenTable tweens;
    auto context = std::make_shared<korvane::CDisplayContext>(std::make_shared<korvane::CSoftwareRenderer>());
    CTextLayer layer(context, std::make_shared<CCodeGlyphs>(), charset, style);
    layer.SetTweenTable(&tweens);
    // The indent byte is read only when bit 6 is set, so that bit shifts every later byte by one.
    if (flags & 64) layer.SetIndent({{"(", ")"}, {"[", "]"}}, in.Byte() % 4, (flags & 128) != 0);
    if (in.Byte() & 1) layer.SetWordParts({"a", "b", "-"});

    korvane::STextTweenInfo fade;
    fade.property = korvane::kTextTweenAlpha;
    fade.entire = (flags & 1) != 0;
    fade.difference = -1;
    fade.duration = 10;
    fade.delayStep = 1;
    fade.randomOrder = true;
    uint32_t now = 1;
    for (int step = 0; step < 64 && in.size > 0; ++step) {
        const uint8_t operation = in.Byte();
        // Codes 0 and 1 both print, so text is printed twice as often as any other operation is
        // chosen; bit 3 of the same byte picks the flag for NewLine and ShowPending.
        switch (operation % 7) {
            case 0:
            case 1: {
                std::string rest;
                const int result = layer.Print(in.Chunk(), &rest);
                Check(result >= 0 || result == CTextLayer::kTooWide || result == CTextLayer::kOverflow);
                break;
            }
            case 2: {
                // The base is read into its own variable because argument evaluation order is
                // unspecified, and both chunks must come from the input in a fixed order.
                const std::string_view base = in.Chunk();
                layer.AddUnit(base, in.Chunk());
                break;
            }
            case 3:
                layer.NewLine((operation & 8) != 0);
                break;
            case 4:
                layer.ShowPending({fade}, (operation & 8) != 0);
                break;
            case 5: {
                korvane::STextTweenInfo leave = fade;
                leave.leave = true;
                layer.ClearPage({leave});
                break;
            }
            default:
                layer.ComputePositions();
                layer.AttachGlyph(std::make_shared<korvane::CDisplayObject>());
                // Time only advances here, by 5 per step, so tweens started by ShowPending or
                // ClearPage progress only when this case comes up.
                tweens.AdvanceAll(now += 5);
                break;
        }
        CheckLines(layer);
    }
    layer.FinishAppearance();
    tweens.Clear();
    return 0;
}
