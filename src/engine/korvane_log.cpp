// CKorvane: the log, error reports and the command trace.
#include "engine/korvane.h"

#include <string_view>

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

}  // namespace

void CKorvane::Log(int level, const std::string& message) {
    if (m_debugMode == 0 || m_debugLevel < level) return;
    std::string text(m_callStack.size() * 2, ' ');
    text.append(message, 0, std::min(message.size(), kMaxLogMessage));
    // The Lua log filter may consume the line here once Lua arrives.
    if (m_debugMode == 2) {
        m_logBuffer += text;
        m_logBuffer += '\n';
    } else if (m_logOutput) {
        m_logOutput(ToUtf8(text));
    }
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
    if (m_debugMode == 0 || m_debugLevel < level) return;
    std::string text = PositionPrefix(command);
    AppendBounded(text, "[");
    AppendBounded(text, command.GetName());
    for (const auto& [name, value] : command.Attributes()) AppendAttribute(text, name, value);
    AppendBounded(text, "] ");
    AppendBounded(text, message);
    Log(level, text);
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

}  // namespace korvane
