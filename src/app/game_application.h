// CGameApplication: the event loop with frame pacing around Update and Render.
#pragma once

#include "app/fps.h"

namespace korvane {

class CGameApplication {
public:
    explicit CGameApplication(IClock& clock) : m_fps(clock) {}
    virtual ~CGameApplication() = default;
    // Runs frames until the game quits; returns the process exit status.
    virtual int Run() = 0;
    virtual void Update() = 0;
    virtual void Render() = 0;

protected:
    CFps m_fps;
};

}  // namespace korvane
