// The findings of korvane-tool lint and how they are printed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace korvane {

enum class ELintSeverity { Error, Warning };

// One finding; file and message in the engine character set.
struct SLintFinding {
    std::string file;
    int32_t line = 0;
    ELintSeverity severity = ELintSeverity::Error;
    std::string message;
};

struct SLintSummary {
    size_t files = 0;
    size_t errors = 0;
    size_t warnings = 0;
};

SLintSummary Summarise(size_t files, const std::vector<SLintFinding>& findings);
// "12 files, 0 errors, 0 warnings".
std::string SummaryLine(const SLintSummary& summary);
// "file(line): error: message" per finding, then the summary line (UTF-8).
void PrintLintText(std::FILE* out, const std::vector<SLintFinding>& findings, const SLintSummary& summary);
// One JSON object: {"findings": [{"file", "line", "severity", "message"}…],
// "files", "errors", "warnings"} (UTF-8).
void PrintLintJson(std::FILE* out, const std::vector<SLintFinding>& findings, const SLintSummary& summary);
// A JSON string literal of UTF-8 text.
std::string JsonString(const std::string& utf8);

}  // namespace korvane
