// Single-instance guard on POSIX: an exclusive flock on a lock file.
//
// Supports: guards named by any bytes (escaped into a safe file name), lock
// files in $XDG_RUNTIME_DIR or /tmp, release when the process ends.
#pragma once

#include "platform/instance_guard.h"

namespace korvane {

class CPosixInstanceGuard final : public IInstanceGuard {
public:
    CPosixInstanceGuard() = default;
    ~CPosixInstanceGuard() override;
    CPosixInstanceGuard(const CPosixInstanceGuard&) = delete;
    CPosixInstanceGuard& operator=(const CPosixInstanceGuard&) = delete;

    EInstanceGuard Acquire(const std::string& name) override;

    // The lock file that stands for the guard `name` (exposed for tests).
    static std::string LockFilePath(const std::string& name);

private:
    int m_fd = -1;
};

}  // namespace korvane
