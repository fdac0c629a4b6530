// Tests of the interpreter: the script loop, dispatch, macros, control flow
// and the log.
#include "engine/korvane.h"

#include "engine/engine_fixture.h"
#include "engine/expr/korvane_variables.h"
#include "engine/tags/tag_attributes.h"

namespace korvane {
namespace {

using testing::ElementsAre;

TEST_F(CEngineTest, AScriptWithoutWaitsRunsToItsEndInTheFirstFrame) {
    CKorvane& engine = Run("[debugprint data=one]\n; a comment\n[debugprint data=two]\n");
    EXPECT_EQ(engine.GetState(), EState::Exit);
    EXPECT_THAT(Lines(), ElementsAre("main.iet(1): one", "main.iet(3): two"));
}

// With no call to return from, [return] ends the game at once.
TEST_F(CEngineTest, ReturnAtTheTopLevelEndsTheGame) {
    CKorvane& engine = Run("[return]\n[debugprint data=never]\n");
    EXPECT_EQ(engine.GetState(), EState::Exit);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(CEngineTest, LogLinesAreIndentedByTheCallDepth) {
    Write("sub.iet", "[debugprint data=one]\n[call label=deeper]\n[return]\n*deeper\n[debugprint data=two]\n[return]\n");
    Run("[call file=sub.iet]\n[debugprint data=zero]\n");
    // Two spaces per call level: sub.iet runs at level 1 and its label call at level 2.
    EXPECT_THAT(Lines(), ElementsAre("  sub.iet(1): one", "    sub.iet(5): two", "main.iet(2): zero"));
}

// main.iet's debugprint reaches the built-in even though macro.iet defines *debugprint.
TEST_F(CEngineTest, ABuiltInBeatsAMacroOfTheSameName) {
    Write("macro.iet", "*debugprint\n[debugprint data=macro]\n[return]\n");
    Run("[debugprint data=builtin]\n");
    EXPECT_THAT(Lines(), ElementsAre("main.iet(1): builtin"));
}

TEST_F(CEngineTest, MacroAttributesAreLocalsThatVanishAfterReturn) {
    Write("macro.iet", "*greet\n[debugprint data=\"$'hello '+who\"]\n[return]\n");
    CKorvane& engine = Run("[greet who=world]\n[debugprint data=$who]\n");
    // who exists only in the macro's scope; outside it $who reads as 0.
    EXPECT_THAT(Lines(), ElementsAre("  macro.iet(2): hello world", "main.iet(2): 0"));
    EXPECT_EQ(engine.CallDepth(), 0u);
    EXPECT_EQ(engine.Variables().ScopeCount(), 0u);
}

TEST_F(CEngineTest, TheMacroFileAddedLastWins) {
    Write("macro.iet", "*greet\n[debugprint data=first]\n[return]\n");
    Write("more.iet", "*greet\n[debugprint data=second]\n[return]\n");
    // macroadd makes more.iet's greet win; macrodel brings back the one from macro.iet.
    Run("[greet]\n[macroadd file=more.iet]\n[greet]\n[macrodel file=more.iet]\n[greet]\n");
    EXPECT_THAT(Lines(), ElementsAre("  macro.iet(2): first", "  more.iet(2): second", "  macro.iet(2): first"));
}

TEST_F(CEngineTest, ConditionsReadTheirValueAsADecimalInteger) {
    struct SCase {
        const char* estimate;
        bool body;
    } cases[] = {{"0", false}, {"abc", false}, {"0x10", false}, {"1", true}, {"2", true}, {"-1", true}};
    for (const SCase& c : cases) {
        Write("main.iet", std::string("[if estimate=\"") + c.estimate + "\"]\n[debugprint data=body]\n[/if]\n"
                                                                       "[debugprint data=after]\n");
        CKorvane& engine = Engine();
        ASSERT_FALSE(engine.Boot(false));
        // Lines() keeps the output of earlier cases, so only lines added by this frame are
        // compared.
        size_t before = Lines().size();
        engine.Update(0);
        std::vector<std::string> lines(Lines().begin() + long(before), Lines().end());
        if (c.body) {
            EXPECT_THAT(lines, ElementsAre("main.iet(2): body", "main.iet(4): after")) << c.estimate;
        } else {
            EXPECT_THAT(lines, ElementsAre("main.iet(4): after")) << c.estimate;
        }
    }
}

TEST_F(CEngineTest, ElseIfElseAndLoopsRunTheirCompiledJumps) {
    Run("[var name=f.n data=0]\n"
        "[loop estimate=\"$f.n<3\"]\n"
        "[var name=f.n data=\"$f.n+1\"]\n"
        "[if estimate=\"$f.n==1\"]\n[debugprint data=one]\n"
        "[elseif estimate=\"$f.n==2\"]\n[debugprint data=two]\n"
        "[else]\n[debugprint data=\"$'other '+f.n\"]\n[/if]\n"
        "[/loop]\n[debugprint data=done]\n");
    EXPECT_THAT(Lines(), ElementsAre("main.iet(5): one", "main.iet(7): two", "main.iet(9): other 3",
                                     "main.iet(12): done"));
}

TEST_F(CEngineTest, TagBuildsAndRunsACommand) {
    // tag splits its text at commas into a command name, then an attribute name and its value; a
    // name without a value and an empty text both give the parameter error, and an escaped comma
    // stays in the value as in "a,b".
    Run("[tag data=\"debugprint,data,hello\"]\n[tag data=\"debugprint,data\"]\n[tag data=\"\"]\n"
        // The parser takes one backslash of an attribute value; the second reaches the tag.
        "[tag data=\"debugprint,data,a\\\\,b\"]\n");
    ASSERT_EQ(Lines().size(), 4u);
    EXPECT_EQ(Lines()[0], "main.iet(1): hello");
    EXPECT_EQ(Lines()[1], "main.iet(2): [tag data=\"debugprint,data\"] パラメータが不正です。");
    EXPECT_EQ(Lines()[2], "main.iet(3): [tag data=\"\"] パラメータが不正です。");
    EXPECT_EQ(Lines()[3], "main.iet(4): a,b");
}

TEST_F(CEngineTest, AJumpToAMissingLabelInAMacroIsReportedAndExecutionContinues) {
    Write("macro.iet", "*broken\n[jump label=nowhere]\n[debugprint data=\"still here\"]\n[return]\n");
    CKorvane& engine = Run("[broken]\n[debugprint data=back]\n");
    // The failed jump is only reported: the macro goes on at its next line and returns normally.
    EXPECT_THAT(Lines(), ElementsAre("  macro.iet(2): [jump label=\"nowhere\"] 指定された場所は見つかりません。",
                                     "  macro.iet(3): still here", "main.iet(2): back"));
    EXPECT_EQ(engine.GetState(), EState::Exit);
}

TEST_F(CEngineTest, UnknownTagsAreReported) {
    Run("[nosuchtag a=1]\n");
    EXPECT_THAT(Lines(), ElementsAre("main.iet(1): [nosuchtag a=\"1\"] 未知のタグ、または未定義のマクロです。"));
}

// "sub" is completed to sub.iet; "other" exists under that exact name, so it is used as written
// and other.iet is never read; label none is missing in sub.iet, so that call is reported instead
// of made.
TEST_F(CEngineTest, CallsAndJumpsAcrossFilesCompleteTheExtension) {
    Write("sub.iet", "[debugprint data=start]\n*entry\n[debugprint data=entry]\n[return]\n");
    Write("other", "[debugprint data=exact]\n[return]\n");
    Write("other.iet", "[debugprint data=completed]\n[return]\n");
    CKorvane& engine = Run("[call file=sub label=entry]\n[call file=sub]\n[call file=other]\n[call file=sub.iet label=none]\n");
    EXPECT_THAT(Lines(), ElementsAre("  sub.iet(3): entry", "  sub.iet(1): start", "  sub.iet(3): entry",
                                     "  other(1): exact",
                                     "main.iet(4): [call file=\"sub.iet\" label=\"none\"] 指定された場所は見つかりません。"));
    // The failed call left no frame open.
    EXPECT_EQ(engine.CallDepth(), 0u);
}

TEST_F(CEngineTest, TheTraceShowsEachCommandWithItsEvaluatedAttributes) {
    Run("[var name=f.x data=5]\n[debugprint level=9 data=\"$f.x*2\"]\n*label\n", 1, 3);
    // Each traced command shows its attributes as evaluated; an expression shows its source
    // followed by its value, and the label line is not traced.
    EXPECT_THAT(Lines(), ElementsAre("main.iet(1): [var name=\"f.x\" data=\"5\"]",
                                     "main.iet(2): [debugprint level=\"9\" data=\"$f.x*2\"(10)]"));
}

TEST_F(CEngineTest, DebugModeAndLevelGateTheLog) {
    // level=0 hides prints of level 1, mode=0 hides everything, and mode=2 sends lines to the
    // buffer instead of the log output.
    CKorvane& engine = Run("[debugprint data=shown]\n[debug level=0]\n[debugprint level=1 data=hidden]\n"
                           "[debugprint data=level0]\n[debug mode=0]\n[debugprint data=off]\n[debug mode=2 level=2]\n"
                           "[debugprint data=buffered]\n");
    EXPECT_THAT(Lines(), ElementsAre("main.iet(1): shown", "main.iet(4): level0"));
    // TakeLogBuffer empties the buffer, so a second call returns nothing.
    EXPECT_EQ(engine.TakeLogBuffer(), "main.iet(8): buffered\n");
    EXPECT_EQ(engine.TakeLogBuffer(), "");
}

TEST_F(CEngineTest, StopWaitsAndExitEnds) {
    CKorvane& engine = Run("[debugprint data=a]\n[stop]\n[debugprint data=b]\n", 3);
    EXPECT_EQ(engine.GetState(), EState::Stopped);
    EXPECT_THAT(Lines(), ElementsAre("main.iet(1): a"));
}

TEST_F(CEngineTest, PostedCallbacksRunOnceAtTheNextFrame) {
    Write("main.iet", "[stop]\n");
    CKorvane& engine = Engine();
    ASSERT_FALSE(engine.Boot(false));
    int runs = 0;
    engine.PostCallback([&runs] { ++runs; });
    // Posting runs nothing; the first Update runs the callback and the second does not repeat it.
    EXPECT_EQ(runs, 0);
    engine.Update(0);
    engine.Update(16);
    EXPECT_EQ(runs, 1);
}

TEST_F(CEngineTest, ResetRestartsFromTheBootScriptKeepingGlobals) {
    // Traced: g.count goes 0, 1, 2 across two resets; each reset restarts main.iet and clears
    // f.local, so the third pass prints 2/0.
    CKorvane& engine = Run("[if estimate=\"$g.count<2\"]\n[var name=g.count data=\"$g.count+1\"]\n"
                           "[var name=f.local data=1]\n[reset]\n[/if]\n"
                           "[debugprint data=\"$g.count+'/'+f.local\"]\n");
    EXPECT_THAT(Lines(), ElementsAre("main.iet(6): 2/0"));
    EXPECT_EQ(engine.GetState(), EState::Exit);
}

TEST_F(CEngineTest, SystemVariablesAreSetWhenTheEngineStartsAndBoots) {
    Run("[debugprint data=\"$s.engineversion+' '+s.bgmvol+' '+s.automodewait+' '+s.status.automode\"]\n");
    EXPECT_THAT(Lines(), ElementsAre("main.iet(1): 2544 1000 1000 0"));
}

// The reset happens one call deep; the restart must drop that frame and its scope. On the second
// pass g.resets is 1, so sub.iet returns normally.
TEST_F(CEngineTest, ResetInsideCallsDropsTheirScopes) {
    Write("sub.iet", "[if estimate=\"$g.resets==0\"]\n[var name=g.resets data=1]\n[reset]\n[/if]\n[return]\n");
    CKorvane& engine = Run("[call file=sub.iet]\n[debugprint data=\"$'depth after reset: '+g.resets\"]\n");
    EXPECT_EQ(engine.Variables().ScopeCount(), 0u);
    EXPECT_EQ(engine.CallDepth(), 0u);
    EXPECT_THAT(Lines(), ElementsAre("main.iet(2): depth after reset: 1"));
}

// A filter returning true consumes the command, so "eaten" never prints. Commands built by tag are
// offered too, which is why the list ends with the built debugprint.
TEST_F(CEngineTest, TheTagFilterMayConsumeCommands) {
    Write("main.iet", "[debugprint data=kept]\n[debugprint data=eaten]\n[tag data=\"debugprint,data,built\"]\n");
    CKorvane& engine = Engine();
    std::vector<std::string> offered;
    engine.SetTagFilter([&offered](CScriptBlock& command) {
        offered.push_back(command.GetName());
        return AttrText(command, "data") == "eaten";
    });
    ASSERT_FALSE(engine.Boot(false));
    engine.Update(0);
    EXPECT_THAT(Lines(), ElementsAre("main.iet(1): kept", "main.iet(3): built"));
    EXPECT_THAT(offered, ElementsAre("debugprint", "debugprint", "tag", "debugprint"));
}

TEST_F(CEngineTest, DebugSkipRunsThroughWaitsUpToItsTarget) {
    Write("main.iet", "[stop]\n[debugprint data=one]\n[stop]\n[debugprint data=two]\n[stop]\n[debugprint data=three]\n");
    CKorvane& engine = Engine();
    ASSERT_FALSE(engine.Boot(false));
    // Caret indexes count from 0, so the stops sit at 0, 2 and 4; the skip runs through stops
    // before index 4, halts at that one and clears the target.
    engine.SetDebugSkipTarget(4);
    engine.Update(0);
    EXPECT_EQ(engine.GetState(), EState::Stopped);  // the stop at index 4 waits again
    EXPECT_EQ(engine.Caret().index, 5);
    EXPECT_EQ(engine.DebugSkipTarget(), -1);
    EXPECT_THAT(Lines(), ElementsAre("main.iet(2): one", "main.iet(4): two"));
}

TEST_F(CEngineTest, BootFailsWithoutTheBootScript) {
    CKorvane& engine = Engine();
    // Boot returns true on failure, here because main.iet is missing.
    EXPECT_TRUE(engine.Boot(false));
}

TEST_F(CEngineTest, DebugReloadPicksUpEditedScripts) {
    Write("main.iet", "[debugprint data=old]\n[stop]\n");
    CKorvane& engine = Engine();
    std::vector<std::string> dialogs;
    engine.SetMessageFunction([&](const std::string& caption, const std::string&) { dialogs.push_back(caption); });
    ASSERT_FALSE(engine.Boot(false));
    engine.Update(0);
    Write("main.iet", "[debugprint data=new]\n[debugprint data=edited]\n[debugreload dialog=0]\n[debugreload]\n");
    // ReloadAll keeps the caret at index 2 of the new text; Jump with empty file and label then
    // starts the file from its first line.
    engine.ReloadAll();
    ASSERT_EQ(engine.Caret().index, 2);  // positions stay as indexes
    engine.Jump("", "");
    engine.Update(16);
    EXPECT_THAT(Lines(), ElementsAre("main.iet(1): old", "main.iet(1): new", "main.iet(2): edited"));
    // Only the [debugreload] without dialog=0 shows a dialog.
    EXPECT_THAT(dialogs, ElementsAre("デバッグ"));
}

}  // namespace
}  // namespace korvane
