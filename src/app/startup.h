// Start-up: from the command line to a configured process, before the game
// window opens.
#pragma once

#include <optional>
#include <string>

#include "app/command_line.h"
#include "fs/ini.h"

namespace korvane {

class CDynamicVariables;
struct SPlatform;

enum class EStartupOutcome {
    Continue,     // open the game window and boot
    ExitSilently,  // another instance runs, or a screen-saver request ended here
    Failed,        // the game could not be found; the error is in Error()
    BadSetting,    // a "system.ini" value cannot be used; Error() is the report, in engine text
};

class CStartup {
public:
    CStartup(SPlatform& platform, CDynamicVariables& store);

    // Every step in order: arguments, game and root pack, configuration and
    // its check, single instance, paths, screen-saver entry, save folder.
    EStartupOutcome Run(const CommandLineMap& arguments);

    // The steps that only read (korvane-tool config uses these alone).
    bool LocateGame(const CommandLineMap& arguments);  // false: see Error()
    void ReadConfiguration();
    void StorePaths();
    // The save folder: SAVEPATH below the game folder or below the shell
    // folder SAVEPATH_CSIDL names. None when SAVEPATH leaves that folder
    // (`..` climbing out of it, a drive letter).
    std::optional<std::string> ChooseSaveFolder() const;

    const std::string& Error() const { return m_error; }
    const std::string& GameFolder() const { return m_gameFolder; }

private:
    EStartupOutcome CheckSettings();
    EStartupOutcome CheckSingleInstance();
    EStartupOutcome ScreenSaverEntry(const CommandLineMap& arguments);
    void CreateSaveFolder(const std::string& folder);
    std::string FindRootPack() const;

    SPlatform& m_platform;
    CDynamicVariables& m_store;
    std::string m_executablePath;  // UTF-8
    std::string m_gameFolder;      // UTF-8, no trailing separator
    std::string m_packArgument;    // a pack given instead of a folder
    std::string m_error;
    CIni m_ini{ECharset::Utf8};  // "system.ini" as read, for reports naming a value
};

}  // namespace korvane
