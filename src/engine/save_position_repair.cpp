// Finding a saved position again after its script was edited.
#include "engine/save_position_repair.h"

#include <cstdlib>
#include <limits>

#include "engine/game_save_state.h"

namespace korvane {

// Names are compared first, so lines and attributes are only examined for same-named commands;
// attributes must be equal as a whole collection.
bool SameCommand(const CScriptBlock& a, const CScriptBlock& b, bool ignoreLine) {
    return a.GetName() == b.GetName() && (ignoreLine || a.GetLine() == b.GetLine()) &&
           a.Attributes() == b.Attributes();
}

// Keeps the label with the greatest index at or before `index`: labels at 3 and 10 with index 12
// give the label at 10 and offset 2.
CPositionAnchor AnchorOf(const SParsedScript& script, int32_t index) {
    CPositionAnchor anchor;
    anchor.offset = index;
    // Below zero so that a label at index 0 qualifies.
    int32_t best = -1;
    for (const auto& [label, at] : script.labels) {
        if (at <= index && at > best) {
            best = at;
            anchor.label = label;
            anchor.offset = index - at;
        }
    }
    return anchor;
}

SPositionRepair RepairPosition(const SParsedScript* script, int32_t index, const CScriptBlock& saved,
                               const CPositionAnchor* anchor) {
    // Both indexes start as the saved one, so returns that bypass `found`, NotFound included,
    // report the position unmoved.
    SPositionRepair repair{ERepairOutcome::Unchanged, index, index};
    if (!script) {
        repair.outcome = ERepairOutcome::FileGone;
        return repair;
    }
    if (saved.GetName().empty()) return repair;  // nothing was saved to compare with
    const auto& commands = script->commands;
    const auto count = int64_t(commands.size());
    auto found = [&](ERepairOutcome outcome, int64_t at) {
        repair.outcome = outcome;
        repair.newIndex = int32_t(at);
        return repair;
    };
    // The cheapest case first: the command, line included, is still where it was.
    if (index >= 0 && index < count && SameCommand(commands[size_t(index)], saved, false)) return repair;
    // An empty label counts from the first command, as AnchorOf records before every label; a
    // label gone from the script skips this step.
    if (anchor && anchor->offset >= 0) {
        int64_t base = 0;
        bool known = anchor->label.empty();
        if (!known) {
            auto label = script->labels.find(anchor->label);
            if (label != script->labels.end()) {
                base = label->second;
                known = true;
            }
        }
        const int64_t at = base + anchor->offset;
        // Lines are ignored since edits above the label shift them; landing on the saved index
        // itself still reports Unchanged.
        if (known && at < count && SameCommand(commands[size_t(at)], saved, true)) {
            return found(at == index ? ERepairOutcome::Unchanged : ERepairOutcome::LabelKept, at);
        }
    }
    // The first exact match from the front wins, even when a later one lies nearer the saved
    // index.
    for (int64_t at = 0; at < count; ++at) {
        if (SameCommand(commands[size_t(at)], saved, false)) return found(ERepairOutcome::CommandFound, at);
    }
    // The nearest index wins, ties going to the earlier one: index 10 with candidates at 7 and 13
    // gives 7.
    int64_t best = -1;
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    for (int64_t at = 0; at < count; ++at) {
        if (!SameCommand(commands[size_t(at)], saved, true)) continue;
        const int64_t distance = std::llabs(at - int64_t(index));
        if (distance < bestDistance) {
            best = at;
            bestDistance = distance;
        }
    }
    if (best >= 0) return found(ERepairOutcome::LineShifted, best);
    // newIndex still holds the saved index.
    repair.outcome = ERepairOutcome::NotFound;
    return repair;
}

const char* RepairOutcomeName(ERepairOutcome outcome) {
    switch (outcome) {
    case ERepairOutcome::Unchanged: return "unchanged";
    case ERepairOutcome::LabelKept: return "label kept";
    case ERepairOutcome::CommandFound: return "command moved";
    case ERepairOutcome::LineShifted: return "line shifted";
    case ERepairOutcome::NotFound: return "not found";
    case ERepairOutcome::FileGone: return "file gone";
    }
    // Only for a value outside the listed enumerators.
    return "";
}

}  // namespace korvane
