// SDL frame presentation: the frame copied into the window surface.
#include "platform/sdl/sdl_presenter.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace korvane {

CSdlPresenter::CSdlPresenter(SDL_Window* window) : m_window(window) {}

bool CSdlPresenter::CopyInto(SDL_Surface* surface, const uint8_t* pixels, int pitch, const TRect<int>& area) {
    // ARGB8888 is a native-endian 0xAARRGGBB word: B, G, R, A bytes on
    // little-endian machines, the layout of our frames. The X11 window
    // surface is usually RGB888 (the same bytes, alpha unused): rows are
    // copied as they are.
    const Uint32 format = surface->format->format;
    const uint8_t* from = pixels + size_t(pitch) * size_t(area.top) + size_t(area.left) * 4;
    auto* to = static_cast<uint8_t*>(surface->pixels) + size_t(surface->pitch) * size_t(area.top) +
               size_t(area.left) * size_t(surface->format->BytesPerPixel);
    if (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888) {
        const size_t rowBytes = size_t(area.width) * 4;
        for (int y = 0; y < area.height; ++y) {
            std::memcpy(to + size_t(surface->pitch) * size_t(y), from + size_t(pitch) * size_t(y), rowBytes);
        }
        return false;
    }
    if (SDL_ConvertPixels(area.width, area.height, SDL_PIXELFORMAT_ARGB8888, from, pitch, format, to,
                          surface->pitch) != 0) {
        std::fprintf(stderr, "SDL_ConvertPixels: %s\n", SDL_GetError());
        return true;
    }
    return false;
}

bool CSdlPresenter::Present(const uint8_t* pixels, int width, int height, int pitch) {
    return PresentChanged(pixels, width, height, pitch, TRect<int>::FromSize(0, 0, width, height));
}

bool CSdlPresenter::PresentChanged(const uint8_t* pixels, int width, int height, int pitch,
                                   const TRect<int>& changed) {
    if (!m_window || !pixels || width <= 0 || height <= 0 || pitch < width * 4) {
        return true;
    }
    // Valid until the window changes size; SDL makes a new one then.
    SDL_Surface* surface = SDL_GetWindowSurface(m_window);
    if (!surface) {
        std::fprintf(stderr, "SDL_GetWindowSurface: %s\n", SDL_GetError());
        return true;
    }
    const bool fresh = surface != m_surface || surface->w != m_surfaceWidth || surface->h != m_surfaceHeight;
    // The part of the frame inside the window: all of it on a fresh surface.
    const int visibleWidth = std::min(width, surface->w);
    const int visibleHeight = std::min(height, surface->h);
    TRect<int> area = TRect<int>::FromSize(0, 0, visibleWidth, visibleHeight);
    if (!fresh) {
        const int left = std::max(changed.left, 0);
        const int top = std::max(changed.top, 0);
        const int right = std::min(changed.left + changed.width, visibleWidth);
        const int bottom = std::min(changed.top + changed.height, visibleHeight);
        area = TRect<int>::FromSize(left, top, std::max(0, right - left), std::max(0, bottom - top));
        if (area.width == 0 || area.height == 0) return false;  // the window already shows this frame
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        std::fprintf(stderr, "SDL_LockSurface: %s\n", SDL_GetError());
        return true;
    }
    if (fresh) {
        // Outside the frame the window stays black.
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    }
    const bool failed = area.width > 0 && area.height > 0 && CopyInto(surface, pixels, pitch, area);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (failed) return true;
    int result = 0;
    if (fresh) {
        result = SDL_UpdateWindowSurface(m_window);
    } else {
        const SDL_Rect rect{area.left, area.top, area.width, area.height};
        result = SDL_UpdateWindowSurfaceRects(m_window, &rect, 1);
    }
    if (result != 0) {
        std::fprintf(stderr, "SDL_UpdateWindowSurface: %s\n", SDL_GetError());
        // The surface may have gone with a size change: start afresh.
        m_surface = nullptr;
        return true;
    }
    m_surface = surface;
    m_surfaceWidth = surface->w;
    m_surfaceHeight = surface->h;
    return false;
}

}  // namespace korvane
