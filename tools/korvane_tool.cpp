// korvane-tool: the authors' command-line tool.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "tool_command.h"

namespace korvane {

namespace {

// Each entry holds the command word, its usage line, a one-line summary and the function that runs
// it. The table order is the order of the usage listing.
const SToolCommand kCommands[] = {
    {"config", "config [GAME]", "print the start-up store the engine builds for GAME", RunConfigCommand},
    {"encoding", "encoding detect [FILE|-] | encoding convert --from sjis|jis|euc|utf8|auto --to sjis|jis|euc|utf8 [FILE|-]",
     "detect or convert the encoding of a text", RunEncodingCommand},
    {"cat", "cat [--game DIR] NAME", "write the bytes of NAME as the engine resolves it in the game", RunCatCommand},
    {"parse", "parse [--charset sjis|utf8] FILE", "print what a scenario file compiles to, as JSON", RunParseCommand},
    {"eval", "eval [--charset sjis|utf8] [--var NAME=VALUE]... [--int NAME=N]... EXPR",
     "evaluate an expression as a tag attribute would and print the result", RunEvalCommand},
    {"pack",
     "pack create [--version N] [--append-to EXE] [--charset sjis|utf8] OUT DIR | pack list ARCHIVE | "
     "pack extract [--charset sjis|utf8] ARCHIVE DIR",
     "build a pack archive from a folder, list its entries, or unpack it", RunPackCommand},
    {"lint", "lint [--json] [--messages ja|en] [GAME]",
     "check every scenario file of GAME: parser warnings, unknown tags and attributes, files, labels and event "
     "handler targets that do not exist; a summary line last, exit status 1 when errors were found",
     RunLintCommand},
    {"save", "save dump [--charset sjis|utf8] SAVE | save check GAME SAVE",
     "print a save file (game, global or system) as JSON, its texts in UTF-8; or check where a game save's "
     "positions lie in the game's scripts now",
     RunSaveCommand},
    {"new", "new DIR [--title T] [--lang en|ja]",
     "make a complete starter game in DIR (a new or empty folder): title, save, load and settings screens, a "
     "message window, a choice, music and effects",
     RunNewCommand},
};

void PrintToolUsage(std::FILE* out) {
    std::fprintf(out, "usage: korvane-tool COMMAND [ARGS]\ncommands:\n");
    // Names are left-aligned in a 10-character column before their summaries.
    for (const SToolCommand& command : kCommands) std::fprintf(out, "  %-10s %s\n", command.name, command.summary);
    std::fprintf(out, "'korvane-tool COMMAND --help' shows a command's arguments.\n");
}

}  // namespace

// A name not in the table yields the first entry, the config command, rather than an error.
const SToolCommand& ToolCommand(const char* name) {
    for (const SToolCommand& command : kCommands) {
        if (std::strcmp(command.name, name) == 0) return command;
    }
    return kCommands[0];
}

// With an empty problem only the usage line is printed. The return value is kToolUsage, so a
// command can return this call directly.
int UsageError(const SToolCommand& command, const std::string& problem) {
    if (!problem.empty()) std::fprintf(stderr, "korvane-tool %s: %s\n", command.name, problem.c_str());
    std::fprintf(stderr, "usage: korvane-tool %s\n", command.usage);
    return kToolUsage;
}

int PrintHelp(const SToolCommand& command) {
    std::printf("usage: korvane-tool %s\n%s\n", command.usage, command.summary);
    return kToolOk;
}

// Checks every argument, so --help or -h anywhere after the command word counts.
bool WantsHelp(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h") return true;
    }
    return false;
}

// "-" reads standard input to its end, and only cin.bad() counts as failure. A file likewise fails
// only on open or bad(), so an empty file yields empty bytes and true.
bool ReadInput(const std::string& path, std::string& bytes) {
    if (path == "-") {
        std::ostringstream buffer;
        buffer << std::cin.rdbuf();
        bytes = buffer.str();
        return !std::cin.bad();
    }
    std::error_code error;
    // A directory is refused before any attempt to open it and is reported as unreadable input.
    if (std::filesystem::is_directory(path, error)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace korvane

int main(int argc, char** argv) {
    using namespace korvane;
    if (argc < 2) {
        PrintToolUsage(stderr);
        return kToolUsage;
    }
    std::string name = argv[1];
    // "help", --help and -h print the command list to stdout and succeed. With no command at all,
    // the list goes to stderr as a usage error.
    if (name == "--help" || name == "-h" || name == "help") {
        PrintToolUsage(stdout);
        return kToolOk;
    }
    // Arguments after the command word go to its run function. A word not in the table falls
    // through to the error below.
    std::vector<std::string> arguments(argv + 2, argv + argc);
    for (const SToolCommand& command : kCommands) {
        if (name == command.name) return command.run(arguments);
    }
    std::fprintf(stderr, "korvane-tool: unknown command '%s'\n", name.c_str());
    PrintToolUsage(stderr);
    return kToolUsage;
}
