// CDialog on the headless dialog window: its size and place, the keys,
// the half-second guard, the text field and the answers it gives.
#include "app/dialog.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/headless/headless_dialog_window.h"
#include "platform/headless/scripted_input_device.h"

namespace korvane {

namespace {

// Glyphs as 10-pixel-wide blocks, so the picture does not depend on fonts.
class CBlockText final : public IFieldTextRenderer {
public:
    // Fills a rectangle 10 pixels per byte wide and pixelHeight tall, clipped to the surface, and
    // returns that width as the advance, so Measure and Draw always agree.
    int Draw(ISurface& target, TPoint<int> at, std::string_view text, int pixelHeight, uint32_t) override {
        for (int y = at.y; y < at.y + pixelHeight && y < target.GetHeight(); ++y) {
            for (int x = at.x; x < at.x + int(text.size()) * 10 && x < target.GetWidth(); ++x) {
                if (x >= 0 && y >= 0) target.GetRow(y)[size_t(x) * 4] = 0;  // blue byte 0
            }
        }
        return int(text.size()) * 10;
    }
    int Measure(std::string_view text, int) override { return int(text.size()) * 10; }
};

// Left 100, top 50, width 800, height 600; the last two equal 100 + 800 − 1 and 50 + 600 − 1.
constexpr TRect<int> kParent{100, 50, 800, 600, 899, 649};

class CDialogTest : public testing::Test {
protected:
    // Returns what CDialog::Show returns: false when the dialog opened. The callback counts
    // answers and keeps the last result and text.
    bool Show(const std::string& message, bool twoButtons, bool editable, uint32_t now = 1000) {
        SDialogRequest request;
        request.title = "Title";
        request.message = message;
        request.twoButtons = twoButtons;
        request.editable = editable;
        return m_dialog.Show(kParent, request,
                             [this](int result, const std::string& text) {
                                 ++m_answers;
                                 m_result = result;
                                 m_text = text;
                             },
                             now);
    }
    // Queues one key press and runs one Update at the given time, which is what the half-second
    // guard compares against.
    void Key(int code, uint32_t now) {
        m_window.QueueEvent({.kind = EInputEventKind::KeyPress, .code = code});
        m_dialog.Update(now);
    }
    void Type(const std::string& text, uint32_t now) {
        SInputEvent event{.kind = EInputEventKind::TextInput};
        event.text = text;
        m_window.QueueEvent(event);
        m_dialog.Update(now);
    }

    // Declaration order matters: the window reads from the scripted device and the dialog draws
    // through the window, so each must be constructed after what it uses.
    CScriptedInputDevice m_script{{800, 600}};
    CHeadlessDialogWindow m_window{&m_script};
    CDialog m_dialog{m_window, std::make_shared<CBlockText>()};
    int m_answers = 0;
    int m_result = -1;
    std::string m_text;
};

// Widths fit 10 pixels per byte plus 20, never below 22 bytes' worth: 40 bytes give 420 and
// anything shorter than 22 gives 240. Heights fit 60 plus 20 per line, so one line gives 80 and
// three give 120.
TEST(CDialogLayout, SizeFollowsTheLongestLineAndTheLineCount) {
    struct {
        const char* message;
        bool editable;
        int width;
        int height;
    } cases[] = {
        {"one\ntwo\nthree", false, 240, 120},                        // at most 22 bytes: 22 characters
        {"0123456789012345678901234567890123456789", false, 420, 80},  // 40 bytes
        {"", false, 240, 80},
        {"0123456789012345678901234567890123456789", true, 240, 80},  // a field is 22 wide
        {"a\n\n", false, 240, 120},                                   // n line feeds, n + 1 lines
    };
    for (const auto& c : cases) {
        const TPoint<int> size = CDialog::ClientSizeFor(c.message, c.editable);
        EXPECT_EQ(size.x, c.width) << c.message;
        EXPECT_EQ(size.y, c.height) << c.message;
    }
}

// Centred means x = 100 + (800 − 240) ÷ 2 = 380 and y = 50 + (600 − 120) ÷ 2 = 290; a second Show
// while one is open returns true.
TEST_F(CDialogTest, OpensCentredOverTheParentWithItsTitle) {
    ASSERT_FALSE(Show("one\ntwo\nthree", true, false));
    EXPECT_TRUE(m_window.IsOpen());
    EXPECT_EQ(m_window.Title(), "Title");
    EXPECT_EQ(m_window.ClientSize().x, 240);
    EXPECT_EQ(m_window.ClientSize().y, 120);
    EXPECT_EQ(m_window.ClientAt().x, 100 + (800 - 240) / 2);
    EXPECT_EQ(m_window.ClientAt().y, 50 + (600 - 120) / 2);
    EXPECT_TRUE(Show("again", false, false)) << "one dialog at a time";
    EXPECT_EQ(m_window.PictureSize().x, 240) << "drawn at once";
}

TEST_F(CDialogTest, ButtonsSitWhereTheLayoutSaysAndTheTextBoxFillsTheRest) {
    ASSERT_FALSE(Show("x", true, false));
    // 240 × 80: two buttons at x = (120 − 100) ÷ 2 = 10 and 10 + 120, top 40.
    EXPECT_EQ(m_dialog.GetButtonRect(CDialog::kOk).left, 10);
    EXPECT_EQ(m_dialog.GetButtonRect(CDialog::kCancel).left, 130);
    EXPECT_EQ(m_dialog.GetButtonRect(CDialog::kOk).top, 40);
    // 20 narrower than the 240-wide client.
    EXPECT_EQ(m_dialog.GetTextBoxRect().width, 220);
    EXPECT_EQ(m_dialog.GetTextBoxRect().height, 20);
    // Closed first, since Show fails while a dialog is open.
    m_dialog.Close();
    ASSERT_FALSE(Show("x", false, false));
    EXPECT_EQ(m_dialog.GetButtonRect(CDialog::kOk).left, 70);  // (240 − 100) ÷ 2
}

TEST_F(CDialogTest, TooLargeForTheParentIsCutToIt) {
    // Three lines want 240 × 120, so both sides are cut down to the parent's 200 × 70.
    const TRect<int> small{0, 0, 200, 70, 199, 69};
    SDialogRequest request;
    request.message = "a\nb\nc";
    ASSERT_FALSE(m_dialog.Show(small, request, nullptr, 0));
    EXPECT_EQ(m_window.ClientSize().x, 200);
    EXPECT_EQ(m_window.ClientSize().y, 70);
    m_dialog.Close();
    // Show also accepts a null callback.
    EXPECT_TRUE(m_dialog.Show(TRect<int>{}, request, nullptr, 0)) << "a parent without an area";
}

// Shown at 1000, a key at 1499 (499 ms later) is ignored and one at 1500 is accepted. Return
// answers 1, and a dialog without a field answers with its message as text.
TEST_F(CDialogTest, KeysWithinHalfASecondDoNothing) {
    ASSERT_FALSE(Show("Sure?", true, false, 1000));
    Key(kKeyReturn, 1499);
    EXPECT_EQ(m_answers, 0);
    EXPECT_TRUE(m_dialog.IsOpen());
    Key(kKeyReturn, 1500);
    EXPECT_EQ(m_answers, 1);
    EXPECT_EQ(m_result, 1);
    EXPECT_EQ(m_text, "Sure?");
    EXPECT_FALSE(m_window.IsOpen());
}

// Code 9 is the tab character; time 600 is past the guard from a show at 0. Focus goes OK, Cancel,
// text box, then back to OK.
TEST_F(CDialogTest, TabCyclesTheFocusAndSpacePressesTheFocusedButton) {
    ASSERT_FALSE(Show("x", true, false, 0));
    EXPECT_EQ(m_dialog.GetFocus(), CDialog::kOk);
    Key(9, 600);
    EXPECT_EQ(m_dialog.GetFocus(), CDialog::kCancel);
    Key(9, 600);
    EXPECT_EQ(m_dialog.GetFocus(), CDialog::kTextBox);
    Key(9, 600);
    EXPECT_EQ(m_dialog.GetFocus(), CDialog::kOk);
    Key(9, 600);
    Key(kKeySpace, 600);
    EXPECT_EQ(m_result, 0) << "Space on Cancel";
}

// Without Cancel the cycle has only two stops.
TEST_F(CDialogTest, TabWithoutCancelGoesBackToTheTextBox) {
    ASSERT_FALSE(Show("x", false, false, 0));
    Key(9, 600);
    EXPECT_EQ(m_dialog.GetFocus(), CDialog::kTextBox);
    Key(9, 600);
    EXPECT_EQ(m_dialog.GetFocus(), CDialog::kOk);
}

// An editable dialog starts with focus in the field and text input on. End moves the caret after
// the two starting letters; "i" is typed, Back removes it, then "ki" is typed.
TEST_F(CDialogTest, EscapeInATextFieldStillGivesTheTypedText) {
    ASSERT_FALSE(Show("Ao", true, true, 0));
    EXPECT_EQ(m_dialog.GetFocus(), CDialog::kTextBox);
    EXPECT_TRUE(m_window.IsTextInputStarted());
    Key(kKeyEnd, 600);  // the field starts with the caret before its text
    Type("i", 600);
    Key(kKeyBack, 600);
    Type("ki", 600);
    EXPECT_EQ(m_dialog.GetText(), "Aoki");
    Key(kKeyEscape, 600);
    EXPECT_EQ(m_result, 0);
    EXPECT_EQ(m_text, "Aoki");
}

// Clicks arrive as key presses with the left-button code and a point. Cancel spans from x = 130
// with top 40, so (135, 50) hits it, while x = 5 lies left of OK's 10.
TEST_F(CDialogTest, ClicksOnTheButtonsAnswer) {
    ASSERT_FALSE(Show("x", true, false, 0));
    SInputEvent click{.kind = EInputEventKind::KeyPress, .code = kKeyLeftButton};
    click.point = {5, 50};  // beside the buttons
    m_window.QueueEvent(click);
    m_dialog.Update(600);
    EXPECT_EQ(m_answers, 0);
    click.point = {135, 50};
    m_window.QueueEvent(click);
    m_dialog.Update(600);
    EXPECT_EQ(m_result, 0);
}

// Scripted answers apply at the first Update, with no half-second wait: the first sets the field
// to the scripted text and answers 1, the second answers while keeping the field's text, and once
// the script is used up nothing answers.
TEST_F(CDialogTest, ScriptedAnswersComeAtOnceAndReplaceTheFieldText) {
    std::string error;
    ASSERT_FALSE(m_script.Load("0 dialog text Hanako\n1 dialog ok\n", error)) << error;
    m_script.AdvanceFrame(1);
    ASSERT_FALSE(Show("Taro", true, true, 0));
    m_dialog.Update(10);
    EXPECT_EQ(m_result, 1);
    EXPECT_EQ(m_text, "Hanako");
    ASSERT_FALSE(Show("Taro", true, true, 20));
    m_dialog.Update(30);
    EXPECT_EQ(m_answers, 2);
    EXPECT_EQ(m_text, "Taro") << "ok keeps the field's text";
    ASSERT_FALSE(Show("Taro", true, true, 40));
    m_dialog.Update(50);
    EXPECT_EQ(m_answers, 2) << "no answer left: the dialog waits";
}

// Close hides the window without calling the callback, and later keys find no dialog to answer.
TEST_F(CDialogTest, ClosingDoesNotAnswer) {
    ASSERT_FALSE(Show("x", true, false, 0));
    m_dialog.Close();
    EXPECT_FALSE(m_window.IsOpen());
    Key(kKeyReturn, 5000);
    EXPECT_EQ(m_answers, 0);
}

TEST_F(CDialogTest, DrawsTheFaceTheBoxAndTheButtons) {
    ASSERT_FALSE(Show("x", true, false, 0));
    const std::vector<uint8_t>& picture = m_window.Picture();
    const int width = m_window.PictureSize().x;
    auto pixel = [&](int x, int y) {
        const uint8_t* p = &picture[(size_t(y) * size_t(width) + size_t(x)) * 4];
        // Bytes are stored blue, green, red per 4-byte pixel, so this packs them as 0xRRGGBB.
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    };
    EXPECT_EQ(pixel(2, 2), 0xF0F0F0u) << "the face";
    EXPECT_EQ(pixel(200, 25), 0xFFFFFFu) << "inside the text box";
    // OK spans x 10 to 110 from top 40, so (60, 42) lies inside it.
    EXPECT_EQ(pixel(60, 42), 0xE1E1E1u) << "inside the OK button";
}

}  // namespace

}  // namespace korvane
