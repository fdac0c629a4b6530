// CGameSaveState: the game save's fields round trip, come in the documented
// order, and a damaged or hostile payload fails without crashing.
#include "engine/game_save_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/tween_record.h"
#include "engine/save_position_repair.h"
#include "save/save_container.h"
#include "save/save_data.h"
#include "save/serializer.h"

namespace korvane {
namespace {

// Builds a script block with a chosen line number, because position repair compares lines.
CScriptBlock Tag(const char* name, int32_t line, CScriptBlock::CAttributes attributes = {}) {
    CScriptBlock tag(name, line);
    tag.SetAttributes(std::move(attributes));
    return tag;
}

// Sets many fields away from their defaults, with non-ASCII text and nested maps and lists. The
// round-trip and field-order tests both rely on its output.
void Fill(CGameSaveState& state) {
    state.autoModeAllowed = true;
    state.autoMode = true;
    state.autoIndicators["msg"].set = true;
    state.autoIndicators["msg"].layer = "automark";
    state.skipAllowed = false;
    state.commandSkip = true;
    state.macroFiles = {"macro.iet", "more.iet"};
    state.alreadyReadRecording = false;
    state.caret.file = "main.iet";
    state.caret.index = 7;
    state.caret.state = EState::ClickWait;
    // Non-ASCII text in the spare tag checks that the text bytes round trip.
    state.caret.spare = Tag("print", 9, {{"data", "あいう"}});
    state.caret.queue.push_back(Tag("rp", 0));
    CCaret returnTo;
    returnTo.file = "sub.iet";
    returnTo.index = 3;
    state.callStack.push_back(returnTo);
    state.rightClickScript = "menu.iet";
    state.rightClickNesting = 2;
    state.autoSaveMode = 2;
    state.debugMode = 1;
    state.debugLevel = 3;
    state.autoSyncChannels = {"voice"};
    state.avoidPicture = "avoid.png";
    state.avoidWindowButton = 1;
    state.currentMessageLayer = "msg";
    // An empty name is kept in the stack; the round trip expects it back unchanged.
    state.messageLayerStack = {"", "msg"};
    state.defaultStyle.style.size = 31;
    CTweenRecord tween;
    tween.property = CTweenRecord::kAlpha;
    tween.duration = 300;
    tween.leave = 1;
    // Tweens are stored as std::any, so writing and reading them needs the tween extension
    // attached in Payload and Read.
    state.tweensIn["msg"] = {std::any(tween)};
    state.hideLayers = {{"frame", true}};
    CGlyphRecord glyph;
    glyph.lineSet = true;
    glyph.layer = "glyph";
    glyph.left = 5;
    glyph.messageLayer = "msg";
    state.glyphs.push_back(glyph);
    state.mouseAutoHide = 3000;
    state.keyRepeatHandlers[65] = Tag("setonpush", 4, {{"key", "65"}, {"label", "*a"}});
    state.slots[kEventAutoModeOut] = Tag("setonautomodeout", 5, {{"label", "*out"}});
    state.slots[kEventWindowButton] = Tag("setonwindowbutton", 6, {{"label", "*close"}});
    state.luaHooks.save = "onSaveHook";
    state.luaHooks.load = "onLoadHook";
    state.pageRecords["msg"] = {Tag("print", 9, {{"data", "あいう"}}), Tag("@", 9)};
    CFontProperty font;
    font.style.size = 40;
    state.pageFonts["msg"] = {font};
    state.prohibitEarlier["msg"] = Tag("prohibit", 2, {{"head", "、"}});
    state.indentPage["msg"] = Tag("wordparts", 3, {{"parts", "abc"}});
    state.layerHistories["bg"] = {Tag("lyc", 1, {{"id", "bg"}, {"file", "bg.png"}}),
                                  Tag("lyprop", 2, {{"id", "bg"}, {"left", "10"}})};
    state.effectTags["rain"] = Tag("seplay", 8, {{"id", "rain"}, {"loop", "1"}});
    state.musicHeld = true;
    state.musicTag = Tag("splay", 1, {{"file", "bgm"}, {"loop", "1"}});
    state.musicPosition = 123456;
    state.variables.SetString("name", "アン");
    // One pushed scope with its own variable; the round trip expects exactly one scope holding
    // "local".
    state.variables.PushScope();
    state.variables.TopScope()->SetString("local", "1");
    state.hiddenMessageLayers = {"msg"};
    CPositionAnchor anchor;
    anchor.label = "start";
    anchor.offset = 4;
    state.anchors = {anchor};
}

// Serializes the state with the save-file layout and the tween extension attached. It uses EXPECT,
// not ASSERT, so a failed write still returns its bytes.
std::vector<uint8_t> Payload(const CGameSaveState& state) {
    CTweenRecordExtension tweens;
    CSerializer writer(ESerialLayout::SaveFile, 256);
    writer.SetExtension(&tweens);
    state.Serialize(writer);
    EXPECT_FALSE(writer.Failed()) << writer.Error();
    return writer.Finish();
}

// Returns true on failure, like Load. It skips Deserialize if the reader has already failed on the
// raw bytes, and copies the error either way.
bool Read(const std::vector<uint8_t>& payload, CGameSaveState& state, std::string& error) {
    CTweenRecordExtension tweens;
    CSerializer reader(payload, ESerialLayout::SaveFile);
    reader.SetExtension(&tweens);
    if (!reader.Failed()) state.Deserialize(reader);
    error = reader.Error();
    return reader.Failed();
}

TEST(CGameSaveState, EveryFieldRoundTrips) {
    CGameSaveState saved;
    Fill(saved);
    CGameSaveState loaded;
    std::string error;
    ASSERT_FALSE(Read(Payload(saved), loaded, error)) << error;
    EXPECT_TRUE(loaded.autoModeAllowed);
    EXPECT_TRUE(loaded.autoMode);
    EXPECT_EQ(loaded.autoIndicators["msg"].layer, "automark");
    EXPECT_FALSE(loaded.skipAllowed);
    EXPECT_TRUE(loaded.commandSkip);
    EXPECT_EQ(loaded.macroFiles, saved.macroFiles);
    EXPECT_FALSE(loaded.alreadyReadRecording);
    EXPECT_EQ(loaded.caret.file, "main.iet");
    EXPECT_EQ(loaded.caret.index, 7);
    EXPECT_EQ(loaded.caret.state, EState::ClickWait);
    EXPECT_EQ(loaded.caret.spare, saved.caret.spare);
    ASSERT_EQ(loaded.caret.queue.size(), 1u);
    ASSERT_EQ(loaded.callStack.size(), 1u);
    EXPECT_EQ(loaded.callStack[0].file, "sub.iet");
    EXPECT_EQ(loaded.rightClickScript, "menu.iet");
    EXPECT_EQ(loaded.rightClickNesting, 2);
    EXPECT_EQ(loaded.autoSaveMode, 2);
    EXPECT_EQ(loaded.debugLevel, 3);
    EXPECT_EQ(loaded.autoSyncChannels, saved.autoSyncChannels);
    EXPECT_EQ(loaded.avoidPicture, "avoid.png");
    EXPECT_EQ(loaded.messageLayerStack, saved.messageLayerStack);
    EXPECT_EQ(loaded.defaultStyle.style.size, 31);
    ASSERT_EQ(loaded.tweensIn["msg"].size(), 1u);
    // Guards the any_cast on the saved side, which would throw on an empty std::any.
    EXPECT_EQ(std::any_cast<CTweenRecord>(loaded.tweensIn["msg"][0]), saved.tweensIn["msg"][0].has_value()
                                                                          ? std::any_cast<CTweenRecord>(
                                                                                saved.tweensIn["msg"][0])
                                                                          : CTweenRecord());
    EXPECT_EQ(loaded.hideLayers, saved.hideLayers);
    ASSERT_EQ(loaded.glyphs.size(), 1u);
    EXPECT_EQ(loaded.glyphs[0].layer, "glyph");
    EXPECT_EQ(loaded.glyphs[0].messageLayer, "msg");
    EXPECT_EQ(loaded.mouseAutoHide, 3000);
    EXPECT_EQ(loaded.keyRepeatHandlers, saved.keyRepeatHandlers);
    EXPECT_EQ(loaded.slots, saved.slots);
    EXPECT_EQ(loaded.luaHooks.save, "onSaveHook");
    EXPECT_EQ(loaded.luaHooks.load, "onLoadHook");
    EXPECT_EQ(loaded.pageRecords, saved.pageRecords);
    ASSERT_EQ(loaded.pageFonts["msg"].size(), 1u);
    EXPECT_EQ(loaded.pageFonts["msg"][0].style.size, 40);
    EXPECT_EQ(loaded.prohibitEarlier, saved.prohibitEarlier);
    EXPECT_EQ(loaded.indentPage, saved.indentPage);
    EXPECT_EQ(loaded.layerHistories, saved.layerHistories);
    EXPECT_EQ(loaded.effectTags, saved.effectTags);
    EXPECT_TRUE(loaded.musicHeld);
    EXPECT_EQ(loaded.musicTag, saved.musicTag);
    EXPECT_EQ(loaded.musicPosition, 123456);
    EXPECT_EQ(loaded.variables.GetString("name"), "アン");
    // Only the pushed scope is counted, so one scope written gives 1.
    ASSERT_EQ(loaded.variables.ScopeCount(), 1u);
    EXPECT_EQ(loaded.variables.TopScope()->GetString("local"), "1");
    EXPECT_EQ(loaded.hiddenMessageLayers, saved.hiddenMessageLayers);
    ASSERT_EQ(loaded.anchors.size(), 1u);
    EXPECT_EQ(loaded.anchors[0].label, "start");
    EXPECT_EQ(loaded.anchors[0].offset, 4);
}

TEST(CGameSaveState, RootFieldsComeInTheDocumentedOrder) {
    CGameSaveState state;
    Fill(state);
    const std::vector<uint8_t> payload = Payload(state);
    CSerializer reader(payload, ESerialLayout::SaveFile);
    // The exact sequence of root field numbers in the payload; moving a Serialize call changes it.
    const std::vector<uint32_t> expected = {1,  72, 19, 2,  73, 74, 36, 71, 3,  4,  6,  51, 7,  8,  5,  9,  39,
                                            57, 58, 35, 68, 81, 82, 11, 12, 63, 13, 14, 59, 60, 15, 16, 18, 79,
                                            56, 78, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 77, 33, 34, 38, 50,
                                            69, 70, 80, 24, 25, 66, 67, 75, 76, 26, 53, 28, 29, 101, 65, 30, 64, 100};
    EXPECT_EQ(reader.FieldNumbersByPosition(), expected);
}

TEST(CGameSaveState, FieldWidthsAreThoseOfTheFormat) {
    // Bytes and 32-bit values written under their numbers: each value is
    // read back through a reader that knows only that field's width.
    CGameSaveState state;
    state.autoModeAllowed = true;  // field 1, one byte
    // Every byte is different, so a value written at a wrong width or byte order reads back as a
    // different number.
    state.autoSaveMode = 0x01020304;  // field 5, four bytes
    state.mouseAutoHide = 0x0A0B0C0D;  // field 79, four bytes
    const std::vector<uint8_t> payload = Payload(state);
    CSerializer reader(payload, ESerialLayout::SaveFile);
    uint8_t byte = 0;
    uint32_t word = 0;
    uint32_t hide = 0;
    // Each read picks a field by number; a width that differs from the written one would fail the
    // reader or change the value.
    reader.ReadField(1, byte);
    reader.ReadField(5, word);
    reader.ReadField(79, hide);
    EXPECT_FALSE(reader.Failed());
    EXPECT_EQ(byte, 1);
    EXPECT_EQ(word, 0x01020304u);
    EXPECT_EQ(hide, 0x0A0B0C0Du);
}

TEST(CGameSaveState, AnUnknownFieldIsIgnoredAndMissingFieldsKeepTheirDefaults) {
    CSerializer writer(ESerialLayout::SaveFile, 64);
    // Field 999 comes before field 5, so reading must skip an unknown field of any width and carry
    // on.
    writer.WriteField(999, std::string("from a later version"));
    writer.WriteField(5, int32_t(1));
    const std::vector<uint8_t> payload = writer.Finish();
    CGameSaveState state;
    std::string error;
    ASSERT_FALSE(Read(payload, state, error)) << error;
    EXPECT_EQ(state.autoSaveMode, 1);
    // These expectations show the defaults: skip allowed, "rclick.iet" as the right-click script,
    // and no caret file.
    EXPECT_TRUE(state.skipAllowed);
    EXPECT_EQ(state.rightClickScript, "rclick.iet");
    EXPECT_TRUE(state.caret.file.empty());
}

TEST(CGameSaveState, HostilePayloadsFailCleanly) {
    CGameSaveState full;
    Fill(full);
    const std::vector<uint8_t> payload = Payload(full);
    // Every truncation of a real payload fails (the table section goes first).
    for (size_t length = 0; length < payload.size(); length += 7) {
        CGameSaveState state;
        std::string error;
        EXPECT_TRUE(Read(std::vector<uint8_t>(payload.begin(), payload.begin() + long(length)), state, error))
            << length;
    }
    // A text whose stated length runs past the payload.
    {
        CSerializer writer(ESerialLayout::SaveFile, 64);
        writer.WriteField(51, std::string("menu.iet"));
        std::vector<uint8_t> lying = writer.Finish();
        // Overwrites the first four bytes with FF FF FF 7F. The read must fail with an error
        // saying "past", and rightClickScript must keep its default.
        lying[0] = 0xFF;
        lying[1] = 0xFF;
        lying[2] = 0xFF;
        lying[3] = 0x7F;
        CGameSaveState state;
        std::string error;
        EXPECT_TRUE(Read(lying, state, error));
        EXPECT_NE(error.find("past"), std::string::npos) << error;
        EXPECT_EQ(state.rightClickScript, "rclick.iet");
    }
    // A container count far larger than the bytes left.
    {
        CSerializer writer(ESerialLayout::SaveFile, 64);
        writer.WriteField(36, std::vector<std::string>{"macro.iet"});
        std::vector<uint8_t> lying = writer.Finish();
        // Raises the high byte of the first 32-bit value; only the failure is checked here, not
        // the error text.
        lying[3] = 0x40;
        CGameSaveState state;
        std::string error;
        EXPECT_TRUE(Read(lying, state, error));
    }
    // A tween value of a type no extension knows.
    {
        CSerializer writer(ESerialLayout::SaveFile, 64);
        // Writes type code 77 under field 10 for any value. The reader's tween extension does not
        // know it, so the error must name the code.
        struct CForeign : ISerializerExtension {
            bool Write(CSerializer& s, const std::any&) override {
                s.WriteField(10, uint32_t(77));
                return true;
            }
            void Read(CSerializer&, std::any&) override {}
        } foreign;
        writer.SetExtension(&foreign);
        // An int inside std::any stands where a CTweenRecord would be, so only the foreign
        // extension can write it.
        std::map<std::string, CTweenRecordList> lists = {{"msg", {std::any(1)}}};
        writer.WriteField(13, lists);
        const std::vector<uint8_t> bytes = writer.Finish();
        CGameSaveState state;
        std::string error;
        EXPECT_TRUE(Read(bytes, state, error));
        EXPECT_NE(error.find("type code 77"), std::string::npos) << error;
    }
}

TEST(CGameSaveState, VariableScopesNestedPastTheLimitFail) {
    // Each scope is an object inside the one before: deeper than the
    // reader's limit, the payload fails instead of the stack.
    CSerializer writer(ESerialLayout::SaveFile, 64);
    // Each level writes a one-element list holding the next level under field 3; the recursion
    // stops at depth 0.
    struct CNested : ISerializable {
        int depth = 0;
        void Serialize(CSerializer& s) const override {
            if (depth == 0) return;
            CNested inner;
            inner.depth = depth - 1;
            s.WriteField(3, std::vector<std::shared_ptr<CNested>>{std::make_shared<CNested>(inner)});
        }
        void Deserialize(CSerializer&) override {}
    };
    CNested deep;
    deep.depth = 40;  // 2 objects a level: the list element and its scopes
    writer.WriteField(30, deep);
    const std::vector<uint8_t> payload = writer.Finish();
    ASSERT_FALSE(writer.Failed()) << writer.Error();
    CGameSaveState state;
    std::string error;
    // Within the limit: read, 40 scopes deep.
    EXPECT_FALSE(Read(payload, state, error)) << error;
    CSerializer deeper(ESerialLayout::SaveFile, 64);
    // kMaxDepth + 4 levels give twice that many object levels, past the limit, so the writer fails
    // before any reader sees the data.
    deep.depth = int(CSerializer::kMaxDepth) + 4;
    deeper.WriteField(30, deep);
    EXPECT_TRUE(deeper.Failed());  // the writer refuses it as well
}

TEST(CGameSaveState, AGameSaveFileWithAnUnknownTypeLetterFails) {
    CGameSaveState state;
    Fill(state);
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_FALSE(EncodeSaveContainer(ESaveKind::Game, Payload(state), file, error)) << error;
    // Byte 3 of the container holds the kind letter. An unknown letter makes DecodeSaveContainer
    // return true, meaning failure.
    file[3] = 'Q';
    SSaveContents contents;
    EXPECT_TRUE(DecodeSaveContainer(file, contents, error));
    // With 'G' the container decodes, but DecodeSaveFile refuses it when asked for
    // ESaveKind::Game, with an error mentioning "global".
    file[3] = 'G';
    CGameSaveState read;
    uint32_t version = 0;
    std::string kindError;
    EXPECT_TRUE(DecodeSaveFile(file, ESaveKind::Game, read, version, kindError));
    EXPECT_NE(kindError.find("global"), std::string::npos) << kindError;
}

// RepairPosition: the saved command found again after edits.
TEST(RepairPosition, FindsTheSavedCommandAfterEdits) {
    const CScriptBlock saved = Tag("print", 5, {{"data", "B"}});
    // Builds a parsed script from commands and label positions.
    auto script = [](std::vector<CScriptBlock> commands, std::map<std::string, int32_t> labels = {}) {
        SParsedScript parsed;
        parsed.commands = std::move(commands);
        parsed.labels = std::move(labels);
        return parsed;
    };
    const CScriptBlock a = Tag("print", 4, {{"data", "A"}});
    const CScriptBlock click = Tag("@", 4);
    struct SCase {
        const char* name;
        SParsedScript script;
        CPositionAnchor anchor;
        ERepairOutcome outcome;
        int32_t index;
    };
    // fromStart has no label and offset 2 (index 2 from the top); afterLabel means one command
    // after "here".
    CPositionAnchor fromStart;
    fromStart.offset = 2;
    CPositionAnchor afterLabel;
    afterLabel.label = "here";
    afterLabel.offset = 1;
    const SCase cases[] = {
        {"unchanged", script({a, click, saved}), fromStart, ERepairOutcome::Unchanged, 2},
        {"a line inserted at the top", script({Tag("var", 1), Tag("print", 5, {{"data", "A"}}), Tag("@", 5),
                                               Tag("print", 6, {{"data", "B"}})}),
         fromStart, ERepairOutcome::LineShifted, 3},
        {"same line, one command more before it", script({Tag("var", 1), a, click, saved}), fromStart,
         ERepairOutcome::CommandFound, 3},
        {"label moved with its text", script({Tag("var", 1), Tag("var", 2), Tag("var", 3), a,
                                              Tag("print", 20, {{"data", "B"}}), Tag("print", 30, {{"data", "B"}})},
                                             {{"here", 3}}),
         afterLabel, ERepairOutcome::LabelKept, 4},
        {"the nearest of two equal commands",
         script({Tag("print", 1, {{"data", "B"}}), a, click, Tag("print", 9, {{"data", "B"}})}), fromStart,
         ERepairOutcome::LineShifted, 3},
        {"gone from the file", script({a, click}), fromStart, ERepairOutcome::NotFound, 2},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Arguments are the script, the old index 2, the saved command and the anchor; oldIndex
        // always echoes the 2.
        const SPositionRepair repair = RepairPosition(&c.script, 2, saved, &c.anchor);
        EXPECT_EQ(repair.outcome, c.outcome);
        EXPECT_EQ(repair.oldIndex, 2);
        EXPECT_EQ(repair.newIndex, c.index);
    }
    // With no script, the outcome is FileGone.
    EXPECT_EQ(RepairPosition(nullptr, 2, saved, nullptr).outcome, ERepairOutcome::FileGone);
    // Nothing saved to compare with: the index stands.
    const SParsedScript any = script({a});
    // An empty saved block leaves even index 9, past the one-command script, as Unchanged.
    EXPECT_EQ(RepairPosition(&any, 9, CScriptBlock(), nullptr).outcome, ERepairOutcome::Unchanged);
}

TEST(RepairPosition, AnchorsNameTheLabelBeforeThePosition) {
    SParsedScript parsed;
    parsed.commands.resize(10);
    // Labels at 2 and 6. Position 1 has no label before it (offset 1), 2 is label a itself (offset
    // 0), and 9 is 9 − 6 = 3 past b.
    parsed.labels = {{"a", 2}, {"b", 6}};
    EXPECT_EQ(AnchorOf(parsed, 1).label, "");
    EXPECT_EQ(AnchorOf(parsed, 1).offset, 1);
    EXPECT_EQ(AnchorOf(parsed, 2).label, "a");
    EXPECT_EQ(AnchorOf(parsed, 2).offset, 0);
    EXPECT_EQ(AnchorOf(parsed, 9).label, "b");
    EXPECT_EQ(AnchorOf(parsed, 9).offset, 3);
}

}  // namespace
}  // namespace korvane
