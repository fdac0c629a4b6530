// Pointer events of layers: types and the stored handler.
#pragma once

#include <functional>
#include <string_view>

namespace korvane {

enum EEventType : int {
    kEventClick = 0,
    kEventRollover = 1,
    kEventRollout = 2,
    kEventDragIn = 3,
    kEventDrag = 4,
    kEventDragOut = 5,
};
inline constexpr int kEventTypeCount = 6;

// What runs when a layer event fires. The engine builds `run` from the tag
// that set the handler (a copy of its command, run through its event
// handler runner). A non-penetrating click or rollover takes the event for
// the frame: layers below it do not get theirs.
struct SLayerEventHandler {
    std::function<void()> run;
    bool penetration = true;

    explicit operator bool() const { return bool(run); }
};

// "click", "rollover", ... → the type; −1 for any other text.
int EventTypeFromName(std::string_view name);

}  // namespace korvane
