// Replacing a file's contents so that a crash, a kill or a full disk never leaves it half written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

namespace korvane {

// When the folder entry of the renamed file is flushed to the disk.
enum class EFolderSync {
    Now,    // before the call returns
    Later,  // by the caller, through SyncFolder, once after several files
};

// Writes a new temporary file in the folder of `osPath` (a name of its own,
// created by this call, so nothing planted there is written through),
// flushes it to the disk, then renames it over `osPath` and flushes the
// folder, so `osPath` holds either its old contents or all of the new ones,
// never a mix. A link at `osPath`, symbolic or hard, is replaced rather than
// written through. The folder must exist. On failure the temporary file is
// removed, `osPath` is left as it was, `error` names the step and the
// system's reason and the result is true.
bool ReplaceFileContents(const std::filesystem::path& osPath, std::span<const uint8_t> bytes, std::string& error,
                         EFolderSync sync = EFolderSync::Now);

// The same for contents made by `fill`, which writes the temporary file
// through its path (opening it for writing, truncating it) and returns true
// on failure; `error` then says so unless `fill` could not say more.
using CFileFiller = std::function<bool(const std::filesystem::path& temporary)>;
bool ReplaceFileContents(const std::filesystem::path& osPath, const CFileFiller& fill, std::string& error,
                         EFolderSync sync = EFolderSync::Now);

// Makes the renames done in `folder` durable; some file systems refuse to
// sync a folder, which loses nothing already written.
void SyncFolder(const std::filesystem::path& folder);

}  // namespace korvane
