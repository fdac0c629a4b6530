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
#include "save/serializer.h"
#include "tool_command.h"

namespace korvane {

namespace {

using CTextMap = std::map<std::string, std::string>;

// The parts of a game save this dump shows: the field numbers of the root
// object and the game variables (field 30, whose field 2 holds them).
class CGameSaveSummary : public ISerializable {
public:
    static constexpr uint32_t kVariablesField = 30;

    std::vector<uint32_t> fields;
    CTextMap variables;

    void Serialize(CSerializer&) const override {}
    void Deserialize(CSerializer& serializer) override {
        fields = serializer.FieldNumbersByPosition();
        struct CVariablesObject : ISerializable {
            CTextMap* out = nullptr;
            void Serialize(CSerializer&) const override {}
            void Deserialize(CSerializer& s) override { s.ReadField(2, *out); }
        } object;
        object.out = &variables;
        serializer.ReadField(kVariablesField, object);
    }
};

class CSaveJson {
public:
    explicit CSaveJson(ECharset charset) : m_charset(charset) {}
    void Text(std::string_view engineText) {
        AppendJsonString(m_out, m_charset == ECharset::ShiftJis ? Cp932ToUtf8(engineText) : std::string(engineText));
    }
    void Raw(std::string_view json) { m_out += json; }
    void Number(int64_t value) { m_out += std::to_string(value); }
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
    const std::string& Output() const { return m_out; }

private:
    ECharset m_charset;
    std::string m_out;
};

// The JSON of a file's contents; true with `error` set when it does not load.
bool DumpSave(std::span<const uint8_t> file, ECharset charset, std::string& json, std::string& error) {
    SSaveContents contents;
    if (DecodeSaveContainer(file, contents, error)) return true;
    CSaveJson out(charset);
    out.Raw("{\"kind\":\"");
    out.Raw(SaveKindName(contents.kind));
    out.Raw("\",\"version\":");
    out.Number(contents.version);
    out.Raw(",\"payloadBytes\":");
    out.Number(int64_t(contents.payload.size()));
    uint32_t version = 0;
    if (contents.kind == ESaveKind::Global) {
        CGlobalSaveData data;
        if (DecodeSaveFile(file, contents.kind, data, version, error)) return true;
        out.Raw(",\"alreadyRead\":{");
        bool first = true;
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
        CGameSaveSummary data;
        if (DecodeSaveFile(file, contents.kind, data, version, error)) return true;
        out.Raw(",\"fields\":[");
        for (size_t i = 0; i < data.fields.size(); ++i) {
            out.Raw(i == 0 ? "" : ",");
            out.Number(data.fields[i]);
        }
        out.Raw("]");
        out.Variables(data.variables);
    }
    out.Raw("}\n");
    json = out.Output();
    return false;
}

}  // namespace

int RunSaveCommand(const std::vector<std::string>& arguments) {
    const SToolCommand& command = ToolCommand("save");
    if (WantsHelp(arguments)) return PrintHelp(command);
    if (arguments.empty() || arguments[0] != "dump") return UsageError(command, "the only action is dump");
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
    if (DumpSave(file, charset, json, error)) {
        std::fprintf(stderr, "korvane-tool save: %s: %s\n", path.c_str(), error.c_str());
        return kToolFailed;
    }
    std::fputs(json.c_str(), stdout);
    return kToolOk;
}

}  // namespace korvane
