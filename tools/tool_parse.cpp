// korvane-tool parse: what a scenario file compiles to, as JSON.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fs/charset.h"
#include "fs/encoding.h"
#include "fs/ini.h"
#include "script/compiled_script.h"
#include "script/korvane_parser.h"
#include "tool_command.h"

namespace korvane {

namespace {

// Length of the valid UTF-8 sequence at `pos` (shortest form, no
// surrogates, at most U+10FFFF), or 0 when the bytes there are not one.
size_t ValidUtf8Length(std::string_view text, size_t pos) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    uint8_t lead = byte(pos);
    if (lead < 0x80) return 1;
    size_t length = 0;
    uint32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() - pos < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(pos + i) & 0x3F);
    }
    static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return length;
}

void AppendEscape(std::string& out, uint32_t unit) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

}  // namespace

// A JSON string of UTF-8 text. Control characters are written as \u00XX.
// A byte that is not part of a valid UTF-8 sequence is written as the lone
// low surrogate \udcXX (XX = the byte), so nothing is lost and a reader can
// tell it from any real character.
void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    size_t pos = 0;
    while (pos < text.size()) {
        char c = text[pos];
        size_t length = ValidUtf8Length(text, pos);
        if (length == 0) {
            AppendEscape(out, 0xDC00u | static_cast<uint8_t>(c));
            ++pos;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<uint8_t>(c) < 0x20) {
            AppendEscape(out, static_cast<uint8_t>(c));
        } else {
            out.append(text, pos, length);
        }
        pos += length;
    }
    out += '"';
}

namespace {

class CJsonWriter {
public:
    explicit CJsonWriter(ECharset charset) : m_charset(charset) {}

    // Engine text as a JSON string, converted to UTF-8 first under Shift_JIS.
    void Text(std::string_view engineText) {
        if (m_charset == ECharset::ShiftJis) {
            AppendJsonString(m_out, Cp932ToUtf8(engineText));
        } else {
            AppendJsonString(m_out, engineText);
        }
    }
    void Raw(std::string_view json) { m_out += json; }
    void Number(int32_t value) { m_out += std::to_string(value); }
    const std::string& Output() const { return m_out; }

private:
    ECharset m_charset;
    std::string m_out;
};

std::string ScriptToJson(const SParsedScript& script, ECharset charset) {
    CJsonWriter json(charset);
    json.Raw("{\"commands\":[");
    for (size_t i = 0; i < script.commands.size(); ++i) {
        const CScriptBlock& command = script.commands[i];
        json.Raw(i == 0 ? "{\"name\":" : ",{\"name\":");
        json.Text(command.GetName());
        json.Raw(",\"line\":");
        json.Number(command.GetLine());
        json.Raw(",\"attributes\":[");
        bool first = true;
        for (const auto& [name, value] : command.Attributes()) {
            json.Raw(first ? "[" : ",[");
            json.Text(name);
            json.Raw(",");
            json.Text(value);
            json.Raw("]");
            first = false;
        }
        json.Raw("]}");
    }
    json.Raw("],\"labels\":{");
    bool first = true;
    for (const auto& [name, index] : script.labels) {
        if (!first) json.Raw(",");
        json.Text(name);
        json.Raw(":");
        json.Number(index);
        first = false;
    }
    json.Raw("},\"warnings\":[");
    for (size_t i = 0; i < script.warnings.size(); ++i) {
        if (i != 0) json.Raw(",");
        json.Text(script.warnings[i]);
    }
    json.Raw("]}\n");
    return json.Output();
}

// The stream library reports some read errors (a folder given as the file)
// by throwing; here they are files that cannot be read.
bool ReadWhole(const std::string& path, std::string& bytes) {
    std::error_code error;
    if (path != "-" && std::filesystem::is_directory(path, error)) return false;
    try {
        return ReadInput(path, bytes);
    } catch (const std::exception&) {
        return false;
    }
}

// "tag.ini" beside the scenario, as the engine would read it from the game folder.
std::optional<CIni> TagIniBeside(const std::string& path, ECharset charset) {
    if (path == "-") return std::nullopt;
    std::filesystem::path tagIni = std::filesystem::path(path).parent_path() / "tag.ini";
    std::error_code error;
    if (!std::filesystem::is_regular_file(tagIni, error)) return std::nullopt;
    std::string bytes;
    if (!ReadWhole(tagIni.string(), bytes)) return std::nullopt;
    CIni ini(charset);
    ini.Parse(bytes);
    return ini;
}

}  // namespace

int RunParseCommand(const std::vector<std::string>& arguments) {
    const SToolCommand& command = ToolCommand("parse");
    if (WantsHelp(arguments)) return PrintHelp(command);
    ECharset charset = ECharset::ShiftJis;
    std::string path;
    bool havePath = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--charset") {
            if (i + 1 >= arguments.size()) return UsageError(command, "--charset needs sjis or utf8");
            const std::string& name = arguments[++i];
            if (name == "sjis") {
                charset = ECharset::ShiftJis;
            } else if (name == "utf8") {
                charset = ECharset::Utf8;
            } else {
                return UsageError(command, "--charset must be sjis or utf8");
            }
        } else if (argument.size() > 1 && argument[0] == '-') {
            return UsageError(command, "unknown option " + argument);
        } else if (havePath) {
            return UsageError(command, "more than one FILE");
        } else {
            path = argument;
            havePath = true;
        }
    }
    if (!havePath || path.empty()) return UsageError(command, "FILE is missing");

    std::string bytes;
    if (!ReadWhole(path, bytes)) {
        std::fprintf(stderr, "korvane-tool parse: cannot read %s\n", path.c_str());
        return kToolFailed;
    }
    CEngineCharsetScope scope(charset);
    SParsedScript script;
    bool endedEarly = false;
    if (IsCompiledScript(bytes)) {
        endedEarly = ReadCompiledScript(bytes, script);
    } else {
        CKorvaneParser parser(TagIniBeside(path, charset));
        script = parser.Parse(bytes);
    }
    std::string json = ScriptToJson(script, charset);
    std::fwrite(json.data(), 1, json.size(), stdout);
    if (endedEarly) {
        std::fprintf(stderr, "korvane-tool parse: %s: the compiled script ends early\n", path.c_str());
        return kToolFailed;
    }
    return kToolOk;
}

}  // namespace korvane
