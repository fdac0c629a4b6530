// Tests of CCoverageRecorder fed by the interpreter: labels reached by
// jumps, calls and falling through, lines of the commands that ran, and
// choices offered and taken, matched to the registration that made them.
#include "engine/coverage_recorder.h"

#include "engine/stage_engine_fixture.h"

namespace korvane {
namespace {

constexpr int kKeyB = 66;
constexpr int kKeyC = 67;

class CCoverageRecorderTest : public CStageEngineTest {
protected:
    // Boots main.iet with the recorder attached (nothing has run yet).
    CKorvane& Start(const std::string& script) {
        CKorvane& engine = StartOnStage(script, 2);
        engine.SetCoverageRecorder(&m_recorder);
        return engine;
    }
    const SFileCoverage& File(const std::string& name) {
        static const SFileCoverage kNone;
        auto found = m_recorder.Coverage().files.find(name);
        return found == m_recorder.Coverage().files.end() ? kNone : found->second;
    }

    CCoverageRecorder m_recorder;
};

TEST_F(CCoverageRecorderTest, LabelsAndLinesOfTheWayTaken) {
    Write("sub.iet",
          "*entry\n"
          "[return]\n"
          "*unused\n"
          "[debugprint data=unused]\n"
          "*tail\n");  // names the end of the file
    CKorvane& engine = Start(
        "*top\n"
        "[jump label=far]\n"
        "*skipped\n"
        "[debugprint data=never]\n"
        "*far\n"
        "[call file=sub.iet label=entry]\n"
        "*fallen\n"
        "[jump file=sub.iet label=tail]\n");
    RunTo(engine, 2);
    ASSERT_EQ(engine.GetState(), EState::Exit);
    EXPECT_EQ(File("main.iet").labels, (std::set<std::string>{"far", "fallen", "top"}));
    EXPECT_EQ(File("main.iet").lines, (std::set<int32_t>{2, 6, 8}));
    EXPECT_EQ(File("sub.iet").labels, (std::set<std::string>{"entry", "tail"}));
    EXPECT_EQ(File("sub.iet").lines, (std::set<int32_t>{2}));
    EXPECT_TRUE(File("main.iet").choices.empty());
}

// Two registrations share a tag and a line in two files; the handler a key
// runs is matched to its own by the label it holds (an expression's value
// for the one written with `$`), never to the one that ran last.
TEST_F(CCoverageRecorderTest, TakenChoicesFindTheirRegistration) {
    Write("other.iet",
          "[var name=f.where data=c_pressed][setonpush key=67 keyrepeat=0 file=other.iet label=$f.where]\n"
          "[return]\n"
          "*c_pressed\n"
          "[debugprint data=c]\n"
          "[stop]\n");
    CKorvane& engine = Start(
        "[setonpush key=66 keyrepeat=0 label=b_pressed]\n"
        "[call file=other.iet]\n"
        "[stop]\n"
        "*b_pressed\n"
        "[debugprint data=b]\n"
        "[stop]\n");
    RunTo(engine, 1);
    ASSERT_EQ(engine.GetState(), EState::Stopped);
    const SChoiceKey mainKey{1, "setonpush", "", "b_pressed"};
    const SChoiceKey otherKey{1, "setonpush", "other.iet", "$f.where"};
    ASSERT_EQ(File("main.iet").choices.count(mainKey), 1u);
    ASSERT_EQ(File("other.iet").choices.count(otherKey), 1u);
    EXPECT_TRUE(File("main.iet").choices.at(mainKey).offered);
    EXPECT_TRUE(File("main.iet").choices.at(mainKey).taken.empty());

    // B first: the registration of other.iet ran last and its label is an
    // expression, but main.iet's is written as the label the handler holds.
    Press(engine, kKeyB);
    RunTo(engine, m_frame + 2);
    EXPECT_EQ(File("main.iet").choices.at(mainKey).taken, (std::set<SChoiceTarget>{{"main.iet", "b_pressed"}}));
    EXPECT_TRUE(File("other.iet").choices.at(otherKey).taken.empty());

    Press(engine, kKeyC);
    RunTo(engine, m_frame + 2);
    EXPECT_EQ(File("other.iet").choices.at(otherKey).taken,
              (std::set<SChoiceTarget>{{"other.iet", "c_pressed"}}));
    EXPECT_EQ(File("main.iet").choices.at(mainKey).taken.size(), 1u);
    EXPECT_EQ(File("main.iet").labels, (std::set<std::string>{"b_pressed"}));
    EXPECT_EQ(File("other.iet").labels, (std::set<std::string>{"c_pressed"}));
}

// A handler whose target cannot be found moved nowhere: nothing is taken.
TEST_F(CCoverageRecorderTest, AFailedJumpTakesNothing) {
    CKorvane& engine = Start("[setonpush key=66 keyrepeat=0 label=missing]\n[stop]\n");
    RunTo(engine, 1);
    Press(engine, kKeyB);
    RunTo(engine, m_frame + 2);
    const SChoiceKey key{1, "setonpush", "", "missing"};
    ASSERT_EQ(File("main.iet").choices.count(key), 1u);
    EXPECT_TRUE(File("main.iet").choices.at(key).taken.empty());
}

TEST(CoverageChoices, WhichCommandsAreChoices) {
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> attributes;
        bool choice;
    } kCases[] = {
        {"link", {{"label", "a"}}, true},
        {"link", {{"file", "b.iet"}}, true},
        {"link", {}, false},  // plain text styling, no target
        {"lyevent", {{"id", "btn"}, {"type", "click"}, {"label", "a"}}, true},
        {"lyevent", {{"id", "btn"}, {"handler", "debugprint"}}, false},
        {"setonclick", {{"id", "btn"}, {"label", "a"}}, true},
        {"setonpush", {{"key", "13"}, {"label", "a"}}, true},
        {"setonrollover", {{"id", "btn"}, {"label", "a"}}, true},
        {"lytween", {{"id", "x"}, {"label", "a"}}, false},       // the engine's own event
        {"setonautomodein", {{"label", "a"}}, false},              // a mode change
        {"setonsoundfinish", {{"label", "a"}}, false},
        {"jump", {{"label", "a"}}, false},
    };
    for (const auto& c : kCases) {
        CScriptBlock command(c.name, 3);
        for (const auto& [name, value] : c.attributes) command.SetAttribute(name, value);
        EXPECT_EQ(IsChoiceCommand(command), c.choice) << c.name << " with " << c.attributes.size() << " attributes";
    }
}

}  // namespace
}  // namespace korvane
