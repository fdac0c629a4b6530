// Replacing a file's contents so that a crash, a kill or a full disk never leaves it half written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace korvane {

// Writes `bytes` to a new temporary file in the folder of `osPath`, flushes
// it to the disk, then renames it over `osPath` (and flushes the folder), so
// `osPath` holds either its old contents or all of the new ones, never a
// mix. The folder must exist. On failure the temporary file is removed,
// `osPath` is left as it was, `error` names the step and the system's reason
// and the result is true.
bool ReplaceFileContents(const std::filesystem::path& osPath, std::span<const uint8_t> bytes, std::string& error);

}  // namespace korvane
