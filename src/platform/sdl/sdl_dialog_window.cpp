// The dialog window on SDL2: creation, pictures and its events.
#include "platform/sdl/sdl_dialog_window.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>

#include "platform/sdl/sdl_key_map.h"
#include "platform/sdl/sdl_presenter.h"

namespace korvane {

CSdlDialogWindow::~CSdlDialogWindow() { Close(); }

// Returns true on failure; an already open window also returns true and is left as it is.
bool CSdlDialogWindow::Open(const std::string& title, TPoint<int> clientAt, TPoint<int> clientSize) {
    if (m_window) return true;
    // The window is created hidden so that modality and the presenter are set up before it first
    // appears.
    m_window = SDL_CreateWindow(title.c_str(), clientAt.x, clientAt.y, clientSize.x, clientSize.y,
                                SDL_WINDOW_HIDDEN | SDL_WINDOW_ALWAYS_ON_TOP);
    if (!m_window) {
        std::fprintf(stderr, "SDL_CreateWindow (dialog): %s\n", SDL_GetError());
        return true;
    }
    // HandleEvent matches each event's window id against this one.
    m_windowId = SDL_GetWindowID(m_window);
    // Only some window systems know modal windows; elsewhere "always on top" serves.
    if (m_parent) SDL_SetWindowModalFor(m_window, m_parent);
    m_presenter = std::make_unique<CSdlPresenter>(m_window);
    // Events left from an earlier opening are dropped.
    m_events.clear();
    SDL_ShowWindow(m_window);
    SDL_RaiseWindow(m_window);
    return false;
}

void CSdlDialogWindow::Close() {
    // The presenter is dropped before the window it was made for is destroyed.
    m_presenter.reset();
    if (m_window) {
        SDL_DestroyWindow(m_window);
        m_window = nullptr;
        m_windowId = 0;
    }
    m_events.clear();
}

// While closed there is no presenter and the call reports failure (true); otherwise it gives the
// presenter's result.
bool CSdlDialogWindow::Present(const uint8_t* pixels, int width, int height, int pitch) {
    return !m_presenter || m_presenter->Present(pixels, width, height, pitch);
}

// Events come out in the order HandleEvent queued them.
bool CSdlDialogWindow::PopEvent(SInputEvent& event) {
    if (m_events.empty()) return false;
    event = std::move(m_events.front());
    m_events.pop_front();
    return true;
}

// SDL's text input switch is global, not tied to this window.
void CSdlDialogWindow::StartTextInput() { SDL_StartTextInput(); }
void CSdlDialogWindow::StopTextInput() { SDL_StopTextInput(); }

// Returns true when the event is taken, whether or not anything is queued; events of other windows
// return false so the caller can pass them on. While closed, nothing is taken.
bool CSdlDialogWindow::HandleEvent(const SDL_Event& event) {
    if (!m_window) return false;
    SInputEvent input;
    switch (event.type) {
    case SDL_KEYDOWN: {
        if (event.key.windowID != m_windowId) return false;
        SKeyCodePair codes = KeyCodesOfScancode(event.key.keysym.scancode);
        // A key with no engine code is swallowed but queues nothing.
        if (codes.code == 0) return true;
        input.kind = EInputEventKind::KeyPress;
        input.code = codes.code;
        if (event.key.keysym.mod & KMOD_SHIFT) input.modifiers |= kModShift;
        if (event.key.keysym.mod & KMOD_CTRL) input.modifiers |= kModControl;
        if (event.key.keysym.mod & KMOD_ALT) input.modifiers |= kModAlt;
        break;
    }
    case SDL_KEYUP:
        // Key releases of this window are swallowed without an event; so are other mouse buttons,
        // button releases and motion below.
        return event.key.windowID == m_windowId;
    case SDL_TEXTINPUT:
        if (event.text.windowID != m_windowId) return false;
        input.kind = EInputEventKind::TextInput;
        // strnlen bounds the copy to SDL's fixed buffer in case it holds no terminator.
        input.text.assign(event.text.text, strnlen(event.text.text, SDL_TEXTINPUTEVENT_TEXT_SIZE));
        break;
    case SDL_TEXTEDITING:
        if (event.edit.windowID != m_windowId) return false;
        input.kind = EInputEventKind::TextEditing;
        input.text.assign(event.edit.text, strnlen(event.edit.text, SDL_TEXTEDITINGEVENT_TEXT_SIZE));
        // The cursor is the composition's start offset as SDL reports it.
        input.cursor = event.edit.start;
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.windowID != m_windowId) return false;
        if (event.button.button != SDL_BUTTON_LEFT) return true;
        input.kind = EInputEventKind::KeyPress;
        // A left press becomes a key press with code 1, carrying the point in client coordinates.
        input.code = 1;
        input.point = {event.button.x, event.button.y};
        break;
    case SDL_MOUSEBUTTONUP:
        return event.button.windowID == m_windowId;
    case SDL_MOUSEMOTION:
        return event.motion.windowID == m_windowId;
    case SDL_WINDOWEVENT:
        if (event.window.windowID != m_windowId) return false;
        // The picture was lost: the owner draws again at the next frame anyway.
        return true;
    default:
        return false;
    }
    // At most kMaxPendingEvents wait; the oldest is dropped to make room.
    if (m_events.size() >= kMaxPendingEvents) m_events.pop_front();
    m_events.push_back(std::move(input));
    return true;
}

}  // namespace korvane
