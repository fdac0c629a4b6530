// Start-up: from the command line to a configured process.
#include "app/startup.h"

#include <filesystem>
#include <utility>
#include <vector>

#include "app/boot_report.h"
#include "app/dynamic_variables.h"
#include "app/startup_config.h"
#include "fs/confined_path.h"
#include "fs/charset.h"
#include "fs/encoding.h"
#include "fs/file.h"
#include "fs/file_write.h"
#include "fs/korvane_pack_file.h"
#include "fs/pack_file.h"
#include "fs/root_pack.h"
#include "gfx/surface.h"
#include "platform/platform.h"

#ifndef KORVANE_DEMO_DIR
#define KORVANE_DEMO_DIR ""
#endif

namespace korvane {

namespace {

namespace fsys = std::filesystem;

constexpr const char* kConfigSection = "WINDOWS";
// The game screen is one surface: no side may pass the largest surface side.
constexpr int kMaxScreenSide = CSurface::kMaxSide;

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
    if (CheckSettings() == EStartupOutcome::BadSetting) return EStartupOutcome::BadSetting;
    if (CheckSingleInstance() == EStartupOutcome::ExitSilently) return EStartupOutcome::ExitSilently;
    StorePaths();
    if (m_store.GetBool("ini.ScreenSaver") && ScreenSaverEntry(arguments) == EStartupOutcome::ExitSilently) {
        return EStartupOutcome::ExitSilently;
    }
    std::optional<std::string> saveFolder = ChooseSaveFolder();
    if (!saveFolder) {
        m_error = BadSettingText("SAVEPATH", m_store.GetString("ini.SavePath"),
                                 m_store.GetInt("ini.SavePathCSIDL") < 0 ? "ゲームフォルダの中を指すパス"
                                                                         : "基準フォルダの中を指すパス");
        return EStartupOutcome::BadSetting;
    }
    if (!m_store.GetBool("ini.NoSave")) CreateSaveFolder(*saveFolder);
    m_store.SetString("SaveDataPath", *saveFolder);
    // Files named by scripts are read from the game and save folders only.
    SetScriptReadFolders({m_store.GetString("GameDataPath"), *saveFolder});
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
    m_ini = CIni(ECharset::Utf8);
    CKorvanePackFile file;
    std::string text;
    if (!file.Open("system.ini") && ReadWholeFile(file, text)) m_ini.Parse(text);
    ReadStartupConfiguration(m_ini, m_store);
    SetEngineCharset(m_store.GetString("ini.Charset") == "UTF-8" ? ECharset::Utf8 : ECharset::ShiftJis);
}

// The screen size must be one a window and its surfaces can have; a value
// that reads as 0 (empty keeps the default, text without digits does not)
// or past the largest surface side is named in the report.
EStartupOutcome CStartup::CheckSettings() {
    for (const auto& [storeKey, iniKey] : {std::pair{"ini.Width", "WIDTH"}, std::pair{"ini.Height", "HEIGHT"}}) {
        int value = m_store.GetInt(storeKey);
        if (value >= 1 && value <= kMaxScreenSide) continue;
        m_error = BadSettingText(iniKey, m_ini.GetString(kConfigSection, iniKey),
                                 "1 から " + std::to_string(kMaxScreenSide) + " までの整数");
        return EStartupOutcome::BadSetting;
    }
    return EStartupOutcome::Continue;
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

std::optional<std::string> CStartup::ChooseSaveFolder() const {
    std::string gameFolder = m_store.GetString("GameDataPath");
    std::string savePath = m_store.GetString("ini.SavePath");
    if (savePath.empty()) return gameFolder;
    std::string base = gameFolder;
    int shellFolder = m_store.GetInt("ini.SavePathCSIDL");
    if (shellFolder >= 0) {
        std::string shell = m_platform.systemPaths->ShellFolder(shellFolder);
        // No such folder known (no home folder): keep saves with the game.
        if (!shell.empty()) base = GetEngineCharset() == ECharset::Utf8 ? shell : Utf8ToCp932(shell);
    }
    // SAVEPATH names a folder below the base, even when it starts with a
    // separator; `..` may not climb out of the base, nor a drive be named,
    // nor a symbolic link shipped with the game lead elsewhere.
    size_t start = savePath.find_first_not_of("\\/");
    std::string below = start == std::string::npos ? std::string() : savePath.substr(start);
    std::string ignored;
    EPathRefusal refusal = ResolveWritePath(below, base, GetEngineCharset(), &ignored);
    if (refusal == EPathRefusal::Empty) return base;
    if (refusal != EPathRefusal::None) return std::nullopt;
    return base + "/" + below;
}

// Creating a file below the folder creates every missing directory on the way.
void CStartup::CreateSaveFolder(const std::string& folder) {
    std::string dummy = folder + "\\dummy";
    ECharset charset = GetEngineCharset();
    if (!CreateForWrite(dummy, charset)) Delete(dummy, charset);
}

}  // namespace korvane
