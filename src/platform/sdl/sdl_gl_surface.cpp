// An OpenGL 3.3 core context on an SDL window.
#include "platform/sdl/sdl_gl_surface.h"

#include <SDL.h>

#include <cstdio>
#include <memory>

namespace korvane {

// Returns null with a message on stderr when the window lacks the OpenGL flag or no context can be
// created.
std::unique_ptr<CSdlGlSurface> CSdlGlSurface::Create(SDL_Window* window) {
    if (!window || !(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) {
        std::fprintf(stderr, "korvane: the window was not made for OpenGL\n");
        return nullptr;
    }
    // SDL makes the new context current on the window.
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        std::fprintf(stderr, "SDL_GL_CreateContext: %s\n", SDL_GetError());
        return nullptr;
    }
    // The constructor is private, so the object is made here with new; it owns the context, and
    // its destructor deletes it.
    std::unique_ptr<CSdlGlSurface> surface(new CSdlGlSurface(window, context));
    // Vsync where a real display offers it; the frame pacer otherwise.
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window);
    // A negative display index falls back to display 0. An unknown rate reads as 0, so 60 Hz turns
    // vsync on while 0 or 30 leaves it off.
    const bool paced = SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate >= 50;
    surface->SetSynchronised(paced);
    return surface;
}

// Returns true on failure. m_synchronised ends up true only when vsync was asked for and the
// driver accepted it.
bool CSdlGlSurface::SetSynchronised(bool on) {
    const bool failed = SDL_GL_SetSwapInterval(on ? 1 : 0) != 0;
    m_synchronised = on && !failed;
    return failed;
}

CSdlGlSurface::~CSdlGlSurface() { SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context)); }

// Returns true with a message on stderr when the context cannot be made current.
bool CSdlGlSurface::MakeCurrent() {
    if (SDL_GL_MakeCurrent(m_window, static_cast<SDL_GLContext>(m_context)) != 0) {
        std::fprintf(stderr, "SDL_GL_MakeCurrent: %s\n", SDL_GetError());
        return true;
    }
    return false;
}

void CSdlGlSurface::SwapBuffers() { SDL_GL_SwapWindow(m_window); }

// Asks SDL for the drawable size in pixels, which on high-density displays can be larger than the
// window size in screen coordinates.
TPoint<int> CSdlGlSurface::GetDrawableSize() {
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(m_window, &width, &height);
    return {width, height};
}

}  // namespace korvane
