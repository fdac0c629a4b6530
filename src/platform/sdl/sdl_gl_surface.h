// An OpenGL 3.3 core context on an SDL window.
//
// Supports: one context per window, made current on creation; vsync when
// the display reports a refresh rate of at least 50 Hz and the driver
// accepts a swap interval of 1 (else none, and the frame pacer keeps the
// time: a virtual X server reports no rate and would pace swaps at 1 Hz);
// the drawable size in pixels.
#pragma once

#include <memory>

#include "platform/gl_surface.h"

struct SDL_Window;

namespace korvane {

class CSdlGlSurface final : public IGlSurface {
public:
    // Null when the window was not created for OpenGL or no 3.3 core
    // context can be made (the reason is on stderr).
    static std::unique_ptr<CSdlGlSurface> Create(SDL_Window* window);
    ~CSdlGlSurface() override;
    CSdlGlSurface(const CSdlGlSurface&) = delete;
    CSdlGlSurface& operator=(const CSdlGlSurface&) = delete;

    bool MakeCurrent() override;
    void SwapBuffers() override;
    TPoint<int> GetDrawableSize() override;
    bool IsSynchronised() const override { return m_synchronised; }
    bool SetSynchronised(bool on) override;

private:
    CSdlGlSurface(SDL_Window* window, void* context) : m_window(window), m_context(context) {}

    SDL_Window* m_window;
    void* m_context;  // SDL_GLContext
    bool m_synchronised = false;
};

}  // namespace korvane
