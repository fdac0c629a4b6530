// Tests of the printed text entry: what it prints, editing, composition, candidates and commit.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "input/fake_input_device.h"
#include "input/ime.h"

namespace korvane {
namespace {

using testing_input::CFakeInputDevice;
using testing_input::KeyPress;
using testing_input::Text;

// Records the view calls as one text: plain prints as they are, underlined
// ones in <u>...</u>, new lines as "\n", a page clear as "|".
class CRecordingView final : public IImeView {
public:
    std::string log;
    // Assigns instead of appending, so after any redraw that begins with a page clear, the log
    // holds only the latest page, starting with "|".
    void ClearPageNow() override { log = "|"; }
    void Print(const std::string& text, bool underline) override {
        log += underline ? "<u>" + text + "</u>" : text;
    }
    void NewLine() override { log += "\n"; }
};

// Collects every text passed to OnChange and counts OnCommit calls, so tests can check both what
// was reported and how often. The view is created here and handed to the entry only when Start is
// called.
class CImeRig {
public:
    CImeRig() : m_ime(m_device) {
        m_ime.SetOnChange([this](const std::string& text) { changes.push_back(text); });
        m_ime.SetOnCommit([this] { ++commits; });
        m_view = std::make_shared<CRecordingView>();
    }
    CIme& Ime() { return m_ime; }
    CFakeInputDevice& Device() { return m_device; }
    const std::string& Shown() const { return m_view->log; }
    void Start(std::string text) { m_ime.Start(m_view, std::move(text)); }

    std::vector<std::string> changes;
    int commits = 0;

private:
    // Declared before m_ime, so the device is already constructed when the initialiser list passes
    // it to CIme.
    CFakeInputDevice m_device;
    CIme m_ime;
    std::shared_ptr<CRecordingView> m_view;
};

// Start clears the page and prints the text followed by the "_" cursor mark. It reports the
// starting text once through OnChange. End stops text input and empties the text.
TEST(CIme, StartShowsTheTextAndStartsTextInput) {
    CImeRig rig;
    rig.Start("名前");
    EXPECT_TRUE(rig.Device().textInput);
    EXPECT_EQ(rig.Shown(), "|名前_");
    EXPECT_EQ(rig.changes, std::vector<std::string>{"名前"});
    rig.Ime().End();
    EXPECT_FALSE(rig.Device().textInput);
    EXPECT_EQ(rig.Ime().GetText(), "");
}

// Backspace removes a whole character. The multi-byte "あ" goes in one press, not byte by byte, and
// a press on empty text leaves it empty. An unhandled key such as Space returns false.
TEST(CIme, TypingAndBackspaceEditWholeCharacters) {
    CImeRig rig;
    rig.Start("");
    EXPECT_TRUE(rig.Ime().HandleEvent(Text(EInputEventKind::TextInput, "aあ")));
    EXPECT_EQ(rig.Shown(), "|aあ_");
    EXPECT_TRUE(rig.Ime().HandleEvent(KeyPress(kKeyBack)));
    EXPECT_EQ(rig.Ime().GetText(), "a");
    rig.Ime().HandleEvent(KeyPress(kKeyBack));
    rig.Ime().HandleEvent(KeyPress(kKeyBack));  // nothing left to remove
    EXPECT_EQ(rig.Ime().GetText(), "");
    EXPECT_EQ(rig.Shown(), "|_");
    // Control characters are not entered.
    rig.Ime().HandleEvent(Text(EInputEventKind::TextInput, std::string("x\x01\x1Dy", 4)));
    EXPECT_EQ(rig.Ime().GetText(), "xy");
    EXPECT_FALSE(rig.Ime().HandleEvent(KeyPress(kKeySpace)));
}

// The composition is printed underlined after the entered text. Committing it with TextInput
// replaces it with the chosen characters and empties it, but this does not fire OnCommit; only
// Enter does.
TEST(CIme, CompositionIsShownUnderlinedUntilCommitted) {
    CImeRig rig;
    rig.Start("a");
    rig.Ime().HandleEvent(Text(EInputEventKind::TextEditing, "かな"));
    EXPECT_EQ(rig.Shown(), "|a<u>かな</u>_");
    // While composing, Enter and Backspace belong to the input method.
    EXPECT_FALSE(rig.Ime().HandleEvent(KeyPress(kKeyReturn)));
    EXPECT_FALSE(rig.Ime().HandleEvent(KeyPress(kKeyBack)));
    rig.Ime().HandleEvent(Text(EInputEventKind::TextInput, "仮名"));
    EXPECT_EQ(rig.Shown(), "|a仮名_");
    EXPECT_EQ(rig.Ime().GetComposition(), "");
    EXPECT_EQ(rig.commits, 0);
}

// SetCandidates with index 1 makes the second candidate the composition. A second line lists each
// candidate followed by a space, with the selected one in brackets. An empty TextEditing clears
// both the composition and the candidate list.
TEST(CIme, CandidatesListWithTheSelectedOneBracketed) {
    CImeRig rig;
    rig.Start("");
    rig.Ime().HandleEvent(Text(EInputEventKind::TextEditing, "き"));
    rig.Ime().SetCandidates({"木", "気", "機"}, 1);
    EXPECT_EQ(rig.Ime().GetComposition(), "気");
    EXPECT_EQ(rig.Shown(), "|<u>気</u>\n木 [気] 機 ");
    rig.Ime().HandleEvent(Text(EInputEventKind::TextEditing, ""));
    EXPECT_TRUE(rig.Ime().GetCandidates().empty());
    EXPECT_EQ(rig.Shown(), "|_");
}

// Enter returns true, commits once and reports the final text once. After that the entry refuses
// everything: both text and another Enter return false, and the text stays "ab".
TEST(CIme, EnterCommitsOnceAndLaterInputIsIgnored) {
    CImeRig rig;
    rig.Start("ab");
    rig.changes.clear();
    EXPECT_TRUE(rig.Ime().HandleEvent(KeyPress(kKeyReturn)));
    EXPECT_EQ(rig.commits, 1);
    EXPECT_EQ(rig.changes, std::vector<std::string>{"ab"});
    EXPECT_TRUE(rig.Ime().IsCommitted());
    EXPECT_FALSE(rig.Ime().HandleEvent(Text(EInputEventKind::TextInput, "c")));
    EXPECT_FALSE(rig.Ime().HandleEvent(KeyPress(kKeyReturn)));
    EXPECT_EQ(rig.commits, 1);
    EXPECT_EQ(rig.Ime().GetText(), "ab");
}

// With Alt held, Enter is left unhandled (false), so no commit happens.
TEST(CIme, AltEnterDoesNotCommit) {
    CImeRig rig;
    rig.Start("");
    EXPECT_FALSE(rig.Ime().HandleEvent(KeyPress(kKeyReturn, kModAlt)));
    EXPECT_EQ(rig.commits, 0);
}

}  // namespace
}  // namespace korvane
