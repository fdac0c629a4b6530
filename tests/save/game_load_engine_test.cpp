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
#include "media/sound_manager.h"
#include "save/save_data.h"
#include "save/serializer.h"
#include "text/backlog.h"

namespace korvane {
namespace {

using testing::Contains;
using testing::HasSubstr;

CScriptBlock Tag(const char* name, CScriptBlock::CAttributes attributes = {}) {
    CScriptBlock tag(name, 1);
    tag.SetAttributes(std::move(attributes));
    return tag;
}

// A WAVE file of `frames` silent stereo frames at the device rate.
std::string SilentWave(uint32_t frames) {
    // Appends the low `bytes` bytes of `value`, low byte first. For example, le(out, 16, 4)
    // appends 0x10 0x00 0x00 0x00, which is the byte order WAVE headers use.
    auto le = [](std::string& out, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(char(uint8_t(value >> (8 * i))));
    };
    // Each 16-bit stereo frame takes 2 channels × 2 bytes = 4 bytes, so 44100 frames give 176400
    // sample bytes.
    const uint32_t data = frames * 4;
    std::string out = "RIFF";
    // The RIFF size counts everything after its own 8 bytes: "WAVE" (4), the fmt chunk (8 + 16)
    // and the data chunk header (8), which is 36 bytes, plus the samples.
    le(out, 36 + data, 4);
    out += "WAVEfmt ";
    le(out, 16, 4);
    le(out, 1, 2);          // PCM
    le(out, 2, 2);          // channels
    le(out, 44100, 4);      // rate
    // Bytes per second is the rate times the 4-byte block, and the block is 2 channels × 16 bits /
    // 8.
    le(out, 44100 * 4, 4);  // bytes per second
    le(out, 4, 2);          // block
    le(out, 16, 2);         // bits
    out += "data";
    le(out, data, 4);
    // All sample bytes are zero, which is silence in signed 16-bit PCM.
    return out + std::string(data, '\0');
}

// Test fixture that adds to CStageEngineTest a way to write a CGameSaveState into the folder the
// engine loads from, and a check for a layer on the stage.
class GameLoad : public CStageEngineTest {
protected:
    // Writes `state` as the game save `name` in the game folder.
    void WriteSave(const std::string& name, const CGameSaveState& state) {
        // The save folder is the process's current directory, the same folder engine.Load finds
        // these names in, so the file names written here can be passed straight to Load.
        CSaveData files({std::filesystem::current_path().string(), ECharset::Utf8, false});
        // Gives the writer an extension for the std::any tween records the state may hold.
        CTweenRecordExtension tweens;
        std::string error;
        // Write returns true on failure. Because this helper returns void, the ASSERT only leaves
        // the helper, but gtest still marks the test as failed.
        ASSERT_FALSE(files.Write(name, ESaveKind::Game, state, error, &tweens)) << error;
    }
    // Returns false before a stage exists; otherwise asks the stage root's FindChild for the id.
    bool HasLayer(CKorvane& engine, const std::string& id) {
        return engine.Stage() && engine.Stage()->GetRoot()->FindChild(id) != nullptr;
    }
};

// A hand-made save whose recorded lists mix tags that build state with tags that would set
// variables, jump, call or write files. After loading, only the layer tag has any effect, and each
// refused tag is logged.
TEST_F(GameLoad, CraftedRecordsReplayOnlyTagsThatBuildState) {
    // The *evil label is reached only by a jump or call, and its debugprint would put "evil" into
    // Lines, so any replayed jump or call shows up in the output.
    CKorvane& engine = StartOnStage("[chgmsg id=msg]\n[stop]\n*evil\n[debugprint data=evil]\n[stop]\n", 2);
    RunTo(engine, 2);
    CGameSaveState state;
    state.caret.file = "main.iet";
    state.caret.index = 2;
    state.caret.state = EState::Stopped;
    state.currentMessageLayer = "msg";
    state.debugMode = 1;
    state.debugLevel = 2;
    // Besides a harmless print, the page records hold var, jump, save, and a [tag] whose data
    // would run var indirectly.
    state.pageRecords["msg"] = {Tag("print", {{"data", "ok"}}), Tag("var", {{"name", "hacked"}, {"data", "1"}}),
                                Tag("jump", {{"label", "evil"}}), Tag("save", {{"file", "written.dat"}}),
                                Tag("tag", {{"data", "var,name,hacked,data,1"}})};
    // Within a single layer history, lyc must be replayed (bg exists afterwards) while the var
    // beside it must not be.
    state.layerHistories["bg"] = {Tag("lyc", {{"id", "bg"}, {"width", "8"}, {"height", "8"}, {"color", "ff0000"}}),
                                  Tag("var", {{"name", "hacked2"}, {"data", "1"}})};
    state.layerHistories["zz"] = {Tag("call", {{"label", "evil"}})};
    // musicHeld is set so that the loader looks at musicTag, which here is a jump instead of a
    // music tag.
    state.musicHeld = true;
    state.musicTag = Tag("jump", {{"label", "evil"}});
    state.effectTags["x"] = Tag("var", {{"name", "hacked3"}, {"data", "1"}});
    WriteSave("crafted.dat", state);

    std::string error;
    // Load returns false on success; the checks below then confirm that the caret comes only from
    // the saved position.
    ASSERT_FALSE(engine.Load(false, "crafted.dat", error)) << error;
    EXPECT_EQ(engine.Caret().file, "main.iet");
    EXPECT_EQ(engine.Caret().index, 2);
    EXPECT_EQ(engine.GetState(), EState::Stopped);
    // A depth of zero shows that the recorded call did not push a return position.
    EXPECT_EQ(engine.CallDepth(), 0u);
    for (const char* name : {"hacked", "hacked2", "hacked3"}) EXPECT_EQ(Variable(engine, name), "<none>") << name;
    // The recorded save tag did not write its file.
    EXPECT_FALSE(std::filesystem::exists("written.dat"));
    EXPECT_TRUE(HasLayer(engine, "bg"));
    EXPECT_THAT(Lines(), Contains("load: the recorded tag [var] is not replayed"));
    EXPECT_THAT(Lines(), Contains("load: the recorded tag [jump] is not replayed"));
    EXPECT_THAT(Lines(), Contains("load: the recorded tag [call] is not replayed"));
    // A few more frames after the load must never reach the debugprint under *evil.
    RunTo(engine, m_frame + 5);
    EXPECT_THAT(Lines(), testing::Not(Contains(HasSubstr("evil"))));
}

TEST_F(GameLoad, AFailedLoadChangesNothing) {
    // The state that failed loads must leave alone: variable kept = 1, a bg layer, and the caret
    // stopped where the run left it (index 3, checked below).
    CKorvane& engine =
        StartOnStage("[var name=kept data=1]\n[lyc id=bg width=8 height=8 color=ff0000]\n[stop]\n", 2);
    RunTo(engine, 2);
    CGameSaveState good;
    good.caret.file = "main.iet";
    good.caret.state = EState::ClickWait;
    // This good save is used only as a source of real bytes for the truncated file.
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
    // Puts the crafted caret under root field 3, where the hand-written file places it.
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
    // A negative caret index that loading must reject.
    badIndex.caret.index = -5;
    WriteSave("index.dat", badIndex);
    CGameSaveState scopes;
    scopes.callStack.resize(1);  // a return position without its variable scope
    WriteSave("scopes.dat", scopes);
    // The good save with its last 3 bytes cut off.
    Write("truncated.dat", bytes.substr(0, bytes.size() - 3));
    // Five ways to fail: a cut file, a bad caret state, a bad index, a call stack without scopes,
    // and no file at all. Each must report an error and leave every checked piece of state as it
    // was.
    for (const char* name : {"truncated.dat", "state.dat", "index.dat", "scopes.dat", "missing.dat"}) {
        SCOPED_TRACE(name);
        std::string error;
        EXPECT_TRUE(engine.Load(false, name, error));
        // Each error names the file after "cannot load ", so the messages differ only in what
        // follows.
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
    // The save is written with auto mode allowed and on, and with command skip on.
    state.autoModeAllowed = true;
    state.autoMode = true;
    state.commandSkip = true;
    // Out-event handlers pointing at the labels above. Loading must fire them because the modes it
    // ends were on.
    state.slots[kEventAutoModeOut] = Tag("setonautomodeout", {{"file", "main.iet"}, {"label", "autoout"}, {"call", "1"}});
    state.slots[kEventCommandSkipOut] =
        Tag("setoncommandskipout", {{"file", "main.iet"}, {"label", "skipout"}, {"call", "1"}});
    WriteSave("modes.dat", state);
    // Clears the output so that only lines produced after the load are checked.
    ClearLines();
    std::string error;
    ASSERT_FALSE(engine.Load(false, "modes.dat", error)) << error;
    // After the load both modes are off, so the load itself ended them.
    EXPECT_FALSE(engine.ReadingState().autoMode);
    EXPECT_FALSE(engine.ReadingState().commandSkip);
    RunTo(engine, m_frame + 5);
    EXPECT_THAT(Lines(), Contains(HasSubstr("main.iet(3): auto out")));
    EXPECT_THAT(Lines(), Contains(HasSubstr("main.iet(6): skip out")));
}

// A damaged or cut backlog field fails the load like any other damage: the
// running game keeps its backlog pages and settings, and nothing else is
// loaded either.
TEST_F(GameLoad, ADamagedBacklogFieldFailsTheLoadAndKeepsTheBacklog) {
    // After the click wait and [rp] the backlog holds one page; that page and the message layer's
    // backlog setting are what a failed load must keep.
    CKorvane& engine = StartOnStage(
        "[var name=kept data=1]\n[chgmsg id=msg]\nあ[@]\n[rp]\n[stop]\n", 2);
    RunTo(engine, 2);
    Press(engine, kKeyReturn);
    RunTo(engine, m_frame + 2);
    ASSERT_EQ(engine.Backlog().PageCount(), 1u);
    const std::string layerBefore = engine.ReadingState().backlogLayer;
    // A backlog object with one page in its list (field 7).
    struct COnePage : ISerializable {
        void Serialize(CSerializer& s) const override {
            std::vector<CBackLog::CPage> pages(1);
            pages[0].annotation = "only one";
            s.WriteField(7, pages);
        }
        void Deserialize(CSerializer&) override {}
    };
    // Each save resumes at a click wait. Its backlog part comes from the callback, and the
    // variable "loaded" marks whether the rest of the save was applied.
    auto saveWith = [this](const std::string& name, std::function<void(CSerializer&)> backlog) {
        CGameSaveState state;
        state.caret.file = "main.iet";
        state.caret.state = EState::ClickWait;
        state.writeBacklog = std::move(backlog);
        state.variables.SetString("loaded", "1");
        WriteSave(name, state);
    };
    // The honest backlog: a string under 62 and an empty CBackLog under 31. The test expects the
    // string back as backlogLayer.
    saveWith("good.dat", [](CSerializer& s) {
        s.WriteField(62, std::string("elsewhere"));
        const CBackLog empty(nullptr);
        s.WriteField(31, empty);
    });
    // The same save, but with the one-page object under 31, to be patched byte by byte below.
    saveWith("pages.dat", [](CSerializer& s) {
        s.WriteField(62, std::string("elsewhere"));
        s.WriteField(31, COnePage());
    });
    std::ifstream in("pages.dat", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SSaveContents contents;
    std::string error;
    // Unwraps the container to get the raw payload, since the patches must hit the serialized
    // fields and not the container bytes.
    ASSERT_FALSE(DecodeSaveContainer(std::vector<uint8_t>(bytes.begin(), bytes.end()), contents, error)) << error;
    // The page's values lie together: the list's count, the rectangle's
    // four floats, the annotation's length, its bytes.
    const std::string annotation = "only one";
    const auto text = std::search(contents.payload.begin(), contents.payload.end(), annotation.begin(),
                                  annotation.end());
    ASSERT_NE(text, contents.payload.end());
    const size_t textAt = size_t(text - contents.payload.begin());
    // 24 = 4 (count) + 4 × 4 (rectangle) + 4 (length). The two checks below also confirm that each
    // 32-bit value stores its low byte first.
    ASSERT_GE(textAt, 24u);
    ASSERT_EQ(contents.payload[textAt - 24], 1) << "the page count";
    ASSERT_EQ(contents.payload[textAt - 4], annotation.size()) << "the annotation's length";
    // Copies the payload, changes one byte, wraps it in a game container again and writes the
    // file, so only the payload is damaged.
    auto writePatched = [&](const char* name, size_t at, uint8_t value) {
        std::vector<uint8_t> payload = contents.payload;
        payload[at] = value;
        std::vector<uint8_t> file;
        ASSERT_FALSE(EncodeSaveContainer(ESaveKind::Game, payload, file, error)) << error;
        Write(name, std::string(file.begin(), file.end()));
    };
    // Sets the page count to 3 while only one page's bytes follow.
    writePatched("lying.dat", textAt - 24, 3);     // three pages, one written
    // This is the length's second byte: 8 + 0x7f × 256 = 32520 bytes of text, far more than the
    // save holds.
    writePatched("truncated.dat", textAt - 3, 0x7f);  // the text runs past the end of the save

    for (const char* name : {"lying.dat", "truncated.dat"}) {
        SCOPED_TRACE(name);
        // Load returns true on failure. Every check after it is the same as before the load.
        EXPECT_TRUE(engine.Load(false, name, error));
        EXPECT_THAT(error, HasSubstr(std::string("cannot load ") + name + ": the payload is damaged"));
        EXPECT_EQ(engine.Backlog().PageCount(), 1u);
        EXPECT_EQ(engine.ReadingState().backlogLayer, layerBefore);
        EXPECT_EQ(Variable(engine, "kept"), "1");
        EXPECT_EQ(Variable(engine, "loaded"), "<none>");
    }
    // The same save with an honest backlog loads, backlog fields and all.
    ASSERT_FALSE(engine.Load(false, "good.dat", error)) << error;
    EXPECT_EQ(engine.ReadingState().backlogLayer, "elsewhere");
    // The empty saved backlog replaces the running one's page.
    EXPECT_EQ(engine.Backlog().PageCount(), 0u);
    EXPECT_EQ(Variable(engine, "loaded"), "1");
}

// The looping music resumes at the frame the save holds; a save from before
// positions were kept (no field 101) starts it from its beginning.
TEST_F(GameLoad, LoopingMusicResumesWhereTheSaveLeftIt) {
    // Exactly one second of audio: 44100 frames at the device rate.
    Write("song.wav", SilentWave(44100));
    CKorvane& engine = StartOnStage("[stop]\n", 2);
    RunTo(engine, 1);
    CScriptBlock music = Tag("splay", {{"file", "song"}, {"loop", "1"}});
    CGameSaveState state;
    state.caret.file = "main.iet";
    state.musicHeld = true;
    state.musicTag = music;
    // A position inside the first pass through the song.
    state.musicPosition = 30000;
    WriteSave("positioned.dat", state);
    // 88700 frames; the test expects 500 back, which is 88700 mod 44100.
    state.musicPosition = 44100 * 2 + 500;  // twice round the loop
    WriteSave("wrapped.dat", state);
    // What an older save holds: the flag and the tag only.
    struct COlderSave : ISerializable {
        CScriptBlock tag;
        void Serialize(CSerializer& s) const override {
            s.WriteField(28, true);
            s.WriteField(29, tag);
        }
        void Deserialize(CSerializer&) override {}
    };
    COlderSave older;
    older.tag = music;
    {
        CSaveData files({std::filesystem::current_path().string(), ECharset::Utf8, false});
        std::string error;
        ASSERT_FALSE(files.Write("older.dat", ESaveKind::Game, older, error)) << error;
    }
    // The expected positions: 30000 as saved, 500 after wrapping, and 0 for the save without a
    // position.
    const std::pair<const char*, uint64_t> cases[] = {{"positioned.dat", 30000}, {"wrapped.dat", 500}, {"older.dat", 0}};
    for (const auto& [name, position] : cases) {
        SCOPED_TRACE(name);
        std::string error;
        ASSERT_FALSE(engine.Load(false, name, error)) << error;
        // A nonzero handle means the load started the saved music.
        ASSERT_NE(engine.MusicHandle(), 0);
        EXPECT_EQ(engine.MusicManager().GetState(engine.MusicHandle()), 2) << "looping";
        // Each load replaces the music, so each case's position is checked on a fresh handle.
        EXPECT_EQ(engine.MusicManager().GetPosition(engine.MusicHandle()), position);
    }
}

}  // namespace
}  // namespace korvane
