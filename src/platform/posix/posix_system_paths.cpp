// Program and user folders on POSIX desktops.
#include "platform/posix/posix_system_paths.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

namespace korvane {

namespace {

// An unset variable and one set to an empty string both give "", so callers treat the two alike.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Takes $HOME first, then the password database entry for the real user id; gives "" when neither
// names a folder.
std::string HomeFolder() {
    std::string home = Env("HOME");
    if (!home.empty()) return home;
    if (const passwd* entry = getpwuid(getuid())) return entry->pw_dir ? entry->pw_dir : "";
    return "";
}

// The loop stops at one character, so "/" stays "/", while "/home/u//" becomes "/home/u".
std::string StripTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Reads one XDG user directory (e.g. "DOCUMENTS") from user-dirs.dirs, the
// file the desktop keeps for them: lines of XDG_NAME_DIR="$HOME/Folder".
std::string XdgUserDir(const std::string& key) {
    // The home folder is read once and used both for the default config folder and to expand
    // "$HOME" in the value found.
    std::string home = HomeFolder();
    std::string config = Env("XDG_CONFIG_HOME");
    if (config.empty()) config = home + "/.config";
    // When the file is missing or unreadable the stream fails, the loop never runs and the result
    // is "".
    std::ifstream in(config + "/user-dirs.dirs");
    std::string wanted = "XDG_" + key + "_DIR=";
    std::string line;
    while (std::getline(in, line)) {
        // Only lines that begin exactly with the wanted prefix count, so indented or commented
        // lines are skipped.
        if (line.compare(0, wanted.size(), wanted) != 0) continue;
        std::string value = line.substr(wanted.size());
        // Quotes are removed only when both ends are quotes; for example
        // XDG_DOCUMENTS_DIR="$HOME/Docs" gives $HOME/Docs, then /home/u/Docs.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
        // A value that is not absolute is passed over, and the search goes on with later lines.
        if (!value.empty() && value.front() == '/') return StripTrailingSlash(value);
    }
    return "";
}

std::string DataHome() {
    std::string data = Env("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored in favour of ~/.local/share.
    if (!data.empty() && data.front() == '/') return StripTrailingSlash(data);
    std::string home = HomeFolder();
    return home.empty() ? "" : home + "/.local/share";
}

}  // namespace

std::string CPosixSystemPaths::ExecutablePath() const {
    char buffer[PATH_MAX];
    // readlink writes no terminating NUL, so the string is built from the returned length; an
    // error (-1) or an empty result gives "".
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return "";
    return std::string(buffer, size_t(length));
}

std::string CPosixSystemPaths::ShellFolder(int csidlNumber) const {
    std::string home = HomeFolder();
    switch (csidlNumber) {
    // The XDG documents folder comes first, then ~/Documents, and "" when no home is known.
    case csidl::kPersonal: {
        std::string documents = XdgUserDir("DOCUMENTS");
        if (!documents.empty()) return documents;
        return home.empty() ? "" : home + "/Documents";
    }
    // Both desktop ids give the same per-user desktop folder.
    case csidl::kDesktop:
    case csidl::kCommonDesktop: {
        std::string desktop = XdgUserDir("DESKTOP");
        if (!desktop.empty()) return desktop;
        return home.empty() ? "" : home + "/Desktop";
    }
    // Every other folder id goes to the data home.
    default:
        return DataHome();
    }
}

}  // namespace korvane
