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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace korvane;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (ECharset charset : {ECharset::ShiftJis, ECharset::Utf8}) {
        CEngineCharsetScope scope(charset);
        CIni ini(charset);
        ini.Parse(kTagIni);
        CKorvaneParser parser(ini);
        CheckJumps(parser.Parse(bytes));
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
