// Frame presentation through the window's own surface (no GPU, no SDL renderer).
//
// Supports: any frame size; the frame is drawn unscaled at the window's
// top-left corner, or scaled (bilinear, SDL's software stretch) to the
// placement the caller sets; the rest of the window black. Copies the frame into the
// surface SDL keeps for the window (shared memory on X11) and sends only the
// frame's rectangle, or only its changed part; frames in other pixel formats are converted. Creates
// no OpenGL context and no SDL_Renderer. Does not create or own the window,
// and must be destroyed before it.
#pragma once

#include <cstdint>

#include "platform/frame_presenter.h"

struct SDL_Window;
struct SDL_Surface;

namespace korvane {

class CSdlPresenter final : public IFramePresenter {
public:
    // `window` must outlive the presenter.
    explicit CSdlPresenter(SDL_Window* window);
    CSdlPresenter(const CSdlPresenter&) = delete;
    CSdlPresenter& operator=(const CSdlPresenter&) = delete;

    bool Present(const uint8_t* pixels, int width, int height, int pitch) override;
    // Copies and sends only the changed part, unless the window surface is
    // new or the window was exposed since the last frame.
    bool PresentChanged(const uint8_t* pixels, int width, int height, int pitch, const TRect<int>& changed) override;
    // The window's picture was lost (exposed): the next frame is sent whole.
    void Invalidate() { m_surface = nullptr; }
    void SetPlacement(double scale, double offsetX, double offsetY) override;

private:
    // Copies (or converts) the `area` of the frame into the surface.
    bool CopyInto(SDL_Surface* surface, const uint8_t* pixels, int pitch, const TRect<int>& area);
    // Draws the whole frame scaled to the placement.
    bool PresentScaled(SDL_Surface* surface, const uint8_t* pixels, int width, int height, int pitch);

    SDL_Window* m_window = nullptr;
    // The surface last drawn into and its size: a new one (the window was
    // resized) is cleared to black once and sent whole.
    SDL_Surface* m_surface = nullptr;
    int m_surfaceWidth = 0;
    int m_surfaceHeight = 0;
    double m_scale = 1;
    double m_offsetX = 0;
    double m_offsetY = 0;
};

}  // namespace korvane
