// Strict runs: the summary line and the exit status.
#include "app/strict_run.h"

#include <string>

#include "fs/encoding.h"

namespace korvane {

int FinishStrictRun(const CReportedErrors& errors, int status, std::FILE* out) {
    // With no reported errors the caller's status passes through unchanged.
    if (errors.Count() == 0) return status;
    const SReportedError& first = errors.First();
    // For three errors the line starts "korvane: strict: 3 errors reported; the first at"; engine
    // text is turned into UTF-8.
    const std::string line = "korvane: strict: " + std::to_string(errors.Count()) +
                             (errors.Count() == 1 ? " error" : " errors") + " reported; the first at " +
                             ToUtf8(ErrorPlace(first)) + ": " + ToUtf8(first.command) + " " + ToUtf8(first.message) +
                             "\n";
    std::fwrite(line.data(), 1, line.size(), out);
    std::fflush(out);
    // Any reported error replaces the given status.
    return kExitStrictErrors;
}

}  // namespace korvane
