// Route-coverage reports: runs merged, then set against everything a game's
// scripts hold, to list the labels and choices no run reached.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/coverage_recorder.h"
#include "script/parsed_script.h"

namespace korvane {

// Adds `run` to `into`: a label, line or choice reached in either counts,
// the targets taken add up.
void MergeCoverage(SRunCoverage& into, const SRunCoverage& run);

// What one script holds, texts in UTF-8: its labels, the lines of its
// commands, its choices (as written).
struct SScriptOutline {
    std::set<std::string> labels;
    std::set<int32_t> lines;
    std::set<SChoiceKey> choices;
};
// Script name (UTF-8, as the game's folder or pack names it) → outline.
using CGameOutline = std::map<std::string, SScriptOutline>;

// The outline of a parsed script (its texts in the engine character set).
SScriptOutline OutlineOf(const SParsedScript& script);

struct SUnreachedLabel {
    std::string file;
    std::string label;
};

struct SUntakenChoice {
    std::string file;
    SChoiceKey choice;
    bool offered = false;  // its tag ran, but no run took it
};

struct SCoverageCount {
    int64_t reached = 0;
    int64_t total = 0;
};

struct SCoverageReport {
    std::vector<SUnreachedLabel> unreachedLabels;  // by file, then label
    std::vector<SUntakenChoice> untakenChoices;    // by file, then line
    SCoverageCount labels;
    SCoverageCount choices;
    SCoverageCount lines;
    size_t files = 0;
    // Files the runs reached that the game does not hold (renamed or
    // removed since the runs).
    std::vector<std::string> unknownFiles;
};

// Sets the merged runs against the game. A run's file name finds the
// game's file as written, else ignoring ASCII letter case and with `/`
// read as `\`, as the engine finds loose files.
SCoverageReport CompareCoverage(const CGameOutline& game, const SRunCoverage& merged);

// "[link label=a]", "[lyevent file=b.iet label=c]": a choice as an author wrote it.
std::string DescribeChoice(const SChoiceKey& choice);

}  // namespace korvane
