// CCoverageRecorder: labels, lines and choices reached by a run.
#include "engine/coverage_recorder.h"

#include <algorithm>
#include <iterator>

namespace korvane {

namespace {

// Per command index: fetched before, and a choice command.
constexpr uint8_t kSeen = 1;
constexpr uint8_t kChoice = 2;

// Registrations the player answers: links, layer events, key handlers.
// Tween completions, sound ends and the reading-state slots are the
// engine's own events, not the player's picks.
constexpr std::string_view kChoiceTags[] = {"link",          "lyevent",     "setonclick", "setonrollover",
                                            "setonrollout",  "setondragin", "setondrag",  "setondragout",
                                            "setonpush"};

const std::string& TextOf(const CScriptBlock& command, std::string_view name) {
    static const std::string kEmpty;
    const std::string* value = command.FindAttribute(name);
    return value ? *value : kEmpty;
}

}  // namespace

bool IsChoiceTag(std::string_view name) {
    return std::find(std::begin(kChoiceTags), std::end(kChoiceTags), name) != std::end(kChoiceTags);
}

bool IsChoiceCommand(const CScriptBlock& command) {
    return IsChoiceTag(command.GetName()) && (command.HasAttribute("label") || command.HasAttribute("file"));
}

SChoiceKey ChoiceKeyOf(const CScriptBlock& command) {
    return {command.GetLine(), command.GetName(), TextOf(command, "file"), TextOf(command, "label")};
}

CCoverageRecorder::SFileState& CCoverageRecorder::StateOf(const std::string& file, const SParsedScript& script) {
    SFileState& state = m_states[file];
    m_lastFile = file;
    m_last = &state;
    if (!state.coverage) state.coverage = &m_coverage.files[file];
    if (state.script == &script && state.commandCount == script.commands.size() &&
        state.labelCount == script.labels.size()) {
        return state;
    }
    // First seen, or reloaded: indexes mean other commands now. What was
    // reached before stays reached.
    state.script = &script;
    state.commandCount = script.commands.size();
    state.labelCount = script.labels.size();
    state.seen.assign(state.commandCount + 1, 0);
    state.labelsAt.clear();
    for (const auto& [name, index] : script.labels) state.labelsAt.emplace(index, name);
    return state;
}

void CCoverageRecorder::Reach(const std::string& file, const SParsedScript& script, int32_t index) {
    SFileState& state = (m_last && m_last->script == &script && file == m_lastFile &&
                         m_last->commandCount == script.commands.size())
                            ? *m_last
                            : StateOf(file, script);
    if (index < 0 || size_t(index) > state.commandCount) return;
    uint8_t& seen = state.seen[size_t(index)];
    if (seen & kSeen) {
        // Run again: the latest registration of its line is this one.
        if (seen & kChoice) Offer(file, script.commands[size_t(index)]);
        return;
    }
    seen |= kSeen;
    auto [first, last] = state.labelsAt.equal_range(index);
    for (auto label = first; label != last; ++label) state.coverage->labels.insert(label->second);
    if (size_t(index) == state.commandCount) return;
    const CScriptBlock& command = script.commands[size_t(index)];
    if (command.GetLine() > 0) state.coverage->lines.insert(command.GetLine());
    if (IsChoiceCommand(command)) {
        seen |= kChoice;
        Offer(file, command);
    }
}

void CCoverageRecorder::Offer(const std::string& file, const CScriptBlock& command) {
    SChoiceKey key = ChoiceKeyOf(command);
    m_coverage.files[file].choices[key].offered = true;
    std::vector<SOffer>& offers = m_offers[{key.tag, key.line}];
    for (SOffer& offer : offers) {
        if (offer.file == file && offer.key == key) {
            offer.lastRun = ++m_offerClock;
            return;
        }
    }
    offers.push_back({file, std::move(key), ++m_offerClock});
}

// The handler is a copy of its tag after evaluation: found by tag and line,
// preferring a registration whose label as written is the one it holds,
// then one whose label is an expression, then the one that ran last.
const CCoverageRecorder::SOffer* CCoverageRecorder::FindOffer(const CScriptBlock& handler) const {
    auto found = m_offers.find({handler.GetName(), handler.GetLine()});
    if (found == m_offers.end()) return nullptr;
    const std::string& label = TextOf(handler, "label");
    const auto score = [&label](const SOffer& offer) {
        if (offer.key.label == label) return 2;
        return !offer.key.label.empty() && offer.key.label[0] == '$' ? 1 : 0;
    };
    const SOffer* best = nullptr;
    for (const SOffer& offer : found->second) {
        if (!best || score(offer) > score(*best) || (score(offer) == score(*best) && offer.lastRun > best->lastRun)) {
            best = &offer;
        }
    }
    return best;
}

void CCoverageRecorder::Take(const CScriptBlock& handler, const std::string& targetFile) {
    if (!IsChoiceTag(handler.GetName())) return;
    // A registration this run never ran (a page restored from a save, a
    // tag built by "tag") has no known place: its target label is still
    // reached through Reach.
    const SOffer* offer = FindOffer(handler);
    if (!offer) return;
    m_coverage.files[offer->file].choices[offer->key].taken.insert({targetFile, TextOf(handler, "label")});
}

}  // namespace korvane
