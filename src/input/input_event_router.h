// Hands the input device's pending events to the objects that take them, once per frame.
#pragma once

#include <cstdint>

namespace korvane {

class CIme;
class CInputBase;
class CMouseCursor;
class CMultiTouchBase;
class CTextField;
class IInputDevice;

// Stands in for the window-message step at the start of a frame: wheel
// notches set the wheel codes, finger events drive the touch object, pointer
// moves show the pointer again, and key presses, typed text and composition
// go to the running text entry (the text field first, then the printed
// entry). Called before the input update, also in frames whose input update
// the interpreter skips, so nothing piles up. Any target may be absent.
class CInputEventRouter {
public:
    struct STargets {
        CInputBase* input = nullptr;
        CMultiTouchBase* touch = nullptr;
        CMouseCursor* cursor = nullptr;
        CTextField* textField = nullptr;
        CIme* ime = nullptr;
    };

    // Drains every pending event of `device`; `now` is the frame time the
    // events are stamped with. A commit callback must not destroy its entry
    // during the dispatch: the engine schedules that for the next turn of
    // the main loop (a committed entry ignores later events).
    static void Dispatch(IInputDevice& device, const STargets& targets, uint32_t now);
};

}  // namespace korvane
