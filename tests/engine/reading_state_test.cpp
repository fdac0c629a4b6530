// The reading state on a software stage: click waits, auto mode, the skip
// modes, timed waits, hiding the window, the right-click subroutine, key
// and system event handlers, avoid and the window button.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "display/pointer_state.h"
#include "display/stage.h"
#include "display/tween_table.h"
#include "engine/stage_engine_fixture.h"
#include "engine/expr/korvane_variables.h"
#include "gfx/software_renderer.h"
#include "input/fake_input_device.h"
#include "platform/headless/headless_presenter.h"
#include "text/text_layer.h"

namespace korvane {
namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::Not;
using testing_input::FrameTime;

constexpr int kEnter = kKeyReturn;
constexpr int kShift = kKeyShift;
constexpr int kCtrl = kKeyControl;
constexpr int kSpace = kKeySpace;
// The scripts below name B as key 66 and C as key 67, so these offsets from kKeyA must give the
// same codes.
constexpr int kKeyB = kKeyA + 1;
constexpr int kKeyC = kKeyA + 2;
constexpr int kRightButton = kKeyRightButton;

class CReadingStateTest : public CStageEngineTest {
protected:
    // The starting log length is recorded so that Count sees only lines written by this engine,
    // even when a test restarts engines in a loop.
    CKorvane& Start(const std::string& script) {
        CKorvane& engine = StartOnStage(script, 2);
        m_firstLine = Lines().size();
        return engine;
    }
    // How many log lines of the current engine end in `text` (debugprint
    // writes "file(line): text").
    int Count(const std::string& text) {
        // Counting starts at m_firstLine and matches by suffix, so "file(line): after" counts for
        // ": after".
        return int(std::count_if(Lines().begin() + std::ptrdiff_t(m_firstLine), Lines().end(), [&](const std::string& line) {
            return line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0;
        }));
    }
    bool InputIgnored(CKorvane& engine) {
        const IPointerState* pointer = engine.Stage()->GetContext()->GetPointerState();
        // A stage without a pointer state counts as not ignoring input.
        return pointer && pointer->IsInputIgnored();
    }

    // This is an index into Lines(), set by Start.
    size_t m_firstLine = 0;
};

TEST_F(CReadingStateTest, ClickOnFinishedTextAdvancesWithoutMarkingAClickSkip) {
    // The text "あ" has no tween, so its appearance is already done when the click wait begins.
    CKorvane& engine = Start("[chgmsg id=msg]\nあ[@]\n[debugprint data=after]\n[stop]\n");
    RunTo(engine, 1);
    ASSERT_EQ(engine.GetState(), EState::ClickWait);
    ASSERT_TRUE(engine.CurrentTextLayer()->IsAppearanceDone());
    Press(engine, kEnter);
    EXPECT_EQ(Count(": after"), 1);
    EXPECT_EQ(engine.GetState(), EState::Stopped);
    // No wait flag was set and nothing appeared at once: the click cut nothing short.
    EXPECT_NE(Variable(engine, "s.clickskip"), "1");
}

// The alpha tween with delay=50 keeps the text appearing at frame 1. The first Enter only
// completes it, stays in the click wait and sets s.clickskip, and the second Enter advances.
TEST_F(CReadingStateTest, ClickWhileTextAppearsShowsItAllFirst) {
    CKorvane& engine = Start(
        "[chgmsg id=msg]\n[scetween mode=add type=in param=alpha diff=-255 time=400 delay=50]\n"
        "あいう[@]\n[debugprint data=after]\n[stop]\n");
    RunTo(engine, 1);
    std::shared_ptr<CTextLayer> layer = engine.CurrentTextLayer();
    ASSERT_FALSE(layer->IsAppearanceDone());
    Press(engine, kEnter);
    EXPECT_TRUE(layer->IsAppearanceDone());
    EXPECT_EQ(engine.GetState(), EState::ClickWait);
    EXPECT_EQ(Variable(engine, "s.clickskip"), "1");
    Press(engine, kEnter);
    EXPECT_EQ(Count(": after"), 1);
}

// s.automodewait is the pause in ms before auto mode advances from a finished click wait.
TEST_F(CReadingStateTest, AutoModeAdvancesAfterTheAutoModeWait) {
    CKorvane& engine = Start(
        "[automode allow=1]\n[var name=s.automodewait data=100]\n[chgmsg id=msg]\n"
        "あ[@]\n[debugprint data=second]\nい[@]\n[stop]\n");
    RunTo(engine, 1);
    Press(engine, kKeyA);  // frame 1: auto mode on (the action ends that frame)
    EXPECT_EQ(Variable(engine, "s.status.automode"), "1");
    // Frame 2 sees the complete text and sets the pause: FrameTime(2) + 100 ms = 133 ms,
    // which frame 8 (133 ms) reaches.
    RunTo(engine, 8);
    // RunTo(8) ends after frame 7, about 117 ms, which is still before the 133 ms deadline.
    EXPECT_EQ(Count(": second"), 0);
    RunTo(engine, 9);
    EXPECT_EQ(Count(": second"), 1);
    EXPECT_EQ(engine.GetState(), EState::ClickWait);
    // A click stops auto mode instead of advancing.
    Press(engine, kEnter);
    EXPECT_EQ(Variable(engine, "s.status.automode"), "0");
    // Forty frames with no input prove auto mode stays off and the wait holds.
    RunTo(engine, 40);
    EXPECT_EQ(engine.GetState(), EState::ClickWait);
}

// Without [automode allow=1], the A key leaves auto mode off, while SetAutoMode with its second
// argument true turns it on anyway.
TEST_F(CReadingStateTest, AutoModeNeedsToBeAllowed) {
    CKorvane& engine = Start("[chgmsg id=msg]\nあ[@]\n[stop]\n");
    RunTo(engine, 1);
    Press(engine, kKeyA);
    EXPECT_EQ(Variable(engine, "s.status.automode"), "0");
    engine.SetAutoMode(true, true);  // forced
    EXPECT_EQ(Variable(engine, "s.status.automode"), "1");
}

// Reads two click waits, jumps back over them, then reaches new text.
constexpr const char* kReadTwiceScript =
    "[chgmsg id=msg]\n"
    "[var name=f.pass data=0]\n"
    "*top\n"
    "一[@]\n"
    "二[@]\n"
    "[var name=f.pass data=\"$f.pass+1\"]\n"
    "[if estimate=\"$f.pass==1\"]\n"
    "[jump label=top]\n"
    "[/if]\n"
    "[debugprint data=unread]\n"
    "三[@]\n"
    "[debugprint data=end]\n"
    "[stop]\n";

TEST_F(CReadingStateTest, CommandSkipPassesReadClickWaitsAndStopsAtUnreadText) {
    struct SCase {
        const char* setting;
        bool reachesEnd;
    };
    // With the default setting, command skip stops at unread text and switches itself off. With
    // unread=1 it passes the unread text and reaches [stop].
    for (SCase c : {SCase{"", false}, SCase{"[skip unread=1]\n", true}}) {
        SCOPED_TRACE(c.setting);
        CKorvane& engine = Start(std::string(c.setting) + kReadTwiceScript);
        RunTo(engine, 1);
        // Two Enters read both click waits, and the jump brings the script back to the first one.
        Press(engine, kEnter);
        Press(engine, kEnter);
        // Second pass: the first click wait again, already read.
        ASSERT_EQ(engine.GetState(), EState::ClickWait);
        EXPECT_EQ(Variable(engine, "s.status.alreadyread"), "1");
        EXPECT_EQ(Count(": unread"), 0);
        Press(engine, kShift);  // command skip on; one click wait per frame after that
        // Four frames are enough for the two read waits, the debugprint and, with unread=1, the
        // unread wait as well.
        RunTo(engine, m_frame + 4);
        EXPECT_EQ(Count(": unread"), 1);
        EXPECT_EQ(Count(": end"), c.reachesEnd ? 1 : 0);
        // In the default case the skip is switched off, not merely paused, at the unread wait.
        EXPECT_EQ(Variable(engine, "s.status.commandskip"), c.reachesEnd ? "1" : "0");
        EXPECT_EQ(Variable(engine, "s.status.alreadyread"), "0");
        EXPECT_EQ(engine.GetState(), c.reachesEnd ? EState::Stopped : EState::ClickWait);
    }
}

TEST_F(CReadingStateTest, ShiftStopsCommandSkip) {
    CKorvane& engine = Start("[chgmsg id=msg]\nあ[@]\n[stop]\n");
    RunTo(engine, 1);
    // Command skip is switched on directly, so the Shift press below has to switch it off again.
    engine.SetCommandSkip(true, false);
    EXPECT_TRUE(engine.IsSkipping());
    Press(engine, kShift);
    EXPECT_FALSE(engine.IsSkipping());
    EXPECT_EQ(Variable(engine, "s.status.commandskip"), "0");
}

TEST_F(CReadingStateTest, ControlSkipRunsWhileHeldAndStopsAtRelease) {
    CKorvane& engine = Start(
        "[chgmsg id=msg]\n[debugprint data=m1]\nあ[@]\n[debugprint data=m2]\nあ[@]\n"
        "[debugprint data=m3]\nあ[@]\n[debugprint data=m4]\nあ[@]\n[debugprint data=m5]\n[stop]\n");
    RunTo(engine, 1);
    // Holding Ctrl skips one click wait per frame, so m2 shows after frame 1 and m3 after frame 2.
    m_device.down.set(kCtrl);
    RunTo(engine, 2);
    EXPECT_TRUE(engine.IsSkipping());
    EXPECT_EQ(Variable(engine, "s.status.controlskip"), "1");
    EXPECT_EQ(Count(": m2"), 1);
    RunTo(engine, 3);
    EXPECT_EQ(Count(": m3"), 1);
    // After release the engine stays at the third click wait: m3 was logged and m4 never is.
    m_device.down.reset(kCtrl);
    RunTo(engine, 10);
    EXPECT_FALSE(engine.IsSkipping());
    EXPECT_EQ(Variable(engine, "s.status.controlskip"), "0");
    EXPECT_EQ(Count(": m4"), 0);
    EXPECT_EQ(engine.GetState(), EState::ClickWait);
}

TEST_F(CReadingStateTest, SkipNotAllowedKeepsControlSkipOff) {
    CKorvane& engine = Start("[skip allow=0]\n[chgmsg id=msg]\nあ[@]\n[debugprint data=after]\n[stop]\n");
    // Ctrl is held from the very first frame, and still neither the skip nor the script advances
    // past the click wait.
    m_device.down.set(kCtrl);
    RunTo(engine, 5);
    EXPECT_FALSE(engine.IsSkipping());
    EXPECT_EQ(Count(": after"), 0);
}

TEST_F(CReadingStateTest, TimedWaitEndsAtItsDeadline) {
    CKorvane& engine = Start("[wait time=100]\n[debugprint data=after]\n[stop]\n");
    RunTo(engine, 6);  // frame 5 is at 83 ms
    EXPECT_EQ(engine.GetState(), EState::Waiting);
    EXPECT_EQ(Count(": after"), 0);
    // Frame 6 is exactly at the 100 ms deadline, which is enough to end the wait.
    RunTo(engine, 7);  // frame 6 is at 100 ms
    EXPECT_EQ(Count(": after"), 1);
}

TEST_F(CReadingStateTest, WaitsWhileSkippingDependOnInput) {
    struct SCase {
        int input;
        int framesUntilAfter;  // frames run before "after" is logged
    };
    // input 2 does not wait at all; input 1 is a click wait that the skip
    // ends in the next frame; input 0 waits its whole second (frame 60).
    for (SCase c : {SCase{2, 1}, SCase{1, 2}, SCase{0, 61}}) {
        SCOPED_TRACE(c.input);
        CKorvane& engine = Start("[wait time=1000 input=" + std::to_string(c.input) +
                                 "]\n[debugprint data=after]\n[stop]\n");
        m_device.down.set(kCtrl);
        // For input 2 this is RunTo(0), which runs no frame, so "after" cannot have been logged
        // yet.
        RunTo(engine, c.framesUntilAfter - 1);
        EXPECT_EQ(Count(": after"), 0);
        RunTo(engine, c.framesUntilAfter);
        EXPECT_EQ(Count(": after"), 1);
        // m_device belongs to the fixture and is shared by all cases, so Ctrl is released before
        // the next engine starts.
        m_device.down.reset(kCtrl);
    }
}

TEST_F(CReadingStateTest, WaitOnAMissingSoundChannelDoesNotWait) {
    // Even with input=1 the wait returns at once, so [stop] is reached within frame 1.
    CKorvane& engine = Start("[wait se=voice input=1]\n[debugprint data=after]\n[stop]\n");
    RunTo(engine, 1);
    EXPECT_EQ(Count(": after"), 1);
    EXPECT_EQ(engine.GetState(), EState::Stopped);
}

TEST_F(CReadingStateTest, WaitForTextEndsWhenTheTextHasAppeared) {
    CKorvane& engine = Start(
        "[chgmsg id=msg]\n[scetween mode=add type=in param=alpha diff=-255 time=100]\n"
        "あ\n[wait scenario=1]\n[debugprint data=after]\n[stop]\n");
    // "wait" does not show pending text: that is the job of "@", so the
    // text has no appearance running and the wait ends in the next frame.
    RunTo(engine, 1);
    EXPECT_EQ(engine.GetState(), EState::Waiting);
    RunTo(engine, 2);
    EXPECT_EQ(Count(": after"), 1);
}

TEST_F(CReadingStateTest, HideHidesTheWindowUntilTheShowAction) {
    Write("sub.iet", "*out\n[debugprint data=\"shown again\"]\n[return]\n");
    // window=bg names a layer that is created only after the [hide] tag. It is still hidden with
    // the text layer, so the name is looked up when hiding. The call=1 handler runs sub.iet's *out
    // once the window shows again.
    CKorvane& engine = Start(
        "[hide allow=1 window=bg]\n[lyc id=bg width=8 height=8 color=ff0000]\n"
        "[setonhideout file=sub.iet label=out call=1]\n[chgmsg id=msg]\nあ[@]\n[debugprint data=after]\n[stop]\n");
    RunTo(engine, 1);
    std::shared_ptr<CKorvaneLayer> background =
        std::dynamic_pointer_cast<CKorvaneLayer>(engine.Stage()->GetRoot()->FindChild("bg"));
    ASSERT_NE(background, nullptr);
    ASSERT_TRUE(background->GetVisible());
    Press(engine, kSpace);
    EXPECT_EQ(engine.GetState(), EState::WindowHidden);
    EXPECT_FALSE(engine.CurrentTextLayer()->GetVisible());
    EXPECT_FALSE(background->GetVisible());
    EXPECT_TRUE(InputIgnored(engine));
    // Enter also shows the window again, without advancing the click wait.
    Press(engine, kEnter);
    EXPECT_EQ(engine.GetState(), EState::ClickWait);
    EXPECT_TRUE(engine.CurrentTextLayer()->GetVisible());
    EXPECT_TRUE(background->GetVisible());
    EXPECT_FALSE(InputIgnored(engine));
    // The show handler ran once and returned without advancing the click wait, which is why
    // "after" is still missing.
    EXPECT_EQ(Count(": shown again"), 1);
    EXPECT_EQ(Count(": after"), 0);
    Press(engine, kEnter);
    EXPECT_EQ(Count(": after"), 1);
}

TEST_F(CReadingStateTest, HideIsOnlyOfferedWhenAllowed) {
    CKorvane& engine = Start("[chgmsg id=msg]\nあ[@]\n[stop]\n");
    RunTo(engine, 1);
    // Without [hide allow=1], Space neither hides the window nor advances the click wait.
    Press(engine, kSpace);
    EXPECT_EQ(engine.GetState(), EState::ClickWait);
    EXPECT_TRUE(engine.CurrentTextLayer()->GetVisible());
}

TEST_F(CReadingStateTest, RightClickEntersAndLeavesTheSubroutine) {
    // rclick.iet is the right-click script. It makes a call of its own and halts at *inner, and it
    // is left through *leave.
    Write("rclick.iet",
          "[debugprint data=menu]\n[call label=inner]\n*inner\n[stop]\n"
          "*leave\n[debugprint data=leaving]\n[return]\n");
    CKorvane& engine = Start("[rclick allow=1]\n[chgmsg id=msg]\nあ[@]\n[debugprint data=after]\n[stop]\n");
    RunTo(engine, 1);
    Press(engine, kRightButton);
    EXPECT_EQ(Count(": menu"), 1);
    EXPECT_TRUE(engine.ReadingState().inRightClick);
    EXPECT_EQ(engine.CallDepth(), 2u);  // the subroutine and a call inside it
    EXPECT_EQ(engine.ReadingState().rightClickNesting, 1);
    Press(engine, kRightButton);
    EXPECT_EQ(Count(": leaving"), 1);
    EXPECT_FALSE(engine.ReadingState().inRightClick);
    // One [return] from *leave ends both the inner call and the subroutine, because the engine
    // unwinds the whole right-click nesting.
    EXPECT_EQ(engine.CallDepth(), 0u);
    // Back in the click wait the subroutine interrupted.
    EXPECT_EQ(engine.GetState(), EState::ClickWait);
    EXPECT_EQ(Count(": after"), 0);
    Press(engine, kEnter);
    EXPECT_EQ(Count(": after"), 1);
}

TEST_F(CReadingStateTest, RightClickWhileTheRightClickScriptIsCurrentDoesNothing) {
    Write("rclick.iet", "[debugprint data=menu]\n[stop]\n*idle\n[stop]\n");
    // The caret already sits in rclick.iet, at *idle.
    CKorvane& engine = Start("[rclick allow=1]\n[jump file=rclick label=idle]\n");
    RunTo(engine, 1);
    ASSERT_EQ(engine.GetState(), EState::Stopped);
    Press(engine, kRightButton);
    EXPECT_EQ(Count(": menu"), 0);
    EXPECT_FALSE(engine.ReadingState().inRightClick);
    EXPECT_EQ(engine.CallDepth(), 0u);
}

TEST_F(CReadingStateTest, KeyHandlersFireOncePerPressOrWithKeyRepeat) {
    struct SCase {
        const char* repeat;
        bool repeats;
    };
    for (SCase c : {SCase{"", true}, SCase{" keyrepeat=1", true}, SCase{" keyrepeat=0", false}}) {
        SCOPED_TRACE(c.repeat);
        CKorvane& engine = Start(std::string("[setonpush key=66 label=pushed call=1") + c.repeat +
                                 "]\n[stop]\n*pushed\n[debugprint data=pushed]\n[return]\n");
        // The handler runs as a call and returns, so the engine ends stopped with no open calls.
        RunTo(engine, 1);
        // Held for 50 frames (833 ms): past the 500 ms repeat delay.
        m_device.down.set(kKeyB);
        RunTo(engine, 51);
        m_device.down.reset(kKeyB);
        // Two more frames after release let the last handler call finish.
        RunTo(engine, 53);
        if (c.repeats) {
            // Only a lower bound is checked, since the number of repeats depends on the repeat
            // interval.
            EXPECT_GT(Count(": pushed"), 3);
        } else {
            EXPECT_EQ(Count(": pushed"), 1);
        }
        EXPECT_EQ(engine.GetState(), EState::Stopped);
        EXPECT_EQ(engine.CallDepth(), 0u);
    }
}

TEST_F(CReadingStateTest, DelonpushRemovesTheKeyHandler) {
    CKorvane& engine = Start(
        "[setonpush key=66 label=pushed call=1]\n[delonpush key=66]\n[stop]\n*pushed\n[debugprint data=pushed]\n[return]\n");
    RunTo(engine, 1);
    Press(engine, kKeyB);
    EXPECT_EQ(Count(": pushed"), 0);
}

TEST_F(CReadingStateTest, AutoModeSlotsRunInTheFileThatSetThem) {
    Write("other.iet", "[stop]\n");
    // The handlers are set in the main script, which then jumps to other.iet. They must still run
    // from the main script's labels and afterwards return the caret to other.iet.
    CKorvane& engine = Start(
        "[automode allow=1]\n[setonautomodein label=in call=1]\n[setonautomodeout label=out call=1]\n"
        "[jump file=other.iet]\n*in\n[debugprint data=\"in $\"]\n[return]\n*out\n[debugprint data=out]\n[return]\n");
    RunTo(engine, 1);
    ASSERT_EQ(engine.GetState(), EState::Stopped);
    engine.SetAutoMode(true, false);
    EXPECT_EQ(Variable(engine, "s.status.automode"), "1");
    RunTo(engine, 2);
    EXPECT_EQ(Count(": in $"), 1);
    EXPECT_EQ(engine.GetState(), EState::Stopped);
    EXPECT_EQ(engine.Caret().file, "other.iet");
    engine.SetAutoMode(true, false);  // unchanged: no second run
    // Switching auto mode off runs the out handler once on the next frame.
    engine.SetAutoMode(false, false);
    RunTo(engine, 3);
    EXPECT_EQ(Count(": in $"), 1);
    EXPECT_EQ(Count(": out"), 1);
}

TEST_F(CReadingStateTest, SlotsRaisedWhileTheWindowIsHiddenRunWhenItShows) {
    CKorvane& engine = Start(
        "[automode allow=1]\n[hide allow=1]\n[setonautomodein label=in call=1]\n"
        // Only C shows the window: the default keys would stop auto mode instead.
        "[keyconfig role=4 keys=67]\n[chgmsg id=msg]\nあ[@]\n[stop]\n"
        "*in\n[debugprint data=in]\n[return]\n");
    RunTo(engine, 1);
    Press(engine, kSpace);
    ASSERT_EQ(engine.GetState(), EState::WindowHidden);
    engine.SetAutoMode(true, false);
    // While the window is hidden, the auto-mode-in handler stays pending and does not run.
    RunTo(engine, m_frame + 2);
    EXPECT_EQ(Count(": in"), 0);
    Press(engine, kKeyC);
    EXPECT_EQ(Variable(engine, "s.status.automode"), "1");
    // Once C shows the window, the pending handler runs on the next frame.
    RunTo(engine, m_frame + 1);
    EXPECT_EQ(Count(": in"), 1);
}

TEST_F(CReadingStateTest, WindowButtonGoesToItsHandler) {
    struct SCase {
        const char* setup;
        bool avoid;
        bool taken;
        bool runs;
    };
    // `taken` is what OfferWindowButton returns and `runs` is whether the handler logs. Avoid mode
    // with windowbutton=0 takes the button without running the handler, 1 refuses it, and 2 leaves
    // avoid mode and runs the handler.
    const SCase cases[] = {
        {"", false, false, false},                                              // no handler
        {"[setonwindowbutton label=button call=1]\n", false, true, true},       // handler
        {"[setonwindowbutton label=button call=1]\n[avoid file=x.png windowbutton=0]\n", true, true, false},
        {"[setonwindowbutton label=button call=1]\n[avoid file=x.png windowbutton=1]\n", true, false, false},
        {"[setonwindowbutton label=button call=1]\n[avoid file=x.png windowbutton=2]\n", true, true, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.setup);
        CKorvane& engine = Start(std::string(c.setup) +
                                 "[stop]\n*button\n[debugprint data=\"$'button '+s.status.windowbutton\"]\n[return]\n");
        RunTo(engine, 1);
        // The [avoid] tag only configures avoid mode; SetAvoid enters it.
        if (c.avoid) engine.SetAvoid(true);
        // The argument comes back in s.status.windowbutton, hence ": button 2".
        EXPECT_EQ(engine.OfferWindowButton(2), c.taken);
        RunTo(engine, 2);
        EXPECT_EQ(Count(": button 2"), c.runs ? 1 : 0);
        // Mode 2 leaves avoid mode to run the handler; 0 and 1 keep it.
        EXPECT_EQ(Variable(engine, "s.status.avoid"), c.avoid && !c.runs ? "1" : "0");
    }
}

TEST_F(CReadingStateTest, CloseWhileHiddenShowsTheWindowAndRunsTheHandler) {
    CKorvane& engine = Start(
        "[hide allow=1]\n[setonwindowbutton label=button call=1]\n[chgmsg id=msg]\nあ[@]\n[stop]\n"
        "*button\n[debugprint data=\"$'button '+s.status.windowbutton\"]\n[return]\n");
    RunTo(engine, 1);
    Press(engine, kSpace);
    ASSERT_EQ(engine.GetState(), EState::WindowHidden);
    // Offering the button while hidden shows the window at once. The handler runs on the next
    // frame and returns to the click wait.
    EXPECT_TRUE(engine.OfferWindowButton(0));
    EXPECT_TRUE(engine.CurrentTextLayer()->GetVisible());
    RunTo(engine, m_frame + 1);
    EXPECT_EQ(Count(": button 0"), 1);
    EXPECT_EQ(engine.GetState(), EState::ClickWait);
}

TEST_F(CReadingStateTest, AvoidKeysShowThePictureAndHoldTheScript) {
    // The roles 15 and 16 are bound to B and C. The test shows that B enters avoid mode even with
    // a missing picture, and that C leaves it.
    CKorvane& engine = Start(
        "[keyconfig role=15 keys=66]\n[keyconfig role=16 keys=67]\n[avoid file=missing.png]\n"
        "[wait time=50]\n[debugprint data=after]\n[stop]\n");
    RunTo(engine, 1);
    Press(engine, kKeyB);
    EXPECT_EQ(Variable(engine, "s.status.avoid"), "1");
    EXPECT_TRUE(InputIgnored(engine));
    RunTo(engine, 20);  // well past the wait: no script runs under the picture
    EXPECT_EQ(Count(": after"), 0);
    Press(engine, kKeyC);
    EXPECT_EQ(Variable(engine, "s.status.avoid"), "0");
    EXPECT_FALSE(InputIgnored(engine));
    // The held [wait] resumes once avoid mode ends, and "after" follows on the next frame.
    RunTo(engine, m_frame + 1);
    EXPECT_EQ(Count(": after"), 1);
}

TEST_F(CReadingStateTest, BootResetsTheReadingStateButKeepsTheWindowButtonSlot) {
    CKorvane& engine = Start(
        "[automode allow=1]\n[rclick allow=1]\n[skip allow=0]\n[setonwindowbutton label=button]\n"
        "[setonautomodein label=in]\n[stop]\n*button\n[stop]\n*in\n[stop]\n");
    RunTo(engine, 1);
    engine.SetAutoMode(true, false);
    // Boot clears auto mode, the allow flags and the auto-mode slot, and skipAllowed goes back to
    // true after [skip allow=0]. The window-button slot survives, so the offer below is still
    // taken.
    ASSERT_FALSE(engine.Boot(true));
    EXPECT_FALSE(engine.ReadingState().autoMode);
    EXPECT_FALSE(engine.ReadingState().autoModeAllowed);
    EXPECT_FALSE(engine.ReadingState().rightClickAllowed);
    EXPECT_TRUE(engine.ReadingState().skipAllowed);
    EXPECT_TRUE(engine.ReadingState().slots[kEventAutoModeIn].GetName().empty());
    EXPECT_EQ(Variable(engine, "s.status.automode"), "0");
    EXPECT_TRUE(engine.OfferWindowButton(0));
}

}  // namespace
}  // namespace korvane
