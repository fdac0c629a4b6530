// Where the running program and the user's folders are.
#pragma once

#include <string>

namespace korvane {

// Shell-folder numbers that games name in "SAVEPATH_CSIDL".
namespace csidl {
constexpr int kDesktop = 0x00;
constexpr int kPrograms = 0x02;
constexpr int kPersonal = 0x05;  // the user's documents
constexpr int kCommonPrograms = 0x17;
constexpr int kCommonDesktop = 0x19;
constexpr int kAppData = 0x1A;
constexpr int kLocalAppData = 0x1C;
constexpr int kWindows = 0x24;
constexpr int kSystem = 0x25;
}  // namespace csidl

class ISystemPaths {
public:
    virtual ~ISystemPaths() = default;
    // Absolute path of the running executable (UTF-8, native separators).
    virtual std::string ExecutablePath() const = 0;
    // Absolute path of the user folder that the shell-folder number stands
    // for (UTF-8, native separators, no trailing separator); empty when the
    // folder cannot be determined.
    virtual std::string ShellFolder(int csidlNumber) const = 0;
};

}  // namespace korvane
