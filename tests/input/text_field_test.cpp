// Tests of the single-line text field's editing rules, change reports and commit guard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/fake_input_device.h"
#include "input/text_field.h"

namespace korvane {
namespace {

using testing_input::CFakeInputDevice;
using testing_input::KeyPress;
using testing_input::Text;

// Builds a text field on a fake input device and records every callback: each reported text in
// order, plus counts of commits and close requests.
class CFieldRig {
public:
    // The member order matters here: m_device is declared before m_field, so the device already
    // exists when the field is constructed with a reference to it.
    CFieldRig() : m_field(m_device) {
        m_field.SetOnChange([this](const std::string& text) { changes.push_back(text); });
        m_field.SetOnCommit([this] { ++commits; });
        m_field.SetOnCloseRequest([this] { ++closeRequests; });
    }
    CTextField& Field() { return m_field; }
    CFakeInputDevice& Device() { return m_device; }
    // The default time of 5000 is far past the commit guard for fields created at time 0, so Enter
    // commits unless a test passes an earlier time.
    bool Key(int code, uint8_t modifiers = 0, uint32_t now = 5000) {
        return m_field.HandleEvent(KeyPress(code, modifiers), now);
    }
    bool Type(const std::string& text) { return m_field.HandleEvent(Text(EInputEventKind::TextInput, text), 5000); }

    std::vector<std::string> changes;
    int commits = 0;
    int closeRequests = 0;

private:
    CFakeInputDevice m_device;
    CTextField m_field;
};

// Calling Create a second time moves the field and the device's input rectangle, but keeps the
// first text and creation time. Neither call reports a change.
TEST(CTextField, CreateShowsTheInitialTextAndMovesLater) {
    CFieldRig rig;
    rig.Field().Create(TRect<int>::FromSize(10, 20, 300, 24), "初期", 100);
    EXPECT_EQ(rig.Field().GetText(), "初期");
    EXPECT_EQ(rig.Field().GetCaret(), 0u);
    EXPECT_TRUE(rig.Device().textInput);
    EXPECT_EQ(rig.Device().inputRect.left, 10);
    rig.Field().Create(TRect<int>::FromSize(50, 60, 200, 30), "ignored", 900);
    EXPECT_EQ(rig.Field().GetText(), "初期");
    EXPECT_EQ(rig.Field().GetRect().width, 200);
    EXPECT_EQ(rig.Field().GetCreationTime(), 100u);
    EXPECT_EQ(rig.Device().inputRect.top, 60);
    EXPECT_TRUE(rig.changes.empty());
}

// A change is reported with the text as it was before each typed character and before Back. Left
// reports nothing, and so does the last Delete, even though it removes the remaining "a".
TEST(CTextField, ChangeReportsTheTextBeforeEachCharacter) {
    CFieldRig rig;
    rig.Field().Create(TRect<int>::FromSize(0, 0, 100, 20), "", 0);
    rig.Type("a");
    rig.Type("b");
    rig.Key(kKeyBack);
    rig.Key(kKeyLeft);     // a key, not a character: no report
    rig.Key(kKeyDelete);
    EXPECT_EQ(rig.changes, (std::vector<std::string>{"", "a", "ab"}));
    EXPECT_EQ(rig.Field().GetText(), "");
}

// The field is created at 2000. Enter at 2500 and at 3000 (500 and 1000 ms later) is handled but
// does not commit. At 3001 (1001 ms) it commits, so the guard needs strictly more than 1000 ms.
TEST(CTextField, EnterCommitsOnlyAfterTheFirstSecond) {
    CFieldRig rig;
    rig.Field().Create(TRect<int>::FromSize(0, 0, 100, 20), "x", 2000);
    EXPECT_TRUE(rig.Key(kKeyReturn, 0, 2500));
    EXPECT_TRUE(rig.Key(kKeyReturn, 0, 3000));
    EXPECT_EQ(rig.commits, 0);
    EXPECT_TRUE(rig.Key(kKeyReturn, 0, 3001));
    EXPECT_EQ(rig.commits, 1);
    // Each Enter still reported the text, and none of them entered a character.
    EXPECT_EQ(rig.changes, (std::vector<std::string>{"x", "x", "x"}));
    EXPECT_EQ(rig.Field().GetText(), "x");
}

TEST(CTextField, CaretAndSelectionEditing) {
    CFieldRig rig;
    rig.Field().Create(TRect<int>::FromSize(0, 0, 100, 20), "", 0);
    rig.Type("abあc");
    // The caret is a byte offset: a and b take 1 byte each, あ takes 3, and c takes 1, giving 6.
    EXPECT_EQ(rig.Field().GetCaret(), 6u);  // after the three-byte character and c
    rig.Key(kKeyLeft);
    rig.Key(kKeyLeft, kModShift);  // selects あ
    // Shift+Left from offset 5 moves back across the whole three-byte character, to 2.
    EXPECT_EQ(rig.Field().GetSelectionBegin(), 2u);
    EXPECT_EQ(rig.Field().GetSelectionEnd(), 5u);
    rig.Type("X");  // replaces the selection
    EXPECT_EQ(rig.Field().GetText(), "abXc");
    rig.Key(kKeyHome);
    rig.Key(kKeyDelete);
    EXPECT_EQ(rig.Field().GetText(), "bXc");
    // After Home and Delete the caret sits at 0, so Shift+End selects all of "bXc" and Back
    // removes it.
    rig.Key(kKeyEnd, kModShift);
    rig.Key(kKeyBack);
    EXPECT_EQ(rig.Field().GetText(), "");
    rig.Type("12");
    rig.Key(kKeyA, kModControl);
    EXPECT_EQ(rig.Field().GetSelectionBegin(), 0u);
    EXPECT_EQ(rig.Field().GetSelectionEnd(), 2u);
    rig.Key(kKeyRight);  // collapses the selection at its end
    EXPECT_EQ(rig.Field().GetCaret(), 2u);
    EXPECT_EQ(rig.Field().GetSelectionBegin(), rig.Field().GetSelectionEnd());
    rig.Key(kKeyRight);
    rig.Key(kKeyDelete);  // at the end: nothing
    EXPECT_EQ(rig.Field().GetText(), "12");
}

TEST(CTextField, AltKeysAreSwallowedAndAltF4AsksToClose) {
    CFieldRig rig;
    rig.Field().Create(TRect<int>::FromSize(0, 0, 100, 20), "", 0);
    // Alt+Return at 9000 would pass the guard, yet it is swallowed without a commit.
    EXPECT_TRUE(rig.Key(kKeyReturn, kModAlt, 9000));
    EXPECT_EQ(rig.commits, 0);
    EXPECT_TRUE(rig.Key(kKeyF4, kModAlt));
    EXPECT_EQ(rig.closeRequests, 1);
    // F4 without Alt is not handled at all.
    EXPECT_FALSE(rig.Key(kKeyF4));
}

TEST(CTextField, CompositionHoldsKeysUntilItEnds) {
    CFieldRig rig;
    rig.Field().Create(TRect<int>::FromSize(0, 0, 100, 20), "", 0);
    rig.Field().HandleEvent(Text(EInputEventKind::TextEditing, "にほん"), 5000);
    EXPECT_EQ(rig.Field().GetComposition(), "にほん");
    // While a composition is open, Return is not handled and does not commit, even long after the
    // guard.
    EXPECT_FALSE(rig.Key(kKeyReturn, 0, 9000));
    // Text input ends the composition and inserts the committed string in its place.
    rig.Type("日本");
    EXPECT_EQ(rig.Field().GetComposition(), "");
    EXPECT_EQ(rig.Field().GetText(), "日本");
    EXPECT_EQ(rig.commits, 0);
}

TEST(CTextField, TextStopsAtTheLimitOnACharacterBoundary) {
    CFieldRig rig;
    rig.Field().Create(TRect<int>::FromSize(0, 0, 100, 20), std::string(CTextField::kMaxTextBytes - 2, 'a'), 0);
    rig.Key(kKeyEnd);
    // The character is dropped whole rather than split into a partial byte sequence.
    rig.Type("あ");  // three bytes do not fit in two
    EXPECT_EQ(rig.Field().GetText().size(), CTextField::kMaxTextBytes - 2);
    // Only "bc" fits in the two bytes left, so the last three bytes are the final filler 'a'
    // followed by "bc", and 'd' is dropped.
    rig.Type("bcd");
    EXPECT_EQ(rig.Field().GetText().size(), CTextField::kMaxTextBytes);
    EXPECT_EQ(rig.Field().GetText().substr(CTextField::kMaxTextBytes - 3), "abc");
}

// Before Create, both text and keys return false and no change is reported.
TEST(CTextField, NothingIsHandledBeforeCreation) {
    CFieldRig rig;
    EXPECT_FALSE(rig.Type("a"));
    EXPECT_FALSE(rig.Key(kKeyReturn));
    EXPECT_TRUE(rig.changes.empty());
}

}  // namespace
}  // namespace korvane
