// The engine's backlog switches and the state of the shown click-wait glyph.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korvane {

class IDisplayObject;

// Set by "backlog", "backloglayer" and "writebacklog"; the backlog's
// allowed flag and message layer name live in the reading state.
struct SBacklogSettings {
    bool write = true;        // the default of "rp" "backlog"
    bool includeFont = true;  // pages keep their font tags
    // Message layer name → the tree layer the backlog appears in.
    std::map<std::string, std::string> parents;
    // Layers hidden while the backlog is shown.
    std::vector<std::string> hideLayers;
};

// The glyph layer currently shown at a click wait.
struct SClickGlyphState {
    std::weak_ptr<IDisplayObject> shown;
    std::string messageLayer;  // whose text it follows
    bool page = false;         // the page glyph ("rplayer")
    bool hiddenByMode = false; // hidden by the hide or backlog mode
};

}  // namespace korvane
