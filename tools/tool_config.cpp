// korvane-tool config [GAME]: the start-up store the engine builds for GAME.
#include <cstdio>
#include <optional>
#include <string>

#include "app/dynamic_variables.h"
#include "app/startup_config.h"
#include "fs/charset.h"
#include "fs/root_pack.h"
#include "tool_command.h"
#include "tool_game.h"

namespace korvane {

// At most one argument, the game folder, is accepted; with none, Open gets an empty string. All
// lines are gathered in `out` and written only at the end, so a failure leaves stdout empty.
int RunConfigCommand(const std::vector<std::string>& arguments) {
    const SToolCommand& command = ToolCommand("config");
    if (WantsHelp(arguments)) return PrintHelp(command);
    if (arguments.size() > 1) return UsageError(command, "too many arguments");
    if (!arguments.empty() && !arguments[0].empty() && arguments[0][0] == '-') {
        return UsageError(command, "unknown option " + arguments[0]);
    }
    CToolGame game;
    if (!game.Open(arguments.empty() ? std::string() : arguments[0])) {
        std::fprintf(stderr, "korvane-tool config: %s\n", game.Error().c_str());
        return kToolFailed;
    }
    // Every value printed after the startup keys is read from this store once the game has opened.
    const CDynamicVariables& store = CDynamicVariables::Instance();
    std::string out;
    for (const SConfigKey& key : StartupConfigKeys()) out += std::string(key.storeKey) + "=" + FormatConfigValue(key, store) + "\n";
    out += "ApplicationPath=" + store.GetString("ApplicationPath") + "\n";
    out += "GameDataPath=" + store.GetString("GameDataPath") + "\n";
    std::optional<std::string> saveFolder = game.Startup().ChooseSaveFolder();
    // Without a save folder the command fails before anything reaches stdout, so no partial
    // listing is printed.
    if (!saveFolder) {
        std::fprintf(stderr, "korvane-tool config: SAVEPATH leaves the folder it belongs in\n");
        return kToolFailed;
    }
    out += "SaveDataPath=" + *saveFolder + "\n";
    // The charset is printed as the enum's integer value, not as a name.
    out += "charset=" + std::to_string(int(GetEngineCharset())) + "\n";
    out += "rootpack=" + GetRootPackPath() + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return kToolOk;
}

}  // namespace korvane
