// Window and system tags through the engine: caption, dialog (state 9 and
// the answer's variables), openbrowser's address check, file's operations
// and folder limits, and the tags accepted without effect.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/engine_shell.h"
#include "engine/expr/korvane_variables.h"
#include "engine/expr/variant.h"
#include "engine/tags/address_check.h"
#include "engine_fixture.h"

namespace korvane {

namespace {

// Records what the engine asked of its shell; a test answers the dialog.
class CFakeShell final : public IEngineShell {
public:
    // Each title the engine sets is kept in order for the test to compare.
    void SetTitle(const std::string& utf8Title) override { titles.push_back(utf8Title); }
    bool IsFullScreen() override { return fullScreen; }
    bool IsMinimised() override { return minimised; }
    // Returns true, changing nothing, when refuse is set; otherwise records the state and returns
    // false, so false means the switch took effect.
    bool SetFullScreen(bool on) override {
        if (refuse) return true;
        fullScreen = on;
        return false;
    }
    // Refuses with true while a dialog is already open or refuse is set; otherwise keeps the
    // request and its callback until Answer or CloseDialog.
    bool ShowDialog(const SDialogRequest& request, FDialogClosed onClose) override {
        if (open || refuse) return true;
        open = true;
        shown.push_back(request);
        m_onClose = std::move(onClose);
        return false;
    }
    // Dropping the callback means a later Answer finds nothing to call and stores no answer.
    void CloseDialog() override {
        open = false;
        m_onClose = nullptr;
    }
    bool IsDialogOpen() override { return open; }
    bool OpenAddress(const std::string& address) override {
        opened.push_back(address);
        return false;
    }
    // Moves the callback out and clears open before calling it, so a callback that shows another
    // dialog is accepted and its new callback is not overwritten.
    void Answer(int result, const std::string& text) {
        FDialogClosed onClose = std::move(m_onClose);
        open = false;
        if (onClose) onClose(result, text);
    }

    std::vector<std::string> titles;
    std::vector<SDialogRequest> shown;
    std::vector<std::string> opened;
    bool open = false;
    bool refuse = false;
    bool fullScreen = false;
    bool minimised = false;

private:
    FDialogClosed m_onClose;
};

class CWindowTagsTest : public CEngineTest {
protected:
    // Hands the fake shell to the engine before Boot, so the engine has its shell from the start;
    // Boot returning false is a successful start.
    CKorvane& Start(const std::string& script) {
        Write("main.iet", script);
        CKorvane& engine = Engine();
        engine.SetShell(&m_shell);
        EXPECT_FALSE(engine.Boot(false));
        return engine;
    }
    // Each frame advances the clock by 16, so the first call updates at 16, as m_now starts at 0.
    void Frames(CKorvane& engine, int count) {
        for (int i = 0; i < count; ++i) engine.Update(m_now += 16);
    }
    // The text <absent> tells a missing variable apart from one holding an empty string.
    std::string Text(CKorvane& engine, const char* name) {
        CVariant* value = engine.Variables().Find(name);
        return value ? value->GetString() : "<absent>";
    }
    // Returns -999 for a missing variable, a value no test here expects, so absence fails the
    // check.
    int32_t Int(CKorvane& engine, const char* name) {
        CVariant* value = engine.Variables().Find(name);
        return value ? value->GetInt() : -999;
    }
    // The file tags' relative names land in this current folder, as the file tests check on disk.
    std::string Folder() const { return std::filesystem::current_path().string(); }

    CFakeShell m_shell;
    uint32_t m_now = 0;
};

TEST_F(CWindowTagsTest, CaptionSetsTheWindowTitle) {
    CKorvane& engine = Start("[caption data=\"My game\"]\n[caption data=\"日本語\"]\n[stop]\n");
    Frames(engine, 1);
    EXPECT_THAT(m_shell.titles, testing::ElementsAre("My game", "日本語"));
}

TEST_F(CWindowTagsTest, DialogWaitsInState9UntilAnswered) {
    CKorvane& engine = Start(
        "[var name=f.after data=0]\n"
        "[dialog title=Question message=\"Continue?\" varname=f.answer]\n"
        "[var name=f.after data=1]\n[stop]\n");
    // Three frames pass and f.after stays 0: the line after the dialog does not run while the
    // engine waits.
    Frames(engine, 3);
    EXPECT_EQ(engine.GetState(), EState::Dialog);
    EXPECT_EQ(Int(engine, "f.after"), 0);
    ASSERT_EQ(m_shell.shown.size(), 1u);
    EXPECT_EQ(m_shell.shown[0].title, "Question");
    EXPECT_EQ(m_shell.shown[0].message, "Continue?");
    // A varname asks for an answer, so the dialog offers two buttons; with no textfield it is not
    // editable.
    EXPECT_TRUE(m_shell.shown[0].twoButtons);
    EXPECT_FALSE(m_shell.shown[0].editable);
    // The answer is stored at once, inside the callback, but the script only moves on at the next
    // frame.
    m_shell.Answer(0, "Continue?");
    EXPECT_EQ(Int(engine, "f.answer"), 0);
    Frames(engine, 1);
    EXPECT_EQ(Int(engine, "f.after"), 1);
    EXPECT_EQ(engine.GetState(), EState::Stopped);
}

TEST_F(CWindowTagsTest, DialogTextGoesToItsVariableEvenOnCancel) {
    CKorvane& engine = Start("[dialog message=Taro textfield=f.name varname=f.ok]\n[stop]\n");
    Frames(engine, 1);
    ASSERT_EQ(m_shell.shown.size(), 1u);
    EXPECT_TRUE(m_shell.shown[0].editable);
    EXPECT_EQ(m_shell.shown[0].message, "Taro");
    // Result 0 is the cancel, yet the typed text still reaches f.name.
    m_shell.Answer(0, "Hanako");
    EXPECT_EQ(Text(engine, "f.name"), "Hanako");
    EXPECT_EQ(Int(engine, "f.ok"), 0);
}

TEST_F(CWindowTagsTest, DialogTextIsCutToTheSizeInCharacters) {
    CKorvane& engine = Start("[dialog textfield=f.name textfieldsize=3]\n[stop]\n");
    Frames(engine, 1);
    // The size counts characters: the five kana take 15 bytes in UTF-8, and the first three, 9
    // bytes, are kept.
    m_shell.Answer(1, "あいうえお");
    EXPECT_EQ(Text(engine, "f.name"), "あいう");
}

TEST_F(CWindowTagsTest, DialogWithoutVariablesShowsOneButtonAndStoresNothing) {
    CKorvane& engine = Start("[dialog message=Hello]\n[var name=f.done data=1]\n[stop]\n");
    Frames(engine, 1);
    ASSERT_EQ(m_shell.shown.size(), 1u);
    // Without varname or textfield only one button is shown and nothing is stored.
    EXPECT_FALSE(m_shell.shown[0].twoButtons);
    EXPECT_FALSE(m_shell.shown[0].editable);
    m_shell.Answer(1, "Hello");
    Frames(engine, 1);
    EXPECT_EQ(Int(engine, "f.done"), 1);
}

TEST_F(CWindowTagsTest, WindowButtonDismissesTheDialogAsCancelWithEmptyText) {
    CKorvane& engine = Start(
        "[setonwindowbutton label=button]\n"
        "[dialog message=Taro textfield=f.name varname=f.ok]\n[stop]\n"
        "*button\n[var name=f.button data=1]\n[stop]\n");
    Frames(engine, 2);
    ASSERT_TRUE(m_shell.open);
    // The window button closes the open dialog as a cancel: f.ok gets 0 and f.name an empty
    // string, then the next frame runs the button label.
    EXPECT_TRUE(engine.OfferWindowButton(0));
    EXPECT_FALSE(m_shell.open);
    EXPECT_EQ(Int(engine, "f.ok"), 0);
    EXPECT_EQ(Text(engine, "f.name"), "");
    Frames(engine, 1);
    EXPECT_EQ(Int(engine, "f.button"), 1);
}

TEST_F(CWindowTagsTest, DialogThatCannotOpenWaitsForAWindowButton) {
    // With the shell refusing, the dialog never opens, and the engine stays in its dialog state
    // across five frames, waiting for a window button.
    m_shell.refuse = true;
    CKorvane& engine = Start("[dialog message=x varname=f.ok]\n[stop]\n");
    Frames(engine, 5);
    EXPECT_EQ(engine.GetState(), EState::Dialog);
}

// Accepted: http and https in any case with a host, and mailto with a recipient, non-ASCII hosts
// included; refused: other schemes, bare paths, text that is no address, backticks, spaces,
// control characters, a leading option, and an empty host or recipient.
TEST(AddressCheck, OpensOnlyWebAndMailAddresses) {
    struct {
        const char* address;
        bool openable;
    } cases[] = {
        {"http://example.com/", true},
        {"HTTPS://example.com/a?b=1&c=2", true},
        {"mailto:someone@example.com", true},
        {"https://例え.jp/", true},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"$(rm -rf ~)", false},
        {"http://example.com/`id`", false},
        {"http://example.com/ x", false},
        {"http://example.com/\n", false},
        {"-e http://example.com", false},
        {"http://", false},
        {"http:///etc/passwd", false},
        {"mailto:", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsOpenableAddress(c.address), c.openable) << c.address;
}

TEST_F(CWindowTagsTest, OpenBrowserHandsOnGoodAddressesAndReportsOthers) {
    CKorvane& engine = Start(
        "[openbrowser url=\"https://example.com/\"]\n"
        "[openbrowser url=\"file:///etc/passwd\"]\n[stop]\n");
    // Only the first address reaches the shell; the file address is left out and reported in the
    // log lines.
    Frames(engine, 1);
    EXPECT_THAT(m_shell.opened, testing::ElementsAre("https://example.com/"));
    EXPECT_THAT(Lines(), testing::Contains(testing::HasSubstr("開くことのできないアドレスです。")));
}

TEST_F(CWindowTagsTest, FileCopiesGameFilesIntoTheSaveFolder) {
    Write("source.txt", "copied bytes");
    CKorvane& engine = Start(
        "[file command=copy src=source.txt dst=\"out/deep\\\\copy.txt\"]\n"
        "[file command=copy src=missing.txt dst=never.txt]\n[stop]\n");
    // The backslash in the destination separates folders: the copy creates out and deep under the
    // current folder.
    Frames(engine, 1);
    std::ifstream copy(std::filesystem::current_path() / "out" / "deep" / "copy.txt", std::ios::binary);
    std::stringstream bytes;
    bytes << copy.rdbuf();
    EXPECT_EQ(bytes.str(), "copied bytes");
    // A missing source writes nothing at its destination and adds a report to the log lines.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "never.txt"));
    EXPECT_THAT(Lines(), testing::Contains(testing::HasSubstr("ファイルが見つかりません。")));
}

TEST_F(CWindowTagsTest, FileRefusesPathsLeavingTheFolders) {
    Write("source.txt", "x");
    const std::filesystem::path outside = std::filesystem::path(Folder()).parent_path() / "korvane-outside.txt";
    // Removing any file left there first keeps a leftover from an earlier run from failing the
    // check below.
    std::filesystem::remove(outside);
    CKorvane& engine = Start(
        "[file command=copy src=source.txt dst=\"../korvane-outside.txt\"]\n"
        "[file command=copy src=source.txt dst=\"" + outside.string() + "\"]\n"
        "[file command=delete target=\"../korvane-outside.txt\"]\n[stop]\n");
    Frames(engine, 1);
    EXPECT_FALSE(std::filesystem::exists(outside));
    int refusals = 0;
    for (const std::string& line : Lines()) {
        refusals += line.find("セーブフォルダとゲームフォルダの外") != std::string::npos ? 1 : 0;
    }
    // Three refusals: the copy through a parent folder, the copy to an absolute path outside, and
    // the delete through a parent folder.
    EXPECT_EQ(refusals, 3);
}

TEST_F(CWindowTagsTest, FileDeletesInsideTheFolder) {
    Write("old.txt", "x");
    CKorvane& engine = Start("[file command=delete target=old.txt]\n[file command=delete target=none.txt]\n[stop]\n");
    Frames(engine, 1);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "old.txt"));
    // Deleting a name that does not exist is quiet and logs nothing.
    EXPECT_TRUE(Lines().empty());
}

TEST_F(CWindowTagsTest, IgnoredTagsChangeAndReportNothing) {
    CKorvane& engine = Start(
        "[statusbar show=1]\n[vibrate time=100]\n[purchase id=x]\n[trophy id=7]\n"
        "[var name=f.done data=1]\n[stop]\n");
    // Each of the four tags is accepted, leaves no log line, and the script runs on to f.done.
    Frames(engine, 1);
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(Int(engine, "f.done"), 1);
}

TEST_F(CWindowTagsTest, WindowVarFunctionsAskTheShell) {
    m_shell.fullScreen = true;
    CKorvane& engine = Start(
        "[var name=f.full system=fullscreen]\n[var name=f.min system=minimize]\n[stop]\n");
    Frames(engine, 1);
    EXPECT_EQ(Int(engine, "f.full"), 1);
    EXPECT_EQ(Int(engine, "f.min"), 0);
    m_shell.fullScreen = false;
    m_shell.minimised = true;
    // A var block built on the spot and dispatched directly asks the shell again, so it sees
    // minimised now set.
    engine.Dispatch([] {
        CScriptBlock var("var", 0);
        var.SetAttribute("name", "f.min");
        var.SetAttribute("system", "minimize");
        return var;
    }(), false);
    EXPECT_EQ(Int(engine, "f.min"), 1);
}

// A settings screen's full-screen switch: exec sets the window's state by
// its mode or toggles it, and the fullscreen var function sees the change.
TEST_F(CWindowTagsTest, ExecFullscreenSwitchesTheWindow) {
    CKorvane& engine = Start(
        "[exec command=fullscreen mode=1]\n[var name=f.a system=fullscreen]\n"
        "[exec command=fullscreen]\n[var name=f.b system=fullscreen]\n"
        "[exec command=fullscreen]\n[exec command=fullscreen mode=1]\n[var name=f.c system=fullscreen]\n"
        "[exec command=fullscreen mode=0]\n[var name=f.d system=fullscreen]\n[stop]\n");
    // Trace: mode=1 sets full screen (f.a 1); no mode toggles it off (f.b 0); the next toggle
    // turns it on and mode=1 keeps it so (f.c 1); mode=0 turns it off (f.d 0).
    Frames(engine, 1);
    EXPECT_EQ(Int(engine, "f.a"), 1);
    EXPECT_EQ(Int(engine, "f.b"), 0);
    EXPECT_EQ(Int(engine, "f.c"), 1) << "mode=1 on a full-screen window keeps it full screen";
    EXPECT_EQ(Int(engine, "f.d"), 0);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(CWindowTagsTest, ExecFullscreenWarnsWhenTheWindowRefuses) {
    m_shell.refuse = true;
    CKorvane& engine = Start("[exec command=fullscreen mode=1]\n[var name=f.a system=fullscreen]\n[stop]\n");
    Frames(engine, 1);
    // The refused switch leaves the window as it was, so f.a reads 0, and a single warning line is
    // logged.
    EXPECT_EQ(Int(engine, "f.a"), 0);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_NE(Lines()[0].find("exec: fullscreen is not available"), std::string::npos) << Lines()[0];
}

TEST_F(CWindowTagsTest, GetFontListsTheInstalledFamilies) {
    CKorvane& engine = Start(
        "[var name=f.fonts system=get_font]\n[var name=f.vertical system=get_font vertical=1]\n[stop]\n");
    Frames(engine, 1);
    // The fonts every install of the engine brings (the setup script installs them).
    const int32_t count = Int(engine, "f.fonts.size");
    // Looks through the entries f.fonts.0 onward, counted by f.fonts.size, for any family name
    // holding IPA.
    bool gothic = false;
    for (int32_t i = 0; i < count; ++i) {
        gothic |= Text(engine, ("f.fonts." + std::to_string(i)).c_str()).find("IPA") != std::string::npos;
    }
    EXPECT_TRUE(gothic) << count << " families";
    // With vertical=1 the list comes back empty on this desktop.
    EXPECT_EQ(Int(engine, "f.vertical.size"), 0) << "no vertical faces on this desktop";
}

}  // namespace

}  // namespace korvane
