// CWindowShell: title, window state, the dialog window and opening addresses.
#include "app/window_shell.h"

#include <cstdio>
#include <utility>

#include "text/freetype_text_renderer.h"

namespace korvane {

CWindowShell::CWindowShell(SPlatform& platform, CGameWindow& window, std::function<uint32_t()> now)
    : m_platform(platform), m_window(window), m_now(std::move(now)) {}

void CWindowShell::SetTitle(const std::string& utf8Title) {
    if (m_platform.window) m_platform.window->SetTitle(utf8Title);
}

// Without a platform window this reports false.
bool CWindowShell::IsMinimised() { return m_platform.window && m_platform.window->IsMinimised(); }

bool CWindowShell::IsFullScreen() {
    if (m_platform.kind == EPlatformKind::Headless) return m_headlessFullScreen;
    // A request not yet acted on by Update wins over the window's actual state.
    return m_fullScreenTarget.value_or(m_window.IsFullScreen());
}

// Returns false on both paths. Only the latest request before Update counts: asking for on, then
// off, in one frame leaves only off.
bool CWindowShell::SetFullScreen(bool on) {
    if (m_platform.kind == EPlatformKind::Headless) {
        // The notice is printed only when the requested state differs from the stored one.
        if (on != m_headlessFullScreen) std::fprintf(stderr, "korvane: would switch full screen\n");
        m_headlessFullScreen = on;
        return false;
    }
    m_fullScreenTarget = on;
    return false;
}

void CWindowShell::ToggleMinimised() {
    if (m_platform.kind == EPlatformKind::Headless) {
        std::fprintf(stderr, "korvane: would minimise or restore the window\n");
        return;
    }
    // Several toggles in one frame collapse into a single minimise or restore.
    m_minimiseRequested = true;
}

TRect<int> CWindowShell::ParentClientArea() {
    // This dereferences m_platform.window unchecked; ShowDialog checks it before calling.
    IPlatformWindow& window = *m_platform.window;
    TPoint<int> size = window.GetClientSize();
    // A minimised window can report a zero client size. It is restored once and the size read
    // again.
    if ((size.x <= 0 || size.y <= 0) && window.IsMinimised()) {
        window.Restore();
        size = window.GetClientSize();
    }
    TRect<int> area;
    // A still-empty size returns the default rectangle (width 0, right −1).
    if (size.x <= 0 || size.y <= 0) return area;
    // The frame's top edge (the caption) is the thicker one.
    const TPoint<int> position = window.GetPosition();
    const TPoint<int> border = window.GetBorderSize();
    // This treats border.x as both side frames together, half on each side, and the bottom frame
    // as one side's width. Example: position (100, 50) and border (16, 39) give left 108 and top
    // 50 + 39 − 8 = 81.
    area.left = position.x + border.x / 2;
    area.top = position.y + border.y - border.x / 2;
    area.width = size.x;
    area.height = size.y;
    return area;
}

bool CWindowShell::ShowDialog(const SDialogRequest& request, FDialogClosed onClose) {
    // True is failure here: no game window, no dialog window, or a dialog already open.
    if (!m_platform.window) return true;
    if (!m_dialog) {
        IDialogWindow* window = m_platform.window->GetDialogWindow();
        if (!window) return true;
        // The dialog and its text renderer are made once, on the first request, and reused
        // afterwards.
        m_dialog = std::make_unique<CDialog>(*window, std::make_shared<CFreeTypeTextRenderer>());
    }
    if (m_dialog->IsOpen()) return true;
    return m_dialog->Show(ParentClientArea(), request, std::move(onClose), m_now());
}

void CWindowShell::CloseDialog() {
    if (m_dialog) m_dialog->Close();
}

bool CWindowShell::OpenAddress(const std::string& address) {
    // Without an address opener the result is true, as from an opener whose Open returned true.
    return !m_platform.addressOpener || m_platform.addressOpener->Open(address);
}

void CWindowShell::Update() {
    // Outside the engine's frame: a new window size refits the stage.
    const std::optional<bool> fullScreen = std::exchange(m_fullScreenTarget, std::nullopt);
    if (fullScreen && *fullScreen != m_window.IsFullScreen() && m_fullScreenSwitch) m_fullScreenSwitch();
    // Headless runs never set m_minimiseRequested, so this only acts on a real window.
    if (std::exchange(m_minimiseRequested, false) && m_platform.window) {
        if (m_platform.window->IsMinimised()) {
            m_platform.window->Restore();
        } else {
            m_platform.window->Minimise();
        }
    }
    // Once created, the dialog is updated every frame, open or not.
    if (m_dialog) m_dialog->Update(m_now());
}

}  // namespace korvane
