// Loading game saves into a running engine: crafted records replay only the
// tags that build state, a failed load changes nothing, the modes end with
// their out events, and the call stack comes back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "display/stage.h"
#include "display/korvane_layer.h"
#include "display/tween_record.h"
#include "engine/game_save_state.h"
#include "engine/stage_engine_fixture.h"
#include "save/save_data.h"
#include "save/serializer.h"

namespace korvane {
namespace {

using testing::Contains;
using testing::HasSubstr;

CScriptBlock Tag(const char* name, CScriptBlock::CAttributes attributes = {}) {
    CScriptBlock tag(name, 1);
    tag.SetAttributes(std::move(attributes));
    return tag;
}

class GameLoad : public CStageEngineTest {
protected:
    // Writes `state` as the game save `name` in the game folder.
    void WriteSave(const std::string& name, const CGameSaveState& state) {
        CSaveData files({std::filesystem::current_path().string(), ECharset::Utf8, false});
        CTweenRecordExtension tweens;
        std::string error;
        ASSERT_FALSE(files.Write(name, ESaveKind::Game, state, error, &tweens)) << error;
    }
    bool HasLayer(CKorvane& engine, const std::string& id) {
        return engine.Stage() && engine.Stage()->GetRoot()->FindChild(id) != nullptr;
    }
};

TEST_F(GameLoad, CraftedRecordsReplayOnlyTagsThatBuildState) {
    CKorvane& engine = StartOnStage("[chgmsg id=msg]\n[stop]\n*evil\n[debugprint data=evil]\n[stop]\n", 2);
    RunTo(engine, 2);
    CGameSaveState state;
    state.caret.file = "main.iet";
    state.caret.index = 2;
    state.caret.state = EState::Stopped;
    state.currentMessageLayer = "msg";
    state.debugMode = 1;
    state.debugLevel = 2;
    state.pageRecords["msg"] = {Tag("print", {{"data", "ok"}}), Tag("var", {{"name", "hacked"}, {"data", "1"}}),
                                Tag("jump", {{"label", "evil"}}), Tag("save", {{"file", "written.dat"}}),
                                Tag("tag", {{"data", "var,name,hacked,data,1"}})};
    state.layerHistories["bg"] = {Tag("lyc", {{"id", "bg"}, {"width", "8"}, {"height", "8"}, {"color", "ff0000"}}),
                                  Tag("var", {{"name", "hacked2"}, {"data", "1"}})};
    state.layerHistories["zz"] = {Tag("call", {{"label", "evil"}})};
    state.musicHeld = true;
    state.musicTag = Tag("jump", {{"label", "evil"}});
    state.effectTags["x"] = Tag("var", {{"name", "hacked3"}, {"data", "1"}});
    WriteSave("crafted.dat", state);

    std::string error;
    ASSERT_FALSE(engine.Load(false, "crafted.dat", error)) << error;
    EXPECT_EQ(engine.Caret().file, "main.iet");
    EXPECT_EQ(engine.Caret().index, 2);
    EXPECT_EQ(engine.GetState(), EState::Stopped);
    EXPECT_EQ(engine.CallDepth(), 0u);
    for (const char* name : {"hacked", "hacked2", "hacked3"}) EXPECT_EQ(Variable(engine, name), "<none>") << name;
    EXPECT_FALSE(std::filesystem::exists("written.dat"));
    EXPECT_TRUE(HasLayer(engine, "bg"));
    EXPECT_THAT(Lines(), Contains("load: the recorded tag [var] is not replayed"));
    EXPECT_THAT(Lines(), Contains("load: the recorded tag [jump] is not replayed"));
    EXPECT_THAT(Lines(), Contains("load: the recorded tag [call] is not replayed"));
    RunTo(engine, m_frame + 5);
    EXPECT_THAT(Lines(), testing::Not(Contains(HasSubstr("evil"))));
}

TEST_F(GameLoad, AFailedLoadChangesNothing) {
    CKorvane& engine =
        StartOnStage("[var name=kept data=1]\n[lyc id=bg width=8 height=8 color=ff0000]\n[stop]\n", 2);
    RunTo(engine, 2);
    CGameSaveState good;
    good.caret.file = "main.iet";
    good.caret.state = EState::ClickWait;
    WriteSave("good.dat", good);
    std::ifstream in("good.dat", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A position in the loading state, which no save holds (a caret never
    // writes it, so the fields are written by hand).
    struct CCraftedCaret : ISerializable {
        void Serialize(CSerializer& s) const override {
            s.WriteField(1, int32_t(EState::Loading));
            s.WriteField(3, std::string("main.iet"));
        }
        void Deserialize(CSerializer&) override {}
    };
    struct CCraftedRoot : ISerializable {
        void Serialize(CSerializer& s) const override { s.WriteField(3, CCraftedCaret()); }
        void Deserialize(CSerializer&) override {}
    };
    {
        CSaveData files({std::filesystem::current_path().string(), ECharset::Utf8, false});
        std::string error;
        ASSERT_FALSE(files.Write("state.dat", ESaveKind::Game, CCraftedRoot(), error)) << error;
    }
    CGameSaveState badIndex;
    badIndex.caret.file = "main.iet";
    badIndex.caret.index = -5;
    WriteSave("index.dat", badIndex);
    CGameSaveState scopes;
    scopes.callStack.resize(1);  // a return position without its variable scope
    WriteSave("scopes.dat", scopes);
    Write("truncated.dat", bytes.substr(0, bytes.size() - 3));
    for (const char* name : {"truncated.dat", "state.dat", "index.dat", "scopes.dat", "missing.dat"}) {
        SCOPED_TRACE(name);
        std::string error;
        EXPECT_TRUE(engine.Load(false, name, error));
        EXPECT_THAT(error, testing::StartsWith(std::string("cannot load ") + name + ": "));
        EXPECT_EQ(engine.Caret().index, 3);
        EXPECT_EQ(engine.GetState(), EState::Stopped);
        EXPECT_EQ(Variable(engine, "kept"), "1");
        EXPECT_TRUE(HasLayer(engine, "bg"));
    }
}

TEST_F(GameLoad, ModesThatWereOnEndWithTheirOutEvents) {
    CKorvane& engine = StartOnStage(
        "[stop]\n*autoout\n[debugprint data=\"auto out\"]\n[return]\n*skipout\n[debugprint data=\"skip out\"]\n"
        "[return]\n",
        2);
    RunTo(engine, 1);
    CGameSaveState state;
    state.caret.file = "main.iet";
    state.debugMode = 1;
    state.debugLevel = 2;
    state.autoModeAllowed = true;
    state.autoMode = true;
    state.commandSkip = true;
    state.slots[kEventAutoModeOut] = Tag("setonautomodeout", {{"file", "main.iet"}, {"label", "autoout"}, {"call", "1"}});
    state.slots[kEventCommandSkipOut] =
        Tag("setoncommandskipout", {{"file", "main.iet"}, {"label", "skipout"}, {"call", "1"}});
    WriteSave("modes.dat", state);
    ClearLines();
    std::string error;
    ASSERT_FALSE(engine.Load(false, "modes.dat", error)) << error;
    EXPECT_FALSE(engine.ReadingState().autoMode);
    EXPECT_FALSE(engine.ReadingState().commandSkip);
    RunTo(engine, m_frame + 5);
    EXPECT_THAT(Lines(), Contains(HasSubstr("main.iet(3): auto out")));
    EXPECT_THAT(Lines(), Contains(HasSubstr("main.iet(6): skip out")));
}

}  // namespace
}  // namespace korvane
