// Command-line parsing into the "ApplicationArguments" map.
#include "app/command_line.h"

#include <algorithm>
#include <filesystem>

namespace korvane {

namespace {

// Both signs apply only in the single-string form; ParseArguments checks for '-' alone.
bool IsOptionSign(char c) { return c == '/' || c == '-'; }

// Reads a value starting at `pos`: a quoted value runs to the next occurrence
// of the same quote (quotes dropped), any other to the next space.
std::string ReadValue(std::string_view text, size_t& pos) {
    // Either quote character opens a quoted value, and only that same character closes it: "'a
    // \"b' c" gives a \"b, then c.
    if (pos < text.size() && (text[pos] == '"' || text[pos] == '\'')) {
        char quote = text[pos++];
        size_t end = text.find(quote, pos);
        // An unclosed quote makes the value run to the end of the text.
        if (end == std::string_view::npos) end = text.size();
        std::string value(text.substr(pos, end - pos));
        // Skips the closing quote when there is one.
        pos = end < text.size() ? end + 1 : end;
        return value;
    }
    // An unquoted value ends at the next space; quote characters inside it are kept.
    size_t end = text.find(' ', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string value(text.substr(pos, end - pos));
    pos = end;
    return value;
}

void SkipSpaces(std::string_view text, size_t& pos) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
}

// A quoted argv value is unquoted like a quoted token; anything else is whole.
std::string ArgumentValue(const std::string& argument) {
    size_t pos = 0;
    // Only a leading quote is stripped, and text after the closing quote is lost: "\"a\"b" gives
    // a.
    if (!argument.empty() && (argument[0] == '"' || argument[0] == '\'')) return ReadValue(argument, pos);
    return argument;
}

}  // namespace

CommandLineMap ParseCommandLine(std::string_view text) {
    CommandLineMap result;
    int positional = 0;
    size_t pos = 0;
    SkipSpaces(text, pos);
    while (pos < text.size()) {
        if (IsOptionSign(text[pos])) {
            ++pos;
            // An option name always ends at a space, even if it contains quotes.
            size_t end = text.find(' ', pos);
            if (end == std::string_view::npos) end = text.size();
            std::string name(text.substr(pos, end - pos));
            pos = end;
            SkipSpaces(text, pos);
            std::string value;
            // The next token becomes the value only when it does not start with a sign: "-w 800
            // -fs" gives w=800 and fs empty. A repeated option keeps its last value.
            if (pos < text.size() && !IsOptionSign(text[pos])) value = ReadValue(text, pos);
            result[name] = value;
        } else {
            // Positionals are numbered in order from "0", whatever options come between them.
            result[std::to_string(positional++)] = ReadValue(text, pos);
        }
        SkipSpaces(text, pos);
    }
    return result;
}

CommandLineMap ParseArguments(const std::vector<std::string>& arguments,
                              const std::vector<std::string>& flagsWithoutValue) {
    CommandLineMap result;
    int positional = 0;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!argument.empty() && argument[0] == '-') {
            // "--name" and "-name" both give "name"; a lone "-" or "--" gives the empty name.
            std::string name = argument.substr(argument.compare(0, 2, "--") == 0 ? 2 : 1);
            bool takesValue = std::find(flagsWithoutValue.begin(), flagsWithoutValue.end(), name) ==
                              flagsWithoutValue.end();
            std::string value;
            // An empty next argument is taken as the value, since it cannot start with '-'.
            if (takesValue && i + 1 < arguments.size() &&
                (arguments[i + 1].empty() || arguments[i + 1][0] != '-')) {
                value = ArgumentValue(arguments[++i]);
            }
            result[name] = value;
        } else {
            result[std::to_string(positional++)] = ArgumentValue(argument);
        }
    }
    return result;
}

void ResolveCallerPaths(CommandLineMap& options, const std::vector<std::string>& keys,
                        const std::string& callerFolder) {
    for (const std::string& key : keys) {
        auto option = options.find(key);
        // Options that are absent or empty are left as they are.
        if (option == options.end() || option->second.empty()) continue;
        std::filesystem::path given(option->second);
        if (given.is_absolute()) continue;
        // With caller folder /home/u, "../shot.png" becomes /home/shot.png.
        option->second = (std::filesystem::path(callerFolder) / given).lexically_normal().string();
    }
}

bool ReadMessageLanguage(const CommandLineMap& options, const char* environment, EMessageLanguage* language,
                         std::string& error) {
    *language = EMessageLanguage::Japanese;
    std::string name;
    std::string source;
    if (auto option = options.find("messages"); option != options.end()) {
        name = option->second;
        source = "--messages";
    } else if (environment && *environment) {
        name = environment;
        source = "KORVANE_MESSAGES";
    } else {
        return true;
    }
    // Only names accepted by MessageLanguageFromName succeed; any other name becomes the error
    // text with its source.
    if (MessageLanguageFromName(name, language)) return true;
    error = source + " takes ja or en, not '" + name + "'";
    return false;
}

}  // namespace korvane
