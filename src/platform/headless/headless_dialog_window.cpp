// The dialog window of headless runs: state in memory, answers from the input script.
#include "platform/headless/headless_dialog_window.h"

#include <cstring>

namespace korvane {

bool CHeadlessDialogWindow::Open(const std::string& title, TPoint<int> clientAt, TPoint<int> clientSize) {
    // Returns true on failure: a second Open while open, or an empty client size, is refused and
    // leaves the state as it was.
    if (m_open || clientSize.x <= 0 || clientSize.y <= 0) return true;
    m_open = true;
    ++m_openCount;
    m_title = title;
    m_clientAt = clientAt;
    m_clientSize = clientSize;
    // The picture of an earlier opening is dropped, so Picture reports only what this one showed.
    m_picture.clear();
    m_pictureSize = {};
    return false;
}

void CHeadlessDialogWindow::Close() {
    m_open = false;
    m_textInput = false;
    m_events.clear();
}

bool CHeadlessDialogWindow::Present(const uint8_t* pixels, int width, int height, int pitch) {
    // Rows are copied without the pitch padding, so the pitch must cover at least four bytes per
    // pixel.
    if (!m_open || !pixels || width <= 0 || height <= 0 || pitch < width * 4) return true;
    m_picture.resize(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y) {
        std::memcpy(m_picture.data() + size_t(y) * size_t(width) * 4, pixels + size_t(y) * size_t(pitch),
                    size_t(width) * 4);
    }
    m_pictureSize = {width, height};
    return false;
}

bool CHeadlessDialogWindow::PopEvent(SInputEvent& event) {
    if (m_events.empty()) return false;
    event = std::move(m_events.front());
    m_events.pop_front();
    return true;
}

std::optional<SScriptedDialogAnswer> CHeadlessDialogWindow::TakeScriptedAnswer() {
    // Answers are handed out only while a dialog is open; ones queued meanwhile wait in the script
    // device.
    if (!m_open || !m_script) return std::nullopt;
    return m_script->TakeDialogAnswer();
}

}  // namespace korvane
