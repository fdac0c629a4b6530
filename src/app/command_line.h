// Command-line parsing into the "ApplicationArguments" map.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/message_catalogue.h"

namespace korvane {

// Option name (sign dropped) or positional index ("0", "1", …) → value.
using CommandLineMap = std::map<std::string, std::string>;

// The single-string form: tokens separated by spaces; `/` or `-` starts an
// option whose value is the next token unless that starts with a sign;
// values and positionals may be quoted with `"` or `'`.
CommandLineMap ParseCommandLine(std::string_view text);

// The argv form used on POSIX: the same rules applied per argument, except
// that only `-` starts an option (a leading `/` is an absolute path), `--name`
// is the option `name`, and the options in `flagsWithoutValue` never take
// the next argument as their value.
CommandLineMap ParseArguments(const std::vector<std::string>& arguments,
                              const std::vector<std::string>& flagsWithoutValue = {});

// Makes the values of the options `keys` (files the caller names) absolute
// against `callerFolder`, the folder the program was started in, so they
// mean the same once start-up has entered the game folder. Empty and
// already absolute values stay as they are.
void ResolveCallerPaths(CommandLineMap& options, const std::vector<std::string>& keys,
                        const std::string& callerFolder);
// The message language of a run: "--messages" wins over the environment
// variable KORVANE_MESSAGES (`environment`, null when unset); Japanese when
// neither is given. False with `error` set for a name other than "ja" or "en".
bool ReadMessageLanguage(const CommandLineMap& options, const char* environment, EMessageLanguage* language,
                         std::string& error);

}  // namespace korvane
