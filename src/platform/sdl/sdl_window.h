// The game window on SDL2.
//
// Supports: hidden creation and show, frameless/resizable styles, outer
// position with the frame's border sizes (0 until a window manager has
// framed the window), the dialog window over it, borderless full screen on the window's display
// (SDL_WINDOW_FULLSCREEN_DESKTOP: the display mode never changes), the
// events of SWindowEvent, the window's input device fed from the same
// event pass, frames through CSdlPresenter or an OpenGL 3.3 core context
// (CSdlGlSurface) on a window made for OpenGL. No modal loops: X11 and Wayland
// never block the event pump, so the reduced frame never has to run.
#pragma once

#include <memory>

#include "platform/window.h"

struct SDL_Window;
union SDL_Event;

namespace korvane {

class CSdlDialogWindow;
class CSdlInputDevice;
class CSdlPresenter;

class CSdlWindow final : public IPlatformWindow {
public:
    CSdlWindow();
    ~CSdlWindow() override;
    CSdlWindow(const CSdlWindow&) = delete;
    CSdlWindow& operator=(const CSdlWindow&) = delete;

    TPoint<int> GetScreenSize() override;
    bool Create(const std::string& title, int x, int y, int width, int height, const SWindowStyle& style) override;
    TPoint<int> GetBorderSize() override;
    void Show() override;
    void Destroy() override;
    bool IsCreated() const override { return m_window != nullptr; }
    TPoint<int> GetPosition() override;
    TPoint<int> GetClientSize() override;
    void SetStyle(const SWindowStyle& style) override;
    void SetPosition(int x, int y) override;
    void SetClientSize(int width, int height) override;
    void SetTitle(const std::string& title) override;
    std::string GetTitle() override;
    void Restore() override;
    void Minimise() override;
    bool IsMinimised() override;
    bool IsMaximised() override;
    bool SetFullScreen(bool on) override;
    void PollEvents(std::vector<SWindowEvent>& events) override;
    std::shared_ptr<IFramePresenter> CreatePresenter() override;
    std::unique_ptr<IGlSurface> CreateGlSurface() override;
    IInputDevice* GetInputDevice() override;
    IDialogWindow* GetDialogWindow() override;

private:
    void Translate(const SDL_Event& event, std::vector<SWindowEvent>& events);
    // Left and top frame sizes: outer position = client position - these.
    TPoint<int> FrameOrigin();

    bool m_videoReady = false;
    bool m_padsReady = false;
    SDL_Window* m_window = nullptr;
    std::shared_ptr<CSdlPresenter> m_presenter;
    std::unique_ptr<CSdlInputDevice> m_input;
    std::unique_ptr<CSdlDialogWindow> m_dialog;  // gets its window's events first
};

}  // namespace korvane
