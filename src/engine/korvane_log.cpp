// CKorvane: the log, error reports and the command trace.
#include "engine/korvane.h"

#include "fs/encoding.h"

namespace korvane {

namespace {

bool IsInternal(const std::string& name) { return !name.empty() && name[0] == '\v'; }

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
    std::string text = PositionPrefix(command) + "[" + command.GetName();
    for (const auto& [name, value] : command.Attributes()) text += " " + name + "=\"" + value + "\"";
    Log(level, text + "] " + message);
}

// "file(line): [name attr="value"($ result)…]"; internal attributes are left out.
std::string CKorvane::TraceText(const CScriptBlock& original, const CScriptBlock& evaluated) const {
    std::string text = PositionPrefix(original) + "[" + original.GetName();
    for (const auto& [name, value] : original.Attributes()) {
        if (IsInternal(name)) continue;
        text += " " + name + "=\"" + value + "\"";
        if (!value.empty() && value[0] == '$') {
            const std::string* result = evaluated.FindAttribute(name);
            text += "(" + (result ? *result : std::string()) + ")";
        }
    }
    return text + "]";
}

}  // namespace korvane
