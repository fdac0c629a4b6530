// Finding the numbered patch files of a pack archive without trying every number on disk.
#pragma once

#include <string>
#include <vector>

#include "fs/charset.h"

namespace korvane {

// The patch file name of `archivePath` for `number`: the archive path
// followed by "." and the number in three digits ("root.pfs.007").
std::string PatchPath(const std::string& archivePath, int number);

// The numbers among 0 to count - 1 whose patch file a plain-file open could
// find: those named, ignoring ASCII case as plain-file opens do, in the
// listing of the archive's folder. One listing replaces up to 1000 failed
// opens, each of which would list the folder again for its case-insensitive
// match. All numbers when the folder cannot be listed, so nothing is missed.
std::vector<int> PatchCandidates(const std::string& archivePath, ECharset charset, int count);

}  // namespace korvane
