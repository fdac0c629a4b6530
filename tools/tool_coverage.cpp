// korvane-tool coverage [--json] GAME FILE.json...: the coverage files of
// runs merged and set against every scenario of GAME, listing the labels and
// choices no run reached, a summary last.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/coverage_json.h"
#include "app/coverage_report.h"
#include "engine/script_store.h"
#include "fs/encoding.h"
#include "game_scripts.h"
#include "tool_command.h"
#include "tool_game.h"

namespace korvane {

namespace {

// Only exactly 1 takes the singular; 0 and larger counts take the plural.
std::string Plural(int64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// E.g. "2 runs, 3 files: 10 of 12 labels reached, 4 of 5 choices taken, 100 of 120 lines reached";
// the first two counts are widened to int64_t to fit Plural.
std::string SummaryLine(const SCoverageReport& report, size_t runs) {
    return Plural(int64_t(runs), "run", "runs") + ", " + Plural(int64_t(report.files), "file", "files") + ": " +
           std::to_string(report.labels.reached) + " of " + Plural(report.labels.total, "label", "labels") +
           " reached, " + std::to_string(report.choices.reached) + " of " +
           Plural(report.choices.total, "choice", "choices") + " taken, " + std::to_string(report.lines.reached) +
           " of " + Plural(report.lines.total, "line", "lines") + " reached";
}

// Unreached labels come first, then untaken choices, each in report order, and the summary comes
// last, all on stdout.
void PrintText(const SCoverageReport& report, size_t runs) {
    for (const SUnreachedLabel& label : report.unreachedLabels) {
        std::printf("%s: label *%s never reached\n", label.file.c_str(), label.label.c_str());
    }
    for (const SUntakenChoice& choice : report.untakenChoices) {
        std::printf("%s(%d): choice %s %s\n", choice.file.c_str(), int(choice.choice.line),
                    DescribeChoice(choice.choice).c_str(), choice.offered ? "offered, never taken" : "never offered");
    }
    std::printf("%s\n", SummaryLine(report, runs).c_str());
}

// Each pair is written with a leading comma, so it must follow a member already in the object;
// e.g. ,"labels":{"reached":3,"total":5}.
void AppendCount(std::string& out, const char* name, const SCoverageCount& count) {
    out += std::string(",\"") + name + "\":{\"reached\":" + std::to_string(count.reached) +
           ",\"total\":" + std::to_string(count.total) + "}";
}

// The JSON is compact, one object on one line: runs and files, the three counts, then the
// unreached labels, untaken choices and unknown files arrays.
void PrintJson(const SCoverageReport& report, size_t runs) {
    std::string out = "{\"runs\":" + std::to_string(runs) + ",\"files\":" + std::to_string(report.files);
    AppendCount(out, "labels", report.labels);
    AppendCount(out, "choices", report.choices);
    AppendCount(out, "lines", report.lines);
    out += ",\"unreached_labels\":[";
    for (size_t i = 0; i < report.unreachedLabels.size(); ++i) {
        // A comma goes before every element except the first.
        out += i ? ",{\"file\":" : "{\"file\":";
        AppendJsonString(out, report.unreachedLabels[i].file);
        out += ",\"label\":";
        AppendJsonString(out, report.unreachedLabels[i].label);
        out += "}";
    }
    out += "],\"untaken_choices\":[";
    for (size_t i = 0; i < report.untakenChoices.size(); ++i) {
        const SUntakenChoice& choice = report.untakenChoices[i];
        out += i ? ",{\"file\":" : "{\"file\":";
        AppendJsonString(out, choice.file);
        out += ",\"line\":" + std::to_string(choice.choice.line) + ",\"tag\":";
        AppendJsonString(out, choice.choice.tag);
        out += ",\"target_file\":";
        AppendJsonString(out, choice.choice.file);
        out += ",\"label\":";
        AppendJsonString(out, choice.choice.label);
        out += choice.offered ? ",\"offered\":true}" : ",\"offered\":false}";
    }
    // Unknown files are also reported on stderr by the caller; here they appear as plain strings.
    out += "],\"unknown_files\":[";
    for (size_t i = 0; i < report.unknownFiles.size(); ++i) {
        if (i) out += ",";
        AppendJsonString(out, report.unknownFiles[i]);
    }
    out += "]}\n";
    std::fputs(out.c_str(), stdout);
}

}  // namespace

// The first positional is GAME and the rest are coverage files. --json may appear anywhere, and a
// lone "-" counts as a positional because options need more than one character, so ReadInput can
// read it as standard input.
int RunCoverageCommand(const std::vector<std::string>& arguments) {
    const SToolCommand& command = ToolCommand("coverage");
    if (WantsHelp(arguments)) return PrintHelp(command);
    bool json = false;
    std::vector<std::string> positionals;
    for (const std::string& argument : arguments) {
        if (argument == "--json") {
            json = true;
        } else if (argument.size() > 1 && argument[0] == '-') {
            return UsageError(command, "unknown option " + argument);
        } else if (argument.empty()) {
            return UsageError(command, "an empty argument");
        } else {
            positionals.push_back(argument);
        }
    }
    // E.g. "coverage game a.json" gives two positionals, the minimum.
    if (positionals.size() < 2) return UsageError(command, "needs GAME and at least one coverage file");

    // The runs are read before the game is opened: opening it enters the
    // game folder, and the files are named from where the tool was started.
    SRunCoverage merged;
    // Each run is parsed and merged into `merged`. The first unreadable or malformed file ends the
    // command with kToolFailed before any output.
    for (size_t i = 1; i < positionals.size(); ++i) {
        const std::string& path = positionals[i];
        std::string bytes;
        if (!ReadInput(path, bytes)) {
            std::fprintf(stderr, "korvane-tool coverage: %s: cannot be read\n", path.c_str());
            return kToolFailed;
        }
        SRunCoverage run;
        std::string error;
        if (!ReadCoverageJson(bytes, run, error)) {
            std::fprintf(stderr, "korvane-tool coverage: %s: %s\n", path.c_str(), error.c_str());
            return kToolFailed;
        }
        MergeCoverage(merged, run);
    }

    CToolGame game;
    if (!game.Open(positionals[0])) {
        std::fprintf(stderr, "korvane-tool coverage: %s\n", game.Error().c_str());
        return kToolFailed;
    }
    CScriptStore store;
    CGameOutline outline;
    for (const std::string& name : GameScriptNames()) {
        std::string completed = name;
        // A nonzero LoadScript result means the load failed, and Find is only asked after success.
        // A script that fails is reported and skipped, so the report covers only the scripts that
        // loaded.
        const SParsedScript* script = store.LoadScript(completed) ? nullptr : store.Find(completed);
        if (!script) {
            std::fprintf(stderr, "korvane-tool coverage: %s: cannot be read\n", ToUtf8(name).c_str());
            continue;
        }
        // The outline is keyed by the UTF-8 form of the script name.
        outline[ToUtf8(name)] = OutlineOf(*script);
    }

    const SCoverageReport report = CompareCoverage(outline, merged);
    for (const std::string& unknown : report.unknownFiles) {
        std::fprintf(stderr, "korvane-tool coverage: %s was reached but is not among the game's scripts\n",
                     unknown.c_str());
    }
    // The run count is the number of coverage file arguments, so naming one file twice counts two
    // runs.
    const size_t runs = positionals.size() - 1;
    if (json) {
        PrintJson(report, runs);
        // With --json, stdout carries only the JSON and the summary line goes to stderr.
        std::fprintf(stderr, "%s\n", SummaryLine(report, runs).c_str());
    } else {
        PrintText(report, runs);
    }
    // Unreached labels, skipped scripts and unknown files still exit with kToolOk; only unreadable
    // coverage files or a game that fails to open give kToolFailed.
    return kToolOk;
}

}  // namespace korvane
