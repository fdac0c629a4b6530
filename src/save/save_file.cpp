// Save files on disk: whole-file reads with a size limit and crash-safe replacement.
#include "save/save_file.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "fs/os_path.h"
#include "save/save_container.h"

namespace korvane {

namespace fs = std::filesystem;

// The engine path is converted with the charset and then matched ignoring case. No match gives
// Missing with `error` left as it is. `bytes` is assigned only at the end, so on Failed the
// caller's vector keeps its old contents.
ESaveReadResult ReadSaveFile(std::string_view enginePath, ECharset charset, std::vector<uint8_t>& bytes,
                             std::string& error) {
    std::optional<fs::path> osPath = ToOsPath(enginePath, charset);
    if (!osPath || osPath->empty()) {
        error = "the path cannot name a file";
        return ESaveReadResult::Failed;
    }
    fs::path resolved;
    if (!ResolveIgnoringCase(*osPath, &resolved)) return ESaveReadResult::Missing;
    std::shared_ptr<COsFile> file = COsFile::Open(resolved);
    if (!file) {
        error = "the file cannot be opened";
        return ESaveReadResult::Failed;
    }
    // The size is checked before the buffer is allocated, so an oversized file is never loaded.
    if (file->GetSize() > kMaxSaveFileSize) {
        error = "the file is " + std::to_string(file->GetSize()) + " bytes long, larger than the limit of " +
                std::to_string(kMaxSaveFileSize);
        return ESaveReadResult::Failed;
    }
    std::vector<uint8_t> read(size_t(file->GetSize()));
    // A short read fails the whole read rather than returning a truncated payload.
    if (file->ReadAt(0, read.data(), read.size()) != read.size()) {
        error = "the file cannot be read to its end";
        return ESaveReadResult::Failed;
    }
    bytes = std::move(read);
    return ESaveReadResult::Read;
}

bool WriteSaveFile(std::string_view enginePath, ECharset charset, std::span<const uint8_t> bytes,
                   std::string& error, EFolderSync sync, fs::path* folder) {
    std::optional<fs::path> osPath = ToOsPath(enginePath, charset);
    if (!osPath || osPath->empty() || !osPath->has_filename()) {
        error = "the path cannot name a file";
        return true;
    }
    if (osPath->has_parent_path()) {
        std::error_code ignored;  // a folder that cannot be made fails the write below
        fs::create_directories(osPath->parent_path(), ignored);
    }
    if (ReplaceFileContents(*osPath, bytes, error, sync)) return true;
    // `folder` is set only after a successful replace; for a bare file name such as "saveg.dat" it
    // is the empty path.
    if (folder) *folder = osPath->parent_path();
    return false;
}

// Also false when the path cannot be converted or is empty.
bool SaveFileExists(std::string_view enginePath, ECharset charset) {
    std::optional<fs::path> osPath = ToOsPath(enginePath, charset);
    fs::path resolved;
    return osPath && !osPath->empty() && ResolveIgnoringCase(*osPath, &resolved);
}

bool SetDamagedFileAside(std::string_view enginePath, ECharset charset, std::string& movedTo) {
    std::optional<fs::path> osPath = ToOsPath(enginePath, charset);
    fs::path resolved;
    // True when no file matches, as it is when the rename fails.
    if (!osPath || !ResolveIgnoringCase(*osPath, &resolved)) return true;
    // The suffix goes on the name as found on disk, e.g. "Slot1.SAV" becomes "Slot1.SAV.damaged".
    // `movedTo` is only set when the rename succeeds.
    fs::path aside = resolved;
    aside += ".damaged";
    std::error_code error;
    fs::rename(resolved, aside, error);
    if (error) return true;
    movedTo = aside.string();
    return false;
}

}  // namespace korvane
