// Frame presentation for headless runs: keeps a copy of the last frame.
//
// Supports: any frame size; the copy feeds screenshots and tests.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/frame_presenter.h"

namespace korvane {

class CHeadlessPresenter final : public IFramePresenter {
public:
    bool Present(const uint8_t* pixels, int width, int height, int pitch) override;

    // The last presented frame as packed B, G, R, A rows (width × 4 bytes
    // each); empty before the first frame.
    const std::vector<uint8_t>& LastFrame() const { return m_frame; }
    int LastWidth() const { return m_width; }
    int LastHeight() const { return m_height; }
    uint64_t PresentCount() const { return m_count; }

private:
    std::vector<uint8_t> m_frame;
    int m_width = 0;
    int m_height = 0;
    uint64_t m_count = 0;
};

}  // namespace korvane
