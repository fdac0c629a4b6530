// Fuzz target: the headless input-script reader, and the replay of what it accepts through the input objects.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/ime.h"
#include "input/input.h"
#include "input/input_event_router.h"
#include "input/key_config.h"
#include "input/multi_touch.h"
#include "input/text_field.h"
#include "platform/headless/scripted_input_device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace korvane;
    std::string_view script(reinterpret_cast<const char*>(data), size);
    CScriptedInputDevice device({640, 480});
    std::string error;
    if (device.Load(script, error)) {
        // A rejection always says which line failed.
        if (error.rfind("line ", 0) != 0) __builtin_trap();
        return 0;
    }
    CInput input(device, nullptr);
    auto touch = std::make_shared<CKorvaneTouch>(device, input);
    input.SetTouch(touch);
    touch->SetUseTouchHold(true);
    CKorvaneKeyConfig keys;
    CTextField field(device);
    field.Create(TRect<int>::FromSize(0, 0, 100, 20), "", 0);
    // Frames are visited where actions lie (and the frame after each), not
    // one by one, since a script may name frame 1000000000.
    std::vector<SScriptedInput> actions;
    CScriptedInputDevice::Parse(script, actions, error);
    uint32_t previous = 0;
    for (size_t i = 0; i < actions.size() && i < 4096; ++i) {
        for (uint32_t frame : {actions[i].frame, actions[i].frame + 1}) {
            if (frame < previous) continue;
            previous = frame;
            uint32_t now = uint32_t(uint64_t(frame) * 1000 / 60);
            device.AdvanceFrame(frame);
            while (std::optional<SScriptedDialogAnswer> answer = device.TakeDialogAnswer()) {
                if (answer->result != 0 && answer->result != 1) __builtin_trap();
            }
            CInputEventRouter::Dispatch(device, {.input = &input, .touch = touch.get(), .textField = &field}, now);
            touch->Update(now);
            input.Update(now);
            for (int32_t role = 0; role < kRoleCount; ++role) keys.IsRoleDecide(role);
            input.GetMousePoint();
        }
    }
    if (field.GetCaret() > field.GetText().size()) __builtin_trap();
    return 0;
}
