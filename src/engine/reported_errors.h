// CReportedErrors: the errors (level 1) reported during a run, whatever the
// debug mode, for the developer overlay and for strict runs.
#pragma once

#include <cstdint>
#include <string>

namespace korvane {

// One error report; texts in the engine character set.
struct SReportedError {
    std::string file;     // the script; empty when the command has no position
    int32_t line = 0;     // 1-based; 0 when the command has no position
    std::string command;  // as written: "[name attr=\"value\"…]"
    std::string message;  // in the selected message language
};

class CReportedErrors {
public:
    void Add(const SReportedError& error) {
        if (m_count == 0) m_first = error;
        ++m_count;
    }
    int64_t Count() const { return m_count; }
    // The first error reported; meaningful when Count() > 0.
    const SReportedError& First() const { return m_first; }

private:
    int64_t m_count = 0;
    SReportedError m_first;
};

// "file(line)" of an error, or "(no position)" when it has none.
inline std::string ErrorPlace(const SReportedError& error) {
    if (error.file.empty() && error.line == 0) return "(no position)";
    return error.file + "(" + std::to_string(error.line) + ")";
}

}  // namespace korvane
