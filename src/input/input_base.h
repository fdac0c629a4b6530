// Per-frame key states of the 256 keyboard and mouse codes, their queues and the pointer mapping.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "base/rect.h"

namespace korvane {

enum class EKeyState : uint8_t {
    Up = 0,
    Pressed = 1,   // went down in this frame
    Held = 2,
    Repeating = 3, // held longer than the repeat delay
    Released = 4,  // went up in this frame
};

// The key states every input object shares. Update(now) advances all states
// by one frame; queries answer for the current frame. Codes above 255 answer
// false here (the game pad lives in CInput). Times are milliseconds of the
// frame clock and may wrap at 2^32.
//
// The first object created is the process-wide input object that the key
// configuration asks; destroying it clears that registration.
class CInputBase {
public:
    static constexpr int kDefaultRepeatDelayMs = 500;

    CInputBase();
    virtual ~CInputBase();
    CInputBase(const CInputBase&) = delete;
    CInputBase& operator=(const CInputBase&) = delete;

    // The process-wide input object, or null.
    static CInputBase* Instance();

    virtual void Update(uint32_t now);
    // All states, press times and forced flags to 0; the queues are kept.
    virtual void Reset();
    virtual bool IsPush(int code);      // state 1 or 3
    virtual bool IsDown(int code);      // state 1, 2 or 3
    virtual bool IsDownEdge(int code);  // state 1
    virtual bool IsUpEdge(int code);    // state 4
    // A queued press (touch) decides on its release, a polled key on press.
    virtual bool IsDecide(int code) = 0;
    // The game-coordinate pointer inside `rect`, edges included.
    virtual bool IsMouseIn(const TRect<float>& rect);
    virtual bool IsMouseInClient();
    virtual TPoint<float> GetMousePoint();
    virtual TPoint<int> GetMouseClientPoint();

    int GetRepeatDelay() const { return m_repeatDelay; }
    float GetMouseScale() const { return m_mouseScale; }
    float GetMouseOffsetX() const { return m_mouseOffsetX; }
    float GetMouseOffsetY() const { return m_mouseOffsetY; }
    void SetRepeatDelay(int ms) { m_repeatDelay = ms; }
    // Game = (client − offset) × scale: the stage passes the inverse of its
    // display scale and its offset whenever the window layout changes.
    void SetMouseScale(float scale) { m_mouseScale = scale; }
    void SetMouseOffset(float x, float y) {
        m_mouseOffsetX = x;
        m_mouseOffsetY = y;
    }

    // Queue feeding for codes 0-255 (others are ignored); see input_base.cpp.
    void QueueKeyState(int code, bool down);
    void QueueKeyClick(int code);
    void ClearKey(int code);
    void SetMouseClientPoint(TPoint<int> point);

    // One wheel notch: the state of 136 (forward) or 137 becomes 1 and stays
    // so until a query consumes it.
    void SetWheelNotch(bool forward);

    // The raw state, for callers that show or save it; Up outside 0-255.
    EKeyState GetKeyState(int code) const;
    bool HasQueuedStates(int code) const;

protected:
    // Reads whether `code` (0-255) is held now; false when the key must not
    // be polled this frame (it then keeps its state). The base has no source.
    virtual bool PollKey(int code, bool& down);
    // The size of the main window's client area in pixels.
    virtual TPoint<int> GetClientSize() { return {0, 0}; }
    // The down and up transitions shared with the game pad.
    static void Advance(EKeyState& state, uint32_t& pressTime, bool down, uint32_t now, int repeatDelay);
    void SetKeyState(int code, EKeyState state) { m_states[size_t(code)] = state; }
    static bool IsKeyboardCode(int code) { return code >= 0 && code < kCodes; }

    static constexpr int kCodes = 256;

private:
    // Drops queued Up and Held entries and returns the last state that was
    // queued before (the current state when nothing was).
    EKeyState PruneQueue(int code);

    int m_repeatDelay = kDefaultRepeatDelayMs;
    float m_mouseScale = 1.0f;
    float m_mouseOffsetX = 0;
    float m_mouseOffsetY = 0;
    std::array<EKeyState, kCodes> m_states{};
    std::array<uint32_t, kCodes> m_pressTimes{};
    std::array<uint8_t, kCodes> m_forced{};
    TPoint<float> m_mousePoint;
    TPoint<int> m_mouseClientPoint;
    std::array<std::deque<EKeyState>, kCodes> m_queues;
};

}  // namespace korvane
