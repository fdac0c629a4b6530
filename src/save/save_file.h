// Save files on disk: whole-file reads with a size limit and crash-safe replacement.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fs/charset.h"
#include "platform/replace_file.h"

namespace korvane {

enum class ESaveReadResult {
    Read,
    Missing,  // no file of that name (ignoring case, as reads do)
    Failed,   // it exists but cannot be read, or is too large
};

// Reads the whole file at the engine path; at most kMaxSaveFileSize bytes.
ESaveReadResult ReadSaveFile(std::string_view enginePath, ECharset charset, std::vector<uint8_t>& bytes,
                             std::string& error);

// Creates the missing folders of the engine path, then replaces the file's
// contents as one step (see ReplaceFileContents): a failure leaves any
// earlier file whole. True on failure, with `error` set. With
// EFolderSync::Later the caller flushes `folder` (the file's folder on
// disk, set on success) once after its last file.
bool WriteSaveFile(std::string_view enginePath, ECharset charset, std::span<const uint8_t> bytes,
                   std::string& error, EFolderSync sync = EFolderSync::Now, std::filesystem::path* folder = nullptr);

// Whether a file exists at the engine path (ignoring case, as reads do).
bool SaveFileExists(std::string_view enginePath, ECharset charset);

// Moves a file that failed to load to NAME + ".damaged" (replacing an older
// one), so the next write of NAME does not destroy what a player may still
// recover. True on failure.
bool SetDamagedFileAside(std::string_view enginePath, ECharset charset, std::string& movedTo);

}  // namespace korvane
