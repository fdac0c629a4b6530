// korvane-tool save dump: a save file (game, global or system) as JSON.
#include <cstdio>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fs/charset.h"
#include "fs/encoding.h"
#include "save/save_container.h"
#include "save/save_data.h"
#include "display/tween_record.h"
#include "engine/game_save_state.h"
#include "engine/save_position_repair.h"
#include "engine/script_store.h"
#include "save/serializer.h"
#include "tool_game.h"
#include "tool_command.h"

namespace korvane {

namespace {

using CTextMap = std::map<std::string, std::string>;

// The game variables of a game save (field 30, whose field 2 holds them).
class CGameVariables : public ISerializable {
public:
    // Filled by Deserialize. Serialize writes nothing, so this type is only used to read a save.
    CTextMap variables;
    void Serialize(CSerializer&) const override {}
    void Deserialize(CSerializer& serializer) override {
        struct CVariablesObject : ISerializable {
            CTextMap* out = nullptr;
            void Serialize(CSerializer&) const override {}
            // Reads field 2 of field 30 straight into the enclosing map through out, which must be
            // set before ReadField(30) runs.
            void Deserialize(CSerializer& s) override { s.ReadField(2, *out); }
        } object;
        object.out = &variables;
        serializer.ReadField(30, object);
    }
};

class CSaveJson {
public:
    // Collects JSON text in m_out through append calls made strictly in output order. Each emitter
    // only appends, so commas and keys between members are the caller's job. Text converts from
    // CP932 to UTF-8 only when the charset is ShiftJis, then writes a quoted JSON string.
    explicit CSaveJson(ECharset charset) : m_charset(charset) {}
    void Text(std::string_view engineText) {
        AppendJsonString(m_out, m_charset == ECharset::ShiftJis ? Cp932ToUtf8(engineText) : std::string(engineText));
    }
    void Raw(std::string_view json) { m_out += json; }
    void Number(int64_t value) { m_out += std::to_string(value); }
    // Begins with a comma, so it must follow at least one member already written. Every caller
    // places it after "kind" and other keys.
    void Variables(const CTextMap& variables) {
        Raw(",\"variables\":{");
        bool first = true;
        for (const auto& [name, text] : variables) {
            Raw(first ? "" : ",");
            Text(name);
            Raw(":");
            Text(text);
            first = false;
        }
        Raw("}");
    }
    // A recorded tag as it would be written: [name key="value" …].
    void Tag(const CScriptBlock& tag) {
        // Builds the tag's script form before escaping. For example, name bgm with storage=a.ogg
        // gives [bgm storage="a.ogg"], and the whole string then goes through Text as one JSON
        // string.
        std::string text = "[" + tag.GetName();
        for (const auto& [key, value] : tag.Attributes()) text += " " + key + "=\"" + value + "\"";
        Text(text + "]");
    }
    void Tags(const std::vector<CScriptBlock>& tags) {
        Raw("[");
        for (size_t i = 0; i < tags.size(); ++i) {
            Raw(i == 0 ? "" : ",");
            Tag(tags[i]);
        }
        Raw("]");
    }
    // Emits a JSON object keyed by the map's names. std::map order makes the keys come out sorted.
    void TagMap(const std::map<std::string, CScriptBlock>& tags) {
        Raw("{");
        bool first = true;
        for (const auto& [name, tag] : tags) {
            Raw(first ? "" : ",");
            Text(name);
            Raw(":");
            Tag(tag);
            first = false;
        }
        Raw("}");
    }
    void TagLists(const std::map<std::string, std::vector<CScriptBlock>>& lists) {
        Raw("{");
        bool first = true;
        for (const auto& [name, tags] : lists) {
            Raw(first ? "" : ",");
            Text(name);
            Raw(":");
            Tags(tags);
            first = false;
        }
        Raw("}");
    }
    void Texts(const std::vector<std::string>& texts) {
        Raw("[");
        for (size_t i = 0; i < texts.size(); ++i) {
            Raw(i == 0 ? "" : ",");
            Text(texts[i]);
        }
        Raw("]");
    }
    // The "command" member is null when the spare block has no name. Otherwise it holds the tag
    // text of the command recorded at that position.
    void Position(const CCaret& caret) {
        Raw("{\"file\":");
        Text(caret.file);
        Raw(",\"index\":");
        Number(caret.index);
        Raw(",\"state\":");
        Number(int32_t(caret.state));
        Raw(",\"previousState\":");
        Number(int32_t(caret.previousState));
        Raw(",\"line\":");
        Number(caret.spare.GetLine());
        Raw(",\"command\":");
        if (caret.spare.GetName().empty()) {
            Raw("null");
        } else {
            Tag(caret.spare);
        }
        Raw("}");
    }
    const std::string& Output() const { return m_out; }

private:
    ECharset m_charset;
    std::string m_out;
};

// The JSON of a file's contents; true with `error` set when it does not load.
bool DumpSave(std::span<const uint8_t> file, ECharset charset, std::string& json, std::string& error) {
    // Returns true on failure and false on success, following the decode helpers' convention. The
    // JSON always opens with kind, version and payloadBytes, even before the payload is decoded
    // further.
    SSaveContents contents;
    // A container that does not decode ends the dump with only error set; json is left untouched.
    if (DecodeSaveContainer(file, contents, error)) return true;
    CSaveJson out(charset);
    out.Raw("{\"kind\":\"");
    out.Raw(SaveKindName(contents.kind));
    out.Raw("\",\"version\":");
    out.Number(contents.version);
    out.Raw(",\"payloadBytes\":");
    out.Number(int64_t(contents.payload.size()));
    uint32_t version = 0;
    // Global and System saves are decoded again from the whole file by DecodeSaveFile. Any other
    // kind falls to the last branch and is read as a game save.
    if (contents.kind == ESaveKind::Global) {
        CGlobalSaveData data;
        if (DecodeSaveFile(file, contents.kind, data, version, error)) return true;
        out.Raw(",\"alreadyRead\":{");
        bool first = true;
        // Writes alreadyRead as an object keyed by script name, each holding an array of the
        // indexes recorded for that script.
        for (const auto& [script, indexes] : data.alreadyRead) {
            out.Raw(first ? "" : ",");
            out.Text(script);
            out.Raw(":[");
            bool firstIndex = true;
            for (int32_t index : indexes) {
                out.Raw(firstIndex ? "" : ",");
                out.Number(index);
                firstIndex = false;
            }
            out.Raw("]");
            first = false;
        }
        out.Raw("}");
        out.Variables(data.variables);
    } else if (contents.kind == ESaveKind::System) {
        CSystemSaveData data;
        if (DecodeSaveFile(file, contents.kind, data, version, error)) return true;
        out.Variables(data.variables);
    } else {
        CGameSaveState data;
        CTweenRecordExtension tweens;
        // Reads the payload with the container's layout. The tween extension is attached before
        // any read so that tween records inside the game state can be decoded.
        CSerializer reader(contents.payload, contents.layout);
        reader.SetExtension(&tweens);
        if (!reader.Failed()) data.Deserialize(reader);
        // Captured after the game state is read and before field 30 is read for the variables; the
        // list is written out as "fields".
        std::vector<uint32_t> fields = reader.FieldNumbersByPosition();
        CGameVariables variables;
        // Reads from the same reader after the game state, so a failure in either read skips the
        // later one and is reported once below.
        if (!reader.Failed()) variables.Deserialize(reader);
        if (reader.Failed()) {
            error = "the payload is damaged: " + reader.Error();
            return true;
        }
        out.Raw(",\"fields\":[");
        for (size_t i = 0; i < fields.size(); ++i) {
            out.Raw(i == 0 ? "" : ",");
            out.Number(fields[i]);
        }
        out.Raw("],\"position\":");
        out.Position(data.caret);
        out.Raw(",\"callStack\":[");
        for (size_t i = 0; i < data.callStack.size(); ++i) {
            out.Raw(i == 0 ? "" : ",");
            out.Position(data.callStack[i]);
        }
        out.Raw("],\"autoSave\":");
        out.Number(data.autoSaveMode);
        out.Raw(",\"macroFiles\":");
        out.Texts(data.macroFiles);
        out.Raw(",\"messageLayer\":");
        out.Text(data.currentMessageLayer);
        out.Raw(",\"pageRecords\":");
        out.TagLists(data.pageRecords);
        out.Raw(",\"layerHistories\":");
        out.TagLists(data.layerHistories);
        out.Raw(",\"music\":");
        // When music is held, "music" is followed by a separate "musicPosition" key. Otherwise
        // only "music":null is written and musicPosition is absent.
        if (data.musicHeld) {
            out.Tag(data.musicTag);
            out.Raw(",\"musicPosition\":");
            out.Number(data.musicPosition);
        } else {
            out.Raw("null");
        }
        out.Raw(",\"effects\":");
        out.TagMap(data.effectTags);
        out.Raw(",\"luaHooks\":{\"onSave\":");
        out.Text(data.luaHooks.save);
        out.Raw(",\"onLoad\":");
        out.Text(data.luaHooks.load);
        out.Raw("}");
        out.Variables(variables.variables);
    }
    // The trailing newline is part of the returned JSON and is printed to stdout as is.
    out.Raw("}\n");
    json = out.Output();
    return false;
}

// One line per position of the save (the current one, then the call stack
// from the bottom): whether it still points at the command it was saved at,
// and where a load would move it.
std::string CheckPositions(const CGameSaveState& data, CScriptStore& store, ECharset charset, bool& allFound) {
    // Names and labels are kept in the engine's charset, so they are converted to UTF-8 only for
    // the report text.
    auto utf8 = [charset](std::string_view text) {
        return charset == ECharset::ShiftJis ? Cp932ToUtf8(text) : std::string(text);
    };
    std::string out;
    allFound = true;
    // Writes one report line for a caret and clears allFound when the position cannot be placed.
    // Carets with an empty file are skipped without any line, so they never count as missing.
    auto check = [&](const char* role, const CCaret& caret, const CPositionAnchor* anchor) {
        std::string file = caret.file;
        if (file.empty()) return;
        // When LoadScript returns true, the script pointer stays null, and RepairPosition receives
        // null for that file.
        const SParsedScript* script = store.LoadScript(file) ? nullptr : store.Find(file);
        const SPositionRepair repair = RepairPosition(script, caret.index, caret.spare, anchor);
        out += std::string(role) + " " + utf8(file) + " index " + std::to_string(caret.index);
        if (!caret.spare.GetName().empty()) {
            out += " (line " + std::to_string(caret.spare.GetLine()) + " [" + utf8(caret.spare.GetName()) + "])";
        }
        switch (repair.outcome) {
        case ERepairOutcome::Unchanged: out += ": still there"; break;
        // For both outcomes the load leaves the saved index as it is, which is what the message
        // states.
        case ERepairOutcome::NotFound:
        case ERepairOutcome::FileGone:
            out += std::string(": ") + RepairOutcomeName(repair.outcome) + ", the load keeps index " +
                   std::to_string(caret.index);
            allFound = false;
            break;
        // The remaining outcomes give a newIndex into the loaded script's commands. That command's
        // line number is shown next to the outcome name.
        default: {
            out += ": moves to index " + std::to_string(repair.newIndex);
            const CScriptBlock& now = script->commands[size_t(repair.newIndex)];
            out += " (line " + std::to_string(now.GetLine()) + "), " + RepairOutcomeName(repair.outcome);
            // Only the LabelKept outcome shows the label and offset that placed the position, and
            // only when an anchor was passed.
            if (repair.outcome == ERepairOutcome::LabelKept && anchor) {
                out += " *" + utf8(anchor->label) + " +" + std::to_string(anchor->offset);
            }
            break;
        }
        }
        out += "\n";
    };
    // Anchors run parallel to the positions: index 0 is the current caret and i+1 is call-stack
    // entry i. With two stack entries and two anchors, the position gets anchors[0], return 0 gets
    // anchors[1], and return 1 gets null.
    auto anchor = [&data](size_t at) { return at < data.anchors.size() ? &data.anchors[at] : nullptr; };
    check("position", data.caret, anchor(0));
    for (size_t i = 0; i < data.callStack.size(); ++i) check("return", data.callStack[i], anchor(i + 1));
    return out;
}

// arguments[0] is "check", arguments[1] the game and arguments[2] the save. The exit status is
// failure when the inputs cannot be read or decoded, or when any position is not found.
int RunSaveCheck(const SToolCommand& command, const std::vector<std::string>& arguments) {
    if (arguments.size() != 3) return UsageError(command, "save check needs GAME and SAVE");
    std::string bytes;
    if (!ReadInput(arguments[2], bytes)) {
        std::fprintf(stderr, "korvane-tool save: cannot read %s\n", arguments[2].c_str());
        return kToolFailed;
    }
    CToolGame game;
    if (!game.Open(arguments[1])) {
        std::fprintf(stderr, "korvane-tool save: %s\n", game.Error().c_str());
        return kToolFailed;
    }
    // An empty error after decoding means the state is usable. Each failure path below only sets
    // error and leaves the report to a single check.
    SSaveContents contents;
    std::string error;
    std::span<const uint8_t> file(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    CGameSaveState data;
    // A true result leaves error set by DecodeSaveContainer, so that path skips the kind test and
    // is reported below.
    if (!DecodeSaveContainer(file, contents, error)) {
        if (contents.kind != ESaveKind::Game) {
            error = std::string("it is a ") + SaveKindName(contents.kind) + " save, not a game save";
        } else {
            CTweenRecordExtension tweens;
            CSerializer reader(contents.payload, contents.layout);
            reader.SetExtension(&tweens);
            // Only the game state is read here. The variables that follow it in the payload are
            // not needed for the position check.
            if (!reader.Failed()) data.Deserialize(reader);
            if (reader.Failed()) error = "the payload is damaged: " + reader.Error();
        }
    }
    if (!error.empty()) {
        std::fprintf(stderr, "korvane-tool save: %s: %s\n", arguments[2].c_str(), error.c_str());
        return kToolFailed;
    }
    CScriptStore store;
    bool allFound = true;
    // Uses the engine charset rather than a --charset option, which is accepted only by dump.
    std::fputs(CheckPositions(data, store, GetEngineCharset(), allFound).c_str(), stdout);
    return allFound ? kToolOk : kToolFailed;
}

}  // namespace

// arguments starts at the action word. check is dispatched before dump's options are parsed, so
// check's arguments never go through the loop below.
int RunSaveCommand(const std::vector<std::string>& arguments) {
    const SToolCommand& command = ToolCommand("save");
    if (WantsHelp(arguments)) return PrintHelp(command);
    if (!arguments.empty() && arguments[0] == "check") return RunSaveCheck(command, arguments);
    if (arguments.empty() || arguments[0] != "dump") return UsageError(command, "the actions are dump and check");
    // Shift-JIS is the default. --charset sjis or utf8 may appear anywhere after dump, and the
    // last one given wins.
    ECharset charset = ECharset::ShiftJis;
    std::string path;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--charset") {
            if (i + 1 >= arguments.size()) return UsageError(command, "--charset needs sjis or utf8");
            const std::string& name = arguments[++i];
            if (name != "sjis" && name != "utf8") return UsageError(command, "--charset must be sjis or utf8");
            charset = name == "sjis" ? ECharset::ShiftJis : ECharset::Utf8;
        } else if (argument.size() > 1 && argument[0] == '-') {
            return UsageError(command, "unknown option " + argument);
        } else if (!path.empty()) {
            return UsageError(command, "more than one SAVE");
        } else {
            path = argument;
        }
    }
    if (path.empty()) return UsageError(command, "SAVE is missing");
    std::string bytes;
    if (!ReadInput(path, bytes)) {
        std::fprintf(stderr, "korvane-tool save: cannot read %s\n", path.c_str());
        return kToolFailed;
    }
    std::string json;
    std::string error;
    std::span<const uint8_t> file(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // DumpSave returns true on failure, with error set. In that case nothing is written to stdout.
    if (DumpSave(file, charset, json, error)) {
        std::fprintf(stderr, "korvane-tool save: %s: %s\n", path.c_str(), error.c_str());
        return kToolFailed;
    }
    std::fputs(json.c_str(), stdout);
    return kToolOk;
}

}  // namespace korvane
