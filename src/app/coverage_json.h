// The route-coverage file: what one run (or several merged) reached, as
// JSON in UTF-8. Written by `korvane --coverage`, read by korvane-tool.
//
//   {"format": "korvane-coverage", "version": 1,
//    "files": {"main.iet": {"labels": ["start"], "lines": [1, 2, 5],
//              "choices": [{"line": 5, "tag": "link", "file": "", "label": "a",
//                           "offered": true, "taken": [{"file": "main.iet", "label": "a"}]}]}}}
//
// Bytes of a name that are not UTF-8 are written as the lone surrogates
// \udc80 … \udcff and read back as those bytes.
#pragma once

#include <string>
#include <string_view>

#include "engine/coverage_recorder.h"

namespace korvane {

// The coverage with every text (file names, labels, tags, targets) turned
// from the engine character set into UTF-8.
SRunCoverage CoverageInUtf8(const SRunCoverage& engineText);

// The file's text for `coverage` (texts already UTF-8), names and numbers sorted.
std::string CoverageToJson(const SRunCoverage& coverage);

// Reads a coverage file's bytes into `coverage` (texts UTF-8). False, with
// `error` saying where ("line L, column C: …") or which entry is wrong,
// for anything but a well-formed file of this version; `coverage` is then
// left as it was.
bool ReadCoverageJson(std::string_view json, SRunCoverage& coverage, std::string& error);

// Writes `engineText` as a coverage file at the operating-system path
// `path`: a temporary file beside it renamed over it, so the file is
// whole or as it was. False with `error` when it cannot be written.
bool WriteCoverageFile(const std::string& path, const SRunCoverage& engineText, std::string& error);

}  // namespace korvane
