// Building pack archives of every version, for korvane-tool and the tests.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One entry to store: its name exactly as the engine will look it up
// (engine character set, `\` separated) and its bytes.
struct SPackWriterEntry {
    std::string name;
    std::string bytes;
};

// Writes an archive of `version` (0-9) holding `entries`, in their order,
// to `out`. `baseOffset` is where the archive's first byte lies in the file
// that holds it: 0 for an archive file, the executable's size for an
// archive appended to one. Version-0 offsets are stored relative to it; later
// versions store offsets absolute in the file. Entry data of versions 4, 5,
// 8 and 9 is scrambled with the key the reader derives from the index, and
// the index of versions 3, 5, 7 and 9 is XORed with the program's constant.
// Returns true on failure, with the reason in `error`: a version outside
// 0-9, two entries of one name, a version-0 name of 260 bytes or more or
// with a zero byte, an entry or archive past the 4 GiB that 32-bit offsets
// reach, or a failed write.
bool WritePack(std::ostream& out, const std::vector<SPackWriterEntry>& entries, int version, uint64_t baseOffset,
               std::string* error);

// Checks that the engine will find an archive appended to an executable of
// `executableSize` bytes that begins with `executableStart` (its first 32
// bytes or more): a Windows (MZ) executable whose header word at 0x1C is 0
// or `executableSize`, or a Linux (ELF) executable, of less than 4 GiB.
// Returns true (and `error`) when it would not.
bool CheckAppendTarget(std::string_view executableStart, uint64_t executableSize, std::string* error);

// Writes, after the executable of `executableSize` bytes that `out` already
// holds, the archive and then its base offset (the executable's size) as
// the file's last 4 bytes, where the reader looks for it. Returns true on
// failure, as WritePack.
bool WriteAppendedPack(std::ostream& out, uint64_t executableSize, const std::vector<SPackWriterEntry>& entries,
                       int version, std::string* error);

// The same, in memory.
bool BuildPack(const std::vector<SPackWriterEntry>& entries, int version, uint64_t baseOffset, std::string* archive,
               std::string* error);
bool BuildAppendedPack(std::string_view executable, const std::vector<SPackWriterEntry>& entries, int version,
                       std::string* file, std::string* error);

}  // namespace korvane
