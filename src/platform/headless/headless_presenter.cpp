// Headless frame presentation: a copy of the last frame.
#include "platform/headless/headless_presenter.h"

#include <cstring>

namespace korvane {

bool CHeadlessPresenter::Present(const uint8_t* pixels, int width, int height, int pitch) {
    if (!pixels || width <= 0 || height <= 0 || pitch < width * 4) {
        return true;
    }
    const size_t rowBytes = size_t(width) * 4;
    m_frame.resize(rowBytes * size_t(height));
    for (int y = 0; y < height; ++y) {
        std::memcpy(m_frame.data() + rowBytes * size_t(y), pixels + size_t(pitch) * size_t(y), rowBytes);
    }
    m_width = width;
    m_height = height;
    ++m_count;
    return false;
}

}  // namespace korvane
