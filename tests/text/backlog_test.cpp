// The backlog: writing pages, the page limit, replaying records, both views and the save form.
#include "text/backlog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "display/tween_table.h"
#include "fake_glyphs.h"
#include "gfx/software_renderer.h"
#include "save/serializer.h"

namespace korvane {
namespace {

CScriptBlock Tag(const std::string& name, std::vector<std::pair<std::string, std::string>> attributes = {}) {
    CScriptBlock tag(name, 0);
    for (auto& [key, value] : attributes) tag.SetAttribute(key, value);
    return tag;
}

// A text command shaped like the ones the parser produces for script text.
CScriptBlock Print(const std::string& text) { return Tag("print", {{"data", text}}); }

// A scripted pointer: tests set cursor and clicked directly, and a click is reported as both a
// down edge and a click. The starting cursor (-1, -1) lies outside every layer.
class CPointer final : public IPointerState {
public:
    TPoint<float> GetCursor() const override { return cursor; }
    bool IsLeftDownEdge() const override { return clicked; }
    bool IsLeftHeld() const override { return false; }
    bool IsLeftClicked() const override { return clicked; }
    bool IsInputIgnored() const override { return false; }
    TPoint<float> cursor{-1, -1};
    bool clicked = false;
};

// Pages are written from a 200 × 100 message layer at (10, 300).
class CBackLogTest : public testing::Test {
protected:
    // The global tween table is cleared so tweens left by other tests cannot affect this one. The
    // backlog creates its page layers through NewLayer and shows them in a 320 × 240 view. The
    // voice action dereferences the file attribute, so every voice tag these tests replay carries
    // one.
    void SetUp() override {
        CTweenTable::Global().Clear();
        m_context->SetPointerState(m_pointer);
        m_style.width = 200;
        m_style.height = 100;
        m_style.size = 20;
        m_style.rubySize = 0;
        m_message = NewLayer();
        m_message->SetLeft(10);
        m_message->SetTop(300);
        m_backlog = std::make_shared<CBackLog>([this] { return NewLayer(); });
        m_backlog->SetViewArea([] { return TRect<float>::FromSize(0, 0, 320, 240); });
        m_backlog->SetVoiceAction([this](const CScriptBlock& voice) { m_voices.push_back(*voice.FindAttribute("file")); });
    }
    void TearDown() override { CTweenTable::Global().Clear(); }
    // Each layer gets its own CSizedGlyphs. The rendering tests rely on glyph width following the
    // font size: 20 by default, 10 under a size-10 font tag.
    std::shared_ptr<CLinkableTextLayer> NewLayer() {
        return std::make_shared<CLinkableTextLayer>(m_context, std::make_shared<testing_text::CSizedGlyphs>(),
                                                    kTextUtf8, m_style);
    }
    // Records one page from m_message with font tags included: the text, then "@" and "rt".
    void AddPage(const std::string& annotation, const std::string& text = "あ") {
        m_backlog->AddPage({m_style}, {Print(text), Tag("@"), Tag("rt")}, true, annotation, *m_message);
    }
    // The base text of a layer's page as characters counted per line.
    static std::vector<size_t> LineLengths(const CTextLayer& layer) {
        std::vector<size_t> lengths;
        for (const auto& line : layer.GetLines()) {
            size_t count = 0;
            for (const auto& block : line->blocks) count += block->chars.size();
            lengths.push_back(count);
        }
        return lengths;
    }

    std::shared_ptr<CSoftwareRenderer> m_renderer = std::make_shared<CSoftwareRenderer>();
    std::shared_ptr<CDisplayContext> m_context = std::make_shared<CDisplayContext>(m_renderer);
    std::shared_ptr<CPointer> m_pointer = std::make_shared<CPointer>();
    STextStyle m_style;
    std::shared_ptr<CLinkableTextLayer> m_message;
    std::shared_ptr<CBackLog> m_backlog;
    std::vector<std::string> m_voices;
};

// The rectangle is inclusive: right = 10 + 200 − 1 = 209 and bottom = 300 + 100 − 1 = 399.
TEST_F(CBackLogTest, APageKeepsItsScreenRectangleAnnotationAndReplayedTags) {
    AddPage("first");
    ASSERT_EQ(m_backlog->PageCount(), 1u);
    const CBackLog::CPage& page = m_backlog->Page(0);
    EXPECT_EQ(page.left, 10);
    EXPECT_EQ(page.top, 300);
    EXPECT_EQ(page.right, 209);
    EXPECT_EQ(page.bottom, 399);
    EXPECT_EQ(page.annotation, "first");
    // "@" draws nothing when replayed, so it is not kept.
    ASSERT_EQ(m_backlog->Record(0).size(), 2u);
    EXPECT_EQ(m_backlog->Record(0)[1].GetName(), "rt");
}

// The oldest pages are dropped first: after pages 0 to 101, pages 1 to 101 remain. Together with
// the next test, this fixes kMaxPages + 1 at 101.
TEST_F(CBackLogTest, AfterOneHundredAndTwoPagesTheNewestOneHundredAndOneRemain) {
    for (int i = 0; i < 102; ++i) AddPage(std::to_string(i));
    ASSERT_EQ(m_backlog->PageCount(), 101u);
    EXPECT_EQ(m_backlog->Page(0).annotation, "1");
    EXPECT_EQ(m_backlog->Page(100).annotation, "101");
}

// A hundred times the limit (bench_backlog writes 100,000 pages in a
// release build and reports the memory they hold).
TEST_F(CBackLogTest, TenThousandPagesStayWithinTheLimit) {
    for (int i = 0; i < 10000; ++i) AddPage("", "あいう");
    EXPECT_EQ(m_backlog->PageCount(), CBackLog::kMaxPages + 1);
}

// rt and font tags alone print nothing, so no page is kept.
TEST_F(CBackLogTest, APageThatPrintsNothingIsNotWritten) {
    m_backlog->AddPage({m_style}, {Tag("rt"), Tag("font", {{"size", "30"}}), Tag("/font")}, true, "", *m_message);
    EXPECT_EQ(m_backlog->PageCount(), 0u);
}

// With include-font false, fontinit, font and /font are all left out of the record, leaving only
// the print.
TEST_F(CBackLogTest, WithoutIncludeFontTheFontTagsAreLeftOut) {
    m_backlog->AddPage({m_style}, {Tag("fontinit"), Tag("font", {{"size", "30"}}), Print("あ"), Tag("/font")}, false,
                       "", *m_message);
    ASSERT_EQ(m_backlog->Record(0).size(), 1u);
    EXPECT_EQ(m_backlog->Record(0)[0].GetName(), "print");
}

// "あい" then rt fill the first line with 2 characters. う, 漢 and え form the second line with 3
// characters, in three blocks: one under size 10, one carrying two ruby characters, and one back
// at size 20. rubySize is set to 10 here because every other test uses 0. The page is drawn
// complete at once, so no appearance is left running.
TEST_F(CBackLogTest, RenderingReplaysTextLinesRubyAndFonts) {
    m_style.rubySize = 10;
    auto layer = NewLayer();
    m_backlog->RenderPage({Print("あい"), Tag("rt"), Tag("font", {{"size", "10"}}), Print("う"), Tag("/font"),
                           Tag("ruby", {{"text", "かん"}}), Print("漢"), Tag("/ruby"), Tag("link"), Print("え")},
                          {m_style}, false, *layer);
    EXPECT_EQ(LineLengths(*layer), (std::vector<size_t>{2, 3}));
    const auto& second = layer->GetLines()[1]->blocks;
    EXPECT_EQ(second[0]->chars[0]->GlyphWidth(), 10);  // the font tag's size
    EXPECT_EQ(second[1]->rubyChars.size(), 2u);
    EXPECT_EQ(second[2]->chars[0]->GlyphWidth(), 20);  // "/font" restored the size
    EXPECT_TRUE(layer->GetLinks().empty());            // "link" is not replayed
    EXPECT_TRUE(layer->IsAppearanceDone());
}

// A font tag marked exclude_backlog is skipped when the page is replayed, so "あ" keeps the base
// size of 20.
TEST_F(CBackLogTest, AFontTagExcludedFromTheBacklogDoesNotChangeItsRendering) {
    auto layer = NewLayer();
    m_backlog->RenderPage({Tag("font", {{"size", "10"}, {"exclude_backlog", "1"}}), Print("あ")}, {m_style}, false,
                          *layer);
    EXPECT_EQ(layer->GetLines()[0]->blocks[0]->chars[0]->GlyphWidth(), 20);
}

// Passing true for the top reset makes the replayed text start at top 0 instead of the stored
// style's 70.
TEST_F(CBackLogTest, TopResetPlacesTheTextAtTheLayersTop) {
    STextStyle low = m_style;
    low.top = 70;
    auto layer = NewLayer();
    m_backlog->RenderPage({Print("あ")}, {low}, true, *layer);
    EXPECT_EQ(layer->GetStyle().top, 0);
}

// Text between voice and /voice becomes one link of two characters; "う" after /voice is not part
// of it. After the page is shown and updated, a click at (25, 5) on the linked text runs the voice
// action with the tag's file. Because clicked stays true, the next update clicks again.
TEST_F(CBackLogTest, TextBetweenVoiceTagsIsALinkThatPlaysTheVoiceAgain) {
    auto layer = NewLayer();
    m_backlog->RenderPage({Tag("voice", {{"file", "v01.ogg"}, {"id", "voice"}}), Print("あい"), Tag("/voice"),
                           Print("う")},
                          {m_style}, false, *layer);
    ASSERT_EQ(layer->GetLinks().size(), 1u);
    EXPECT_EQ(layer->GetLinks()[0]->chars.size(), 2u);
    layer->ShowPending({}, true);
    layer->Update(CMatrix2D(), 1);
    m_pointer->cursor = {25, 5};
    m_pointer->clicked = true;
    layer->Update(CMatrix2D(), 1);
    EXPECT_EQ(m_voices, (std::vector<std::string>{"v01.ogg"}));
    // The voice action re-arms the links: the line can be clicked again.
    layer->Update(CMatrix2D(), 1);
    EXPECT_EQ(m_voices.size(), 2u);
}

// OpenPages returns true when there is no page to show, and false once it opens on the newest page
// (index 2, three characters). TurnPage(older, newer) moves one page at a time: it stops at page 0
// and does nothing when both flags are false. It returns true only when asked to go past the
// newest page. The caller must then call CloseView, which resets DisplayedMin to −1 and clears the
// view layer.
TEST_F(CBackLogTest, PageModeTurnsThroughThePagesAndClosesPastTheNewest) {
    auto view = NewLayer();
    EXPECT_TRUE(m_backlog->OpenPages(view));  // nothing to show
    AddPage("0", "あ");
    AddPage("1", "いい");
    AddPage("2", "ううう");
    ASSERT_FALSE(m_backlog->OpenPages(view));
    EXPECT_EQ(m_backlog->DisplayedMin(), 2);
    EXPECT_EQ(view->GetCharCount(), 3);
    EXPECT_FALSE(m_backlog->TurnPage(true, false));
    EXPECT_EQ(m_backlog->DisplayedMin(), 1);
    EXPECT_EQ(view->GetCharCount(), 2);
    EXPECT_FALSE(m_backlog->TurnPage(true, false));
    EXPECT_FALSE(m_backlog->TurnPage(true, false));  // page 0 stays
    EXPECT_EQ(m_backlog->DisplayedMin(), 0);
    EXPECT_FALSE(m_backlog->TurnPage(false, false));  // neither: nothing
    EXPECT_FALSE(m_backlog->TurnPage(false, true));
    EXPECT_FALSE(m_backlog->TurnPage(false, true));
    EXPECT_EQ(m_backlog->DisplayedMin(), 2);
    EXPECT_TRUE(m_backlog->TurnPage(false, true));  // past the newest: close
    m_backlog->CloseView();
    EXPECT_EQ(m_backlog->DisplayedMin(), -1);
    EXPECT_EQ(m_backlog->ViewLayer(), nullptr);
}

// Clear refuses, returning false and keeping the pages, while a view is open. It succeeds only
// after CloseView.
TEST_F(CBackLogTest, ClearIsIgnoredWhileDisplayed) {
    AddPage("0");
    ASSERT_FALSE(m_backlog->OpenPages(NewLayer()));
    EXPECT_FALSE(m_backlog->Clear());
    EXPECT_EQ(m_backlog->PageCount(), 1u);
    m_backlog->CloseView();
    EXPECT_TRUE(m_backlog->Clear());
    EXPECT_EQ(m_backlog->PageCount(), 0u);
}

// All pages are stacked in one scrolling column, so the height is 20 × 100 = 2000. The view starts
// at ScrollMax = 240 − 2000 = −1760, showing rows 1760 to 1999, which is pages 17 to 19. Only
// pages in view get a layer: page 16 has none, and page 18 sits at 1800. Scrolling to −500 shows
// rows 500 to 739, which is pages 5 to 7, and frees page 19's layer. CloseView frees the rest.
TEST_F(CBackLogTest, LayerModeRendersOnlyThePagesInView) {
    // Pages 100 rows high (bottom − top + 1) at offsets 0, 100, 200, ...;
    // the view is 240 high.
    for (int i = 0; i < 20; ++i) AddPage(std::to_string(i));
    ASSERT_FALSE(m_backlog->OpenLayerView());
    m_backlog->Update(CMatrix2D(), 1);
    EXPECT_EQ(m_backlog->DisplayedMin(), 19);
    EXPECT_FLOAT_EQ(m_backlog->GetHeight(), 20 * 100);
    EXPECT_FLOAT_EQ(m_backlog->ScrollMax(), 240 - 20 * 100);
    EXPECT_FLOAT_EQ(m_backlog->GetTop(), m_backlog->ScrollMax());
    m_backlog->Update(CMatrix2D(), 1);
    // The newest page ends at the bottom; two more reach into the view.
    EXPECT_EQ(m_backlog->DisplayedMin(), 17);
    EXPECT_EQ(m_backlog->DisplayedMax(), 19);
    EXPECT_NE(m_backlog->Page(17).layer, nullptr);
    EXPECT_EQ(m_backlog->Page(16).layer, nullptr);
    EXPECT_FLOAT_EQ(m_backlog->Page(18).layer->GetTop(), 18 * 100);

    m_backlog->SetTop(-500);  // rows 500 to 739: pages 5 to 7
    m_backlog->Update(CMatrix2D(), 1);
    EXPECT_EQ(m_backlog->DisplayedMin(), 5);
    EXPECT_EQ(m_backlog->DisplayedMax(), 7);
    EXPECT_EQ(m_backlog->Page(19).layer, nullptr);
    m_backlog->CloseView();
    EXPECT_EQ(m_backlog->Page(5).layer, nullptr);
}

// The save form keeps each page's annotation, rectangle, record and font stack (here two styles on
// page 0), along with the tween lists. A list that was never written reads back empty.
TEST_F(CBackLogTest, TheSaveFormRoundTrips) {
    STextStyle big = m_style;
    big.size = 30;
    big.face = "maru";
    m_backlog->AddPage({m_style, big}, {Print("あ"), Tag("voice", {{"file", "v.ogg"}}), Print("い")}, true, "note",
                       *m_message);
    AddPage("second");
    STextTweenInfo info;
    info.property = kTextTweenAlpha;
    info.difference = -1;
    info.duration = 300;
    info.delayStep = 20;
    info.leave = true;
    m_backlog->tweenLists["backlog_up_out"].push_back(info);

    CSerializer writer(ESerialLayout::SaveFile, 64);
    writer.Write(*m_backlog);
    const std::vector<uint8_t> payload = writer.Finish();
    // No layer factory is given, since reading a backlog creates no page layers.
    CBackLog copy(nullptr);
    CSerializer reader(payload, ESerialLayout::SaveFile);
    reader.Read(copy);
    ASSERT_FALSE(reader.Failed()) << reader.Error();
    ASSERT_EQ(copy.PageCount(), 2u);
    EXPECT_EQ(copy.Page(0).annotation, "note");
    EXPECT_EQ(copy.Page(0).bottom, 399);
    EXPECT_EQ(copy.Record(0), m_backlog->Record(0));
    ASSERT_EQ(copy.FontStack(0).size(), 2u);
    EXPECT_EQ(copy.FontStack(0)[1], big);
    EXPECT_EQ(copy.tweenLists["backlog_up_out"], (CBackLog::CTweenList{info}));
    EXPECT_TRUE(copy.tweenLists["backlog_down_in"].empty());
}

// SetPageLimit(1) keeps the limit plus one page, so the newest two pages ("1" and "2") are read
// and "0" is cut. Half a payload makes the read fail, and the backlog keeps the page it already
// held.
TEST_F(CBackLogTest, ADamagedPayloadChangesNothingAndTooManyPagesAreCut) {
    for (int i = 0; i < 3; ++i) AddPage(std::to_string(i));
    CSerializer writer(ESerialLayout::SaveFile, 64);
    writer.Write(*m_backlog);
    std::vector<uint8_t> payload = writer.Finish();

    CBackLog small(nullptr);
    small.SetPageLimit(1);  // keeps 2
    CSerializer reader(payload, ESerialLayout::SaveFile);
    reader.Read(small);
    ASSERT_EQ(small.PageCount(), 2u);
    EXPECT_EQ(small.Page(0).annotation, "1");

    payload.resize(payload.size() / 2);
    CBackLog kept(nullptr);
    kept.AddPage({m_style}, {Print("あ")}, true, "mine", *m_message);
    CSerializer damaged(payload, ESerialLayout::SaveFile);
    damaged.Read(kept);
    EXPECT_TRUE(damaged.Failed());
    ASSERT_EQ(kept.PageCount(), 1u);
    EXPECT_EQ(kept.Page(0).annotation, "mine");
}

// Writes the seed of the backlog fuzz target:
// korvane_tests_text --gtest_also_run_disabled_tests --gtest_filter='*WriteFuzzSeed'
// with KORVANE_BACKLOG_SEED naming the file.
TEST_F(CBackLogTest, DISABLED_WriteFuzzSeed) {
    const char* path = std::getenv("KORVANE_BACKLOG_SEED");
    ASSERT_NE(path, nullptr);
    m_backlog->AddPage({m_style}, {Tag("voice", {{"file", "v"}}), Print("あい"), Tag("/voice"), Tag("rt"),
                                   Tag("font", {{"size", "10"}}), Tag("ruby", {{"text", "かん"}}), Print("漢"),
                                   Tag("/ruby"), Tag("/font")},
                       true, "note", *m_message);
    AddPage("second");
    STextTweenInfo info;
    info.property = kTextTweenAlpha;
    m_backlog->tweenLists["backlog_down_in"].push_back(info);
    CSerializer writer(ESerialLayout::SaveFile, 64);
    writer.Write(*m_backlog);
    const std::vector<uint8_t> payload = writer.Finish();
    // The bytes are written in binary mode and unchanged, so the file matches what CSerializer
    // produced.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(payload.data()),
                                                std::streamsize(payload.size()));
}

}  // namespace
}  // namespace korvane
