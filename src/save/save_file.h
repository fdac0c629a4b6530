// Save files on disk: whole-file reads with a size limit and crash-safe replacement.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fs/charset.h"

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
// earlier file whole. True on failure, with `error` set.
bool WriteSaveFile(std::string_view enginePath, ECharset charset, std::span<const uint8_t> bytes,
                   std::string& error);

// Moves a file that failed to load to NAME + ".damaged" (replacing an older
// one), so the next write of NAME does not destroy what a player may still
// recover. True on failure.
bool SetDamagedFileAside(std::string_view enginePath, ECharset charset, std::string& movedTo);

}  // namespace korvane
