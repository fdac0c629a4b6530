// Write-side file helpers: create with folders, delete, current folder, modification time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string_view>

#include "fs/charset.h"

namespace korvane {

struct SFileCloser {
    void operator()(std::FILE* file) const {
        if (file) std::fclose(file);
    }
};
// A stream open for writing; closes itself.
using CFileHandle = std::unique_ptr<std::FILE, SFileCloser>;

// Paths are engine paths in `charset`. Writing uses the path exactly as
// written: only reading falls back to a match ignoring case, so a write never
// lands in an unrelated folder that differs in case.

// Turns every `/` into `\`, creates the folder named by the text before each
// `\` (creation errors are ignored), then opens the file with "wb". The open
// stream goes to `handleOut` when given; otherwise it is closed at once, which
// is how start-up creates a folder tree. Returns true on failure.
bool CreateForWrite(std::string_view path, ECharset charset, CFileHandle* handleOut = nullptr);

// Deletes a file (never a folder). Returns true on failure.
bool Delete(std::string_view path, ECharset charset);

// Makes `path` the folder that relative paths start from. Returns true on failure.
bool SetCurrentDirectory(std::string_view path, ECharset charset);

// The file's last write time in local time, as seconds since 1970-01-01
// 00:00 (so a file written at 12:00 local time reads as 12:00 of that day);
// 0 when the file cannot be opened for reading. Fills `tmOut` with the same
// local time broken down when given.
int64_t GetModifiedTime(std::string_view path, ECharset charset, std::tm* tmOut = nullptr);

}  // namespace korvane
