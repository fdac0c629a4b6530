// Fuzz target: the scenario parser under Shift_JIS and UTF-8, and the compiled-script reader.
#include <cstdint>
#include <string>
#include <string_view>

#include "fs/charset.h"
#include "fs/ini.h"
#include "script/compiled_script.h"
#include "script/korvane_parser.h"

namespace {

// Line tags with arguments need definitions to reach the tag hook.
constexpr std::string_view kTagIni = "[bg]\n0=file\n1=left\n2=top\n[if]\n0=exp\n[&autoinsert]\n0=target\n1=command\n";

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

// Every jump target the parser writes (on if, elseif, loop and its own
// line-0 jumps) lies within the command list, its end included.
void CheckJumps(const korvane::SParsedScript& script) {
    for (const korvane::CScriptBlock& command : script.commands) {
        const std::string& name = command.GetName();
        bool generated = name == korvane::kGotoCommand && command.GetLine() == 0;
        if (!generated && name != "if" && name != "elseif" && name != "loop") continue;
        const std::string* index = command.FindAttribute(korvane::kIndexAttribute);
        Check(index != nullptr && !index->empty());
        size_t target = 0;
        for (char c : *index) {
            Check(c >= '0' && c <= '9');
            target = target * 10 + size_t(c - '0');
            Check(target <= script.commands.size());
        }
    }
    for (const auto& [name, index] : script.labels) {
        Check(index >= 0 && size_t(index) <= script.commands.size());
    }
}

// Every warning names a line (auto-insert texts move the line number by
// their own line feeds, so it may pass the text's last line); zero bytes
// are dropped from everything but the raw text of lua blocks.
void CheckFaults(const korvane::SParsedScript& script) {
    for (const std::string& warning : script.warnings) {
        Check(warning.size() > 1 && warning[0] == '(');
        uint64_t line = 0;
        for (size_t i = 1; i < warning.size() && warning[i] != ')'; ++i) {
            Check(warning[i] >= '0' && warning[i] <= '9');
            line = line * 10 + uint64_t(warning[i] - '0');
            Check(line <= uint64_t(INT32_MAX));
        }
        Check(line >= 1);
    }
    for (const korvane::CScriptBlock& command : script.commands) {
        Check(command.GetName().find('\0') == std::string::npos);
        if (command.GetName() == "lua") continue;
        for (const auto& [name, value] : command.Attributes()) {
            Check(name.find('\0') == std::string::npos && value.find('\0') == std::string::npos);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace korvane;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (ECharset charset : {ECharset::ShiftJis, ECharset::Utf8}) {
        CEngineCharsetScope scope(charset);
        CIni ini(charset);
        ini.Parse(kTagIni);
        CKorvaneParser parser(ini);
        SParsedScript script = parser.Parse(bytes);
        CheckJumps(script);
        CheckFaults(script);
    }
    SParsedScript compiled;
    bool endedEarly = ReadCompiledScript(bytes, compiled);
    if (!endedEarly) {
        // A complete compiled script survives a write and a read unchanged.
        SParsedScript again;
        Check(!ReadCompiledScript(WriteCompiledScript(compiled), again));
        Check(again.commands == compiled.commands);
        Check(again.labels == compiled.labels);
    }
    return 0;
}
