// A window without a window system: state kept in memory, events from tests.
#include "platform/headless/headless_window.h"

namespace korvane {

bool CHeadlessWindow::Create(const std::string& title, int x, int y, int width, int height,
                             const SWindowStyle& style) {
    if (width <= 0 || height <= 0) return true;
    m_title = title;
    m_position = {x, y};
    m_size = {width, height};
    m_style = style;
    m_created = true;
    m_shown = false;
    // The frame counter restarts on each creation, so the script's frame 0 plays on the first poll
    // after it.
    m_frame = 0;
    m_input->SetClientSize(m_size);
    return false;
}

bool CHeadlessWindow::LoadInputScript(const std::string& path, std::string& error) {
    return m_input->LoadFile(path, error);
}

void CHeadlessWindow::Destroy() {
    m_dialog.Close();
    m_created = false;
    m_shown = false;
    // Dropping the presenter makes CreatePresenter build a new one after re-creation.
    m_presenter.reset();
}

void CHeadlessWindow::SetPosition(int x, int y) {
    m_position = {x, y};
    // Moved is queued on every call, even when the position does not change.
    m_queue.push_back({EWindowEventKind::Moved, x, y});
}

void CHeadlessWindow::SetClientSize(int width, int height) {
    // Non-positive or unchanged sizes do nothing and queue no Resized event.
    if (width <= 0 || height <= 0 || (width == m_size.x && height == m_size.y)) return;
    m_size = {width, height};
    m_input->SetClientSize(m_size);
    m_queue.push_back({EWindowEventKind::Resized, width, height});
}

void CHeadlessWindow::Restore() {
    m_minimised = false;
    m_maximised = false;
}

void CHeadlessWindow::Minimise() {
    if (!m_created || m_minimised) return;
    m_minimised = true;
    m_queue.push_back({EWindowEventKind::Minimised});
}

bool CHeadlessWindow::SetFullScreen(bool on) {
    if (!m_created) return true;
    m_fullScreen = on;
    // Turning full screen on moves to the origin and resizes to the screen, queuing Resized when
    // the size changes; turning it off keeps position and size.
    if (on) {
        m_position = {};
        SetClientSize(m_screen.x, m_screen.y);
    }
    return false;
}

void CHeadlessWindow::PollEvents(std::vector<SWindowEvent>& events) {
    // The script advances only while the window exists, but queued events are handed out either
    // way.
    if (m_created) m_input->AdvanceFrame(m_frame++);
    events.insert(events.end(), m_queue.begin(), m_queue.end());
    m_queue.clear();
}

std::shared_ptr<IFramePresenter> CHeadlessWindow::CreatePresenter() {
    if (!m_created) return nullptr;
    if (!m_presenter) m_presenter = std::make_shared<CHeadlessPresenter>();
    return m_presenter;
}

}  // namespace korvane
