// Headless frame presentation: a reference to the last frame, read on demand.
#include "platform/headless/headless_presenter.h"

#include <cstring>

namespace korvane {

bool CHeadlessPresenter::Present(const uint8_t* pixels, int width, int height, int pitch) {
    if (!pixels || width <= 0 || height <= 0 || pitch < width * 4) {
        return true;
    }
    // Only the pointer is kept; the pixels are copied later by LastFrame, so they must stay valid
    // until then.
    m_pixels = pixels;
    m_pitch = pitch;
    m_width = width;
    m_height = height;
    m_frameRead = false;
    ++m_count;
    return false;
}

const std::vector<uint8_t>& CHeadlessPresenter::LastFrame() const {
    // The copy is made once per Present; the flag starts true, so before any Present the empty
    // vector is returned.
    if (m_frameRead) return m_frame;
    const size_t rowBytes = size_t(m_width) * 4;
    m_frame.resize(rowBytes * size_t(m_height));
    for (int y = 0; y < m_height; ++y) {
        std::memcpy(m_frame.data() + rowBytes * size_t(y), m_pixels + size_t(m_pitch) * size_t(y), rowBytes);
    }
    m_frameRead = true;
    return m_frame;
}

}  // namespace korvane
