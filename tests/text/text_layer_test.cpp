// Message layer layout: units, line breaking, prohibitions, indents, ruby, pages and appearance.
#include "text/text_layer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "display/tween_table.h"
#include "fs/encoding.h"
#include "gfx/software_renderer.h"
#include "gfx/surface.h"
#include "text/text_chars.h"

namespace korvane {
namespace {

// UTF-8 text; ASCII glyphs are half the size wide, others the full size.
// The face "missing" is served by nobody; code 32 is a blank.
class CFakeGlyphs final : public IGlyphSource {
public:
    // One 64 × 64 surface serves as the page of every glyph that is not a blank.
    CFakeGlyphs() {
        m_page->Create(64, 64, 32, 0);
    }
    // Counts the calls and keeps the size for RenderGlyph; only the face "missing" fails (returns
    // true).
    bool SelectFont(const std::string& face, int size, bool, bool, bool, bool) override {
        ++selects;
        m_size = size;
        return face == "missing";
    }
    void SetShadow(bool) override {}
    void SetOutline(bool) override {}
    int GetCharset() const override { return kTextUtf8; }
    void SetCharset(int) override {}
    // The length comes from TextCharLength; the code is the first UTF-16 unit of that character,
    // or 0 when nothing decodes.
    uint16_t CharCode(std::string_view text, size_t* length) const override {
        const size_t n = TextCharLength(text, kTextUtf8);
        *length = n;
        const std::u16string wide = Utf8ToWide(text.substr(0, n));
        return wide.empty() ? 0 : uint16_t(wide[0]);
    }
    SGlyphImage RenderGlyph(uint16_t code, uint32_t, uint32_t, uint32_t) override {
        SGlyphImage glyph;
        // With size 20 ASCII is 10 pixels wide; the division is on integers, so size 2 gives 1.
        const float width = code < 128 ? float(m_size / 2) : float(m_size);
        glyph.rect = TRect<float>::FromSize(0, 0, width, float(m_size));
        // Code 32 gets a rect but no surface, which is how a blank is told apart.
        if (code != 32) {
            glyph.surface = m_page;
        }
        return glyph;
    }
    // Read by the font-change test to count SelectFont calls.
    int selects = 0;

private:
    std::shared_ptr<ISurface> m_page = std::make_shared<CSurface>();
    int m_size = 0;
};

// A layer 100 pixels wide (five 20-pixel full-width characters a line) and
// three lines high; no ruby line, so a line is 20 pixels high.
struct SLayerFixture {
    explicit SLayerFixture(float width = 100, float height = 60) {
        STextStyle style;
        style.width = width;
        style.height = height;
        style.size = 20;
        style.rubySize = 0;
        // The layer shares the fixture's context and glyph source and reads the text as UTF-8.
        layer = std::make_unique<CTextLayer>(context, glyphs, kTextUtf8, style);
        // The layer holds a plain pointer to the table; tweens is declared before layer, so it is
        // destroyed after it.
        layer->SetTweenTable(&tweens);
    }
    // A plain function pointer: only lambdas without captures can be passed.
    void SetStyle(void (*edit)(STextStyle&)) {
        STextStyle style = layer->GetStyle();
        edit(style);
        layer->SetStyle(style);
    }
    // The base text of each line, block by block.
    std::vector<std::string> LineTexts() const {
        // Each block is written as its character count, or "_" when it is empty, joined by "|"; a
        // line without blocks gives "".
        std::vector<std::string> texts;
        for (const auto& line : layer->GetLines()) {
            std::string text;
            for (const auto& block : line->blocks) {
                text += block->IsEmpty() ? "_" : std::to_string(block->chars.size());
                text += block == line->blocks.back() ? "" : "|";
            }
            texts.push_back(text);
        }
        return texts;
    }
    float BlockX(size_t line, size_t block) {
        // Block x values are only brought up to date by ComputePositions.
        layer->ComputePositions();
        return layer->GetLines()[line]->blocks[block]->x;
    }

    std::shared_ptr<CDisplayContext> context =
        std::make_shared<CDisplayContext>(std::make_shared<CSoftwareRenderer>());
    std::shared_ptr<CFakeGlyphs> glyphs = std::make_shared<CFakeGlyphs>();
    CTweenTable tweens;
    std::unique_ptr<CTextLayer> layer;
};

TEST(CTextLayer, CutsUnitsIntoCharactersAndAsciiWords) {
    SLayerFixture f(400);
    // The count is in characters: a, b, space, c, d, comma, space, あ, い = 9, in seven units.
    EXPECT_EQ(f.layer->Print("ab cd, あい"), 9);
    // "ab", " ", "cd", ",", " ", "あ", "い"
    EXPECT_EQ(f.LineTexts(), (std::vector<std::string>{"2|1|2|1|1|1|1"}));
}

TEST(CTextLayer, WordPartsReplaceTheAsciiWordRule) {
    SLayerFixture f(400);
    f.layer->SetWordParts({"あ", "い"});
    // With word parts set, "ab" splits into single letters and "あい" becomes one unit.
    f.layer->Print("abあいう");
    EXPECT_EQ(f.LineTexts(), (std::vector<std::string>{"1|1|2|1"}));
}

TEST(CTextLayer, CutsLongUnitsAfter1023Bytes) {
    SLayerFixture f(20000, 60);
    // At size 2 each letter is 1 pixel wide, so the 1500 letters fit in one line and only the unit
    // cut applies: 1023 + 477.
    f.SetStyle([](STextStyle& s) { s.size = 2; });
    f.layer->Print(std::string(1500, 'a'));
    const auto& blocks = f.layer->GetLines()[0]->blocks;
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0]->chars.size(), 1023u);
    EXPECT_EQ(blocks[1]->chars.size(), 477u);
}

TEST(CTextLayer, BreaksLinesWhenTheAreaIsFull) {
    SLayerFixture f;
    f.layer->Print("あいうえおかき");
    EXPECT_EQ(f.LineTexts(), (std::vector<std::string>{"1|1|1|1|1", "1|1"}));
    f.layer->ComputePositions();
    EXPECT_FLOAT_EQ(f.layer->GetLines()[1]->GetTop(), 20);
    EXPECT_FLOAT_EQ(f.layer->GetTextHeight(), 40);
    // The text width is that of the widest line.
    EXPECT_FLOAT_EQ(f.layer->GetTextWidth(), 100);
}

TEST(CTextLayer, LineStartProhibitionHangsOrPullsBack) {
    struct SCase {
        bool hung;
        std::vector<std::string> lines;
    };
    for (const SCase& c : {SCase{true, {"1|1|1|1|1|1", ""}}, SCase{false, {"1|1|1|1", "1|1"}}}) {
        SLayerFixture f;
        f.layer->SetStyle([&] {
            STextStyle s = f.layer->GetStyle();
            s.hung = c.hung;
            return s;
        }());
        f.layer->Print("あいうえお、");
        EXPECT_EQ(f.LineTexts(), c.lines) << "hung " << c.hung;
    }
}

TEST(CTextLayer, LineEndProhibitionCarriesTheOpenerDown) {
    SLayerFixture f;
    // "「" would be the fifth block, but it may not end a line, so it goes down with "お".
    f.layer->Print("あいうえ「お");
    EXPECT_EQ(f.LineTexts(), (std::vector<std::string>{"1|1|1|1", "1|1"}));
}

TEST(CTextLayer, NewLineSkipsTheProhibitionOfTheNextBlock) {
    SLayerFixture f;
    f.layer->Print("あいうえお");
    // After an explicit new line the next block starts its line even though "、" may not start one.
    f.layer->NewLine(false);
    f.layer->Print("、");
    EXPECT_EQ(f.LineTexts(), (std::vector<std::string>{"1|1|1|1|1", "1"}));
}

TEST(CTextLayer, IndentContinuesAfterTheOpenerUntilItCloses) {
    SLayerFixture f(100, 200);
    f.layer->SetIndent({{"「", "」"}}, 0, false);
    f.layer->Print("あ「いうえおか」きくけこさしす");
    // Line 2 starts with a 40-pixel spacer (after "あ「"); after "」" the
    // next break starts at 0 again.
    EXPECT_EQ(f.LineTexts(), (std::vector<std::string>{"1|1|1|1|1", "_|1|1|1", "1|1|1|1|1", "1|1"}));
    EXPECT_FLOAT_EQ(f.layer->GetLines()[1]->blocks[0]->width, 40);
    EXPECT_FALSE(f.layer->IsIndentOpen());
}

TEST(CTextLayer, AnIndentTheCarriedBlocksCannotFollowIsAbandoned) {
    // "「" opens an indent 40 pixels in; at the break "「『『" may not end
    // the line and go down with "い". Behind a 40-pixel spacer they would
    // not fit 90 pixels again, line after line: the indent is given up.
    SLayerFixture f(90, 200);
    f.layer->SetIndent({{"「", "」"}}, 0, false);
    // All five characters are placed; only the indent is lost.
    EXPECT_EQ(f.layer->Print("あ「『『い"), 5);
    EXPECT_EQ(f.LineTexts(), (std::vector<std::string>{"1", "1|1|1|1"}));
    EXPECT_FALSE(f.layer->IsIndentOpen());
}

TEST(CTextLayer, IndentSurvivesAPageBreak) {
    SLayerFixture f;
    f.layer->SetIndent({{"「", "」"}}, 0, false);
    // The indent is opened on the first page, behind "「" alone.
    f.layer->Print("「あ");
    f.layer->ClearPageNow();
    f.layer->Print("い");
    EXPECT_EQ(f.LineTexts(), (std::vector<std::string>{"_|1"}));
    // On the new page the spacer is as wide as the opener (20 pixels), so "い" starts at 20.
    EXPECT_FLOAT_EQ(f.BlockX(0, 1), 20);
}

TEST(CTextLayer, IndentRangeLimitsWhereAnIndentMayOpen) {
    SLayerFixture f;
    f.layer->SetIndent({{"「", "」"}}, 1, false);
    f.layer->Print("あ「いうえおか");  // the bracket is the second character
    EXPECT_FALSE(f.layer->IsIndentOpen());
    EXPECT_EQ(f.LineTexts()[1], "1|1");
}

TEST(CTextLayer, AlignPlacesBlocks) {
    struct SCase {
        int align;
        const char* text;
        std::vector<float> xs;
    };
    // Two blocks are 40 pixels: centred (100 − 40) / 2 = 30, right 60; equalize spreads the three
    // blocks by gaps of (100 − 60) / 2 = 20, and a lone block stays at 0.
    const SCase cases[] = {
        {kAlignLeft, "あい", {0, 20}},
        {kAlignCenter, "あい", {30, 50}},
        {kAlignRight, "あい", {60, 80}},
        {kAlignEqualize, "あいう", {0, 40, 80}},
        {kAlignEqualize, "あ", {0}},
    };
    for (const SCase& c : cases) {
        SLayerFixture f;
        STextStyle style = f.layer->GetStyle();
        style.align = c.align;
        f.layer->SetStyle(style);
        f.layer->Print(c.text);
        for (size_t i = 0; i < c.xs.size(); ++i) {
            EXPECT_FLOAT_EQ(f.BlockX(0, i), c.xs[i]) << "align " << c.align << " block " << i;
        }
    }
}

TEST(CTextLayer, RubyWiderThanItsBaseSpreadsTheBase) {
    SLayerFixture f(400);
    STextStyle style = f.layer->GetStyle();
    style.rubySize = 10;
    f.layer->SetStyle(style);
    // Base "aa": 2 × 10 px; ruby "あいう": 3 × 10 px; gap (30 − 20) / 3.
    ASSERT_GE(f.layer->AddUnit("aa", "あいう"), 0);
    const auto& block = f.layer->GetLines()[0]->blocks[0];
    EXPECT_FLOAT_EQ(block->width, 30);
    // The gap falls before, between and after the base characters: 10/3, then 10 + 2 × 10/3, and
    // 20 + 3 × 10/3 = 30.
    EXPECT_NEAR(block->chars[0]->x, 10.0f / 3, 1e-4);
    EXPECT_NEAR(block->chars[1]->x, 10 + 20.0f / 3, 1e-4);
    EXPECT_FLOAT_EQ(block->rubyChars[2]->x, 20);
    // Ruby above, base below it.
    EXPECT_FLOAT_EQ(block->rubyChars[0]->y, 0);
    EXPECT_FLOAT_EQ(block->chars[0]->y, 10);
    EXPECT_FLOAT_EQ(block->height, 30);
}

TEST(CTextLayer, ShadowAndOutlineGrowLinesAndShiftGlyphs) {
    SLayerFixture f;
    STextStyle style = f.layer->GetStyle();
    style.styleFlags = kStyleShadow | kStyleOutline;
    f.layer->SetStyle(style);
    f.layer->Print("あ");
    const auto& block = f.layer->GetLines()[0]->blocks[0];
    // Together shadow and outline add 6 pixels to the block height and move the glyph down by 3.
    EXPECT_FLOAT_EQ(block->height, 26);
    EXPECT_FLOAT_EQ(block->chars[0]->y, 3);
}

TEST(CTextLayer, NewLineWithOmitBlankSkipsEmptyLines) {
    SLayerFixture f;
    // On a still empty line, NewLine(true) does not move on.
    f.layer->NewLine(true);
    EXPECT_EQ(f.layer->GetCurrentLine(), 0);
    f.layer->NewLine(false);
    f.layer->Print("\n");
    EXPECT_EQ(f.layer->GetCurrentLine(), 2);
}

TEST(CTextLayer, ReportsUnitsTooWideAndFullPagesWithoutLosingText) {
    SLayerFixture f(100, 40);
    std::string rest;
    // Two lines of 100 pixels: one 260-pixel word fits no line, so nothing is placed and all the
    // text comes back.
    EXPECT_EQ(f.layer->Print("abcdefghijklmnopqrstuvwxyz", &rest), CTextLayer::kTooWide);
    EXPECT_EQ(rest, "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(f.layer->GetCharCount(), 0);

    // The page holds 2 × 5 characters; the two that did not fit are returned.
    EXPECT_EQ(f.layer->Print("あいうえおかきくけこさし", &rest), CTextLayer::kOverflow);
    EXPECT_EQ(rest, "さし");
    EXPECT_EQ(f.layer->GetCharCount(), 10);
    EXPECT_EQ(f.LineTexts(), (std::vector<std::string>{"1|1|1|1|1", "1|1|1|1|1"}));
}

TEST(CTextLayer, AFullPageKeepsAnOpenerAtTheEndOfItsLastLine) {
    SLayerFixture f(100, 20);
    std::string rest;
    // A single line: "「" stays as the fifth block, since there is no next line to carry it to.
    EXPECT_EQ(f.layer->Print("あいうえ「お", &rest), CTextLayer::kOverflow);
    EXPECT_EQ(rest, "お");
    EXPECT_EQ(f.LineTexts(), (std::vector<std::string>{"1|1|1|1|1"}));
}

TEST(CTextLayer, AFaceNobodyServesMakesEmptyBlocks) {
    SLayerFixture f;
    STextStyle style = f.layer->GetStyle();
    style.face = "missing";
    f.layer->SetStyle(style);
    // SelectFont fails for this face, so each character becomes an empty block and none is
    // counted.
    EXPECT_EQ(f.layer->Print("あい"), 0);
    EXPECT_EQ(f.LineTexts(), (std::vector<std::string>{"_|_"}));
}

TEST(CTextLayer, SelectsTheFontOnlyWhenItChanges) {
    SLayerFixture f(400);
    f.layer->Print("abc");
    f.layer->Print("def");
    // The style is the same for both calls, so the font is selected only once.
    EXPECT_EQ(f.glyphs->selects, 1);
}

TEST(CTextLayer, CharactersStayHiddenUntilShown) {
    SLayerFixture f;
    f.layer->Print("あい");
    const auto& first = f.layer->GetLines()[0]->blocks[0]->chars[0];
    EXPECT_FALSE(first->GetVisible());
    // Without tweens ShowPending makes the pending characters visible at once, and the display
    // mark moves to 2.
    f.layer->ShowPending({}, true);
    EXPECT_TRUE(first->GetVisible());
    EXPECT_EQ(f.layer->GetDisplayMark(), 2);
    f.layer->Print("う");
    const auto& third = f.layer->GetLines()[0]->blocks[2]->chars[0];
    EXPECT_FALSE(third->GetVisible());
}

TEST(CTextLayer, AppearanceTweensRunBackToTheCharacterValues) {
    SLayerFixture f;
    f.layer->Print("あ い");
    STextTweenInfo fade;
    fade.property = kTextTweenAlpha;
    // The alpha starts 1 below the character's value and runs back to it over 100 ms; each place
    // in the order waits a further 50 ms.
    fade.difference = -1;
    fade.duration = 100;
    fade.delayStep = 50;
    f.layer->ShowPending({fade}, true);
    const auto& line = f.layer->GetLines()[0];
    const auto& first = line->blocks[0]->chars[0];
    const auto& last = line->blocks[2]->chars[0];
    // The blank takes its place in the order but gets no tween.
    EXPECT_EQ(f.tweens.Count(), 2u);
    EXPECT_FLOAT_EQ(first->GetAlpha(), 0);
    f.tweens.AdvanceAll(1000);
    f.tweens.AdvanceAll(1050);
    // 50 ms into a 100 ms fade from 0 to 1.
    EXPECT_FLOAT_EQ(first->GetAlpha(), 0.5f);
    EXPECT_FLOAT_EQ(last->GetAlpha(), 0);  // waits 2 × 50 ms
    EXPECT_FALSE(f.layer->IsAppearanceDone());
    // Finishing jumps every tween to its end value.
    f.layer->FinishAppearance();
    EXPECT_TRUE(f.layer->IsAppearanceDone());
    EXPECT_FLOAT_EQ(last->GetAlpha(), 1);
}

TEST(CTextLayer, RubyCharactersTakeFractionalPlacesInTheOrder) {
    SLayerFixture f(400);
    STextStyle style = f.layer->GetStyle();
    style.rubySize = 10;
    f.layer->SetStyle(style);
    f.layer->Print("x");
    // The three ruby characters spread over the two base characters, which are places 1 and 2 in
    // the order.
    f.layer->AddUnit("あい", "abc");
    std::vector<float> chars;
    std::vector<float> ruby;
    std::vector<float> blocks;
    f.layer->CollectSequence(0, chars, ruby, blocks);
    EXPECT_EQ(chars, (std::vector<float>{0, 1, 2}));
    EXPECT_EQ(blocks, (std::vector<float>{0, 1}));
    ASSERT_EQ(ruby.size(), 3u);
    // Ruby character i takes place 1 + i × 2/3; the second is at 1 + 2/3.
    EXPECT_FLOAT_EQ(ruby[1], 1 + 2.0f / 3);
}

TEST(CTextLayer, ClearPageLetsTheOldLinesLeaveAndStartsAnEmptyPage) {
    SLayerFixture f;
    f.layer->Print("あいうえおか");
    f.layer->ShowPending({}, true);
    STextTweenInfo slide;
    slide.property = kTextTweenLeft;
    slide.entire = true;
    slide.difference = -30;
    slide.duration = 100;
    slide.leave = true;
    // The old lines are moved to the leaving list and slide 30 pixels left over 100 ms, while the
    // page starts again with one empty line.
    f.layer->ClearPage({slide});
    EXPECT_EQ(f.layer->GetLeavingLines().size(), 2u);
    EXPECT_EQ(f.layer->GetCharCount(), 0);
    EXPECT_EQ(f.layer->GetLines().size(), 1u);
    EXPECT_FALSE(f.layer->IsLeaveDone());
    const auto& block = f.layer->GetLeavingLines()[0]->blocks[1];
    f.tweens.AdvanceAll(1000);
    f.tweens.AdvanceAll(1100);
    // The second block began at 20 and after the full 100 ms sits at 20 − 30 = −10.
    EXPECT_FLOAT_EQ(block->GetLeft(), 20 - 30);
    EXPECT_TRUE(f.layer->IsLeaveDone());
}

TEST(CTextLayer, AttachGlyphFollowsTheEndOfTheText) {
    SLayerFixture f;
    auto glyph = std::make_shared<CDisplayObject>();
    // With no text yet the glyph goes on the line itself.
    f.layer->AttachGlyph(glyph);
    EXPECT_EQ(f.layer->GetLines()[0]->glyph, glyph);
    f.layer->Print("あい");
    // Once there is text, attaching again takes the glyph off the line and puts it on the last
    // block.
    f.layer->AttachGlyph(glyph);
    const auto& line = f.layer->GetLines()[0];
    EXPECT_EQ(line->glyph, nullptr);
    EXPECT_EQ(line->blocks[1]->glyph, glyph);
    EXPECT_FLOAT_EQ(line->blocks[1]->glyphAt.x, 20);
    // Attaching nullptr takes the glyph off the block again.
    f.layer->AttachGlyph(nullptr);
    EXPECT_EQ(line->blocks[1]->glyph, nullptr);
}

TEST(CTextLayer, DefaultProhibitionsHoldBothEncodings) {
    SLayerFixture f;
    STextStyle style = f.layer->GetStyle();
    style.hung = false;
    f.layer->SetStyle(style);
    // The same prohibition table applies to code page 932 text: with hung off, "お" goes down with
    // "、", which makes two lines.
    f.layer->SetCharset(kTextShiftJis);
    // The same table serves code page 932 text: "、" may not start a line.
    f.layer->Print(Utf8ToCp932("あいうえお、"));
    EXPECT_EQ(f.layer->GetLines().size(), 2u);
}

TEST(CTextLayer, VerticalTextTurnsEachLine) {
    SLayerFixture f;
    STextStyle style = f.layer->GetStyle();
    style.vertical = true;
    f.layer->SetStyle(style);
    f.layer->Print("あ");
    f.layer->ComputePositions();
    // Each line is turned by 90 degrees in vertical mode.
    EXPECT_FLOAT_EQ(f.layer->GetLines()[0]->GetRotate(), 90);
}

}  // namespace
}  // namespace korvane
