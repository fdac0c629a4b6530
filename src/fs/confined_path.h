// Paths named by game scripts, kept inside the folder they belong to.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fs/charset.h"

namespace korvane {

// Why a path was refused.
enum class EPathRefusal {
    None,
    Empty,          // no file name at all
    ZeroByte,       // the operating system would end the name there
    DriveLetter,    // "C:…": a drive names no folder here, and never one inside ours
    Outside,        // an absolute path that does not lie inside the folder
    LeavesThroughParent,  // `..` climbs above the folder
    LeavesThroughLink,    // a symbolic link on the way points outside the folder
};

// A short English reason for logs and tools ("it climbs out through ..").
const char* PathRefusalText(EPathRefusal refusal);

// Resolves `path` as a script names it (engine text in `charset`; `\` and
// `/` both separate) inside `folder` (an engine path; empty means the
// current folder). A relative path is joined to the folder: `.` parts are
// dropped and `..` steps back one name but never above the folder. An
// absolute path is taken only when it lies inside the folder (scripts build
// names from the folder's own path). On success `resolved` receives the
// folder, `\` and the remaining names joined by `\`; the folder must not be
// the file itself. Only the text is examined here. Returns the refusal,
// EPathRefusal::None on success.
EPathRefusal ResolveInsideFolder(std::string_view path, std::string_view folder, ECharset charset,
                                 std::string* resolved);

// The same, then the names that already exist on disk are followed: a
// symbolic link (in the folder or below it) that leads outside the folder
// refuses the path. Every file a script writes goes through this.
EPathRefusal ResolveWritePath(std::string_view path, std::string_view folder, ECharset charset,
                              std::string* resolved);

// The folders that files named by scripts may be read from: the game folder
// first (relative names start there), then the save folder. While the list
// is empty nothing is limited (tools and tests that open files freely).
void SetScriptReadFolders(std::vector<std::string> folders);
std::vector<std::string> GetScriptReadFolders();

// Whether a script may read `path`: always while no folders are set;
// otherwise a relative path must stay inside the first folder and an
// absolute one must lie inside one of them. Text only, like
// ResolveInsideFolder.
bool IsScriptReadAllowed(std::string_view path, ECharset charset);

// RAII guard for tests: restores the read folders on destruction.
class CScriptReadFoldersScope {
public:
    explicit CScriptReadFoldersScope(std::vector<std::string> folders) : m_saved(GetScriptReadFolders()) {
        SetScriptReadFolders(std::move(folders));
    }
    ~CScriptReadFoldersScope() { SetScriptReadFolders(std::move(m_saved)); }
    CScriptReadFoldersScope(const CScriptReadFoldersScope&) = delete;
    CScriptReadFoldersScope& operator=(const CScriptReadFoldersScope&) = delete;

private:
    std::vector<std::string> m_saved;
};

}  // namespace korvane
