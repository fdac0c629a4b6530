// Finding a saved position again after its script was edited.
#pragma once

#include <cstdint>
#include <string>

#include "script/parsed_script.h"
#include "script/script_block.h"

namespace korvane {

class CPositionAnchor;

enum class ERepairOutcome {
    Unchanged,    // the saved command is still at its index (or none was saved)
    LabelKept,    // found at the same distance after the same label
    CommandFound, // the same command (same line too) found elsewhere in the file
    LineShifted,  // the same command on another line: the nearest one taken
    NotFound,     // no such command any more: the index is kept
    FileGone,     // the script cannot be loaded
};

struct SPositionRepair {
    ERepairOutcome outcome = ERepairOutcome::Unchanged;
    int32_t oldIndex = 0;
    int32_t newIndex = 0;
};

// Whether `a` and `b` are the same command: name, attributes and values,
// and the line unless `ignoreLine`. The spare text is not compared.
bool SameCommand(const CScriptBlock& a, const CScriptBlock& b, bool ignoreLine);

// Where the position (`index`, with `saved` the copy of its command taken
// when the game was saved) lies in `script` now; `script` null when the
// file is gone, `anchor` null when the save has none. The search runs from
// the first command: the command at the saved index, then the label the
// position followed, then the first command equal to the copy with its
// line, then the one equal but for its line that lies nearest the saved
// index (lines inserted above move every line number).
SPositionRepair RepairPosition(const SParsedScript* script, int32_t index, const CScriptBlock& saved,
                               const CPositionAnchor* anchor);

// The label a position at `index` follows and the distance from it
// (the empty label and the index itself before every label).
CPositionAnchor AnchorOf(const SParsedScript& script, int32_t index);

// "label kept", "line shifted", … for reports.
const char* RepairOutcomeName(ERepairOutcome outcome);

}  // namespace korvane
