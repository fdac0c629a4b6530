// Frame presentation through an SDL streaming texture in a window made elsewhere.
//
// Supports: any frame size (the texture follows it); the frame is drawn
// unscaled at the window's top-left corner, the rest of the window black.
// Does not create or own the window, and must be destroyed before it.
#pragma once

#include <cstdint>

#include "platform/frame_presenter.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace korvane {

class CSdlPresenter final : public IFramePresenter {
public:
    // `window` must outlive the presenter.
    explicit CSdlPresenter(SDL_Window* window);
    ~CSdlPresenter() override;
    CSdlPresenter(const CSdlPresenter&) = delete;
    CSdlPresenter& operator=(const CSdlPresenter&) = delete;

    bool Present(const uint8_t* pixels, int width, int height, int pitch) override;

private:
    bool EnsureTexture(int width, int height);

    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    int m_textureWidth = 0;
    int m_textureHeight = 0;
};

}  // namespace korvane
