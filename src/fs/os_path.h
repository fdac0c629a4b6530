// Engine paths at the operating-system boundary: separators, character set and letter case.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "fs/charset.h"
#include "platform/os_file.h"

namespace korvane {

// The operating-system form of an engine path. Engine paths separate with
// `\`; here every `\` that is a character of its own (not the trail byte of a
// double-byte character) becomes `/`. With UTF-8 the bytes are kept; with any
// other set the path is code page 932 and is converted to UTF-8, because
// games made for the narrow Windows functions name their files in code page
// 932 whatever their text encoding. None when the path holds a zero byte,
// which the operating system would take for its end.
std::optional<std::filesystem::path> ToOsPath(std::string_view enginePath, ECharset charset);

// Resolves `osPath` one component at a time: a component that does not exist
// as written is replaced by the directory entry that equals it ignoring ASCII
// case (the first in byte order when several do). Returns false when some
// component has no such entry.
bool ResolveIgnoringCase(const std::filesystem::path& osPath, std::filesystem::path* resolved);

// Opens an engine path for binary reading: as written first, then ignoring
// case. Directories never open. Returns null on failure; `resolved` (if
// given) receives the operating-system path that opened. A relative path is
// first checked against folder listings kept while their folder is unchanged,
// so a name no file answers to fails without trying the disk twice.
std::FILE* OpenForReading(std::string_view enginePath, ECharset charset,
                          std::filesystem::path* resolved = nullptr);

// Opens an engine path as OpenForReading does, as one descriptor read at
// offsets (see COsFile). Null on failure.
std::shared_ptr<COsFile> OpenOsFile(std::string_view enginePath, ECharset charset);

}  // namespace korvane
