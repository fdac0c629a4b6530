// SDL frame presentation: the frame copied into the window surface.
#include "platform/sdl/sdl_presenter.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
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

void CSdlPresenter::SetPlacement(double scale, double offsetX, double offsetY) {
    if (!(scale > 0) || !std::isfinite(offsetX) || !std::isfinite(offsetY)) {
        scale = 1;
        offsetX = offsetY = 0;
    }
    if (scale != m_scale || offsetX != m_offsetX || offsetY != m_offsetY) m_surface = nullptr;  // redraw whole
    m_scale = scale;
    m_offsetX = offsetX;
    m_offsetY = offsetY;
}

bool CSdlPresenter::PresentScaled(SDL_Surface* surface, const uint8_t* pixels, int width, int height, int pitch) {
    // The frame's rectangle in the window, cut to the window; the source
    // rectangle is the part of the frame that lands there.
    const double left = m_offsetX, top = m_offsetY;
    const double right = m_offsetX + width * m_scale, bottom = m_offsetY + height * m_scale;
    const int dx0 = std::max(0, int(std::lround(left))), dy0 = std::max(0, int(std::lround(top)));
    const int dx1 = std::min(surface->w, int(std::lround(right))), dy1 = std::min(surface->h, int(std::lround(bottom)));
    if (dx1 <= dx0 || dy1 <= dy0) return false;
    const int sx0 = std::clamp(int(std::lround((dx0 - left) / m_scale)), 0, width - 1);
    const int sy0 = std::clamp(int(std::lround((dy0 - top) / m_scale)), 0, height - 1);
    const int sx1 = std::clamp(int(std::lround((dx1 - left) / m_scale)), sx0 + 1, width);
    const int sy1 = std::clamp(int(std::lround((dy1 - top) / m_scale)), sy0 + 1, height);
    SDL_Rect from{sx0, sy0, sx1 - sx0, sy1 - sy0};
    SDL_Rect to{dx0, dy0, dx1 - dx0, dy1 - dy0};
    // Our frames are ARGB8888 bytes; the usual window format RGB888 has the
    // same bytes (alpha unused), which lets the bilinear stretch run.
    const Uint32 format = surface->format->format;
    const bool same = format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(pixels), width, height, 32, pitch,
                                                            same ? format : Uint32(SDL_PIXELFORMAT_ARGB8888));
    if (!frame) {
        std::fprintf(stderr, "SDL_CreateRGBSurfaceWithFormatFrom: %s\n", SDL_GetError());
        return true;
    }
    const int result = same ? SDL_SoftStretchLinear(frame, &from, surface, &to) : SDL_BlitScaled(frame, &from, surface, &to);
    if (result != 0) std::fprintf(stderr, "SDL_SoftStretchLinear: %s\n", SDL_GetError());
    SDL_FreeSurface(frame);
    return result != 0;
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
    if (m_scale != 1 || m_offsetX != 0 || m_offsetY != 0) {
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
            std::fprintf(stderr, "SDL_LockSurface: %s\n", SDL_GetError());
            return true;
        }
        if (fresh) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        const bool failed = PresentScaled(surface, pixels, width, height, pitch);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        if (failed || SDL_UpdateWindowSurface(m_window) != 0) {
            m_surface = nullptr;
            return true;
        }
        m_surface = surface;
        m_surfaceWidth = surface->w;
        m_surfaceHeight = surface->h;
        return false;
    }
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
