// Showing a finished CPU frame in the game window.
#pragma once

#include <cstdint>

namespace korvane {

class IFramePresenter {
public:
    virtual ~IFramePresenter() = default;
    // Shows `width` × `height` pixels of B, G, R, A bytes, rows top-down,
    // `pitch` bytes apart; the pixels are only read during the call. Main
    // thread only. Returns true when the frame could not be shown (the
    // backend logs why); the next frame tries again.
    virtual bool Present(const uint8_t* pixels, int width, int height, int pitch) = 0;
};

}  // namespace korvane
