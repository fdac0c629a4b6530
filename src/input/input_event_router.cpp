// Routing the device's wheel, pointer, touch and text events to their objects.
#include "input/input_event_router.h"

#include "input/ime.h"
#include "input/input_base.h"
#include "input/mouse_cursor.h"
#include "input/multi_touch_base.h"
#include "input/text_field.h"
#include "platform/input_device.h"

namespace korvane {

namespace {

// An event whose target is absent is dropped.
void Route(const SInputEvent& event, const CInputEventRouter::STargets& targets, uint32_t now) {
    switch (event.kind) {
        case EInputEventKind::WheelForward:
        case EInputEventKind::WheelBackward:
            // Several notches in one frame set the same Pressed state, so they collapse into one.
            if (targets.input) targets.input->SetWheelNotch(event.kind == EInputEventKind::WheelForward);
            return;
        case EInputEventKind::MouseMove:
            // Only the time is passed; the pointer position itself is read from the device by the
            // input object.
            if (targets.cursor) targets.cursor->NoteMove(now);
            return;
        case EInputEventKind::TouchDown:
            if (targets.touch) targets.touch->OnTouchDown(event.touchId, event.point, now);
            return;
        case EInputEventKind::TouchMove:
            if (targets.touch) targets.touch->OnTouchMove(event.touchId, event.point, now);
            return;
        case EInputEventKind::TouchUp:
            if (targets.touch) targets.touch->OnTouchUp(event.touchId, event.point, now);
            return;
        case EInputEventKind::KeyPress:
        case EInputEventKind::TextInput:
        case EInputEventKind::TextEditing:
            // The text field sees key, text and composition events first; one it takes never
            // reaches the printed entry.
            if (targets.textField && targets.textField->HandleEvent(event, now)) return;
            if (targets.ime) targets.ime->HandleEvent(event);
            return;
    }
}

}  // namespace

// One event object is reused; the loop ends when PopEvent reports nothing more is pending.
void CInputEventRouter::Dispatch(IInputDevice& device, const STargets& targets, uint32_t now) {
    SInputEvent event;
    while (device.PopEvent(event)) Route(event, targets, now);
}

}  // namespace korvane
