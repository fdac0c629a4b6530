// CFreeTypeTextRenderer on the face fontconfig finds for the field (tests
// skip when the machine has none), and without a face.
#include "text/freetype_text_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace korvane {
namespace {

constexpr int kHeight = 24;

// The bounding box of the pixels that differ from the white fill, in a
// kind-2 surface; empty (width 0) when none does.
TRect<int> InkBox(const CSurface& surface) {
    // The minimums start at the surface size and the maximums at -1, so the first pixel that is
    // not white sets all four bounds. A right bound still at -1 then means no ink was found.
    int left = surface.GetWidth(), top = surface.GetHeight(), right = -1, bottom = -1;
    for (int y = 0; y < surface.GetHeight(); ++y) {
        for (int x = 0; x < surface.GetWidth(); ++x) {
            if (uint32_t(surface.GetPixel({x, y})) != 0xFFFFFFFFu) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
    }
    // With no ink the result is a default rectangle, and the tests read it as empty through its
    // zero width.
    if (right < 0) return {};
    // The box is built from the extreme columns and rows that hold ink. Tests therefore treat
    // `right` and `bottom` as the last inked column and row, as in `ink.right <= at.x + advance`.
    TRect<int> box = TRect<int>::FromSize(left, top, 0, 0);
    box.SetRight(right);
    box.SetBottom(bottom);
    return box;
}

// CSurface cannot be copied or moved, so the helper hands out a pointer.
std::unique_ptr<CSurface> White(int width, int height) {
    auto surface = std::make_unique<CSurface>();
    // A true return from Create counts as failure here, so EXPECT_FALSE passes only when the
    // 32-bit alpha surface was made.
    EXPECT_FALSE(surface->Create(width, height, ISurface::kPixelBits32Alpha, 0));
    surface->Fill(0xFFFFFFFFu);
    return surface;
}

// Each row is copied over its full pitch, not just its width, so comparing two surfaces covers
// every byte of their row buffers.
std::vector<uint8_t> Bytes(const CSurface& surface) {
    std::vector<uint8_t> bytes;
    for (int y = 0; y < surface.GetHeight(); ++y) {
        const uint8_t* row = surface.GetRow(y);
        bytes.insert(bytes.end(), row, row + surface.GetPitch());
    }
    return bytes;
}

class CFreeTypeTextRendererTest : public testing::Test {
protected:
    void SetUp() override {
        // `m_text` is built with the fixture, before SetUp runs, so the face lookup has already
        // happened when it is checked here.
        if (!m_text.HasFace()) GTEST_SKIP() << "fontconfig finds no face for the field";
    }
    std::vector<std::string> m_reports;
    // Members are built in the order they are declared, so `m_reports` exists before the callback
    // that appends to it can be called.
    CFreeTypeTextRenderer m_text{[this](const std::string& message) { m_reports.push_back(message); }};
};

TEST_F(CFreeTypeTextRendererTest, DrawsGlyphsInsideTheLineAndAdvance) {
    struct SCase {
        const char* text;
        char32_t codePoint;
    };
    // One ASCII case and one full-width case. The second case is three UTF-8 bytes decoding to a
    // single code point, so multibyte decoding is checked in both Draw and Measure.
    for (const SCase c : {SCase{"A", U'A'}, SCase{"\xE3\x81\x82", U'\u3042'}}) {  // あ
        if (!m_text.HasGlyph(c.codePoint)) {
            ADD_FAILURE() << "the field's face lacks " << c.text;
            continue;
        }
        const auto target = White(100, 60);
        const TPoint<int> at{10, 5};
        const int advance = m_text.Draw(*target, at, c.text, kHeight, 0x000000);
        EXPECT_GT(advance, 0) << c.text;
        EXPECT_EQ(advance, m_text.Measure(c.text, kHeight)) << c.text;
        const TRect<int> ink = InkBox(*target);
        ASSERT_GT(ink.width, 0) << c.text;
        // The ink stays in the line: from its top, one em down, within the advance.
        EXPECT_GE(ink.left, at.x) << c.text;
        // This uses less-or-equal because `right` is the last inked column, which may sit on the
        // advance boundary.
        EXPECT_LE(ink.right, at.x + advance) << c.text;
        EXPECT_GE(ink.top, at.y) << c.text;
        // With `at.y` = 5 and kHeight = 24, every inked row must be below 29.
        EXPECT_LT(ink.bottom, at.y + kHeight) << c.text;
        // Black text on white reaches full black somewhere.
        bool black = false;
        for (int y = ink.top; y <= ink.bottom; ++y)
            for (int x = ink.left; x <= ink.right; ++x) black |= (target->GetPixel({x, y}) & 0xFFFFFF) == 0;
        EXPECT_TRUE(black) << c.text;
    }
    EXPECT_TRUE(m_reports.empty());
}

TEST_F(CFreeTypeTextRendererTest, AdvanceGrowsWithTextAndSize) {
    const int one = m_text.Measure("a", kHeight);
    EXPECT_GT(one, 0);
    // The exact triple holds only when every "a" advances the same amount with no kerning between
    // them.
    EXPECT_EQ(m_text.Measure("aaa", kHeight), 3 * one);  // a fixed-pitch face
    EXPECT_GT(m_text.Measure("a\xE3\x81\x82", kHeight), one);
    EXPECT_GT(m_text.Measure("a", 2 * kHeight), one);
    EXPECT_EQ(m_text.Measure("", kHeight), 0);
    // Zero and negative heights measure as nothing rather than failing.
    EXPECT_EQ(m_text.Measure("a", 0), 0);
    EXPECT_EQ(m_text.Measure("a", -5), 0);
    // Absurd sizes are capped, not allocated.
    EXPECT_EQ(m_text.Measure("a", 1 << 30), m_text.Measure("a", CFreeTypeTextRenderer::kMaxPixelHeight));
}

TEST_F(CFreeTypeTextRendererTest, InvalidBytesDrawAsTheReplacementCharacter) {
    const auto replaced = White(80, 40);
    const auto invalid = White(80, 40);
    // The explicit replacement character is drawn as the reference. The stray 0xFF byte on the
    // next line must match it in both advance and every surface byte.
    const int expected = m_text.Draw(*replaced, {2, 2}, "a\xEF\xBF\xBD" "b", kHeight, 0x000000);
    const int advance = m_text.Draw(*invalid, {2, 2}, "a\xFF" "b", kHeight, 0x000000);
    EXPECT_EQ(advance, expected);
    EXPECT_EQ(Bytes(*invalid), Bytes(*replaced));
    // Truncated sequences at the very end are read no further than the text.
    const std::string cut = "\xE3\x81";
    // The view holds only the lead byte of a cut sequence, so decoding has to stop at the view's
    // end and still draw a replacement.
    EXPECT_GT(m_text.Draw(*invalid, {2, 2}, std::string_view(cut.data(), 1), kHeight, 0), 0);
}

TEST_F(CFreeTypeTextRendererTest, MissingGlyphsDrawABoxHalfAnEmWide) {
    const char32_t missing = 0x10FFFD;  // private use: no face has it
    if (m_text.HasGlyph(missing)) GTEST_SKIP() << "the face covers U+10FFFD";
    const auto target = White(60, 40);
    const int advance = m_text.Draw(*target, {4, 4}, "\xF4\x8F\xBF\xBD", kHeight, 0x000000);
    // Half an em at kHeight 24 is 12 pixels.
    EXPECT_EQ(advance, kHeight / 2);
    const TRect<int> ink = InkBox(*target);
    ASSERT_GT(ink.width, 0);
    EXPECT_GE(ink.left, 4);
    EXPECT_LT(ink.right, 4 + advance);
    // A white centre pixel inside the ink box shows that only the box's outline was drawn.
    EXPECT_EQ(target->GetPixel({ink.left + ink.width / 2, ink.top + ink.height / 2}), 0xFFFFFFFF) << "hollow";
}

TEST_F(CFreeTypeTextRendererTest, DrawsClippedAtTheTargetEdges) {
    // The three origins are partly off the top-left, running off the bottom-right, and entirely
    // off the left. In every case the returned advance must equal Measure, however much is
    // clipped.
    for (const TPoint<int> at : {TPoint<int>{-8, -8}, TPoint<int>{10, 10}, TPoint<int>{-1000000, 0}}) {
        const auto target = White(12, 12);
        EXPECT_EQ(m_text.Draw(*target, at, "WW\xE3\x81\x82", kHeight, 0), m_text.Measure("WW\xE3\x81\x82", kHeight));
    }
    CSurface mask;
    // This is an 8-bit surface filled with 3, and drawing must leave its pixel value at 3.
    ASSERT_FALSE(mask.Create(8, 8, ISurface::kPixelBits8, 0));
    mask.Fill(3);
    m_text.Draw(mask, {0, 0}, "W", kHeight, 0);
    EXPECT_EQ(mask.GetPixel({4, 4}), 3);
}

TEST(CFreeTypeTextRenderer, WithoutAFaceReportsOnceAndDrawsNothing) {
    for (const std::string& path : {std::string(), std::string("/nonexistent/korvane-no-font.ttf"),
                                    std::string(KORVANE_TEST_DATA_DIR "/not_a_font.ttf")}) {
        std::vector<std::string> reports;
        // The three paths are an empty path, a missing file and a file that is not a font. Each
        // should leave the renderer without a face.
        CFreeTypeTextRenderer text(SFontFile{path, 0}, [&](const std::string& message) { reports.push_back(message); });
        const auto target = White(20, 20);
        const std::vector<uint8_t> before = Bytes(*target);
        EXPECT_EQ(text.Draw(*target, {0, 0}, "A", kHeight, 0), 0) << path;
        EXPECT_EQ(text.Measure("A", kHeight), 0) << path;
        EXPECT_FALSE(text.HasFace()) << path;
        EXPECT_FALSE(text.HasGlyph(U'A')) << path;
        EXPECT_EQ(Bytes(*target), before) << path;
        // The failure is reported exactly once per renderer, even after the Draw, Measure and
        // HasGlyph calls above.
        EXPECT_EQ(reports.size(), 1u) << path;
    }
}

}  // namespace
}  // namespace korvane
