// CTextFieldView: the ime field's box, text, selection, composition and caret
// drawn in window pixels on a software stage, and redrawn only on change.
#include "display/text_field_view.h"

#include <gtest/gtest.h>

#include <string>

#include "display/stage.h"
#include "display_test_support.h"
#include "input/fake_input_device.h"
#include "input/text_field.h"

namespace korvane {
namespace {

using test::SSoftwareTarget;
using testing_input::CFakeInputDevice;
using testing_input::KeyPress;
using testing_input::Text;

// Every character advances kAdvance pixels and is drawn as a block kInk
// pixels wide that leaves the top and bottom rows of the line free, so the
// tests can see the caret, highlight and underline there.
class CFakeFieldText final : public IFieldTextRenderer {
public:
    static constexpr int kAdvance = 6;
    static constexpr int kInk = 4;
    static constexpr uint32_t kInkColour = 0x102030;

    int Draw(ISurface& target, TPoint<int> at, std::string_view text, int pixelHeight, uint32_t) override {
        ++draws;
        lastText = std::string(text);
        lastAt = at;
        lastPixelHeight = pixelHeight;
        const int count = Characters(text);
        for (int c = 0; c < count; ++c) {
            for (int y = at.y + 1; y < at.y + pixelHeight - 1; ++y) {
                for (int x = at.x + c * kAdvance; x < at.x + c * kAdvance + kInk; ++x) {
                    if (x >= 0 && y >= 0 && x < target.GetWidth() && y < target.GetHeight()) {
                        test::SetPixel(target, x, y, 0xFF000000u | kInkColour);
                    }
                }
            }
        }
        return count * kAdvance;
    }
    int Measure(std::string_view text, int) override { return Characters(text) * kAdvance; }

    static int Characters(std::string_view text) {
        int count = 0;
        for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return count;
    }

    int draws = 0;
    std::string lastText;
    TPoint<int> lastAt;
    int lastPixelHeight = 0;
};

struct SFieldFixture {
    SSoftwareTarget target;
    CStage stage;
    CFakeInputDevice device;
    CTextField field{device};
    std::shared_ptr<CFakeFieldText> text = std::make_shared<CFakeFieldText>();
    bool showField = true;

    SFieldFixture(int windowW, int windowH, int gameW, int gameH, int powerSaving = CStage::kPowerSavingOff)
        : target(windowW, windowH), stage(target.renderer, gameW, gameH, false, nullptr, powerSaving) {
        stage.SetControl(CTextFieldView::kControlId,
                         std::make_shared<CTextFieldView>(
                             stage.GetContext(), [this]() -> const CTextField* { return showField ? &field : nullptr; },
                             text));
    }
    void Open(const TRect<int>& rect, const std::string& initial) { field.Create(rect, initial, 0); }
    void Key(int code, uint8_t modifiers = 0) { field.HandleEvent(KeyPress(code, modifiers), 0); }
    void Frame() {
        stage.Update();
        stage.Render();
    }
};

// Window pixel of the text line's top row at `x` pixels into the line.
struct SLine {
    TRect<int> rect;
    int X(int x) const { return rect.left + CTextFieldView::kInset + x; }
    int Top() const { return rect.top + CTextFieldView::kInset; }
    int Bottom() const { return rect.bottom - CTextFieldView::kInset; }
};

TEST(CTextFieldView, DrawsTheBoxAndBorderAtTheFieldRectangle) {
    SFieldFixture f(100, 60, 100, 60);
    const TRect<int> rect = TRect<int>::FromSize(10, 20, 50, 16);
    f.Open(rect, "");
    f.Frame();
    for (const auto& [x, y] : {std::pair{10, 20}, {59, 20}, {10, 35}, {59, 35}, {30, 20}, {30, 35}, {10, 28}, {59, 28}}) {
        EXPECT_EQ(f.target.Rgb(x, y), CTextFieldView::kBorderColour) << x << "," << y;
    }
    for (const auto& [x, y] : {std::pair{11, 21}, {58, 34}, {30, 28}}) {
        EXPECT_EQ(f.target.Rgb(x, y), CTextFieldView::kBackgroundColour) << x << "," << y;
    }
    // Nothing outside the rectangle: the stage cleared the frame to black.
    for (const auto& [x, y] : {std::pair{9, 28}, {60, 28}, {30, 19}, {30, 36}}) {
        EXPECT_EQ(f.target.Rgb(x, y), 0u) << x << "," << y;
    }
    EXPECT_EQ(f.text->lastPixelHeight, 16 - 4);
}

// The field's rectangle is already in window pixels: neither the stage's
// scale nor its letter-box offset may move or stretch it again.
TEST(CTextFieldView, IgnoresTheStageScaleAndOffset) {
    struct SCase {
        int windowW, windowH, gameW, gameH;
    };
    for (const SCase c : {SCase{200, 200, 100, 100}, SCase{200, 100, 100, 100}}) {
        SFieldFixture f(c.windowW, c.windowH, c.gameW, c.gameH);
        f.Open(TRect<int>::FromSize(60, 30, 40, 14), "");
        f.Frame();
        EXPECT_EQ(f.target.Rgb(60, 30), CTextFieldView::kBorderColour) << c.windowW << "x" << c.windowH;
        EXPECT_EQ(f.target.Rgb(99, 43), CTextFieldView::kBorderColour) << c.windowW << "x" << c.windowH;
        EXPECT_EQ(f.target.Rgb(98, 42), CTextFieldView::kBackgroundColour) << c.windowW << "x" << c.windowH;
        EXPECT_NE(f.target.Rgb(100, 44), CTextFieldView::kBorderColour) << c.windowW << "x" << c.windowH;
        EXPECT_NE(f.target.Rgb(100, 44), CTextFieldView::kBackgroundColour) << c.windowW << "x" << c.windowH;
    }
}

TEST(CTextFieldView, CaretColumnFollowsTheCaret) {
    SFieldFixture f(100, 60, 100, 60);
    const SLine line{TRect<int>::FromSize(10, 20, 60, 16)};
    f.Open(line.rect, "abc");
    f.Frame();
    // A new field's caret stands before the text.
    EXPECT_EQ(f.target.Rgb(line.X(0), line.Top()), CTextFieldView::kCaretColour);
    EXPECT_EQ(f.target.Rgb(line.X(0), line.Bottom()), CTextFieldView::kCaretColour);
    EXPECT_EQ(f.target.Rgb(line.X(3 * CFakeFieldText::kAdvance), line.Top()), CTextFieldView::kBackgroundColour);
    f.Key(kKeyEnd);
    f.Frame();
    EXPECT_EQ(f.target.Rgb(line.X(3 * CFakeFieldText::kAdvance), line.Top()), CTextFieldView::kCaretColour);
    EXPECT_EQ(f.target.Rgb(line.X(0), line.Top()), CTextFieldView::kBackgroundColour);
    f.Key(kKeyLeft);
    f.Frame();
    EXPECT_EQ(f.target.Rgb(line.X(2 * CFakeFieldText::kAdvance), line.Top()), CTextFieldView::kCaretColour);
    EXPECT_EQ(f.target.Rgb(line.X(3 * CFakeFieldText::kAdvance), line.Top()), CTextFieldView::kBackgroundColour);
    // The text itself is drawn at the line's start.
    EXPECT_EQ(f.text->lastText, "abc");
    EXPECT_EQ(f.target.Rgb(line.X(1), line.Top() + 2), CFakeFieldText::kInkColour);
}

TEST(CTextFieldView, HighlightsTheSelectionUnderTheText) {
    SFieldFixture f(100, 60, 100, 60);
    const SLine line{TRect<int>::FromSize(10, 20, 60, 16)};
    f.Open(line.rect, "abcd");
    f.Key(kKeyEnd);
    f.Key(kKeyLeft, kModShift);
    f.Key(kKeyLeft, kModShift);  // "cd" selected, caret after "ab"
    f.Frame();
    const int a = CFakeFieldText::kAdvance;
    EXPECT_EQ(f.target.Rgb(line.X(2 * a + 1), line.Top()), CTextFieldView::kSelectionColour);
    EXPECT_EQ(f.target.Rgb(line.X(4 * a - 1), line.Bottom()), CTextFieldView::kSelectionColour);
    EXPECT_EQ(f.target.Rgb(line.X(2 * a - 1), line.Top()), CTextFieldView::kBackgroundColour);
    EXPECT_EQ(f.target.Rgb(line.X(4 * a), line.Top()), CTextFieldView::kBackgroundColour);
    // The glyphs stay visible over it.
    EXPECT_EQ(f.target.Rgb(line.X(2 * a + 1), line.Top() + 2), CFakeFieldText::kInkColour);
}

TEST(CTextFieldView, UnderlinesTheCompositionAfterTheCaret) {
    SFieldFixture f(100, 60, 100, 60);
    const SLine line{TRect<int>::FromSize(10, 20, 80, 16)};
    f.Open(line.rect, "abcd");
    f.Key(kKeyRight);
    f.Key(kKeyRight);
    f.field.HandleEvent(Text(EInputEventKind::TextEditing, "xy"), 0);
    f.Frame();
    const int a = CFakeFieldText::kAdvance;
    EXPECT_EQ(f.text->lastText, "abxycd");
    for (int x : {2 * a, 3 * a, 4 * a - 1}) {
        EXPECT_EQ(f.target.Rgb(line.X(x), line.Bottom()), CTextFieldView::kTextColour) << x;
    }
    for (int x : {2 * a - 1, 4 * a + 1}) {
        EXPECT_EQ(f.target.Rgb(line.X(x), line.Bottom()), CTextFieldView::kBackgroundColour) << x;
    }
    // The caret stands where the composition ends, where typing goes on.
    EXPECT_EQ(f.target.Rgb(line.X(4 * a), line.Top()), CTextFieldView::kCaretColour);
}

// With text selected on either side of the caret, the highlight stays on
// the selected text and off the composition shown at the caret.
TEST(CTextFieldView, KeepsTheSelectionOffTheComposition) {
    const int a = CFakeFieldText::kAdvance;
    struct SCase {
        int shiftMoves;      // Shift+Left from the end (caret before the selection) ...
        bool fromHome;       // ... or Shift+Right from the start (caret after it)
        int highlightFrom;   // in characters of the shown line "ab" + "xy" + ...
        int highlightTo;
    };
    for (const SCase c : {SCase{2, false, 4, 6}, SCase{2, true, 0, 2}}) {
        SFieldFixture f(100, 60, 100, 60);
        const SLine line{TRect<int>::FromSize(10, 20, 80, 16)};
        f.Open(line.rect, "abcd");
        f.Key(c.fromHome ? kKeyHome : kKeyEnd);
        for (int i = 0; i < c.shiftMoves; ++i) f.Key(c.fromHome ? kKeyRight : kKeyLeft, kModShift);
        f.field.HandleEvent(Text(EInputEventKind::TextEditing, "xy"), 0);
        f.Frame();
        EXPECT_EQ(f.text->lastText, "abxycd");
        for (int ch = 0; ch < 6; ++ch) {
            const bool lit = ch >= c.highlightFrom && ch < c.highlightTo;
            EXPECT_EQ(f.target.Rgb(line.X(ch * a + 1), line.Top()),
                      lit ? CTextFieldView::kSelectionColour : CTextFieldView::kBackgroundColour)
                << "character " << ch << (c.fromHome ? " from home" : " from end");
        }
    }
}

TEST(CTextFieldView, ScrollsALongLineToKeepTheCaretInside) {
    SFieldFixture f(100, 60, 100, 60);
    const SLine line{TRect<int>::FromSize(10, 20, 30, 16)};  // 26 pixels of line
    f.Open(line.rect, "abcdefghij");                          // 60 pixels of text
    f.Key(kKeyEnd);
    f.Frame();
    const int inner = 30 - 2 * CTextFieldView::kInset;
    EXPECT_EQ(f.target.Rgb(line.X(inner - 1), line.Top()), CTextFieldView::kCaretColour);
    EXPECT_EQ(f.text->lastAt.x, CTextFieldView::kInset - (10 * CFakeFieldText::kAdvance - (inner - 1)));
    // Glyphs pushed past the box never cover its border.
    EXPECT_EQ(f.target.Rgb(10, line.Top() + 2), CTextFieldView::kBorderColour);
    EXPECT_EQ(f.target.Rgb(39, line.Top() + 2), CTextFieldView::kBorderColour);
    f.Key(kKeyHome);
    f.Frame();
    EXPECT_EQ(f.text->lastAt.x, CTextFieldView::kInset);
    EXPECT_EQ(f.target.Rgb(line.X(0), line.Top()), CTextFieldView::kCaretColour);
}

TEST(CTextFieldView, RedrawsThePictureOnlyWhenTheFieldChanges) {
    SFieldFixture f(100, 60, 100, 60, CStage::kPowerSavingOn);
    f.Open(TRect<int>::FromSize(10, 20, 60, 16), "ab");
    f.Frame();
    f.Frame();
    f.Frame();
    EXPECT_EQ(f.text->draws, 1);
    f.stage.Update();
    EXPECT_FALSE(f.stage.NeedsFrame());
    f.field.HandleEvent(Text(EInputEventKind::TextInput, "c"), 0);
    f.stage.Update();
    // Typing moves no display property, yet power saving must draw it.
    EXPECT_TRUE(f.stage.NeedsFrame());
    f.stage.Render();
    EXPECT_EQ(f.text->draws, 2);
    EXPECT_EQ(f.text->lastText, "cab");
    f.Frame();
    EXPECT_EQ(f.text->draws, 2);
}

TEST(CTextFieldView, DrawsNothingWithoutAField) {
    SFieldFixture f(100, 60, 100, 60);
    f.Open(TRect<int>::FromSize(10, 20, 60, 16), "ab");
    f.showField = false;
    f.Frame();
    EXPECT_EQ(f.target.Rgb(10, 20), 0u);
    EXPECT_EQ(f.text->draws, 0);
    // A field that is not created yet draws nothing either.
    CFakeInputDevice device;
    CTextField unopened(device);
    auto view = std::make_shared<CTextFieldView>(f.stage.GetContext(), [&]() -> const CTextField* { return &unopened; },
                                                 f.text);
    f.stage.SetControl(CTextFieldView::kControlId, view);
    f.Frame();
    EXPECT_EQ(view->GetPicture(), nullptr);
}

TEST(CTextFieldView, EmptyOrTinyRectanglesDoNotDrawText) {
    for (const TRect<int> rect : {TRect<int>::FromSize(5, 5, 0, 10), TRect<int>::FromSize(5, 5, 10, 4)}) {
        SFieldFixture f(100, 60, 100, 60);
        f.Open(rect, "ab");
        f.Frame();
        EXPECT_EQ(f.text->draws, 0) << rect.width << "x" << rect.height;
    }
}

TEST(CTextFieldView, FieldOutsideTheWindowLeavesTheFrameAlone) {
    for (const TRect<int> rect : {TRect<int>::FromSize(-20, -20, 10, 10), TRect<int>::FromSize(100, 0, 10, 10)}) {
        SFieldFixture f(100, 60, 100, 60);
        f.Open(rect, "ab");
        f.Frame();
        EXPECT_EQ(f.target.Rgb(0, 0), 0u);
        EXPECT_EQ(f.target.Rgb(99, 0), 0u);
    }
}

// Only the visible part gets a picture, so a huge rectangle from a script
// costs no more than the window, and a part cut off on the left still puts
// the text where the whole box would.
TEST(CTextFieldView, FieldPartlyOutsideTheWindowKeepsItsPlace) {
    SFieldFixture big(100, 60, 100, 60);
    big.Open(TRect<int>::FromSize(95, 55, 30000, 30000), "ab");
    big.Frame();
    EXPECT_EQ(big.target.Rgb(95, 55), CTextFieldView::kBorderColour);
    EXPECT_EQ(big.target.Rgb(96, 56), CTextFieldView::kBackgroundColour);
    const auto view = std::dynamic_pointer_cast<CTextFieldView>(big.stage.FindControl(CTextFieldView::kControlId));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetPicture(), nullptr);
    EXPECT_EQ(view->GetPicture()->GetWidth(), 5);
    EXPECT_EQ(view->GetPicture()->GetHeight(), 5);

    SFieldFixture cut(100, 60, 100, 60);
    const SLine line{TRect<int>::FromSize(-10, 20, 40, 16)};
    cut.Open(line.rect, "abc");
    cut.Key(kKeyEnd);
    cut.Frame();
    EXPECT_EQ(cut.target.Rgb(29, 28), CTextFieldView::kBorderColour);
    EXPECT_EQ(cut.target.Rgb(line.X(3 * CFakeFieldText::kAdvance), line.Top()), CTextFieldView::kCaretColour);
    EXPECT_EQ(cut.target.Rgb(line.X(2 * CFakeFieldText::kAdvance) + 1, line.Top() + 2), CFakeFieldText::kInkColour);
    EXPECT_EQ(cut.target.Rgb(line.X(2 * CFakeFieldText::kAdvance) + CFakeFieldText::kInk, line.Top() + 2),
              CTextFieldView::kBackgroundColour);
}

}  // namespace
}  // namespace korvane
