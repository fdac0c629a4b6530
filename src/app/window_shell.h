// CWindowShell: the engine's view of the game window, its dialog window and the desktop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/dialog.h"
#include "app/game_window.h"
#include "engine/engine_shell.h"
#include "platform/platform.h"

namespace korvane {

class CWindowShell final : public IEngineShell {
public:
    // `platform` and `window` must outlive the shell; `now` gives the
    // frame time the dialog's half-second guard counts in.
    CWindowShell(SPlatform& platform, CGameWindow& window, std::function<uint32_t()> now);

    void SetTitle(const std::string& utf8Title) override;
    // A requested full-screen state counts from the moment it is asked
    // for, so the script reads back what it set.
    bool IsFullScreen() override;
    // Both kept for the next Update. In headless runs there is no window to
    // change: the request is told on stderr, and a settings screen still
    // reads back the state it asked for.
    bool SetFullScreen(bool on) override;
    bool IsMinimised() override;
    void ToggleMinimised() override;
    bool ShowDialog(const SDialogRequest& request, FDialogClosed onClose) override;
    void CloseDialog() override;
    bool IsDialogOpen() override { return m_dialog && m_dialog->IsOpen(); }
    bool OpenAddress(const std::string& address) override;

    // What switches the game window to and from full screen (and fits the
    // picture to its new size); set by the window that owns the shell.
    void SetFullScreenSwitch(std::function<void()> toggle) { m_fullScreenSwitch = std::move(toggle); }

    // Once per frame, after the window's events were read: the window
    // requests the engine made, then the dialog's answers, keys and picture.
    void Update();
    // The dialog, once one was shown (tests).
    CDialog* Dialog() { return m_dialog.get(); }

private:
    // The game window's client area in screen pixels, restoring a
    // minimised window first; empty when it has none.
    TRect<int> ParentClientArea();

    SPlatform& m_platform;
    CGameWindow& m_window;
    std::function<uint32_t()> m_now;
    std::unique_ptr<CDialog> m_dialog;
    std::function<void()> m_fullScreenSwitch;
    std::optional<bool> m_fullScreenTarget;
    bool m_headlessFullScreen = false;
    bool m_minimiseRequested = false;
};

}  // namespace korvane
