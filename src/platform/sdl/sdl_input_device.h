// The input device of the SDL window: keyboard, mouse, game pad, touch and text input.
//
// Supports: keys by scancode (platform/sdl/sdl_key_map.h), logical mouse
// buttons 1, 2, 4, 5, 6, the pointer in window coordinates, wheel notches of
// exactly one step, focus, typed text and composition (no candidate list:
// SDL 2 does not report it), direct touch screens (finger positions scaled
// to the client size), the first attached game pad through the game
// controller API (joystick API for pads without a mapping), the cursor's
// visibility and warping. Does not pump events: the window's event loop
// passes each event to HandleEvent.
#pragma once

#include <SDL2/SDL_events.h>

#include <array>
#include <bitset>
#include <deque>

#include "platform/input_device.h"
#include "platform/sdl/sdl_key_map.h"

struct SDL_Window;

namespace korvane {

class CSdlInputDevice final : public IInputDevice {
public:
    // Events of other windows than `window` are ignored; with no window
    // (tests) every event counts and the client size comes from size events.
    // The game pad opens only when SDL's joystick subsystem is initialised.
    explicit CSdlInputDevice(SDL_Window* window);
    ~CSdlInputDevice() override;
    CSdlInputDevice(const CSdlInputDevice&) = delete;
    CSdlInputDevice& operator=(const CSdlInputDevice&) = delete;

    // Main thread; for every event the pump takes.
    void HandleEvent(const SDL_Event& event);

    void Poll() override;
    bool IsKeyDown(int code) const override;
    bool HasGamePad() const override { return m_joystick != nullptr; }
    bool HasTouch() const override;
    TPoint<int> GetMouseClientPoint() const override { return m_mouse; }
    TPoint<int> GetClientSize() const override { return m_clientSize; }
    bool HasFocus() const override { return m_focus; }
    bool PopEvent(SInputEvent& event) override;
    void StartTextInput() override;
    void StopTextInput() override;
    void SetTextInputRect(const TRect<int>& rect) override;
    void SetCursorVisible(bool visible) override;
    void WarpMouse(TPoint<int> clientPoint) override;

private:
    static constexpr size_t kMaxPendingEvents = 4096;  // older events are dropped past this
    static constexpr int kRawAxes = int(EPadAxis::Count);

    bool IsOurWindow(uint32_t windowId) const;
    void HandleKey(const SDL_KeyboardEvent& key, bool down);
    void HandleButton(const SDL_MouseButtonEvent& button, bool down);
    void HandleWheel(const SDL_MouseWheelEvent& wheel);
    void HandleWindow(const SDL_WindowEvent& window);
    void HandleFinger(const SDL_TouchFingerEvent& finger, EInputEventKind kind);
    void HandleText(EInputEventKind kind, const char* text, int cursor);
    void ReleaseAll();
    void Hold(int code, bool down);
    void Push(SInputEvent event);
    void OpenFirstGamePad();
    void OpenGamePad(int deviceIndex);
    void CloseGamePad();
    void ReadController();
    void ReadJoystick();

    SDL_Window* m_window = nullptr;
    uint32_t m_windowId = 0;
    TPoint<int> m_clientSize;
    TPoint<int> m_mouse;
    bool m_focus = true;
    // How many physical sources hold each code (both Shift keys hold 16).
    std::array<uint8_t, kKeyboardCodeCount> m_holders{};
    std::bitset<SDL_NUM_SCANCODES> m_scancodesDown;
    std::bitset<8> m_buttonsDown;
    std::deque<SInputEvent> m_events;

    SDL_Joystick* m_joystick = nullptr;
    SDL_GameController* m_controller = nullptr;  // null for a pad without a mapping
    int32_t m_joystickId = -1;
    std::array<int, kRawAxes> m_axisRest{};
    std::array<bool, kRawAxes> m_axisIsTrigger{};
    bool m_firstPoll = false;  // no pad value read since opening
    PadBits m_pad;
};

}  // namespace korvane
