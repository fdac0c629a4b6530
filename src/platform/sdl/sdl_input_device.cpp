// Turning SDL events and game-pad state into the engine's input device.
#include "platform/sdl/sdl_input_device.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <cstring>

namespace korvane {

CSdlInputDevice::CSdlInputDevice(SDL_Window* window) : m_window(window) {
    if (m_window) {
        m_windowId = SDL_GetWindowID(m_window);
        SDL_GetWindowSize(m_window, &m_clientSize.x, &m_clientSize.y);
    }
    // Pads attached before the device existed have sent their events already.
    OpenFirstGamePad();
}

CSdlInputDevice::~CSdlInputDevice() { CloseGamePad(); }

bool CSdlInputDevice::IsOurWindow(uint32_t windowId) const {
    return m_windowId == 0 || windowId == m_windowId;
}

void CSdlInputDevice::Push(SInputEvent event) {
    if (m_events.size() >= kMaxPendingEvents) m_events.pop_front();
    m_events.push_back(std::move(event));
}

bool CSdlInputDevice::PopEvent(SInputEvent& event) {
    if (m_events.empty()) return false;
    event = std::move(m_events.front());
    m_events.pop_front();
    return true;
}

void CSdlInputDevice::Hold(int code, bool down) {
    if (code <= 0 || code >= kKeyboardCodeCount) return;
    uint8_t& holders = m_holders[size_t(code)];
    if (down) {
        if (holders < 255) ++holders;
    } else if (holders > 0) {
        --holders;
    }
}

void CSdlInputDevice::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            HandleKey(event.key, event.type == SDL_KEYDOWN);
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            HandleButton(event.button, event.type == SDL_MOUSEBUTTONDOWN);
            return;
        case SDL_MOUSEMOTION:
            if (!IsOurWindow(event.motion.windowID)) return;
            m_mouse = {event.motion.x, event.motion.y};
            Push({.kind = EInputEventKind::MouseMove, .point = m_mouse});
            return;
        case SDL_MOUSEWHEEL:
            HandleWheel(event.wheel);
            return;
        case SDL_WINDOWEVENT:
            HandleWindow(event.window);
            return;
        case SDL_TEXTINPUT:
            if (IsOurWindow(event.text.windowID)) HandleText(EInputEventKind::TextInput, event.text.text, 0);
            return;
        case SDL_TEXTEDITING:
            if (IsOurWindow(event.edit.windowID)) {
                HandleText(EInputEventKind::TextEditing, event.edit.text, event.edit.start);
            }
            return;
        case SDL_FINGERDOWN:
            HandleFinger(event.tfinger, EInputEventKind::TouchDown);
            return;
        case SDL_FINGERMOTION:
            HandleFinger(event.tfinger, EInputEventKind::TouchMove);
            return;
        case SDL_FINGERUP:
            HandleFinger(event.tfinger, EInputEventKind::TouchUp);
            return;
        case SDL_JOYDEVICEADDED:
            if (!m_joystick) OpenGamePad(event.jdevice.which);
            return;
        case SDL_JOYDEVICEREMOVED:
            if (m_joystick && event.jdevice.which == m_joystickId) {
                CloseGamePad();
                OpenFirstGamePad();
            }
            return;
        default:
            return;
    }
}

void CSdlInputDevice::HandleKey(const SDL_KeyboardEvent& key, bool down) {
    if (!IsOurWindow(key.windowID)) return;
    SDL_Scancode scancode = key.keysym.scancode;
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return;
    SKeyCodePair codes = KeyCodesOfScancode(scancode);
    // A press seen twice (key repeat) or a release of a key never seen down
    // (pressed in another window) changes nothing held.
    if (m_scancodesDown.test(size_t(scancode)) != down) {
        m_scancodesDown.set(size_t(scancode), down);
        Hold(codes.code, down);
        Hold(codes.shared, down);
    }
    if (!down || codes.code == 0) return;
    uint8_t modifiers = 0;
    if (key.keysym.mod & KMOD_SHIFT) modifiers |= kModShift;
    if (key.keysym.mod & KMOD_CTRL) modifiers |= kModControl;
    if (key.keysym.mod & KMOD_ALT) modifiers |= kModAlt;
    Push({.kind = EInputEventKind::KeyPress, .code = codes.code, .modifiers = modifiers});
}

// Touch screens also make mouse events; the finger events stand for them.
void CSdlInputDevice::HandleButton(const SDL_MouseButtonEvent& button, bool down) {
    if (button.which == SDL_TOUCH_MOUSEID || !IsOurWindow(button.windowID)) return;
    int code = MouseButtonKeyCode(button.button);
    if (code == 0 || button.button >= m_buttonsDown.size()) return;
    if (m_buttonsDown.test(button.button) == down) return;
    m_buttonsDown.set(button.button, down);
    Hold(code, down);
}

// Only single notches count: a message of two notches at once, or a
// fraction of one from a smooth-scrolling device, is ignored.
void CSdlInputDevice::HandleWheel(const SDL_MouseWheelEvent& wheel) {
    if (wheel.which == SDL_TOUCH_MOUSEID || !IsOurWindow(wheel.windowID)) return;
    int notches = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.y : wheel.y;
    if (notches == 1) Push({.kind = EInputEventKind::WheelForward});
    if (notches == -1) Push({.kind = EInputEventKind::WheelBackward});
}

void CSdlInputDevice::HandleWindow(const SDL_WindowEvent& window) {
    if (!IsOurWindow(window.windowID)) return;
    switch (window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            m_focus = true;
            return;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            m_focus = false;
            ReleaseAll();
            return;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            m_clientSize = {window.data1, window.data2};
            return;
        case SDL_WINDOWEVENT_LEAVE:
            // The pointer is somewhere outside; the client point says so.
            m_mouse = {-1, -1};
            return;
        default:
            return;
    }
}

// Keys released while another window has the focus never report their
// release here, so everything counts as released when the focus goes.
void CSdlInputDevice::ReleaseAll() {
    m_holders.fill(0);
    m_scancodesDown.reset();
    m_buttonsDown.reset();
}

void CSdlInputDevice::HandleText(EInputEventKind kind, const char* text, int cursor) {
    // SDL ends the text within its fixed buffer; the bound guards a bad one.
    SInputEvent event{.kind = kind, .cursor = cursor};
    event.text.assign(text, strnlen(text, SDL_TEXTINPUTEVENT_TEXT_SIZE));
    Push(std::move(event));
}

// Finger positions are fractions of the touch surface, which for a direct
// touch screen is the window; touch pads (indirect devices) are no screens.
void CSdlInputDevice::HandleFinger(const SDL_TouchFingerEvent& finger, EInputEventKind kind) {
    if (finger.windowID != 0 && !IsOurWindow(finger.windowID)) return;
    // Asking for the type of an unknown device needs the video subsystem.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_TouchDeviceType type = SDL_GetTouchDeviceType(finger.touchId);
        if (type == SDL_TOUCH_DEVICE_INDIRECT_ABSOLUTE || type == SDL_TOUCH_DEVICE_INDIRECT_RELATIVE) return;
    }
    auto scale = [](float fraction, int size) {
        if (!std::isfinite(fraction)) return 0;
        float clamped = fraction < -1.0f ? -1.0f : fraction > 2.0f ? 2.0f : fraction;
        return int(std::lround(clamped * float(size)));
    };
    SInputEvent event{.kind = kind, .touchId = int64_t(finger.fingerId)};
    event.point = {scale(finger.x, m_clientSize.x), scale(finger.y, m_clientSize.y)};
    Push(std::move(event));
}

bool CSdlInputDevice::HasTouch() const {
    for (int i = 0; i < SDL_GetNumTouchDevices(); ++i) {
        if (SDL_GetTouchDeviceType(SDL_GetTouchDevice(i)) == SDL_TOUCH_DEVICE_DIRECT) return true;
    }
    return false;
}

bool CSdlInputDevice::IsKeyDown(int code) const {
    if (code >= 0 && code < kKeyboardCodeCount) return m_holders[size_t(code)] > 0;
    if (code >= kPadFirstCode && code < kKeyCodeCount) return m_pad.test(size_t(code - kPadFirstCode));
    return false;
}

void CSdlInputDevice::StartTextInput() { SDL_StartTextInput(); }

void CSdlInputDevice::StopTextInput() { SDL_StopTextInput(); }

void CSdlInputDevice::SetTextInputRect(const TRect<int>& rect) {
    SDL_Rect area{rect.left, rect.top, rect.width, rect.height};
    SDL_SetTextInputRect(&area);
}

void CSdlInputDevice::SetCursorVisible(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

void CSdlInputDevice::WarpMouse(TPoint<int> clientPoint) {
    if (m_window) SDL_WarpMouseInWindow(m_window, clientPoint.x, clientPoint.y);
}

// --- Game pad ---

void CSdlInputDevice::OpenFirstGamePad() {
    if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return;
    for (int i = 0; i < SDL_NumJoysticks() && !m_joystick; ++i) OpenGamePad(i);
}

void CSdlInputDevice::OpenGamePad(int deviceIndex) {
    if (!SDL_WasInit(SDL_INIT_JOYSTICK) || m_joystick) return;
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) && SDL_IsGameController(deviceIndex)) {
        m_controller = SDL_GameControllerOpen(deviceIndex);
        if (m_controller) m_joystick = SDL_GameControllerGetJoystick(m_controller);
    }
    if (!m_joystick) m_joystick = SDL_JoystickOpen(deviceIndex);
    if (!m_joystick) {
        SDL_Log("game pad %d could not be opened: %s", deviceIndex, SDL_GetError());
        return;
    }
    m_joystickId = SDL_JoystickInstanceID(m_joystick);
    // An axis resting at one end is a trigger; it must not read as a held
    // negative direction.
    int axes = SDL_JoystickNumAxes(m_joystick);
    for (int i = 0; i < kRawAxes; ++i) {
        Sint16 rest = 0;
        bool known = i < axes && SDL_JoystickGetAxisInitialState(m_joystick, i, &rest);
        m_axisRest[size_t(i)] = known ? rest : 0;
        m_axisIsTrigger[size_t(i)] = known && IsTriggerRest(rest);
    }
    m_firstPoll = true;
    m_pad.reset();
}

void CSdlInputDevice::CloseGamePad() {
    if (m_controller) {
        SDL_GameControllerClose(m_controller);
    } else if (m_joystick) {
        SDL_JoystickClose(m_joystick);
    }
    m_controller = nullptr;
    m_joystick = nullptr;
    m_joystickId = -1;
    m_pad.reset();
}

void CSdlInputDevice::Poll() {
    if (!m_joystick) return;
    if (!SDL_JoystickGetAttached(m_joystick)) {
        m_pad.reset();
        return;
    }
    m_pad.reset();
    if (m_controller) {
        ReadController();
    } else {
        ReadJoystick();
    }
}

// A mapped controller: the face, shoulder and menu buttons in the order of
// ControllerButtonIndex, the left stick as X/Y, the right stick as the X/Y
// rotations, both triggers on Z (left positive, right negative, so pressing
// both cancels out), the direction pad as hat 0.
void CSdlInputDevice::ReadController() {
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
        auto button = SDL_GameControllerButton(b);
        SetPadButton(m_pad, ControllerButtonIndex(button), SDL_GameControllerGetButton(m_controller, button) != 0);
    }
    auto axis = [this](SDL_GameControllerAxis a) { return int(SDL_GameControllerGetAxis(m_controller, a)); };
    SetPadAxis(m_pad, EPadAxis::X, ScalePadAxis(axis(SDL_CONTROLLER_AXIS_LEFTX)));
    SetPadAxis(m_pad, EPadAxis::Y, ScalePadAxis(axis(SDL_CONTROLLER_AXIS_LEFTY)));
    SetPadAxis(m_pad, EPadAxis::RotX, ScalePadAxis(axis(SDL_CONTROLLER_AXIS_RIGHTX)));
    SetPadAxis(m_pad, EPadAxis::RotY, ScalePadAxis(axis(SDL_CONTROLLER_AXIS_RIGHTY)));
    int triggers = axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT) - axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    SetPadAxis(m_pad, EPadAxis::Z, ScalePadAxis(triggers));
    uint8_t hat = 0;
    auto dpad = [this](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(m_controller, b) != 0; };
    if (dpad(SDL_CONTROLLER_BUTTON_DPAD_UP)) hat |= SDL_HAT_UP;
    if (dpad(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) hat |= SDL_HAT_RIGHT;
    if (dpad(SDL_CONTROLLER_BUTTON_DPAD_DOWN)) hat |= SDL_HAT_DOWN;
    if (dpad(SDL_CONTROLLER_BUTTON_DPAD_LEFT)) hat |= SDL_HAT_LEFT;
    SetPadHat(m_pad, 0, HatAngle(hat));
}

// A pad without a mapping: buttons, axes (X, Y, Z, the rotations, two
// sliders) and hats in the order the system lists them.
void CSdlInputDevice::ReadJoystick() {
    int buttons = SDL_JoystickNumButtons(m_joystick);
    for (int b = 0; b < buttons && b < kPadButtonCount; ++b) {
        SetPadButton(m_pad, b, SDL_JoystickGetButton(m_joystick, b) != 0);
    }
    int axes = SDL_JoystickNumAxes(m_joystick);
    for (int a = 0; a < axes && a < kRawAxes; ++a) {
        int raw = SDL_JoystickGetAxis(m_joystick, a);
        // Some drivers report no rest value at opening (it reads 0): the
        // first value polled stands in for it.
        if (m_firstPoll && !m_axisIsTrigger[size_t(a)] && IsTriggerRest(raw)) {
            m_axisIsTrigger[size_t(a)] = true;
            m_axisRest[size_t(a)] = raw;
        }
        int value = m_axisIsTrigger[size_t(a)] ? ScalePadTrigger(raw, m_axisRest[size_t(a)]) : ScalePadAxis(raw);
        SetPadAxis(m_pad, EPadAxis(a), value);
    }
    m_firstPoll = false;
    int hats = SDL_JoystickNumHats(m_joystick);
    for (int h = 0; h < hats && h < kPadHatCount; ++h) SetPadHat(m_pad, h, HatAngle(SDL_JoystickGetHat(m_joystick, h)));
}

}  // namespace korvane
