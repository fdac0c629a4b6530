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
    m_frame = 0;
    m_input = std::make_unique<CScriptedInputDevice>(TPoint<int>{width, height});
    if (!m_inputScriptPath.empty()) {
        std::string error;
        if (m_input->LoadFile(m_inputScriptPath, error)) return true;
    }
    return false;
}

bool CHeadlessWindow::LoadInputScript(const std::string& path, std::string& error) {
    // Checked now, so a bad script is reported before anything runs; read
    // again into the device when the window is created.
    CScriptedInputDevice check({1, 1});
    if (check.LoadFile(path, error)) return true;
    m_inputScriptPath = path;
    if (m_input) return m_input->LoadFile(path, error);
    return false;
}

void CHeadlessWindow::Destroy() {
    m_created = false;
    m_shown = false;
    m_presenter.reset();
    m_input.reset();
}

void CHeadlessWindow::SetPosition(int x, int y) {
    m_position = {x, y};
    m_queue.push_back({EWindowEventKind::Moved, x, y});
}

void CHeadlessWindow::SetClientSize(int width, int height) {
    if (width <= 0 || height <= 0 || (width == m_size.x && height == m_size.y)) return;
    m_size = {width, height};
    m_queue.push_back({EWindowEventKind::Resized, width, height});
}

void CHeadlessWindow::Restore() {
    m_minimised = false;
    m_maximised = false;
}

bool CHeadlessWindow::SetFullScreen(bool on) {
    if (!m_created) return true;
    m_fullScreen = on;
    if (on) {
        m_position = {};
        SetClientSize(m_screen.x, m_screen.y);
    }
    return false;
}

void CHeadlessWindow::PollEvents(std::vector<SWindowEvent>& events) {
    if (m_input) m_input->AdvanceFrame(m_frame++);
    events.insert(events.end(), m_queue.begin(), m_queue.end());
    m_queue.clear();
}

std::shared_ptr<IFramePresenter> CHeadlessWindow::CreatePresenter() {
    if (!m_created) return nullptr;
    if (!m_presenter) m_presenter = std::make_shared<CHeadlessPresenter>();
    return m_presenter;
}

}  // namespace korvane
