// The engine program from its arguments to its exit status.
#include "app/application.h"

#include <cstdio>

#include "app/boot_report.h"
#include "app/dynamic_variables.h"
#include "app/startup.h"
#include "fs/encoding.h"
#include "fs/korvane_pack_file.h"
#include "fs/root_pack.h"
#include "platform/platform.h"

#ifndef KORVANE_VERSION
#define KORVANE_VERSION "0"
#endif

namespace korvane {

namespace {

// Options that never take the next argument as their value.
const std::vector<std::string> kFlagOptions = {"headless", "help", "version"};

constexpr int kExitBootFailed = 1;
constexpr int kExitUsage = 2;

void PrintUsage() {
    std::printf(
        "usage: korvane [GAME] [--headless] [options]\n"
        "  GAME        a game folder or a pack archive (default: the executable's folder\n"
        "              when it holds a game, else the bundled demo game)\n"
        "  --headless  run without a window or audio device on a simulated clock\n"
        "  --help      show this text\n"
        "  --version   show the engine version\n");
}

const char* CharsetName(ECharset charset) {
    switch (charset) {
    case ECharset::ShiftJis:
        return "Shift_JIS";
    case ECharset::EucJp:
        return "EUC-JP";
    case ECharset::Utf8:
        return "UTF-8";
    }
    return "?";
}

// Stands where the game window and the engine boot will be: for now the boot
// script must resolve through the file layer, as the engine will load it.
bool BootScriptResolves(const CDynamicVariables& store) {
    CKorvanePackFile file;
    return !file.Open(store.GetString("ini.Boot"));
}

}  // namespace

int RunApplication(const std::vector<std::string>& arguments) {
    CommandLineMap options = ParseArguments(arguments, kFlagOptions);
    if (options.count("help")) {
        PrintUsage();
        return 0;
    }
    if (options.count("version")) {
        std::printf("korvane %s\n", KORVANE_VERSION);
        return 0;
    }
    SPlatform platform = CreatePlatform(options.count("headless") ? EPlatformKind::Headless : EPlatformKind::Desktop);
    CDynamicVariables& store = CDynamicVariables::Instance();
    CStartup startup(platform, store);
    switch (startup.Run(options)) {
    case EStartupOutcome::Continue:
        break;
    case EStartupOutcome::ExitSilently:
        return 0;
    case EStartupOutcome::Failed:
        std::fprintf(stderr, "korvane: %s\n", startup.Error().c_str());
        PrintUsage();
        return kExitUsage;
    }

    if (!BootScriptResolves(store)) {
        ShowBootError(*platform.messageBox, BootScriptFailureText(store));
        return kExitBootFailed;
    }
    std::printf("korvane: started %s (%dx%d, %s, boot script \"%s\", saves in %s); "
                "the game window and the interpreter are not built yet, so the run ends here\n",
                ToUtf8(store.GetString("GameDataPath")).c_str(), store.GetInt("ini.Width"),
                store.GetInt("ini.Height"), CharsetName(GetEngineCharset()),
                ToUtf8(store.GetString("ini.Boot")).c_str(), ToUtf8(store.GetString("SaveDataPath")).c_str());
    return 0;
}

}  // namespace korvane
