// Route-coverage reports: merging runs and finding what none reached.
#include "app/coverage_report.h"

#include <algorithm>

#include "fs/encoding.h"

namespace korvane {

namespace {

// The engine's loose-file view of a name: `\` separators, ASCII case folded.
std::string FoldedName(const std::string& name) {
    // Example: "Scenes/Main.IET" becomes "scenes\main.iet"; bytes outside A to Z, those of UTF-8
    // sequences included, are left alone.
    std::string folded = name;
    for (char& c : folded) {
        if (c == '/') c = '\\';
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return folded;
}

}  // namespace

// Uses operator[], so a file or choice only run has is created in into; labels, lines and taken
// targets are inserted and offered is ORed.
void MergeCoverage(SRunCoverage& into, const SRunCoverage& run) {
    for (const auto& [name, file] : run.files) {
        SFileCoverage& target = into.files[name];
        target.labels.insert(file.labels.begin(), file.labels.end());
        target.lines.insert(file.lines.begin(), file.lines.end());
        for (const auto& [key, choice] : file.choices) {
            SChoiceCoverage& merged = target.choices[key];
            merged.offered = merged.offered || choice.offered;
            merged.taken.insert(choice.taken.begin(), choice.taken.end());
        }
    }
}

// Lines of 0 or below are left out. Only commands IsChoiceCommand accepts add a choice, with its
// key texts turned into UTF-8 so they compare equal to the keys a coverage file holds.
SScriptOutline OutlineOf(const SParsedScript& script) {
    SScriptOutline outline;
    for (const auto& [label, index] : script.labels) outline.labels.insert(ToUtf8(label));
    for (const CScriptBlock& command : script.commands) {
        if (command.GetLine() > 0) outline.lines.insert(command.GetLine());
        if (!IsChoiceCommand(command)) continue;
        const SChoiceKey key = ChoiceKeyOf(command);
        outline.choices.insert({key.line, ToUtf8(key.tag), ToUtf8(key.file), ToUtf8(key.label)});
    }
    return outline;
}

// Run names that lead to the same game file are merged into one record before anything is counted.
SCoverageReport CompareCoverage(const CGameOutline& game, const SRunCoverage& merged) {
    SCoverageReport report;
    report.files = game.size();
    // The runs' files under the game's names.
    std::map<std::string, std::string> byFoldedName;
    // If two game names fold alike, emplace keeps the one that comes first in the map's order.
    for (const auto& [name, outline] : game) byFoldedName.emplace(FoldedName(name), name);
    SRunCoverage reached;
    for (const auto& [name, file] : merged.files) {
        std::string gameName = name;
        // The name as written wins; folding is tried only when it fails, and a name matching
        // neither way is listed as unknown and counted nowhere.
        if (!game.count(name)) {
            auto found = byFoldedName.find(FoldedName(name));
            if (found == byFoldedName.end()) {
                report.unknownFiles.push_back(name);
                continue;
            }
            gameName = found->second;
        }
        SRunCoverage one;
        one.files[gameName] = file;
        MergeCoverage(reached, one);
    }

    // Used for a game file no run reached, so all its labels, lines and choices count as
    // unreached.
    static const SFileCoverage kNothing;
    for (const auto& [name, outline] : game) {
        auto found = reached.files.find(name);
        const SFileCoverage& file = found == reached.files.end() ? kNothing : found->second;
        for (const std::string& label : outline.labels) {
            ++report.labels.total;
            if (file.labels.count(label)) {
                ++report.labels.reached;
            } else {
                report.unreachedLabels.push_back({name, label});
            }
        }
        // Lines are only counted; unlike labels and choices, unreached lines are not listed.
        for (int32_t line : outline.lines) {
            ++report.lines.total;
            if (file.lines.count(line)) ++report.lines.reached;
        }
        for (const SChoiceKey& key : outline.choices) {
            ++report.choices.total;
            auto choice = file.choices.find(key);
            // A choice counts as reached only when some run took it; one that was merely offered
            // is listed with offered set.
            if (choice != file.choices.end() && !choice->second.taken.empty()) {
                ++report.choices.reached;
            } else {
                report.untakenChoices.push_back({name, key, choice != file.choices.end() && choice->second.offered});
            }
        }
    }
    return report;
}

std::string DescribeChoice(const SChoiceKey& choice) {
    std::string text = "[" + choice.tag;
    if (!choice.file.empty()) text += " file=" + choice.file;
    if (!choice.label.empty()) text += " label=" + choice.label;
    return text + "]";
}

}  // namespace korvane
