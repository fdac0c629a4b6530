// CWindow: a top-level window of the game on the platform window.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/window.h"

namespace korvane {

class CWindow {
public:
    // Runs before the window's own handler; returns false when it consumed
    // the event (no later filter and no handler sees it).
    using CMessageFilter = std::function<bool(CWindow& window, const SWindowEvent& event)>;
    // x or y of Create: centre the window on the screen in that direction.
    static constexpr int kCentred = 0x7FFFFFFF;

    explicit CWindow(IPlatformWindow& platform) : m_platform(platform) {}
    virtual ~CWindow();
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    // Creates and shows the window with a client area of width × height (0
    // width: the screen size). True on failure: no window exists then, and
    // FailedToFit() tells whether the outer size exceeded the screen.
    virtual bool Create(int x, int y, int width, int height, const std::string& className, const std::string& title,
                        const SWindowStyle& style);
    // Moves and sizes the window (client size) and gives it a new style.
    virtual void Reposition(int x, int y, int width, int height, const SWindowStyle& style);
    virtual void Destroy();

    virtual int GetX() const { return m_x; }
    virtual int GetY() const { return m_y; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // Client width ÷ height, fixed at creation.
    float GetAspectRatio() const { return m_aspect; }
    const std::string& GetClassName() const { return m_className; }
    const SWindowStyle& GetStyle() const { return m_style; }
    int GetScreenWidth() const { return m_screenWidth; }
    int GetScreenHeight() const { return m_screenHeight; }
    bool HasHandle() const { return m_platform.IsCreated(); }
    bool FailedToFit() const { return m_failedToFit; }
    IPlatformWindow& Platform() { return m_platform; }

    void AddMessageFilter(int number, CMessageFilter filter) { m_filters[number] = std::move(filter); }
    void RemoveMessageFilter(int number) { m_filters.erase(number); }

    // Every event of the window goes through here: the filters in ascending
    // number order, then the handler.
    void DispatchEvent(const SWindowEvent& event);

protected:
    // The window's own handling; true passes the event on to the default
    // handling (of which there is none left on this platform).
    virtual bool HandleMessage(const SWindowEvent& event);
    void ReadScreenSize();
    // Keeps the recorded position and client size in step with the window.
    void NoteMoved(int x, int y);
    void NoteResized(int width, int height);

    IPlatformWindow& m_platform;
    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;
    float m_aspect = 1.0f;
    std::string m_className;
    SWindowStyle m_style;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    TPoint<int> m_border;
    bool m_failedToFit = false;
    std::map<int, CMessageFilter> m_filters;
};

}  // namespace korvane
