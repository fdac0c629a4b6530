// The game's top-level window as the platform offers it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/rect.h"
#include "platform/dialog_window.h"
#include "platform/frame_presenter.h"
#include "platform/gl_surface.h"
#include "platform/input_device.h"

namespace korvane {

// How the window looks and what the user may do with it.
struct SWindowStyle {
    bool frameless = false;    // no caption or border at all
    bool resizable = false;    // a sizing border
    bool maximisable = false;  // a maximise button
    // Ask for a window OpenGL can draw into (CreateGlSurface); a backend
    // that cannot make one creates a plain window instead.
    bool openGl = false;
};

// What happened to the window since the last poll, in the order it happened.
enum class EWindowEventKind {
    CloseRequested,    // the close button, Alt+F4 or the window manager
    ToggleFullScreen,  // Alt+Enter
    Maximised,         // the window was maximised (offer it, then decide)
    Minimised,
    Restored,
    Resized,           // the client area got the size (x, y)
    Moved,             // the window moved to (x, y)
    Exposed,           // the window must be drawn again
    Wheel,             // delta: +1 one notch away from the user, -1 towards
    MouseMove,         // pointer at (x, y) in client pixels
    MouseButtonDown,
    KeyDown,           // any key but Alt+Enter
    Quit,              // the session asks every window to close
};

struct SWindowEvent {
    EWindowEventKind kind = EWindowEventKind::Exposed;
    int32_t x = 0;
    int32_t y = 0;
    int32_t delta = 0;
};

class IPlatformWindow {
public:
    virtual ~IPlatformWindow() = default;

    // The screen the window opens on, in pixels.
    virtual TPoint<int> GetScreenSize() = 0;
    // Creates the window hidden, with a client area of `width` × `height` at
    // the outer position (x, y). UTF-8 title. True on failure (the reason is
    // on stderr with the library's text). Main thread only.
    virtual bool Create(const std::string& title, int x, int y, int width, int height, const SWindowStyle& style) = 0;
    // Outer size minus client size per axis; (0, 0) before creation or for
    // windows without a frame.
    virtual TPoint<int> GetBorderSize() = 0;
    virtual void Show() = 0;
    virtual void Destroy() = 0;
    virtual bool IsCreated() const = 0;

    // Outer position and client size as the window has them now.
    virtual TPoint<int> GetPosition() = 0;
    virtual TPoint<int> GetClientSize() = 0;
    virtual void SetStyle(const SWindowStyle& style) = 0;
    virtual void SetPosition(int x, int y) = 0;
    virtual void SetClientSize(int width, int height) = 0;
    virtual void SetTitle(const std::string& title) = 0;
    // The UTF-8 title as the window system has it (empty before Create).
    virtual std::string GetTitle() = 0;
    virtual void Restore() = 0;
    // To the task bar; the window system reports it as Minimised.
    virtual void Minimise() = 0;
    virtual bool IsMinimised() = 0;
    virtual bool IsMaximised() = 0;
    // Borderless full screen covering the display that holds the window;
    // false returns the window to its own style (the caller restores its
    // position and size). The display mode never changes. True on failure.
    virtual bool SetFullScreen(bool on) = 0;

    // Handles every pending window-system message and appends what concerns
    // the game window. Input devices get their own events in the same pass.
    virtual void PollEvents(std::vector<SWindowEvent>& events) = 0;
    // Shows CPU frames in this window; valid while the window exists.
    virtual std::shared_ptr<IFramePresenter> CreatePresenter() = 0;
    // An OpenGL 3.3 core context on this window, or null (with the reason on
    // stderr) when the window was not made for OpenGL or the driver has no
    // such context. Valid while the window exists.
    virtual std::unique_ptr<IGlSurface> CreateGlSurface() { return nullptr; }
    // The keyboard, mouse, pad and touch device of this window, fed by
    // PollEvents; null before Create. Valid while the window exists.
    virtual IInputDevice* GetInputDevice() = 0;
    // The dialog window that floats over this one (closed until opened);
    // null before Create. Valid while the window exists.
    virtual IDialogWindow* GetDialogWindow() = 0;
};

}  // namespace korvane
