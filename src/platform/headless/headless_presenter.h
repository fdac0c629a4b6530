// Frame presentation for headless runs: keeps a reference to the last frame.
//
// Supports: any frame size. Presenting costs nothing per pixel: the frame
// is only read when LastFrame() is asked for (tests and benchmarks), which
// must happen before the frame's owner draws the next one. Screenshots do
// not come from here but from the renderer's back buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/frame_presenter.h"

namespace korvane {

class CHeadlessPresenter final : public IFramePresenter {
public:
    bool Present(const uint8_t* pixels, int width, int height, int pitch) override;

    // The last presented frame as packed B, G, R, A rows (width × 4 bytes
    // each), read from the presented pixels on the first call after each
    // Present; empty before the first frame.
    const std::vector<uint8_t>& LastFrame() const;
    int LastWidth() const { return m_width; }
    int LastHeight() const { return m_height; }
    uint64_t PresentCount() const { return m_count; }

private:
    const uint8_t* m_pixels = nullptr;  // the caller's, kept until read
    int m_pitch = 0;
    mutable std::vector<uint8_t> m_frame;
    mutable bool m_frameRead = true;
    int m_width = 0;
    int m_height = 0;
    uint64_t m_count = 0;
};

}  // namespace korvane
