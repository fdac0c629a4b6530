// The engine program from its arguments to its exit status.
#include "app/application.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/boot_report.h"
#include "app/coverage_json.h"
#include "app/dynamic_variables.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "app/strict_run.h"
#include "base/text_number.h"
#include "engine/coverage_recorder.h"
#include "engine/korvane.h"
#include "fs/encoding.h"
#include "platform/display_environment.h"
#include "platform/headless/headless_audio_device.h"
#include "platform/headless/headless_window.h"
#include "platform/platform.h"

#ifndef KORVANE_VERSION
// Used by --version when the build does not define its own version string.
#define KORVANE_VERSION "0"
#endif

namespace korvane {

namespace {

// Options that never take the next argument as their value.
const std::vector<std::string> kFlagOptions = {"dev", "fsr", "gpu", "headless", "help", "skip", "strict", "version"};

// Options naming files: relative to the folder the program was started in.
const std::vector<std::string> kPathOptions = {"screenshot", "input", "audio-out", "coverage"};

// Boot failures and a missing display both exit with 1, while argument errors exit with 2.
constexpr int kExitBootFailed = 1;
constexpr int kExitNoDisplay = 1;
constexpr int kExitUsage = 2;
// Passed to window creation as the class name.
constexpr const char* kWindowClassName = "Korvane";

// Printed to stdout for --help and again after a failed start-up.
void PrintUsage() {
    std::printf(
        "usage: korvane [GAME] [--headless] [options]\n"
        "  GAME        a game folder or a pack archive (default: the executable's folder\n"
        "              when it holds a game, else the bundled demo game)\n"
        "  --headless  run without a window or audio device on a simulated clock\n"
        "  --frames N  stop after N frames\n"
        "  --input FILE\n"
        "              headless: scripted clicks, keys, text, wheel and touch by frame\n"
        "              (lines \"FRAME EVENT ARGS\", e.g. \"30 click 100 200\")\n"
        "  --screenshot FILE.png\n"
        "              write the last presented frame when the run ends\n"
        "  --audio-out FILE.wav\n"
        "              headless: write the mixed sound (44100 Hz, 16-bit stereo) when the run ends\n"
        "  --coverage FILE.json\n"
        "              write the labels, lines and choices the run reached when it ends\n"
        "              (korvane-tool coverage lists what no run reached)\n"
        "  --debug-mode M, --debug-level L\n"
        "              log to stderr (mode 1) up to level L, overriding system.ini\n"
        "  --skip      start with skip mode on, as if the player had chosen it\n"
        "  --fsr       draw in software, without trying OpenGL\n"
        "  --gpu       draw with OpenGL even where its driver runs on the CPU\n"
        "  --frame-delay MS\n"
        "              testing: make every frame MS milliseconds longer (real time)\n"
        "  --dev       developer mode (also on whenever the debug mode is): every script\n"
        "              error is written to stderr and shown over the stage until a click\n"
        "  --strict    exit with status 3 when any script error was reported, after a\n"
        "              one-line summary on stderr\n"
        "  --messages ja|en\n"
        "              built-in messages in Japanese (the default) or English; the\n"
        "              environment variable KORVANE_MESSAGES does the same\n"
        "  --help      show this text\n"
        "  --version   show the engine version\n");
}

// The engine settings from the start-up store; command-line options win.
SEngineConfig EngineConfig(const CDynamicVariables& store, const CommandLineMap& options) {
    // Values from the store come first; the options checked below overwrite them.
    SEngineConfig config;
    config.bootScript = store.GetString("ini.Boot");
    config.debugMode = store.GetInt("ini.DebugMode");
    config.debugLevel = store.GetInt("ini.DebugLevel");
    if (auto mode = options.find("debug-mode"); mode != options.end()) config.debugMode = DecimalInt(mode->second);
    if (auto level = options.find("debug-level"); level != options.end()) config.debugLevel = DecimalInt(level->second);
    // Tested after the overrides, so "--debug-mode 1" alone also turns developer mode on.
    config.developerMode = options.count("dev") != 0 || config.debugMode != 0;
    config.gameDataPath = store.GetString("GameDataPath");
    config.saveDataPath = store.GetString("SaveDataPath");
    config.noSave = store.GetBool("ini.NoSave");
    config.arguments = store.GetMap("ApplicationArguments");
    config.width = store.GetInt("ini.Width");
    config.height = store.GetInt("ini.Height");
    config.sideCut = store.GetBool("ini.SideCut");
    config.sidePicture = store.GetString("ini.SidePicture");
    config.powerSaving = store.GetInt("ini.PowerSaving");
    config.surfaceCacheSize = store.GetInt("ini.SurfaceCacheSize");
    return config;
}

// The window style of "system.ini": frameless, resizable, or a fixed frame
// with caption, system menu and minimise button.
SWindowStyle WindowStyle(const CDynamicVariables& store) {
    // Frameless is checked first and wins when both are set; with neither, the default style
    // stays.
    SWindowStyle style;
    if (store.GetBool("ini.Frameless")) {
        style.frameless = true;
    } else if (store.GetBool("ini.Resizable")) {
        style.resizable = true;
        style.maximisable = true;
    }
    return style;
}

}  // namespace

std::string DefaultWindowCaption(const std::string& gameFolder) {
    // A trailing separator leaves an empty file name: "games/demo/" has none, so its parent
    // "games/demo" gives the caption "demo".
    std::filesystem::path folder = std::filesystem::path(gameFolder).lexically_normal();
    if (!folder.has_filename()) folder = folder.parent_path();
    return folder.filename().string();
}

int RunApplication(const std::vector<std::string>& arguments) {
    // The flag options take no value, so in "--headless game" the word "game" stays positional
    // "0".
    CommandLineMap options = ParseArguments(arguments, kFlagOptions);
    // Help and version are answered before any other option is checked, and both exit with 0.
    if (options.count("help")) {
        PrintUsage();
        return 0;
    }
    if (options.count("version")) {
        std::printf("korvane %s\n", KORVANE_VERSION);
        return 0;
    }
    EMessageLanguage language;
    std::string languageError;
    // A bad language name stops the run with the usage status before the display or any file is
    // examined.
    if (!ReadMessageLanguage(options, std::getenv("KORVANE_MESSAGES"), &language, languageError)) {
        std::fprintf(stderr, "korvane: %s\n", languageError.c_str());
        return kExitUsage;
    }
    SetMessageLanguage(language);
    SMainWindowOptions windowOptions;
    // Zero or a negative count is refused.
    if (auto frames = options.find("frames"); frames != options.end()) {
        windowOptions.maxFrames = DecimalInt(frames->second);
        if (windowOptions.maxFrames <= 0) {
            std::fprintf(stderr, "korvane: --frames needs a positive number\n");
            return kExitUsage;
        }
    }
    const bool wantsHeadless = options.count("headless") != 0;
    // The display is only required for a windowed run.
    if (!wantsHeadless && !HasDisplay()) {
        std::fprintf(stderr, "korvane: no display: set DISPLAY or run with --headless\n");
        return kExitNoDisplay;
    }
    if (auto delay = options.find("frame-delay"); delay != options.end()) {
        const int32_t ms = DecimalInt(delay->second);
        // Only 0 to 10000 milliseconds is accepted; anything else is a usage error.
        if (ms < 0 || ms > 10000) {
            std::fprintf(stderr, "korvane: --frame-delay needs 0 to 10000 milliseconds\n");
            return kExitUsage;
        }
        windowOptions.frameDelayMs = uint32_t(ms);
    }
    // Start-up enters the game folder: files the caller named are fixed first.
    std::error_code noFolder;
    // Must happen before start-up enters the game folder; if the current folder cannot be read,
    // the error_code form yields an empty folder and relative paths remain relative.
    ResolveCallerPaths(options, kPathOptions, std::filesystem::current_path(noFolder).string());
    SPlatform platform = CreatePlatform(wantsHeadless ? EPlatformKind::Headless : EPlatformKind::Desktop);
    CDynamicVariables& store = CDynamicVariables::Instance();
    CStartup startup(platform, store);
    // Only Continue goes on to create the window; each other outcome returns here with its own
    // status.
    switch (startup.Run(options)) {
    case EStartupOutcome::Continue:
        break;
    case EStartupOutcome::ExitSilently:
        return 0;
    case EStartupOutcome::Failed:
        std::fprintf(stderr, "korvane: %s\n", startup.Error().c_str());
        PrintUsage();
        return kExitUsage;
    // A bad setting is reported in the platform's message box instead of on stderr.
    case EStartupOutcome::BadSetting:
        ShowBootError(*platform.messageBox, startup.Error());
        return kExitBootFailed;
    }

    // Checked after start-up, so a missing value is only reported once the game has been found.
    if (auto screenshot = options.find("screenshot"); screenshot != options.end()) {
        if (screenshot->second.empty()) {
            std::fprintf(stderr, "korvane: --screenshot needs a file name\n");
            return kExitUsage;
        }
        windowOptions.screenshotPath = screenshot->second;
    }
    if (auto input = options.find("input"); input != options.end()) {
        // The cast succeeds only for the headless platform's window, which is how --input is
        // limited to headless runs.
        auto* headless = dynamic_cast<CHeadlessWindow*>(platform.window.get());
        if (!headless) {
            std::fprintf(stderr, "korvane: --input needs --headless\n");
            return kExitUsage;
        }
        std::string error;
        // A nonzero result means the script was not loaded; its error is shown with the file name.
        if (headless->LoadInputScript(input->second, error)) {
            std::fprintf(stderr, "korvane: %s: %s\n", input->second.c_str(), error.c_str());
            return kExitUsage;
        }
    }
    // Sound output to a file (headless runs).
    if (auto audioOut = options.find("audio-out"); audioOut != options.end()) {
        // An empty file name and a non-headless audio device both get the same message.
        auto* headless = dynamic_cast<CHeadlessAudioDevice*>(platform.audio.get());
        if (audioOut->second.empty() || !headless) {
            std::fprintf(stderr, "korvane: --audio-out needs a file name and --headless\n");
            return kExitUsage;
        }
        // Capture is switched on before the run so that every mixed sample is kept for the file.
        headless->SetCapture(true);
        windowOptions.audioOutPath = audioOut->second;
    }
    std::string coveragePath;
    if (auto coverage = options.find("coverage"); coverage != options.end()) {
        if (coverage->second.empty()) {
            std::fprintf(stderr, "korvane: --coverage needs a file name\n");
            return kExitUsage;
        }
        coveragePath = coverage->second;
    }
    // "fsr" and "ini.ForceSoftwareRender" ask for the software renderer;
    // otherwise a window tries OpenGL first.
    windowOptions.forceSoftware = options.count("fsr") != 0 || store.GetBool("ini.ForceSoftwareRender");
    windowOptions.gpuOnCpuDriver = options.count("gpu") != 0;
    windowOptions.graphicsDevice = HasGraphicsDevice();
    windowOptions.startSkipping = options.count("skip") != 0;
    windowOptions.fixedAspect = store.GetBool("ini.FixedAspectRatio");
    windowOptions.screenSaver = store.GetBool("ini.ScreenSaver");

    // Declared before the window so that it is destroyed after it, because the engine holds a
    // pointer to it.
    CCoverageRecorder coverage;  // outlives the window and its engine
    CMainWindow window(platform, EngineConfig(store, options), windowOptions);
    // A nonzero result means creation failed; if a handle exists, the window was made and the boot
    // script is blamed, otherwise the window itself is.
    if (window.Create(CWindow::kCentred, CWindow::kCentred, store.GetInt("ini.Width"), store.GetInt("ini.Height"),
                      kWindowClassName, DefaultWindowCaption(startup.GameFolder()), WindowStyle(store))) {
        ShowBootError(*platform.messageBox,
                      window.HasHandle() ? BootScriptFailureText(store) : WindowCreationFailureText());
        return kExitBootFailed;
    }
    // Closing the window writes the system data and, with auto-save on, "autosave.dat".
    window.SetDestroySave([&window] { window.Engine()->SaveOnWindowDestroy(); });
    // The recorder is attached only when a coverage file was asked for, so plain runs record
    // nothing.
    if (!coveragePath.empty()) window.Engine()->SetCoverageRecorder(&coverage);
    int status = window.Run();
    // A coverage write failure changes status 0 to 1 but never replaces a nonzero status from the
    // run.
    if (std::string error; !coveragePath.empty() && !WriteCoverageFile(coveragePath, coverage.Coverage(), error)) {
        std::fprintf(stderr, "korvane: could not write the coverage %s: %s\n", coveragePath.c_str(), error.c_str());
        if (status == 0) status = 1;
    }
    // Without --strict, or without an engine, the run's status is returned unchanged.
    if (!options.count("strict") || !window.Engine()) return status;
    // FinishStrictRun receives the errors the engine reported and the run's status.
    return FinishStrictRun(window.Engine()->ReportedErrors(), status, stderr);
}

}  // namespace korvane
