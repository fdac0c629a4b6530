// Strict runs for authors' CI: any error reported during the run fails it.
#pragma once

#include <cstdio>

#include "engine/reported_errors.h"

namespace korvane {

// The exit status of a strict run that would otherwise exit with `status`.
inline constexpr int kExitStrictErrors = 3;

// With errors: writes one line to `out` (the count, then the first error as
// "file(line): [command] message", UTF-8) and returns kExitStrictErrors;
// without: writes nothing and returns `status`.
int FinishStrictRun(const CReportedErrors& errors, int status, std::FILE* out);

}  // namespace korvane
