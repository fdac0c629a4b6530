// korvane-tool lint [GAME]: parser warnings of every scenario file of a game,
// and jumps or calls whose literal file or label does not exist.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/script_store.h"
#include "fs/encoding.h"
#include "fs/pack_file.h"
#include "fs/root_pack.h"
#include "script/parsed_script.h"
#include "tool_command.h"
#include "tool_game.h"

namespace korvane {

namespace {

namespace fsys = std::filesystem;

constexpr std::string_view kScriptExtension = ".iet";

// One finding, in the engine character set, sorted by line within its file.
struct SFinding {
    int32_t line = 0;
    std::string text;  // "(line): message"
};

bool HasScriptExtension(std::string_view name) {
    if (name.size() < kScriptExtension.size()) return false;
    std::string_view tail = name.substr(name.size() - kScriptExtension.size());
    for (size_t i = 0; i < tail.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != kScriptExtension[i]) return false;
    }
    return true;
}

// Every ".iet" file below the game folder (the current directory), named as
// scripts name them: relative, `\` separated, engine text. Unreadable
// folders are skipped rather than ending the walk.
void AddFolderScripts(std::set<std::string>& names) {
    std::error_code error;
    fsys::path root = fsys::current_path(error);
    if (error) return;
    fsys::recursive_directory_iterator it(root, fsys::directory_options::skip_permission_denied, error);
    for (; !error && it != fsys::recursive_directory_iterator(); it.increment(error)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        std::string relative = it->path().lexically_relative(root).generic_string();
        if (!HasScriptExtension(relative)) continue;
        std::replace(relative.begin(), relative.end(), '/', '\\');
        names.insert(FromUtf8(relative));  // disk names are UTF-8
    }
}

// Every ".iet" entry of the root pack, when the root pack is an archive.
void AddPackScripts(std::set<std::string>& names) {
    CPackFile pack;
    const std::string archive = GetRootPackPath();
    if (!pack.LoadIndex(archive)) return;
    std::vector<std::string> entries;
    if (pack.ListEntries(archive, &entries)) return;
    for (std::string& entry : entries) {
        if (HasScriptExtension(entry)) names.insert(std::move(entry));
    }
}

// The line number at the head of a parser warning "(line): message".
int32_t WarningLine(const std::string& warning) {
    int32_t line = 0;
    for (size_t i = 1; i < warning.size() && warning[i] >= '0' && warning[i] <= '9' && line < 100000000; ++i) {
        line = line * 10 + (warning[i] - '0');
    }
    return line;
}

// Attribute values beginning with `$` are expressions, known only at run time.
bool IsLiteral(const std::string& value) { return value.empty() || value[0] != '$'; }

// Checks the target of one jump or call of `current`; empty when it exists.
std::string CheckTarget(CScriptStore& store, const std::string& current, const CScriptBlock& command) {
    const std::string* fileAttribute = command.FindAttribute("file");
    const std::string* labelAttribute = command.FindAttribute("label");
    std::string file = fileAttribute ? *fileAttribute : std::string();
    std::string label = labelAttribute ? *labelAttribute : std::string();
    if (!IsLiteral(file)) return {};
    const std::string& kind = command.GetName();
    if (file.empty()) file = current;
    if (store.LoadScript(file)) return kind + " target file not found: " + file;
    if (label.empty() || !IsLiteral(label)) return {};
    const SParsedScript* script = store.Find(file);
    if (script && script->labels.count(label)) return {};
    return kind + " target not found: " + file + " *" + label;
}

// Warnings and broken jump targets of one loaded scenario file.
std::vector<SFinding> LintScript(CScriptStore& store, const std::string& name, const SParsedScript& script) {
    std::vector<SFinding> findings;
    for (const std::string& warning : script.warnings) findings.push_back({WarningLine(warning), warning});
    for (const CScriptBlock& command : script.commands) {
        if (command.GetName() != "jump" && command.GetName() != "call") continue;
        std::string problem = CheckTarget(store, name, command);
        if (problem.empty()) continue;
        findings.push_back({command.GetLine(), "(" + std::to_string(command.GetLine()) + "): " + problem});
    }
    std::stable_sort(findings.begin(), findings.end(),
                     [](const SFinding& a, const SFinding& b) { return a.line < b.line; });
    return findings;
}

void PrintLine(const std::string& engineText) {
    std::string utf8 = ToUtf8(engineText) + "\n";
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

}  // namespace

int RunLintCommand(const std::vector<std::string>& arguments) {
    const SToolCommand& command = ToolCommand("lint");
    if (WantsHelp(arguments)) return PrintHelp(command);
    std::string gameArgument;
    for (const std::string& argument : arguments) {
        if (argument.size() > 1 && argument[0] == '-') return UsageError(command, "unknown option " + argument);
        if (!gameArgument.empty()) return UsageError(command, "more than one GAME");
        if (argument.empty()) return UsageError(command, "GAME is empty");
        gameArgument = argument;
    }

    CToolGame game;
    if (!game.Open(gameArgument)) {
        std::fprintf(stderr, "korvane-tool lint: %s\n", game.Error().c_str());
        return kToolFailed;
    }
    std::set<std::string> names;
    AddFolderScripts(names);
    AddPackScripts(names);

    // Every file is parsed before any target is checked, so a file named
    // both ways by jumps is never parsed twice under another name.
    CScriptStore store;
    bool found = false;
    std::vector<std::string> loaded;
    for (const std::string& name : names) {
        std::string completed = name;
        if (store.LoadScript(completed)) {
            PrintLine(name + ": cannot be read");
            found = true;
            continue;
        }
        loaded.push_back(completed);
    }
    for (const std::string& name : loaded) {
        const SParsedScript* script = store.Find(name);
        if (!script) continue;
        for (const SFinding& finding : LintScript(store, name, *script)) {
            PrintLine(name + finding.text);
            found = true;
        }
    }
    return found ? kToolFailed : kToolOk;
}

}  // namespace korvane
