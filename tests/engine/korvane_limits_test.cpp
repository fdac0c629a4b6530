// Tests of the interpreter's bounds: call depth, nested tag commands, the
// per-frame command budget and failures caught at the command boundary.
#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>

#include "engine/engine_fixture.h"
#include "engine/korvane.h"
#include "engine/expr/korvane_variables.h"
#include "engine/script_limits.h"

namespace korvane {
namespace {

using testing::ElementsAre;

// A log line without the indentation of the call depth, and that depth.
struct SIndentedLine {
    // Number of two-space indents before the text; the log indents each call level by two spaces.
    size_t depth = 0;
    std::string text;
};

// Counts the leading spaces and halves them: "    x" gives depth 2 and text "x"; a line of only
// spaces, or an empty one, gives its whole length as the count and an empty text.
SIndentedLine SplitIndent(const std::string& line) {
    size_t spaces = line.find_first_not_of(' ');
    if (spaces == std::string::npos) spaces = line.size();
    return {spaces / 2, line.substr(spaces)};
}

// In both cases the recursion never ends by itself; the engine must report the limit once at the
// failing command, drop every frame and go on after the outermost call.
TEST_F(CEngineTest, RecursionStopsAtTheCallDepthLimitAndUnwinds) {
    const struct {
        const char* what;
        const char* macroFile;
        const char* main;
        const char* failing;  // the command reported at the limit
    } cases[] = {
        {"a label calling itself", "",
         "[call label=deeper]\n[debugprint data=back]\n[exit]\n*deeper\n[call label=deeper]\n[return]\n",
         "main.iet(5): [call label=\"deeper\"] "},
        {"a macro using itself", "*again\n[again]\n[return]\n", "[again]\n[debugprint data=back]\n",
         "macro.iet(2): [again] "},
    };
    for (const auto& c : cases) {
        ClearLines();
        Write("macro.iet", c.macroFile);
        CKorvane& engine = Run(c.main);
        ASSERT_EQ(Lines().size(), 2u) << c.what;
        SIndentedLine error = SplitIndent(Lines()[0]);
        // The report is indented by kMaxCallDepth levels, so it is made with the deepest frames
        // still on the stack.
        EXPECT_EQ(error.depth, kMaxCallDepth) << c.what;
        EXPECT_EQ(error.text, c.failing + LimitMessage(ELimit::CallDepth)) << c.what;
        EXPECT_EQ(Lines()[1], "main.iet(2): back") << c.what;
        EXPECT_EQ(engine.GetState(), EState::Exit) << c.what;
        EXPECT_EQ(engine.CallDepth(), 0u) << c.what;
        // Macro calls open variable scopes; unwinding must pop them together with the call frames.
        EXPECT_EQ(engine.Variables().ScopeCount(), 0u) << c.what;
    }
}

TEST_F(CEngineTest, CallsUpToTheDepthLimitRunAndAMissingLabelThereIsStillNotFound) {
    // Exactly kMaxCallDepth nested calls succeed; at that depth a call of a
    // missing label reports the missing label, not the depth.
    Run("[call label=deeper]\n[debugprint data=$f.depth]\n[exit]\n"
        "*deeper\n[var name=f.depth data=$f.depth+1]\n[if estimate=$f.depth<" +
        std::to_string(kMaxCallDepth) + "]\n[call label=deeper]\n[else]\n[call label=nowhere]\n[/if]\n[return]\n");
    // f.depth is a game variable, not a local, so each entry of *deeper raises it once: after
    // kMaxCallDepth calls the else branch calls the missing label from the deepest frame.
    ASSERT_EQ(Lines().size(), 2u);
    SIndentedLine missing = SplitIndent(Lines()[0]);
    EXPECT_EQ(missing.depth, kMaxCallDepth);
    EXPECT_EQ(missing.text, "main.iet(9): [call label=\"nowhere\"] 指定された場所は見つかりません。");
    EXPECT_EQ(Lines()[1], "main.iet(2): " + std::to_string(kMaxCallDepth));
}

// The first pair nests two tags, which the limit allows. f.t holds the text "tag,data,$f.t", so
// each tag it builds evaluates f.t again and builds itself anew until the nesting limit stops it.
TEST_F(CEngineTest, ATagThatBuildsItselfStopsAtTheNestingLimit) {
    Run("[var name=f.inner data=\"debugprint,data,nested\"]\n[var name=f.outer data=\"tag,data,$f.inner\"]\n"
        "[tag data=$f.outer]\n"
        "[var name=f.t data=\"tag,data,$f.t\"]\n[tag data=$f.t]\n[debugprint data=after]\n");
    EXPECT_THAT(Lines(), ElementsAre("main.iet(3): nested",
                                     "main.iet(5): [tag data=\"tag,data,$f.t\"] " + LimitMessage(ELimit::TagNesting),
                                     "main.iet(6): after"));
}

// Each frame runs at most the budget's number of commands; the script then
// goes on where it stopped. The end of the script is one step more.
TEST_F(CEngineTest, AFrameRunsAtMostItsCommandBudget) {
    constexpr int kCommands = 10;
    std::string script;
    for (int i = 0; i < kCommands; ++i) script += "[debugprint data=" + std::to_string(i) + "]\n";
    // Traced for budget 3: frames 1 to 4 leave the caret at 3, 6, 9 and 10, and frame 4 has spent
    // 12 steps, at least the 11 needed, so it ends the script. Budget 10 reaches index 10 in frame
    // 1 but ends only in frame 2.
    for (uint32_t budget : {1u, 3u, 10u, 11u}) {
        SCOPED_TRACE(budget);
        SetFrameCommandBudget(budget);
        Write("main.iet", script);
        CKorvane& engine = Engine(1);
        ASSERT_FALSE(engine.Boot(false));
        size_t printed = 0;
        for (uint32_t frame = 1; engine.GetState() != EState::Exit; ++frame) {
            ASSERT_LE(frame, kCommands + 1u);
            engine.Update(frame * 16);
            printed = std::min<size_t>(printed + budget, kCommands);
            EXPECT_EQ(engine.Caret().index, int32_t(printed));
            uint32_t steps = frame * budget;
            EXPECT_EQ(engine.GetState() == EState::Exit, steps >= kCommands + 1u) << "frame " << frame;
        }
    }
}

// With 100 commands a frame, the first frame stops inside the loop; f.n must then grow in each
// frame until the loop ends and the final print runs.
TEST_F(CEngineTest, ALoopWithoutWaitsEndsEachFrameAndFinishesLater) {
    SetFrameCommandBudget(100);
    CKorvane& engine = Run("[loop estimate=$f.n<1000]\n[var name=f.n data=$f.n+1]\n[/loop]\n"
                           "[debugprint data=\"$'done '+f.n\"]\n",
                           1, 2);
    int32_t previous = engine.Variables().GetInt("f.n");
    EXPECT_GT(previous, 0);
    EXPECT_LT(previous, 1000);
    EXPECT_EQ(engine.GetState(), EState::Running);
    int frames = 1;
    while (engine.GetState() != EState::Exit && frames < 1000) {
        engine.Update(uint32_t(frames++ * 16));
        int32_t now = engine.Variables().GetInt("f.n");
        EXPECT_TRUE(now > previous || engine.GetState() == EState::Exit);
        previous = now;
    }
    EXPECT_EQ(engine.GetState(), EState::Exit);
    EXPECT_GT(frames, 10);  // 1000 turns of at least three commands, 100 commands a frame
    // The warning comes once for the whole run of spent frames.
    EXPECT_THAT(Lines(), ElementsAre(FrameBudgetMessage(100), "main.iet(4): done 1000"));
}

// 1200 is a multiple of both 2 and 3, so each frame ends on a turn boundary and adds the same
// count to f.n: 400 turns if a turn is three commands, 600 if two.
TEST_F(CEngineTest, ARunawayLoopKeepsFramesComing) {
    SetFrameCommandBudget(1200);  // whole turns of two or three commands
    CKorvane& engine = Run("*top\n[var name=f.n data=$f.n+1]\n[jump label=top]\n");
    int32_t first = engine.Variables().GetInt("f.n");
    engine.Update(16);
    int32_t second = engine.Variables().GetInt("f.n");
    engine.Update(32);
    int32_t third = engine.Variables().GetInt("f.n");
    EXPECT_EQ(engine.GetState(), EState::Running);
    EXPECT_GT(first, 0);
    EXPECT_EQ(second, 2 * first);  // the same turns in every frame
    EXPECT_EQ(third, 3 * first);
    EXPECT_THAT(Lines(), ElementsAre(FrameBudgetMessage(1200)));
}

TEST_F(CEngineTest, AllocationFailuresInACommandAreReportedAndTheScriptGoesOn) {
    CKorvane& engine = Engine();
    // The filter runs before dispatch; returning false lets a command go on to its normal
    // handling, so only the two throwing names fail.
    engine.SetTagFilter([](CScriptBlock& command) -> bool {
        if (command.GetName() == "toomuch") throw std::bad_alloc();
        if (command.GetName() == "toolong") throw std::length_error("basic_string::_M_create");
        return false;
    });
    Write("main.iet", "[toomuch size=9]\n[toolong]\n[debugprint data=after]\n");
    ASSERT_FALSE(engine.Boot(false));
    engine.Update(0);
    EXPECT_EQ(engine.GetState(), EState::Exit);
    EXPECT_THAT(Lines(), ElementsAre("main.iet(1): [toomuch size=\"9\"] " + OutOfMemoryMessage(),
                                     "main.iet(2): [toolong] " + OutOfMemoryMessage(), "main.iet(3): after"));
}

TEST_F(CEngineTest, AllocationFailuresOutsideCommandsEndTheFrameOnly) {
    CKorvane& engine = Run("[stop]\n");
    // The callback throws outside any command, at the next frame; only that frame ends, with an
    // unlocated report, and the stop state survives.
    engine.PostCallback([] { throw std::bad_alloc(); });
    engine.Update(16);
    engine.Update(32);
    EXPECT_EQ(engine.GetState(), EState::Stopped);
    EXPECT_THAT(Lines(), ElementsAre(OutOfMemoryMessage()));
}

TEST_F(CEngineTest, ErrorReportsOfHugeAttributesAreCutToTheLogLimit) {
    CKorvane& engine = Engine();
    engine.SetTagFilter([](CScriptBlock& command) -> bool {
        if (command.GetName() == "huge") throw std::bad_alloc();
        return false;
    });
    Write("main.iet", "[huge data=$f.s]\n");
    ASSERT_FALSE(engine.Boot(false));
    // Set after Boot and before the first frame, which is when the command reads $f.s.
    engine.Variables().SetString("f.s", std::string(3 * CKorvane::kMaxLogMessage, 'x'));
    engine.Update(0);
    ASSERT_EQ(Lines().size(), 1u);
    std::string expected = "main.iet(1): [huge data=\"" + std::string(3 * CKorvane::kMaxLogMessage, 'x');
    // The cut falls inside the long attribute, so neither the closing quote nor the out-of-memory
    // text appears.
    EXPECT_EQ(Lines()[0], expected.substr(0, CKorvane::kMaxLogMessage));
}

}  // namespace
}  // namespace korvane
