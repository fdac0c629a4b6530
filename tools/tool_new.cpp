// korvane-tool new: a complete starter game in a new or empty folder.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "tool_command.h"
#include "tool_new_template.h"

namespace korvane {

namespace fs = std::filesystem;

namespace {

// Language defaults to "en". Since IsUsableTitle refuses empty titles, hasTitle alone tells
// whether --title replaces the TITLE of the template texts.
struct SNewOptions {
    std::string folder;
    std::string title;
    bool hasTitle = false;
    std::string language = "en";
};

// Views the embedded template bytes without copying them.
std::string_view FileText(const STemplateFile& file) {
    return {reinterpret_cast<const char*>(file.bytes), file.size};
}

// KEY=value lines; blank lines and lines starting with '#' are skipped.
CTemplateTexts ParseTexts(std::string_view bytes) {
    CTemplateTexts texts;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        // The last line needs no line feed: `end` becomes the size, and `start` then passes it and
        // ends the loop.
        start = end + 1;
        // Strips a carriage return so files with CRLF line ends give the same keys and values.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '#') continue;
        const size_t equals = line.find('=');
        // Lines without '=' are ignored. Only the first '=' splits, so values may contain '='; a
        // repeated KEY keeps its last value.
        if (equals == std::string_view::npos) continue;
        texts[std::string(line.substr(0, equals))] = std::string(line.substr(equals + 1));
    }
    return texts;
}

// The title goes into quoted attribute values of the scripts, where a
// backslash takes the next character literally. A value starting with '$'
// would be an expression: such a title is written as one, a text literal.
std::string ScriptValueText(const std::string& text) {
    std::string value = text;
    // Example: the title $a'b becomes $'$a\'b', with the quote escaped for the expression; the
    // loop below then doubles that backslash.
    if (value.starts_with('$')) {
        value = "$'";
        for (const char c : text) {
            if (c == '\\' || c == '\'') value += '\\';
            value += c;
        }
        value += '\'';
    }
    // Escapes for the double-quoted attribute: Say "hi" becomes Say \"hi\".
    std::string out;
    for (const char c : value) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out;
}

// Replaces every {{KEY}} by its text; false (with `missing` set) for a key
// without one.
bool Substitute(std::string_view text, const CTemplateTexts& texts, std::string& out, std::string& missing) {
    out.clear();
    size_t at = 0;
    while (true) {
        const size_t open = text.find("{{", at);
        if (open == std::string_view::npos) break;
        const size_t close = text.find("}}", open + 2);
        // An unclosed "{{" ends the scan, and the rest of the text, including it, is copied
        // unchanged.
        if (close == std::string_view::npos) break;
        const std::string key(text.substr(open + 2, close - open - 2));
        const auto found = texts.find(key);
        // The first key without a text stops substitution; `out` is then left partly built.
        if (found == texts.end()) {
            missing = key;
            return false;
        }
        // Example: "A {{X}} B" with X=1 gives "A 1 B". Replacement texts are not scanned again, so
        // a "{{" inside a title is written as it is.
        out.append(text.substr(at, open - at));
        out += found->second;
        at = close + 2;
    }
    out.append(text.substr(at));
    return true;
}

// Only these files get their placeholders replaced; every other template file is written byte for
// byte.
bool NeedsTexts(const std::string& path) {
    return path.ends_with(".iet") || path.ends_with(".ini");
}

std::string WriteFile(const fs::path& path, std::string_view bytes) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) return path.parent_path().string() + ": " + error.message();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    // Checked after close so that a failure while flushing also counts.
    if (!out) return path.string() + ": cannot be written";
    return {};
}

// Whether the title can be written into a script: one line of UTF-8 text.
bool IsUsableTitle(const std::string& title) {
    if (title.empty()) return false;
    for (const char c : title) {
        // Bytes below 0x20 (tab, CR and LF among them) and DEL are refused. Bytes from 0x80 up
        // pass, which lets multibyte UTF-8 through.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    }
    return true;
}

// Writes the game; an empty text, or what failed.
std::string MakeGame(const SNewOptions& options) {
    const fs::path folder = options.folder;
    CTemplateTexts texts;
    for (size_t i = 0; i < kTemplateFileCount; ++i) {
        // The text.ini of the chosen language supplies the keys; texts stay empty if no such file
        // exists or it holds no KEY=value line.
        if (kTemplateFiles[i].path == options.language + "/text.ini") texts = ParseTexts(FileText(kTemplateFiles[i]));
    }
    if (texts.empty()) return "the texts of the language '" + options.language + "' are missing";
    if (options.hasTitle) texts["TITLE"] = options.title;
    // Scripts get the escaped title, while the images keep the raw one in `texts` to draw it as it
    // reads.
    CTemplateTexts scriptTexts = texts;
    scriptTexts["TITLE"] = ScriptValueText(texts["TITLE"]);

    const std::string languagePrefix = options.language + "/";
    for (size_t i = 0; i < kTemplateFileCount; ++i) {
        std::string path = kTemplateFiles[i].path;
        // Files under "game/" are written for either language. For language ja, a path "ja/a.iet"
        // is written as "a.iet" and skipped when the language is en. The language's own text.ini
        // is not written.
        if (path.starts_with("game/")) {
            path.erase(0, 5);
        } else if (path.starts_with(languagePrefix) && path != languagePrefix + "text.ini") {
            path.erase(0, languagePrefix.size());
        } else {
            continue;
        }
        std::string bytes(FileText(kTemplateFiles[i]));
        if (NeedsTexts(path)) {
            std::string replaced;
            std::string missing;
            if (!Substitute(bytes, scriptTexts, replaced, missing)) return path + ": no text for {{" + missing + "}}";
            bytes = std::move(replaced);
        }
        // Stops at the first failed write; RunNewCommand then takes back what was written.
        if (std::string error = WriteFile(folder / path, bytes); !error.empty()) return error;
    }
    std::error_code error;
    fs::create_directories(folder / "image", error);
    fs::create_directories(folder / "sound", error);
    if (error) return folder.string() + ": " + error.message();
    // Labels are drawn from the unescaped texts.
    if (std::string failed = WriteTemplateImages(folder / "image", texts); !failed.empty()) return failed;
    if (std::string failed = WriteTemplateSounds(folder / "sound"); !failed.empty()) return failed;
    return {};
}

// Takes back what a failed run wrote: the folder when it made it, else the
// entries it put into the empty folder.
void RemoveWritten(const fs::path& folder, bool madeFolder) {
    std::error_code error;
    // A folder this run made is removed whole. A folder that existed is kept, and only its entries
    // go; it was empty before, so all of them came from this run.
    if (madeFolder) {
        fs::remove_all(folder, error);
        return;
    }
    // Entries are gathered first and removed afterwards, so the folder is not changed while it is
    // being iterated.
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(folder, error)) entries.push_back(entry.path());
    for (const fs::path& entry : entries) fs::remove_all(entry, error);
}

}  // namespace

int RunNewCommand(const std::vector<std::string>& arguments) {
    const SToolCommand& command = ToolCommand("new");
    if (WantsHelp(arguments)) return PrintHelp(command);
    SNewOptions options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--title" || argument == "--lang") {
            if (i + 1 >= arguments.size()) return UsageError(command, argument + " needs a value");
            const std::string& value = arguments[++i];
            if (argument == "--title") {
                if (!IsUsableTitle(value)) return UsageError(command, "the title must be one line of text");
                options.title = value;
                options.hasTitle = true;
            } else {
                if (value != "en" && value != "ja") {
                    return UsageError(command, "--lang is en or ja, not '" + value + "'");
                }
                options.language = value;
            }
        } else if (argument.starts_with("-") && argument != "-") {
            return UsageError(command, "unknown option " + argument);
        } else if (options.folder.empty()) {
            options.folder = argument;
        } else {
            return UsageError(command, "one folder only");
        }
    }
    if (options.folder.empty()) return UsageError(command, "the folder of the new game is missing");

    const fs::path folder = options.folder;
    std::error_code error;
    // `existed` later decides whether a failure removes the folder itself or only what was put
    // into it.
    const bool existed = fs::exists(folder, error);
    if (existed) {
        if (!fs::is_directory(folder, error)) {
            std::fprintf(stderr, "korvane-tool new: %s is a file, not a folder\n", options.folder.c_str());
            return kToolFailed;
        }
        // An error while checking for emptiness is treated like a folder that is not empty.
        if (!fs::is_empty(folder, error) || error) {
            std::fprintf(stderr,
                         "korvane-tool new: %s is not empty: a new game is made only in a new or empty folder\n",
                         options.folder.c_str());
            return kToolFailed;
        }
    } else if (fs::create_directories(folder, error); error) {
        std::fprintf(stderr, "korvane-tool new: %s: %s\n", options.folder.c_str(), error.message().c_str());
        return kToolFailed;
    }
    const std::string failed = MakeGame(options);
    if (!failed.empty()) {
        // !existed tells RemoveWritten whether this run made the folder.
        RemoveWritten(folder, !existed);
        std::fprintf(stderr, "korvane-tool new: %s\n", failed.c_str());
        return kToolFailed;
    }
    std::printf("made the game %s; play it with: korvane %s\n", options.folder.c_str(), options.folder.c_str());
    return kToolOk;
}

}  // namespace korvane
