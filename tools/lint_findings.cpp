// The findings of korvane-tool lint: text and JSON output.
#include "lint_findings.h"

#include "fs/encoding.h"

namespace korvane {

namespace {

// Any severity other than Error prints as "warning". Text and JSON output both use this, so the
// two formats always agree on the word.
const char* SeverityName(ELintSeverity severity) { return severity == ELintSeverity::Error ? "error" : "warning"; }

// Only a count of exactly 1 takes the singular. Counted(1, "file", "files") gives "1 file", while
// 0 and 2 give "0 files" and "2 files".
std::string Counted(size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

void Write(std::FILE* out, const std::string& text) { std::fwrite(text.data(), 1, text.size(), out); }

}  // namespace

// The file count is passed in rather than taken from the findings, so files without any finding
// still count.
SLintSummary Summarise(size_t files, const std::vector<SLintFinding>& findings) {
    SLintSummary summary;
    summary.files = files;
    for (const SLintFinding& finding : findings) {
        // The ternary picks which counter to bind, and the ++ applies to it; each finding adds to
        // exactly one of the two.
        ++(finding.severity == ELintSeverity::Error ? summary.errors : summary.warnings);
    }
    return summary;
}

std::string SummaryLine(const SLintSummary& summary) {
    return Counted(summary.files, "file", "files") + ", " + Counted(summary.errors, "error", "errors") + ", " +
           Counted(summary.warnings, "warning", "warnings");
}

// Findings print in the order given. File and message go from the engine character set to UTF-8,
// and line and severity are ASCII already, e.g. "a.iet(12): error: unknown tag or undefined macro:
// foo".
void PrintLintText(std::FILE* out, const std::vector<SLintFinding>& findings, const SLintSummary& summary) {
    for (const SLintFinding& finding : findings) {
        Write(out, ToUtf8(finding.file) + "(" + std::to_string(finding.line) + "): " + SeverityName(finding.severity) +
                       ": " + ToUtf8(finding.message) + "\n");
    }
    Write(out, SummaryLine(summary) + "\n");
}

// Bytes are read as unsigned char so that bytes of 0x80 and up are not negative and skip the
// control-character branch. Those bytes pass through unchanged, so well-formed UTF-8 input stays
// well formed.
std::string JsonString(const std::string& utf8) {
    std::string text = "\"";
    for (unsigned char c : utf8) {
        switch (c) {
        case '"': text += "\\\""; break;
        case '\\': text += "\\\\"; break;
        case '\n': text += "\\n"; break;
        case '\r': text += "\\r"; break;
        case '\t': text += "\\t"; break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                text += escaped;
            } else {
                text += char(c);
            }
        }
    }
    return text + "\"";
}

// The whole document is built in one string and written once. Each entry sits on its own indented
// line, with a comma before every entry but the first.
void PrintLintJson(std::FILE* out, const std::vector<SLintFinding>& findings, const SLintSummary& summary) {
    std::string text = "{\"findings\": [";
    for (size_t i = 0; i < findings.size(); ++i) {
        const SLintFinding& finding = findings[i];
        text += i == 0 ? "\n  " : ",\n  ";
        text += "{\"file\": " + JsonString(ToUtf8(finding.file)) + ", \"line\": " + std::to_string(finding.line) +
                ", \"severity\": \"" + SeverityName(finding.severity) + "\", \"message\": " +
                JsonString(ToUtf8(finding.message)) + "}";
    }
    // With no findings the array closes at once as "[]"; otherwise "]" goes on a new line.
    text += findings.empty() ? "]" : "\n]";
    text += ", \"files\": " + std::to_string(summary.files) + ", \"errors\": " + std::to_string(summary.errors) +
            ", \"warnings\": " + std::to_string(summary.warnings) + "}\n";
    Write(out, text);
}

}  // namespace korvane
