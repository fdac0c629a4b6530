// Start-up: from the command line to a configured process.
#include "app/startup.h"

#include <filesystem>
#include <vector>

#include "app/dynamic_variables.h"
#include "fs/ini.h"
#include "app/startup_config.h"
#include "fs/charset.h"
#include "fs/encoding.h"
#include "fs/file.h"
#include "fs/file_write.h"
#include "fs/korvane_pack_file.h"
#include "fs/pack_file.h"
#include "fs/root_pack.h"
#include "platform/platform.h"

#ifndef KORVANE_DEMO_DIR
#define KORVANE_DEMO_DIR ""
#endif

namespace korvane {

namespace {

namespace fsys = std::filesystem;

std::string ParentFolder(const std::string& path) { return fsys::path(path).parent_path().string(); }

std::string Stem(const std::string& path) { return fsys::path(path).stem().string(); }

bool PlainFileOpens(const std::string& path) {
    CFile file;
    return !file.Open(path);
}

// The executable's folder holds a game when it has a configuration, a boot
// script or a root pack in it, or when a pack is appended to the executable.
bool HoldsGame(const std::string& folder, const std::string& executablePath) {
    std::error_code error;
    for (const std::string& name : {std::string("system.ini"), std::string("main.iet"), std::string("root.pfs"),
                                    Stem(executablePath) + ".pfs"}) {
        if (fsys::exists(fsys::path(folder) / name, error)) return true;
    }
    return CPackFile().LoadIndex(executablePath) != nullptr;
}

}  // namespace

CStartup::CStartup(SPlatform& platform, CDynamicVariables& store) : m_platform(platform), m_store(store) {}

EStartupOutcome CStartup::Run(const CommandLineMap& arguments) {
    m_store.SetMap("ApplicationArguments", arguments);
    if (!LocateGame(arguments)) return EStartupOutcome::Failed;
    ReadConfiguration();
    if (CheckSingleInstance() == EStartupOutcome::ExitSilently) return EStartupOutcome::ExitSilently;
    StorePaths();
    if (m_store.GetBool("ini.ScreenSaver") && ScreenSaverEntry(arguments) == EStartupOutcome::ExitSilently) {
        return EStartupOutcome::ExitSilently;
    }
    std::string saveFolder = ChooseSaveFolder();
    if (!m_store.GetBool("ini.NoSave")) CreateSaveFolder(saveFolder);
    m_store.SetString("SaveDataPath", saveFolder);
    return EStartupOutcome::Continue;
}

bool CStartup::LocateGame(const CommandLineMap& arguments) {
    // "system.ini" and every path until the configuration is read are UTF-8.
    SetEngineCharset(ECharset::Utf8);
    m_executablePath = m_platform.systemPaths->ExecutablePath();
    std::string executableFolder = ParentFolder(m_executablePath);
    std::error_code error;

    auto game = arguments.find("0");
    if (game != arguments.end()) {
        fsys::path given = fsys::absolute(game->second, error).lexically_normal();
        if (fsys::is_directory(given, error)) {
            m_gameFolder = given.string();
        } else if (fsys::is_regular_file(given, error)) {
            m_packArgument = given.string();
            m_gameFolder = given.parent_path().string();
        } else {
            m_error = "game not found: " + game->second;
            return false;
        }
    } else if (HoldsGame(executableFolder, m_executablePath) || std::string(KORVANE_DEMO_DIR).empty()) {
        m_gameFolder = executableFolder;
    } else {
        m_gameFolder = KORVANE_DEMO_DIR;
    }
    while (m_gameFolder.size() > 1 && m_gameFolder.back() == '/') m_gameFolder.pop_back();

    if (SetCurrentDirectory(m_gameFolder, ECharset::Utf8)) {
        m_error = "cannot enter the game folder " + m_gameFolder;
        return false;
    }
    SetRootPackPath(FindRootPack());
    return true;
}

// A pack named on the command line; else one named after the executable in
// the game folder; else "root.pfs" there; else a pack appended to the
// executable itself.
std::string CStartup::FindRootPack() const {
    if (!m_packArgument.empty()) return m_packArgument;
    std::string named = m_gameFolder + "/" + Stem(m_executablePath) + ".pfs";
    if (PlainFileOpens(named)) return named;
    std::string root = m_gameFolder + "/root.pfs";
    if (PlainFileOpens(root)) return root;
    return m_executablePath;
}

void CStartup::ReadConfiguration() {
    CIni ini(ECharset::Utf8);
    CKorvanePackFile file;
    std::string text;
    if (!file.Open("system.ini") && ReadWholeFile(file, text)) ini.Parse(text);
    ReadStartupConfiguration(ini, m_store);
    SetEngineCharset(m_store.GetString("ini.Charset") == "UTF-8" ? ECharset::Utf8 : ECharset::ShiftJis);
}

EStartupOutcome CStartup::CheckSingleInstance() {
    std::string name = m_store.GetString("ini.PreventMultipleProcess");
    if (name.empty()) return EStartupOutcome::Continue;
    return m_platform.instanceGuard->Acquire(name) == EInstanceGuard::AlreadyRunning ? EStartupOutcome::ExitSilently
                                                                                      : EStartupOutcome::Continue;
}

void CStartup::StorePaths() {
    // Paths are engine text from here on.
    bool utf8 = GetEngineCharset() == ECharset::Utf8;
    auto engineText = [utf8](const std::string& path) { return utf8 ? path : Utf8ToCp932(path); };
    m_store.SetString("ApplicationPath", engineText(m_executablePath));
    m_store.SetString("GameDataPath", engineText(m_gameFolder));
    SetRootPackPath(engineText(GetRootPackPath()));
}

// "p" previews in the settings dialog: end at once. "s" runs the saver.
// Anything else asks for the settings: show the title text and end.
EStartupOutcome CStartup::ScreenSaverEntry(const CommandLineMap& arguments) {
    if (arguments.count("p") || arguments.count("P")) return EStartupOutcome::ExitSilently;
    if (arguments.count("s") || arguments.count("S")) return EStartupOutcome::Continue;
    m_platform.messageBox->Show("", ToUtf8(m_store.GetString("ini.ScreenSaverTitle")), EMessageIcon::None);
    return EStartupOutcome::ExitSilently;
}

std::string CStartup::ChooseSaveFolder() const {
    std::string gameFolder = m_store.GetString("GameDataPath");
    std::string savePath = m_store.GetString("ini.SavePath");
    if (savePath.empty()) return gameFolder;
    int shellFolder = m_store.GetInt("ini.SavePathCSIDL");
    if (shellFolder < 0) return gameFolder + "/" + savePath;
    std::string base = m_platform.systemPaths->ShellFolder(shellFolder);
    if (base.empty()) return gameFolder + "/" + savePath;  // no home folder: keep saves with the game
    if (GetEngineCharset() != ECharset::Utf8) base = Utf8ToCp932(base);
    return base + "/" + savePath;
}

// Creating a file below the folder creates every missing directory on the way.
void CStartup::CreateSaveFolder(const std::string& folder) {
    std::string dummy = folder + "\\dummy";
    ECharset charset = GetEngineCharset();
    if (!CreateForWrite(dummy, charset)) Delete(dummy, charset);
}

}  // namespace korvane
