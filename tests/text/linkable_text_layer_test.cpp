// Links in message text: highlights, the hover pulse, clicks and when a link closes.
#include "text/linkable_text_layer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "display/tween.h"
#include "display/tween_table.h"
#include "fake_glyphs.h"
#include "gfx/software_renderer.h"

namespace korvane {
namespace {

class CPointer final : public IPointerState {
public:
    TPoint<float> GetCursor() const override { return cursor; }
    bool IsLeftDownEdge() const override { return clicked; }
    bool IsLeftHeld() const override { return false; }
    bool IsLeftClicked() const override { return clicked; }
    bool IsInputIgnored() const override { return ignored; }
    TPoint<float> cursor{-1, -1};
    bool clicked = false;
    bool ignored = false;
};

// A layer at (0, 0): 20-pixel full-width glyphs, 10-pixel ASCII ones, no
// ruby line unless a test sets one; five full-width characters a line.
class CLinkableTextLayerTest : public testing::Test {
protected:
    void SetUp() override {
        m_context->SetPointerState(m_pointer);
        STextStyle style;
        style.width = 100;
        style.height = 100;
        style.size = 20;
        style.rubySize = 0;
        m_layer = std::make_shared<CLinkableTextLayer>(m_context, std::make_shared<testing_text::CSizedGlyphs>(),
                                                       kTextUtf8, style);
        m_layer->SetTweenTable(&m_tweens);
    }
    // One frame: tweens advance to `ms`, then the layer's update pass.
    void Frame(uint32_t ms) {
        m_tweens.AdvanceAll(ms);
        m_layer->Update(CMatrix2D(), 1);
        m_pointer->clicked = false;
    }
    CLinkableTextLayer::CLinkableOneChar& Char(size_t line, size_t block, size_t index = 0) {
        return static_cast<CLinkableTextLayer::CLinkableOneChar&>(
            *m_layer->GetLines()[line]->blocks[block]->chars[index]);
    }

    std::shared_ptr<CSoftwareRenderer> m_renderer = std::make_shared<CSoftwareRenderer>();
    std::shared_ptr<CDisplayContext> m_context = std::make_shared<CDisplayContext>(m_renderer);
    std::shared_ptr<CPointer> m_pointer = std::make_shared<CPointer>();
    CTweenTable m_tweens;
    std::shared_ptr<CLinkableTextLayer> m_layer;
    int m_clicks = 0;
};

TEST_F(CLinkableTextLayerTest, CharactersOutsideALinkHaveNoHighlight) {
    m_layer->Print("あい");
    EXPECT_EQ(Char(0, 0).highlight, nullptr);
    EXPECT_TRUE(m_layer->GetLinks().empty());
}

TEST_F(CLinkableTextLayerTest, HoveringOneWordLightsTheWholeLinkAndThePulseFallsBackAfterward) {
    m_layer->Print("あ");
    m_layer->BeginLink([this] { ++m_clicks; });
    m_layer->Print("ab cd");
    m_layer->EndLink();
    m_layer->ShowPending({}, true);
    ASSERT_EQ(m_layer->GetLinks().size(), 1u);
    // "ab", " ", "cd": five characters, each with a highlight 10 × 20.
    EXPECT_EQ(m_layer->GetLinks()[0]->chars.size(), 5u);
    ASSERT_NE(Char(0, 1, 0).highlight, nullptr);
    EXPECT_EQ(Char(0, 1, 0).highlight->GetWidth(), 10);
    EXPECT_EQ(Char(0, 1, 0).highlight->GetHeight(), 20);
    EXPECT_EQ(Char(0, 1, 0).highlight->GetAlpha(), 0);
    EXPECT_EQ(Char(0, 1, 0).highlight->GetLayerMode(), kModeAdd);

    Frame(0);
    m_pointer->cursor = {55, 5};  // over "c" of the second word (x 50..59)
    Frame(16);   // the pulse is registered; it starts at its first step
    Frame(32);
    Frame(282);  // half of the 500 ms rise
    EXPECT_NEAR(Char(0, 1, 0).highlight->GetAlpha(), 0.25f, 0.02f);  // "a" of the first word
    EXPECT_NEAR(Char(0, 3, 1).highlight->GetAlpha(), 0.25f, 0.02f);  // "d"
    EXPECT_EQ(Char(0, 0).highlight, nullptr);  // the plain character before the link

    m_pointer->cursor = {5, 50};  // off the text: up to 0.5, then back to 0
    Frame(298);
    for (uint32_t ms = 300; ms <= 1100; ms += 16) Frame(ms);
    EXPECT_EQ(Char(0, 1, 0).highlight->GetAlpha(), 0);
    EXPECT_EQ(m_tweens.Find(Char(0, 1, 0).hoverTween), nullptr);
    EXPECT_EQ(m_clicks, 0);
}

TEST_F(CLinkableTextLayerTest, AClickRunsTheActionOnceAndDisarmsEveryLinkUntilEnabled) {
    int other = 0;
    m_layer->BeginLink([this] { ++m_clicks; });
    m_layer->Print("あい");
    m_layer->BeginLink([&other] { ++other; });  // closes the first link
    m_layer->Print("うえ");
    m_layer->EndLink();
    m_layer->ShowPending({}, true);
    ASSERT_EQ(m_layer->GetLinks().size(), 2u);
    Frame(0);
    m_pointer->cursor = {25, 5};  // "い"
    m_pointer->clicked = true;
    Frame(16);
    EXPECT_EQ(m_clicks, 1);
    m_pointer->clicked = true;
    Frame(32);
    m_pointer->cursor = {45, 5};  // "う" of the other link
    m_pointer->clicked = true;
    Frame(48);
    EXPECT_EQ(m_clicks, 1);
    EXPECT_EQ(other, 0);

    m_layer->EnableLinks();
    m_pointer->clicked = true;
    Frame(64);
    EXPECT_EQ(other, 1);
}

TEST_F(CLinkableTextLayerTest, BlockedInputReachesOnlyExemptLayers) {
    m_layer->BeginLink([this] { ++m_clicks; });
    m_layer->Print("あ");
    m_layer->EndLink();
    m_layer->ShowPending({}, true);
    Frame(0);
    m_pointer->ignored = true;
    m_pointer->cursor = {5, 5};
    m_pointer->clicked = true;
    Frame(16);
    EXPECT_EQ(m_clicks, 0);
    m_layer->SetInputExempt(true);
    m_pointer->clicked = true;
    Frame(32);
    EXPECT_EQ(m_clicks, 1);
}

TEST_F(CLinkableTextLayerTest, HiddenCharactersCannotBeClicked) {
    m_layer->BeginLink([this] { ++m_clicks; });
    m_layer->Print("あ");
    m_layer->EndLink();  // never shown
    Frame(0);
    m_pointer->cursor = {5, 5};
    m_pointer->clicked = true;
    Frame(16);
    EXPECT_EQ(m_clicks, 0);
}

TEST_F(CLinkableTextLayerTest, ALinkClosesWhenTheLinesAreLaidOut) {
    m_layer->BeginLink([this] { ++m_clicks; });
    m_layer->Print("あ");
    m_layer->ShowPending({}, true);  // the click wait lays the lines out
    EXPECT_FALSE(m_layer->IsLinkOpen());
    m_layer->Print("い");
    m_layer->EndLink();  // a "/link" with no link open changes nothing
    EXPECT_EQ(m_layer->GetLinks()[0]->chars.size(), 1u);
    EXPECT_EQ(Char(0, 1).highlight, nullptr);
}

TEST_F(CLinkableTextLayerTest, ClearingThePageDropsLinksAndStopsPulses) {
    m_layer->BeginLink([this] { ++m_clicks; });
    m_layer->Print("あ");
    m_layer->EndLink();
    m_layer->ShowPending({}, true);
    Frame(0);
    m_pointer->cursor = {5, 5};
    Frame(16);
    const int pulse = Char(0, 0).hoverTween;
    ASSERT_NE(m_tweens.Find(pulse), nullptr);
    m_layer->ClearPageNow();
    EXPECT_TRUE(m_layer->GetLinks().empty());
    EXPECT_FALSE(m_layer->IsLinkOpen());
    m_tweens.AdvanceAll(32);
    EXPECT_EQ(m_tweens.Find(pulse), nullptr);
}

TEST_F(CLinkableTextLayerTest, RubyCharactersJoinTheLinkWithHighlightsFromSpaceTop) {
    STextStyle style = m_layer->GetStyle();
    style.rubySize = 10;
    style.spaceTop = 3;
    style.spaceMiddle = 2;
    style.spaceBottom = 1;
    m_layer->SetStyle(style);
    m_layer->BeginLink([this] { ++m_clicks; });
    m_layer->AddUnit("漢", "かん");
    m_layer->EndLink();
    const auto& block = *m_layer->GetLines()[0]->blocks[0];
    ASSERT_EQ(m_layer->GetLinks()[0]->chars.size(), 3u);  // base, then the two ruby characters
    auto& ruby = static_cast<CLinkableTextLayer::CLinkableOneChar&>(*block.rubyChars[0]);
    auto& base = static_cast<CLinkableTextLayer::CLinkableOneChar&>(*block.chars[0]);
    ASSERT_NE(ruby.highlight, nullptr);
    EXPECT_EQ(ruby.highlight->GetTop(), -3);
    EXPECT_EQ(ruby.highlight->GetHeight(), 13);  // ruby size + space top
    EXPECT_EQ(base.highlight->GetTop(), -2);
    EXPECT_EQ(base.highlight->GetHeight(), 23);  // size + space middle + space bottom
}

TEST_F(CLinkableTextLayerTest, OverflowInsideALinkAddsNothingToIt) {
    STextStyle style = m_layer->GetStyle();
    style.height = 20;  // one line
    m_layer->SetStyle(style);
    m_layer->BeginLink([this] { ++m_clicks; });
    std::string rest;
    EXPECT_EQ(m_layer->Print("あいうえおか", &rest), CTextLayer::kOverflow);
    EXPECT_EQ(rest, "か");
    EXPECT_EQ(m_layer->GetLinks()[0]->chars.size(), 5u);
}

TEST_F(CLinkableTextLayerTest, VerticalTextIsHitWhereTheRotatedLineDrawsIt) {
    STextStyle style = m_layer->GetStyle();
    style.vertical = true;
    m_layer->SetStyle(style);
    m_layer->BeginLink([this] { ++m_clicks; });
    m_layer->Print("あい");
    m_layer->EndLink();
    m_layer->ShowPending({}, true);
    Frame(0);
    // The line turns 90 degrees about its origin: "い" lies at y 20..39
    // left of x 0.
    m_pointer->cursor = {-10, 30};
    m_pointer->clicked = true;
    Frame(16);
    EXPECT_EQ(m_clicks, 1);
}

}  // namespace
}  // namespace korvane
