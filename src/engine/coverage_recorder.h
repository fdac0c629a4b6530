// CCoverageRecorder: which labels, lines and choices of the scripts a run
// reached, for authors who want to see what their test runs never visit.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "script/parsed_script.h"

namespace korvane {

// A choice is a registration the player answers by picking: a link, a
// layer event or a key handler whose tag names a position ("file",
// "label"). A choice is known by its line, its tag and its target as
// written, which may be a `$` expression.
struct SChoiceKey {
    int32_t line = 0;
    std::string tag;
    std::string file;   // as written; empty: the file of the tag
    std::string label;  // as written; empty: the start of the file
    auto operator<=>(const SChoiceKey&) const = default;
};

// Where a taken choice went (the script store's name and the label).
struct SChoiceTarget {
    std::string file;
    std::string label;
    auto operator<=>(const SChoiceTarget&) const = default;
};

struct SChoiceCoverage {
    bool offered = false;  // the registering tag ran
    std::set<SChoiceTarget> taken;
};

struct SFileCoverage {
    std::set<std::string> labels;
    std::set<int32_t> lines;  // 1-based source lines of the commands that ran
    std::map<SChoiceKey, SChoiceCoverage> choices;
};

// Script name → what was reached in it. The recorder keeps texts in the
// engine character set; the report file holds them in UTF-8.
struct SRunCoverage {
    std::map<std::string, SFileCoverage> files;
};

// The tags whose registrations count as choices.
bool IsChoiceTag(std::string_view name);
// Whether `command` is a choice: a choice tag naming a file or a label.
bool IsChoiceCommand(const CScriptBlock& command);
// The key of a parsed (unevaluated) choice command in its file.
SChoiceKey ChoiceKeyOf(const CScriptBlock& command);

class CCoverageRecorder {
public:
    // The interpreter fetches command `index` of `file` (`index` equal to
    // the command count: the end of the file). Labels naming that index are
    // reached, and the command's line; a choice command is offered.
    void Reach(const std::string& file, const SParsedScript& script, int32_t index);
    // An event handler moved the position: when `handler` (the stored,
    // evaluated copy of its registering tag) is a choice, its target
    // `targetFile`/`label` is taken.
    void Take(const CScriptBlock& handler, const std::string& targetFile);

    const SRunCoverage& Coverage() const { return m_coverage; }

private:
    // What the recorder keeps per script beside its coverage: the command
    // indexes seen, and the labels by index. Rebuilt when the script was
    // reloaded (another object, or other sizes).
    struct SFileState {
        const SParsedScript* script = nullptr;
        size_t commandCount = 0;
        size_t labelCount = 0;
        std::vector<uint8_t> seen;  // per index (and the end): kSeen, kChoice
        std::multimap<int32_t, std::string> labelsAt;
        SFileCoverage* coverage = nullptr;
    };
    // A registration that ran, for matching the handler it stored.
    struct SOffer {
        std::string file;
        SChoiceKey key;
        uint64_t lastRun = 0;
    };

    SFileState& StateOf(const std::string& file, const SParsedScript& script);
    void Offer(const std::string& file, const CScriptBlock& command);
    const SOffer* FindOffer(const CScriptBlock& handler) const;

    SRunCoverage m_coverage;
    std::map<std::string, SFileState> m_states;
    std::string m_lastFile;
    SFileState* m_last = nullptr;
    // (tag, line) → the registrations that ran with them.
    std::map<std::pair<std::string, int32_t>, std::vector<SOffer>> m_offers;
    uint64_t m_offerClock = 0;
};

}  // namespace korvane
