// The checks of korvane-tool lint: parser warnings, unknown tags and
// attributes, files that do not resolve and positions that do not exist.
#include "lint_checks.h"

#include <algorithm>
#include <string_view>

#include "engine/tags/tag_catalogue.h"
#include "fs/charset.h"
#include "fs/korvane_pack_file.h"
#include "script/parser_messages.h"

namespace korvane {

namespace {

constexpr const char* kMacroFile = "macro.iet";

// Attribute values beginning with `$` are expressions, known only at run time.
bool IsLiteral(const std::string& value) { return value.empty() || value[0] != '$'; }

bool IsInternal(const std::string& name) { return !name.empty() && name[0] == '\v'; }

bool IsPositional(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

const std::string* Literal(const CScriptBlock& command, std::string_view attribute) {
    const std::string* value = command.FindAttribute(attribute);
    return value && IsLiteral(*value) ? value : nullptr;
}

// The line number at the head of a parser warning "(line): message".
int32_t WarningLine(const std::string& warning) {
    int32_t line = 0;
    for (size_t i = 1; i < warning.size() && warning[i] >= '0' && warning[i] <= '9' && line < 100000000; ++i) {
        line = line * 10 + (warning[i] - '0');
    }
    return line;
}

std::string WarningMessage(const std::string& warning) {
    const size_t at = warning.find("): ");
    return at == std::string::npos ? warning : warning.substr(at + 3);
}

std::vector<std::string> Extensions(EFileKind kind) {
    switch (kind) {
    case EFileKind::Image: return {"png", "PNG", "jpg", "jpeg", "JPG", "JPEG", "psd", "PSD"};
    case EFileKind::Sound: return {"wav", "WAV", "ogg", "OGG"};
    case EFileKind::Script: return {"iet"};
    case EFileKind::Video: return {};
    }
    return {};
}

bool KindFromName(std::string_view name, EFileKind* kind) {
    if (name == "image") *kind = EFileKind::Image;
    else if (name == "sound") *kind = EFileKind::Sound;
    else if (name == "script") *kind = EFileKind::Script;
    else if (name == "video") *kind = EFileKind::Video;
    else return false;
    return true;
}

// Whether `name` opens as the engine opens it (plain file, then the packs),
// as given or with one of the kind's extensions.
bool Resolves(const std::string& name, EFileKind kind) {
    CKorvanePackFile file;
    if (!file.Open(name)) return true;
    for (const std::string& extension : Extensions(kind)) {
        CKorvanePackFile candidate;
        if (!candidate.Open(name + "." + extension)) return true;
    }
    return false;
}

const char* KindWord(EFileKind kind) {
    switch (kind) {
    case EFileKind::Image: return "image";
    case EFileKind::Sound: return "sound";
    case EFileKind::Script: return "script";
    case EFileKind::Video: return "video";
    }
    return "file";
}

}  // namespace

CLintChecks::CLintChecks(CScriptStore& store, std::vector<std::string> files)
    : m_store(store), m_files(std::move(files)) {}

std::vector<SLintFinding> CLintChecks::Run() {
    CollectMacros();
    std::vector<SLintFinding> all;
    for (const std::string& name : m_files) {
        const SParsedScript* script = m_store.Find(name);
        if (!script) continue;
        std::vector<SLintFinding> findings;
        CheckParserWarnings(name, *script, findings);
        CheckScript(name, *script, findings);
        std::stable_sort(findings.begin(), findings.end(),
                         [](const SLintFinding& a, const SLintFinding& b) { return a.line < b.line; });
        all.insert(all.end(), findings.begin(), findings.end());
    }
    return all;
}

// Macros are labels of "macro.iet" and of every file a macroadd names; a
// macroadd by expression could name any file, so then every label counts.
void CLintChecks::CollectMacros() {
    std::vector<std::string> macroFiles = {kMacroFile};
    for (const std::string& name : m_files) {
        const SParsedScript* script = m_store.Find(name);
        if (!script) continue;
        for (const CScriptBlock& command : script->commands) {
            if (command.GetName() != "macroadd") continue;
            const std::string* file = command.FindAttribute("file");
            if (!file) continue;
            if (!IsLiteral(*file)) m_anyLabelIsMacro = true;
            else macroFiles.push_back(*file);
        }
    }
    if (m_anyLabelIsMacro) macroFiles = m_files;
    for (std::string file : macroFiles) {
        if (m_store.LoadScript(file)) continue;
        if (const SParsedScript* script = m_store.Find(file)) {
            for (const auto& [label, index] : script->labels) m_macros.insert(label);
        }
    }
}

// Dropped line tags are warnings (the line is lost, the game goes on); every
// other parser warning (unclosed quotes and brackets, broken if and loop
// blocks, unknown directives, bytes that are no text) is an error.
void CLintChecks::CheckParserWarnings(const std::string& name, const SParsedScript& script,
                                      std::vector<SLintFinding>& findings) {
    const ECharset charset = GetEngineCharset();
    const std::string noTagIni = ParserMessage(EParserMessage::LineTagWithoutTagIni, charset);
    const std::string notDefined = ParserMessage(EParserMessage::LineTagNotDefined, charset);
    for (const std::string& warning : script.warnings) {
        const std::string message = WarningMessage(warning);
        const bool dropped = message == noTagIni || message == notDefined;
        findings.push_back({name, WarningLine(warning), dropped ? ELintSeverity::Warning : ELintSeverity::Error,
                            message});
    }
}

void CLintChecks::CheckScript(const std::string& name, const SParsedScript& script,
                              std::vector<SLintFinding>& findings) {
    for (const CScriptBlock& command : script.commands) {
        if (command.GetName().empty() || IsInternal(command.GetName())) continue;
        auto add = [&](ELintSeverity severity, const std::string& message) {
            if (!message.empty()) findings.push_back({name, command.GetLine(), severity, message});
        };
        std::string unknown = CheckTagName(command);
        if (!unknown.empty()) {
            add(ELintSeverity::Error, unknown);
            continue;
        }
        if (!FindTagInfo(command.GetName())) continue;  // a macro: any attributes
        for (const std::string& message : CheckAttributes(command)) add(ELintSeverity::Warning, message);
        for (const std::string& message : CheckFiles(command)) add(ELintSeverity::Error, message);
        add(ELintSeverity::Error, CheckPosition(name, command));
    }
}

std::string CLintChecks::CheckTagName(const CScriptBlock& command) const {
    const std::string& name = command.GetName();
    if (FindTagInfo(name) || m_macros.count(name)) return {};
    return "unknown tag or undefined macro: " + name;
}

std::vector<std::string> CLintChecks::CheckAttributes(const CScriptBlock& command) const {
    std::vector<std::string> messages;
    const STagInfo& info = *FindTagInfo(command.GetName());
    for (const auto& [attribute, value] : command.Attributes()) {
        if (IsInternal(attribute) || TagKnowsAttribute(info, attribute)) continue;
        if (IsPositional(attribute)) {
            messages.push_back(command.GetName() + ": word without a value: " + value);
        } else {
            messages.push_back(command.GetName() + ": unknown attribute " + attribute);
        }
    }
    return messages;
}

// Literal file attributes of images, sounds, videos and scripts other than
// positions (those are CheckPosition's).
std::vector<std::string> CLintChecks::CheckFiles(const CScriptBlock& command) const {
    std::vector<std::string> messages;
    const STagInfo& info = *FindTagInfo(command.GetName());
    std::string_view pairs = info.files;
    while (!pairs.empty()) {
        size_t end = pairs.find(' ');
        std::string_view pair = pairs.substr(0, end);
        pairs = end == std::string_view::npos ? std::string_view() : pairs.substr(end + 1);
        const size_t colon = pair.find(':');
        EFileKind kind;
        if (colon == std::string_view::npos || !KindFromName(pair.substr(colon + 1), &kind)) continue;
        const std::string attribute(pair.substr(0, colon));
        if (info.namesPosition && attribute == "file") continue;
        const std::string* value = Literal(command, attribute);
        if (!value || value->empty() || Resolves(*value, kind)) continue;
        messages.push_back(command.GetName() + ": " + KindWord(kind) + " not found: " + attribute + "=" + *value);
    }
    return messages;
}

// The file and label of jumps, calls and event handlers; an empty file is
// the tag's own.
std::string CLintChecks::CheckPosition(const std::string& current, const CScriptBlock& command) {
    if (!FindTagInfo(command.GetName())->namesPosition) return {};
    const std::string* fileAttribute = command.FindAttribute("file");
    const std::string* labelAttribute = command.FindAttribute("label");
    std::string file = fileAttribute ? *fileAttribute : std::string();
    std::string label = labelAttribute ? *labelAttribute : std::string();
    if (!IsLiteral(file)) return {};
    // Handlers without file or label (an "id" reset, a handler tag only) name no position.
    const bool jumps = command.GetName() == "jump" || command.GetName() == "call";
    if (!jumps && file.empty() && label.empty()) return {};
    const std::string& kind = command.GetName();
    if (file.empty()) file = current;
    if (m_store.LoadScript(file)) return kind + " target file not found: " + file;
    if (label.empty() || !IsLiteral(label)) return {};
    const SParsedScript* script = m_store.Find(file);
    if (script && script->labels.count(label)) return {};
    return kind + " target not found: " + file + " *" + label;
}

}  // namespace korvane
