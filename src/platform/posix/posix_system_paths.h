// Program and user folders on POSIX desktops (XDG base and user directories).
//
// Supports: the executable path from /proc/self/exe; documents and desktop
// from $XDG_CONFIG_HOME/user-dirs.dirs (else ~/Documents, ~/Desktop); every
// other shell folder under $XDG_DATA_HOME (else ~/.local/share).
#pragma once

#include "platform/system_paths.h"

namespace korvane {

class CPosixSystemPaths final : public ISystemPaths {
public:
    std::string ExecutablePath() const override;
    std::string ShellFolder(int csidlNumber) const override;
};

}  // namespace korvane
