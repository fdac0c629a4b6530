// korvane-tool cat [--game DIR] NAME: the bytes of NAME as the engine
// resolves it in the game (plain file first, then the pack archives).
#include <cstdio>
#include <string>
#include <vector>

#include "fs/encoding.h"
#include "fs/korvane_pack_file.h"
#include "tool_command.h"
#include "tool_game.h"

namespace korvane {

int RunCatCommand(const std::vector<std::string>& arguments) {
    const SToolCommand& command = ToolCommand("cat");
    if (WantsHelp(arguments)) return PrintHelp(command);
    std::string gameArgument;
    std::string name;
    bool haveName = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--game") {
            if (i + 1 >= arguments.size()) return UsageError(command, "--game needs a folder");
            gameArgument = arguments[++i];
        } else if (!arguments[i].empty() && arguments[i][0] == '-') {
            return UsageError(command, "unknown option " + arguments[i]);
        } else if (haveName) {
            return UsageError(command, "more than one NAME");
        } else {
            name = arguments[i];
            haveName = true;
        }
    }
    if (!haveName || name.empty()) return UsageError(command, "NAME is missing");

    CToolGame game;
    if (!game.Open(gameArgument)) {
        std::fprintf(stderr, "korvane-tool cat: %s\n", game.Error().c_str());
        return kToolFailed;
    }
    // Names typed in a terminal are UTF-8; the engine resolves engine text.
    std::string engineName = FromUtf8(name);
    CKorvanePackFile file;
    if (file.Open(engineName)) {
        std::fprintf(stderr, "korvane-tool cat: %s: not found in the game\n", name.c_str());
        return kToolFailed;
    }
    std::vector<char> buffer(1 << 16);
    for (;;) {
        size_t count = file.Read(buffer.data(), buffer.size());
        if (count == 0) break;
        if (std::fwrite(buffer.data(), 1, count, stdout) != count) {
            std::fprintf(stderr, "korvane-tool cat: cannot write the output\n");
            return kToolFailed;
        }
    }
    return kToolOk;
}

}  // namespace korvane
