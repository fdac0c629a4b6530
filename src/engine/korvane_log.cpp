// CKorvane: the log, error reports, the command trace and the state in words.
#include "engine/korvane.h"

#include <string_view>

#include "engine/error_overlay.h"
#include "engine/message_catalogue.h"
#include "fs/encoding.h"

namespace korvane {

namespace {

bool IsInternal(const std::string& name) { return !name.empty() && name[0] == '\v'; }

// Appends what still fits in a log message: the log keeps the first
// kMaxLogMessage bytes, so a command holding a huge text is never copied whole.
void AppendBounded(std::string& text, std::string_view part) {
    if (text.size() < CKorvane::kMaxLogMessage) text.append(part.substr(0, CKorvane::kMaxLogMessage - text.size()));
}

// " name="value"" of one attribute, bounded.
void AppendAttribute(std::string& text, const std::string& name, const std::string& value) {
    AppendBounded(text, " ");
    AppendBounded(text, name);
    AppendBounded(text, "=\"");
    AppendBounded(text, value);
    AppendBounded(text, "\"");
}

// "[name attr="value"…]": the command as the error report writes it, bounded
// like a log message.
std::string CommandText(const CScriptBlock& command) {
    std::string text = "[";
    AppendBounded(text, command.GetName());
    for (const auto& [name, value] : command.Attributes()) AppendAttribute(text, name, value);
    AppendBounded(text, "]");
    return text;
}

const char* StateWords(EState state) {
    switch (state) {
    case EState::Running: return "running";
    case EState::ClickWait: return "waiting for a click";
    case EState::SkippableTransition: return "running a transition";
    case EState::Stopped: return "stopped";
    case EState::Waiting: return "waiting";
    case EState::WindowHidden: return "hiding the message windows";
    case EState::Backlog: return "showing the backlog";
    case EState::Video: return "playing a video";
    case EState::Http: return "waiting for an HTTP request";
    case EState::Dialog: return "showing a dialog";
    case EState::Loading: return "loading a save";
    case EState::Exit: return "exited";
    }
    return "in an unknown state";
}

}  // namespace

void CKorvane::Log(int level, const std::string& message) {
    if (m_logTap) m_logTap(level, message);
    if (m_debugMode == 0 || m_debugLevel < level) return;
    std::string text(m_callStack.size() * 2, ' ');
    // Built-in messages in the selected language; parser warnings arrive as
    // "file(line): message". Japanese lines go out as they are, uncopied.
    if (GetMessageLanguage() == EMessageLanguage::English) {
        const std::string localised = LocalisePositionedMessage(message);
        text.append(localised, 0, std::min(localised.size(), kMaxLogMessage));
    } else {
        text.append(message, 0, std::min(message.size(), kMaxLogMessage));
    }
    if (FilterLogThroughLua(text)) return;
    if (m_debugMode == 2) {
        m_logBuffer += text;
        m_logBuffer += '\n';
    } else if (m_logOutput) {
        m_logOutput(ToUtf8(text));
    }
}

// The Lua log filter sees each line first and may consume it. A line logged
// while the filter runs (its own debug output, or the report of its failure)
// is written unfiltered, so a filter that fails on every line cannot
// recurse.
bool CKorvane::FilterLogThroughLua(const std::string& text) {
    if (!m_luaHost || m_inLogFilter || !m_luaHost->HasLogFilter()) return false;
    m_inLogFilter = true;
    int answer = 0;
    std::string error;
    bool failed = false;
    try {
        failed = m_luaHost->FilterLog(text, answer, error);
    } catch (...) {
        m_inLogFilter = false;
        throw;
    }
    if (failed) Log(kLevelError, "[Lua] LogFilter: " + error);
    m_inLogFilter = false;
    return !failed && answer != 0;
}

std::string CKorvane::TakeLogBuffer() {
    std::string buffer;
    buffer.swap(m_logBuffer);
    return buffer;
}

std::string CKorvane::PositionPrefix(const CScriptBlock& command) const {
    if (command.GetLine() >= 1) return m_caret.file + "(" + std::to_string(command.GetLine()) + "): ";
    if (command.GetLine() < 0 && !command.GetSpare().empty()) {
        return command.GetSpare() + "(" + std::to_string(-int64_t(command.GetLine())) + "): ";
    }
    return "";
}

void CKorvane::ReportError(int level, const CScriptBlock& command, const std::string& message) {
    const std::string localised = LocaliseEngineMessage(message);
    const bool logged = m_debugMode != 0 && m_debugLevel >= level;
    if (logged) {
        std::string text = PositionPrefix(command) + CommandText(command);
        AppendBounded(text, " ");
        AppendBounded(text, localised);
        Log(level, text);
    }
    if (level == kLevelError) NoteError(command, localised, logged && m_debugMode != 2);
}

void CKorvane::NoteError(const CScriptBlock& command, const std::string& message, bool logged) {
    SReportedError error;
    if (command.GetLine() >= 1) {
        error.file = m_caret.file;
        error.line = command.GetLine();
    } else if (command.GetLine() < 0 && !command.GetSpare().empty()) {
        error.file = command.GetSpare();
        error.line = int32_t(-int64_t(command.GetLine()));
    }
    error.command = CommandText(command);
    error.message = message;
    m_errors.Add(error);
    if (!m_config.developerMode) return;
    // Developer mode: on stderr even when the debug settings keep it quiet.
    if (!logged && m_logOutput) m_logOutput(ToUtf8(PositionPrefix(command) + error.command + " " + message));
    if (m_errorOverlay) {
        m_errorOverlay->Add(error);
        RequestRedraw();
    }
}

// "file(line): [name attr="value"($ result)…]"; internal attributes are left out.
std::string CKorvane::TraceText(const CScriptBlock& original, const CScriptBlock& evaluated) const {
    std::string text = PositionPrefix(original);
    AppendBounded(text, "[");
    AppendBounded(text, original.GetName());
    for (const auto& [name, value] : original.Attributes()) {
        if (IsInternal(name)) continue;
        AppendAttribute(text, name, value);
        if (!value.empty() && value[0] == '$') {
            const std::string* result = evaluated.FindAttribute(name);
            AppendBounded(text, "(");
            if (result) AppendBounded(text, *result);
            AppendBounded(text, ")");
        }
    }
    AppendBounded(text, "]");
    return text;
}

// The position is the command that made the state: the one before the next
// command to fetch.
std::string CKorvane::DescribeState() const {
    std::string text = StateWords(m_caret.state);
    if (m_caret.state == EState::Exit || m_caret.state == EState::Loading) return text;
    const SParsedScript* script = m_caret.file.empty() ? nullptr : m_scripts.Find(m_caret.file);
    const int32_t index = m_caret.index - 1;
    if (script && index >= 0 && size_t(index) < script->commands.size() &&
        script->commands[size_t(index)].GetLine() >= 1) {
        text += " at " + m_caret.file + "(" + std::to_string(script->commands[size_t(index)].GetLine()) + ")";
    } else if (!m_caret.file.empty()) {
        text += " in " + m_caret.file;
    }
    return text;
}

}  // namespace korvane
