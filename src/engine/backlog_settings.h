// The engine's backlog switches and the state of the shown click-wait glyph.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korvane {

class CLayerSet;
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

// Where the backlog's message layer is drawn while page mode shows it
// inside a tree layer.
struct SBacklogPlacement {
    std::weak_ptr<CLayerSet> holder;  // the tree layer it was put in
    std::string name;                 // its entry there (the message layer's name)
    bool overlayHidden = false;       // the stage skipped it already (a layered message layer)
};

// The glyph layer currently shown at a click wait.
struct SClickGlyphState {
    std::weak_ptr<IDisplayObject> shown;
    std::string messageLayer;  // whose text it follows
    bool page = false;         // the page glyph ("rplayer")
    bool hiddenByMode = false; // hidden by the hide or backlog mode
};

}  // namespace korvane
