// The reading state of the engine: auto mode, the skip modes, already-read
// tracking, hide, right click, avoid and the engine's event handlers.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "script/script_block.h"

namespace korvane {

class IDisplayObject;

// The twelve system event slots, in the order of their tags.
enum ESystemEvent : int {
    kEventAutoModeIn = 0,
    kEventAutoModeOut,
    kEventCommandSkipIn,
    kEventCommandSkipOut,
    kEventControlSkipIn,
    kEventControlSkipOut,
    kEventHideIn,
    kEventHideOut,
    kEventBacklogIn,
    kEventBacklogOut,
    kEventWindowButton,
    kEventDirectionChange,
    kSystemEventCount,
};

// The slot a tag name after "seton" or "delon" names ("automodein" …
// "dirchg"); -1 when it names none.
int SystemEventFromName(std::string_view name);

// Actions a tag may ask for as if the player had pressed the key: they act
// at the next wait check.
enum class EReadingRequest { RightClick, Hide, Backlog };

// Already-read sets: script name → the indexes of the commands executed.
using CAlreadyReadSets = std::map<std::string, std::set<int32_t>>;

// Everything Boot resets; the already-read sets and the window-button slot
// live outside it, since they outlast a restart.
struct SReadingState {
    bool autoModeAllowed = false;
    bool autoMode = false;
    // Message layer name → the tree layer shown while auto mode is on.
    std::map<std::string, std::string> autoModeIndicators;
    bool autoStopByClick = true;  // the stop action is role 10 (else 11)
    bool autoStopByStop = true;   // the stop tag ends auto mode
    std::vector<std::string> autoSyncChannels;

    bool skipAllowed = true;
    bool commandSkip = false;
    bool controlSkip = false;
    bool unreadSkip = false;

    bool alreadyReadRecording = true;
    bool insideAlreadyRead = false;

    bool hideAllowed = false;
    std::vector<std::string> hideLayers;
    bool backlogAllowed = false;
    std::string backlogLayer = "backlog";

    bool rightClickAllowed = false;
    std::string rightClickScript = "rclick.iet";
    // Inside the right-click subroutine; calls made inside it are counted,
    // so that leaving it returns to where it was entered.
    bool inRightClick = false;
    int32_t rightClickNesting = 0;

    bool requestRightClick = false;
    bool requestHide = false;
    bool requestBacklog = false;

    std::string avoidPicture;  // empty: avoid disabled
    int32_t avoidWindowButton = 0;
    bool avoid = false;

    // Slots other than the window-button one (kept in CKorvane).
    std::array<CScriptBlock, kSystemEventCount> slots;
    // Key code → handler, with key repeat and without.
    std::map<int32_t, CScriptBlock> keyRepeatHandlers;
    std::map<int32_t, CScriptBlock> keyPressHandlers;

    // The hidden window or the backlog blocks the layers' pointer events.
    bool modeBlocksInput = false;
    // Objects hidden by the hide action with the visibility each had.
    std::vector<std::pair<std::weak_ptr<IDisplayObject>, bool>> hiddenObjects;

    // The screen direction last reported to scripts.
    int32_t screenDirection = 0;
};

}  // namespace korvane
