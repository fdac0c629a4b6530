// The game window on SDL2: creation, styles, full screen and events.
#include "platform/sdl/sdl_window.h"

#include <SDL.h>

#include <cstdio>

#include "platform/sdl/sdl_dialog_window.h"
#include "platform/sdl/sdl_gl_surface.h"
#include "platform/sdl/sdl_input_device.h"
#include "platform/sdl/sdl_presenter.h"

namespace korvane {

// The hints are set before the video subsystem starts. If video fails, m_videoReady stays false
// and the other methods do nothing or report failure.
CSdlWindow::CSdlWindow() {
    // Closing the game window is the game's decision (the close may be offered
    // to a script), so SDL must not turn it into a quit request by itself.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A full-screen window stays on screen when focus moves to another window.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Frames are composed on the CPU and copied into the window surface.
    // Left to itself SDL would probe OpenGL (a test window and context) to
    // decide whether to back that surface with a texture, loading the GL
    // driver: tens of megabytes and a slower first picture for nothing.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_InitSubSystem(video): %s\n", SDL_GetError());
        // The game-pad subsystems are not tried when video fails.
        return;
    }
    m_videoReady = true;
    // Game pads are optional: without them the keyboard and mouse still work.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "SDL_InitSubSystem(game pads): %s\n", SDL_GetError());
    } else {
        // This flag lets the destructor shut down only the subsystems that started, and the input
        // device opens a pad only when the joystick subsystem is running.
        m_padsReady = true;
    }
}

CSdlWindow::~CSdlWindow() {
    // The dialog, presenter, input device and window are released before the subsystems they come
    // from are shut down. Shutdown runs in the reverse order of start-up.
    Destroy();
    if (m_padsReady) SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    if (m_videoReady) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TPoint<int> CSdlWindow::GetScreenSize() {
    if (!m_videoReady) return {};
    // The display holding the window is used. Before a window exists, or if SDL cannot say which
    // display (a negative index), display 0 is used.
    int display = m_window ? SDL_GetWindowDisplayIndex(m_window) : 0;
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) != 0) {
        std::fprintf(stderr, "SDL_GetDisplayBounds: %s\n", SDL_GetError());
        return {};
    }
    return {bounds.w, bounds.h};
}

// Returns true on failure. Destroy runs first, so a second Create replaces the window together
// with its input device, presenter and dialog. The window starts hidden until Show.
bool CSdlWindow::Create(const std::string& title, int x, int y, int width, int height, const SWindowStyle& style) {
    if (!m_videoReady) return true;
    Destroy();
    // SDL_WINDOW_OPENGL only when asked: the software path never loads the
    // GL driver.
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (style.frameless) flags |= SDL_WINDOW_BORDERLESS;
    // A window is resizable only when it has a frame, the same rule SetStyle applies.
    if (style.resizable && !style.frameless) flags |= SDL_WINDOW_RESIZABLE;
    if (style.openGl) {
        // The attributes must be set before the window is created: an OpenGL 3.3 core context with
        // double buffering.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        m_window = SDL_CreateWindow(title.c_str(), x, y, width, height, flags | SDL_WINDOW_OPENGL);
        // A video driver without OpenGL still gets its plain window.
        if (!m_window) std::fprintf(stderr, "SDL_CreateWindow (OpenGL): %s\n", SDL_GetError());
    }
    // This also runs when the OpenGL attempt failed, giving a plain window as a fallback.
    if (!m_window) m_window = SDL_CreateWindow(title.c_str(), x, y, width, height, flags);
    if (!m_window) {
        std::fprintf(stderr, "SDL_CreateWindow: %s\n", SDL_GetError());
        return true;
    }
    // The input device is bound to this window's ID, so each new window gets its own device.
    m_input = std::make_unique<CSdlInputDevice>(m_window);
    // Typed text arrives only while a text field or the input method asks.
    SDL_StopTextInput();
    return false;
}

// Gives the total border width and height, or zero without a window or when SDL cannot report the
// borders.
TPoint<int> CSdlWindow::GetBorderSize() {
    if (!m_window) return {};
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(m_window, &top, &left, &bottom, &right) != 0) return {};
    return {left + right, top + bottom};
}

// Gives the left and top border, which is the offset from the outer frame to the client area.
// GetPosition subtracts it and SetPosition adds it. With borders of 4 and 30, SetPosition(100,
// 100) places the client at (104, 130), and GetPosition then reads (100, 100).
TPoint<int> CSdlWindow::FrameOrigin() {
    int top = 0, left = 0;
    if (m_window && SDL_GetWindowBordersSize(m_window, &top, &left, nullptr, nullptr) != 0) return {};
    return {left, top};
}

void CSdlWindow::Show() {
    if (m_window) SDL_ShowWindow(m_window);
}

void CSdlWindow::Destroy() {
    // Everything holding m_window goes before the window itself. Resetting m_presenter drops only
    // this window's reference, so copies handed out by CreatePresenter stay alive.
    m_dialog.reset();
    m_presenter.reset();
    m_input.reset();
    if (m_window) {
        SDL_DestroyWindow(m_window);
        m_window = nullptr;
    }
}

TPoint<int> CSdlWindow::GetPosition() {
    if (!m_window) return {};
    TPoint<int> client;
    SDL_GetWindowPosition(m_window, &client.x, &client.y);
    TPoint<int> frame = FrameOrigin();
    return {client.x - frame.x, client.y - frame.y};
}

TPoint<int> CSdlWindow::GetClientSize() {
    if (!m_window) return {};
    TPoint<int> size;
    SDL_GetWindowSize(m_window, &size.x, &size.y);
    return size;
}

void CSdlWindow::SetStyle(const SWindowStyle& style) {
    if (!m_window) return;
    SDL_SetWindowBordered(m_window, style.frameless ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowResizable(m_window, style.resizable && !style.frameless ? SDL_TRUE : SDL_FALSE);
}

void CSdlWindow::SetPosition(int x, int y) {
    if (!m_window) return;
    TPoint<int> frame = FrameOrigin();
    SDL_SetWindowPosition(m_window, x + frame.x, y + frame.y);
}

void CSdlWindow::SetClientSize(int width, int height) {
    if (m_window) SDL_SetWindowSize(m_window, width, height);
}

void CSdlWindow::SetTitle(const std::string& title) {
    if (m_window) SDL_SetWindowTitle(m_window, title.c_str());
}

std::string CSdlWindow::GetTitle() { return m_window ? std::string(SDL_GetWindowTitle(m_window)) : std::string(); }

void CSdlWindow::Restore() {
    if (m_window) SDL_RestoreWindow(m_window);
}

void CSdlWindow::Minimise() {
    if (m_window) SDL_MinimizeWindow(m_window);
}

bool CSdlWindow::IsMinimised() {
    return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MINIMIZED) != 0;
}

bool CSdlWindow::IsMaximised() {
    return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MAXIMIZED) != 0;
}

bool CSdlWindow::SetFullScreen(bool on) {
    if (!m_window) return true;
    // Desktop full screen covers the display at its current mode. Returns true on failure.
    if (SDL_SetWindowFullscreen(m_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        std::fprintf(stderr, "SDL_SetWindowFullscreen: %s\n", SDL_GetError());
        return true;
    }
    return false;
}

void CSdlWindow::PollEvents(std::vector<SWindowEvent>& events) {
    if (!m_videoReady) return;
    SDL_Event event;
    // Drains the whole SDL queue. An event the dialog consumes reaches neither the input device
    // nor Translate. Every other event goes to the input device first, then becomes window events.
    while (SDL_PollEvent(&event)) {
        if (m_dialog && m_dialog->HandleEvent(event)) continue;
        if (m_input) m_input->HandleEvent(event);
        Translate(event, events);
    }
}

// Only a few SDL event types produce window events. All others are left to the input device.
void CSdlWindow::Translate(const SDL_Event& event, std::vector<SWindowEvent>& events) {
    switch (event.type) {
    case SDL_QUIT:
        events.push_back({EWindowEventKind::Quit});
        break;
    case SDL_KEYDOWN: {
        const SDL_Keysym& key = event.key.keysym;
        bool enter = key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER;
        // Enter or keypad Enter with either Alt held toggles full screen instead of producing
        // KeyDown. Key repeats are skipped so holding the keys toggles once. The input device has
        // still seen the key.
        if (enter && (key.mod & KMOD_ALT) != 0) {
            if (!event.key.repeat) events.push_back({EWindowEventKind::ToggleFullScreen});
        } else {
            events.push_back({EWindowEventKind::KeyDown});
        }
        break;
    }
    case SDL_MOUSEWHEEL: {
        // Flipped scrolling is negated so that a positive value always means the same physical
        // direction.
        int32_t notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        events.push_back({EWindowEventKind::Wheel, 0, 0, notches});
        break;
    }
    case SDL_MOUSEMOTION:
        events.push_back({EWindowEventKind::MouseMove, event.motion.x, event.motion.y});
        break;
    case SDL_MOUSEBUTTONDOWN:
        events.push_back({EWindowEventKind::MouseButtonDown, event.button.x, event.button.y});
        break;
    case SDL_WINDOWEVENT:
        // Events of other windows, such as a dialog's, produce nothing here.
        if (!m_window || event.window.windowID != SDL_GetWindowID(m_window)) break;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            events.push_back({EWindowEventKind::CloseRequested});
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            events.push_back({EWindowEventKind::Resized, event.window.data1, event.window.data2});
            break;
        case SDL_WINDOWEVENT_MOVED:
            events.push_back({EWindowEventKind::Moved, event.window.data1, event.window.data2});
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            events.push_back({EWindowEventKind::Maximised});
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            events.push_back({EWindowEventKind::Minimised});
            break;
        case SDL_WINDOWEVENT_RESTORED:
            events.push_back({EWindowEventKind::Restored});
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            // The window system lost the picture: the next one goes whole.
            if (m_presenter) m_presenter->Invalidate();
            events.push_back({EWindowEventKind::Exposed});
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

// Returns null before a successful Create and after Destroy.
IInputDevice* CSdlWindow::GetInputDevice() { return m_input.get(); }

IDialogWindow* CSdlWindow::GetDialogWindow() {
    if (!m_window) return nullptr;
    // The dialog is made on first request and kept until Destroy. From then on PollEvents offers
    // it each event first.
    if (!m_dialog) m_dialog = std::make_unique<CSdlDialogWindow>(m_window);
    return m_dialog.get();
}

std::shared_ptr<IFramePresenter> CSdlWindow::CreatePresenter() {
    if (!m_window) return nullptr;
    // One presenter per window, shared by all callers, so EXPOSED events can invalidate the one
    // that draws.
    if (!m_presenter) m_presenter = std::make_shared<CSdlPresenter>(m_window);
    return m_presenter;
}

std::unique_ptr<IGlSurface> CSdlWindow::CreateGlSurface() {
    if (!m_window) return nullptr;
    // Each call makes a new surface that the window does not keep.
    return CSdlGlSurface::Create(m_window);
}

}  // namespace korvane
