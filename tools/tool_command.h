// The commands of korvane-tool: each one a name, a usage line and a runner.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Exit statuses shared by every command.
constexpr int kToolOk = 0;
constexpr int kToolFailed = 1;  // the command ran and found a problem
constexpr int kToolUsage = 2;   // bad arguments

struct SToolCommand {
    const char* name;
    const char* usage;    // e.g. "config [GAME]"
    const char* summary;  // one line
    int (*run)(const std::vector<std::string>& arguments);
};

int RunConfigCommand(const std::vector<std::string>& arguments);
int RunEncodingCommand(const std::vector<std::string>& arguments);
int RunCatCommand(const std::vector<std::string>& arguments);
int RunParseCommand(const std::vector<std::string>& arguments);
int RunEvalCommand(const std::vector<std::string>& arguments);
int RunPackCommand(const std::vector<std::string>& arguments);
int RunLintCommand(const std::vector<std::string>& arguments);
int RunSaveCommand(const std::vector<std::string>& arguments);
int RunNewCommand(const std::vector<std::string>& arguments);

// Writes "usage: korvane-tool USAGE" to stderr and returns kToolUsage.
int UsageError(const SToolCommand& command, const std::string& problem);
// Prints the usage and summary to stdout (for --help) and returns kToolOk.
int PrintHelp(const SToolCommand& command);
// Whether the arguments ask for help.
bool WantsHelp(const std::vector<std::string>& arguments);

const SToolCommand& ToolCommand(const char* name);

// Appends UTF-8 `text` as a JSON string; a byte outside valid UTF-8 becomes
// the lone surrogate \udcXX (tool_parse.cpp).
void AppendJsonString(std::string& out, std::string_view text);

// Reads a whole file, or standard input for "-"; false when it cannot.
bool ReadInput(const std::string& path, std::string& bytes);

}  // namespace korvane
