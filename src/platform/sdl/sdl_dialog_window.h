// The dialog window on SDL2.
//
// Supports: a second SDL window with a caption, centred where the caller
// says, kept above the game window (modal for it where the window system
// knows modality), pictures shown through the window's own surface
// (CSdlPresenter, no GPU), keys with the engine's codes and modifiers,
// typed and composed text, left-button presses. The close button does
// nothing: the dialog ends by its own buttons and keys. Events reach it
// from the game window's event pass (CSdlWindow routes the events of this
// window here).
#pragma once

#include <deque>
#include <memory>

#include "platform/dialog_window.h"

struct SDL_Window;
union SDL_Event;

namespace korvane {

class CSdlPresenter;

class CSdlDialogWindow final : public IDialogWindow {
public:
    // `parent` (may be null) is the game window the dialog belongs to; it
    // must outlive this object.
    explicit CSdlDialogWindow(SDL_Window* parent) : m_parent(parent) {}
    ~CSdlDialogWindow() override;
    CSdlDialogWindow(const CSdlDialogWindow&) = delete;
    CSdlDialogWindow& operator=(const CSdlDialogWindow&) = delete;

    bool Open(const std::string& title, TPoint<int> clientAt, TPoint<int> clientSize) override;
    void Close() override;
    bool IsOpen() const override { return m_window != nullptr; }
    bool Present(const uint8_t* pixels, int width, int height, int pitch) override;
    bool PopEvent(SInputEvent& event) override;
    void StartTextInput() override;
    void StopTextInput() override;

    // Takes the event when it belongs to this window (true), from the game
    // window's event pass.
    bool HandleEvent(const SDL_Event& event);

private:
    static constexpr size_t kMaxPendingEvents = 256;  // older ones are dropped

    SDL_Window* m_parent = nullptr;
    SDL_Window* m_window = nullptr;
    uint32_t m_windowId = 0;
    std::unique_ptr<CSdlPresenter> m_presenter;
    std::deque<SInputEvent> m_events;
};

}  // namespace korvane
