// SDL frame presentation: ARGB8888 (B, G, R, A bytes) streaming texture.
#include "platform/sdl/sdl_presenter.h"

#include <SDL.h>

#include <cstdio>

namespace korvane {

CSdlPresenter::CSdlPresenter(SDL_Window* window) : m_window(window) {}

CSdlPresenter::~CSdlPresenter() {
    if (m_texture) {
        SDL_DestroyTexture(m_texture);
    }
    if (m_renderer) {
        SDL_DestroyRenderer(m_renderer);
    }
}

bool CSdlPresenter::EnsureTexture(int width, int height) {
    if (!m_renderer) {
        m_renderer = SDL_CreateRenderer(m_window, -1, 0);
        if (!m_renderer) {
            std::fprintf(stderr, "SDL_CreateRenderer: %s\n", SDL_GetError());
            return true;
        }
    }
    if (m_texture && m_textureWidth == width && m_textureHeight == height) {
        return false;
    }
    if (m_texture) {
        SDL_DestroyTexture(m_texture);
    }
    // ARGB8888 is a native-endian 0xAARRGGBB word: B, G, R, A bytes on
    // little-endian machines, the layout of our surfaces.
    m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!m_texture) {
        std::fprintf(stderr, "SDL_CreateTexture: %s\n", SDL_GetError());
        m_textureWidth = m_textureHeight = 0;
        return true;
    }
    m_textureWidth = width;
    m_textureHeight = height;
    return false;
}

bool CSdlPresenter::Present(const uint8_t* pixels, int width, int height, int pitch) {
    if (!m_window || !pixels || width <= 0 || height <= 0 || EnsureTexture(width, height)) {
        return true;
    }
    if (SDL_UpdateTexture(m_texture, nullptr, pixels, pitch) != 0) {
        std::fprintf(stderr, "SDL_UpdateTexture: %s\n", SDL_GetError());
        return true;
    }
    // One frame pixel per window pixel from the top-left corner: the stage
    // lays the game out in the frame, and pointer positions map back exactly.
    SDL_Rect destination{0, 0, width, height};
    SDL_RenderClear(m_renderer);
    SDL_RenderCopy(m_renderer, m_texture, nullptr, &destination);
    SDL_RenderPresent(m_renderer);
    return false;
}

}  // namespace korvane
