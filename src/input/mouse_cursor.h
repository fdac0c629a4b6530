// The pointer's visibility: the mouse tag's hide switch and hiding after a still period.
#pragma once

#include <cstdint>

namespace korvane {

class IInputDevice;

// Times are milliseconds of the frame clock (never the system clock), so a
// headless run hides the pointer on the same frame every time.
class CMouseCursor {
public:
    // `device` must outlive the object.
    explicit CMouseCursor(IInputDevice& device) : m_device(device) {}

    // The mouse tag's `hide`: shows or hides the pointer now.
    void SetHidden(bool hidden);
    // The mouse tag's `autohide`: 0 switches auto-hiding off and shows the
    // pointer; otherwise the pointer hides once it has been still this long.
    void SetAutoHideDelay(uint32_t ms, uint32_t now);
    uint32_t GetAutoHideDelay() const { return m_autoHideDelay; }
    // Every pointer move shows the pointer again and restarts the still time.
    void NoteMove(uint32_t now);
    // Once per frame.
    void Update(uint32_t now);
    bool IsHidden() const { return m_hidden; }

private:
    void Apply(bool hidden);

    IInputDevice& m_device;
    uint32_t m_autoHideDelay = 0;
    uint32_t m_lastMove = 0;
    bool m_hidden = false;
};

}  // namespace korvane
