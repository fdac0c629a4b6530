// korvane-tool lint [--json] [--messages ja|en] [GAME]: the scenario files of
// a game checked for what authors get wrong (lint_checks.cpp), a summary last.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "engine/message_catalogue.h"
#include "engine/script_store.h"
#include "game_scripts.h"
#include "lint_checks.h"
#include "lint_findings.h"
#include "fs/encoding.h"
#include "script/parsed_script.h"
#include "tool_command.h"
#include "tool_game.h"

namespace korvane {

int RunLintCommand(const std::vector<std::string>& arguments) {
    const SToolCommand& command = ToolCommand("lint");
    if (WantsHelp(arguments)) return PrintHelp(command);
    std::string gameArgument;
    bool json = false;
    CommandLineMap languageOption;
    // Options and GAME may come in any order. The value of --messages is not checked here:
    // ReadMessageLanguage validates it.
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--json") {
            json = true;
            continue;
        }
        if (argument == "--messages") {
            if (i + 1 >= arguments.size()) return UsageError(command, "--messages needs ja or en");
            languageOption["messages"] = arguments[++i];
            continue;
        }
        // A lone "-" is not treated as an option and becomes GAME.
        if (argument.size() > 1 && argument[0] == '-') return UsageError(command, "unknown option " + argument);
        if (!gameArgument.empty()) return UsageError(command, "more than one GAME");
        // An empty GAME is refused, because an empty argument makes CToolGame::Open let start-up
        // choose the game.
        if (argument.empty()) return UsageError(command, "GAME is empty");
        gameArgument = argument;
    }
    EMessageLanguage language;
    std::string languageError;
    // The language comes from --messages or from the KORVANE_MESSAGES environment variable;
    // ReadMessageLanguage decides between them and reports bad values.
    if (!ReadMessageLanguage(languageOption, std::getenv("KORVANE_MESSAGES"), &language, languageError)) {
        return UsageError(command, languageError);
    }
    // The scope keeps the language for the rest of the command, including LocaliseEngineMessage
    // below.
    CMessageLanguageScope languageScope(language);

    CToolGame game;
    if (!game.Open(gameArgument)) {
        std::fprintf(stderr, "korvane-tool lint: %s\n", game.Error().c_str());
        return kToolFailed;
    }
    // A set, so every script name appears once and in sorted order.
    const std::set<std::string> names = GameScriptNames();

    // Every file is parsed before any target is checked, so a file named
    // both ways by jumps is never parsed twice under another name.
    CScriptStore store;
    std::vector<SLintFinding> findings;
    std::vector<std::string> loaded;
    for (const std::string& name : names) {
        // LoadScript gets a copy it may change; the changed name goes to the checks, while a
        // finding for an unreadable file keeps the listed name.
        std::string completed = name;
        if (store.LoadScript(completed)) {
            findings.push_back({name, 0, ELintSeverity::Error, "cannot be read"});
            continue;
        }
        loaded.push_back(completed);
    }
    // Checks see only the files that loaded; their messages are localised under the language scope
    // set above.
    for (SLintFinding& finding : CLintChecks(store, loaded).Run()) {
        finding.message = LocaliseEngineMessage(finding.message);
        findings.push_back(std::move(finding));
    }
    // The file count includes the files that could not be read.
    const SLintSummary summary = Summarise(names.size(), findings);
    if (json) {
        PrintLintJson(stdout, findings, summary);
        // In JSON mode the summary line goes to stderr, leaving stdout as JSON only.
        std::fprintf(stderr, "%s\n", SummaryLine(summary).c_str());
    } else {
        PrintLintText(stdout, findings, summary);
    }
    // Only errors fail the exit code; other severities still give kToolOk.
    return summary.errors > 0 ? kToolFailed : kToolOk;
}

}  // namespace korvane
