// CMainWindow: the game window that owns the engine and runs the frame loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/game_application.h"
#include "app/game_window.h"
#include "app/window_shell.h"
#include "engine/korvane.h"
#include "gfx/graphics_renderer.h"
#include "platform/platform.h"

namespace korvane {

class CDynamicVariables;

struct SMainWindowOptions {
    int32_t maxFrames = 0;       // 0: until the game ends
    std::string screenshotPath;  // PNG of the last presented frame at the end
    bool fixedAspect = false;    // "ini.FixedAspectRatio"
    bool screenSaver = false;    // "ini.ScreenSaver"
    std::string audioOutPath;    // headless: the mixed sound as a WAVE file at the end
    // Test hook: every frame takes at least this much longer (real time),
    // so a game's frames can be made to overrun the pacer's schedule.
    uint32_t frameDelayMs = 0;
    // Command skip is on from the first frame, as if the player chose it.
    bool startSkipping = false;
    // "fsr" or "ini.ForceSoftwareRender": no OpenGL, not even tried.
    bool forceSoftware = false;
    // "gpu": OpenGL even where its driver draws on the CPU (llvmpipe,
    // softpipe, swrast), which is slower there than the software renderer.
    bool gpuOnCpuDriver = false;
    // Whether the machine shows a graphics device (HasGraphicsDevice).
    // Without one OpenGL could only draw on the CPU: the window is made
    // without it and never loads the driver, unless `gpuOnCpuDriver`.
    bool graphicsDevice = true;
};

class CMainWindow final : public CGameWindow, public CGameApplication {
public:
    // Offered a window button (0 close, 1 maximise or full screen, 2
    // minimise); true when a script handler took it.
    using CWindowButtonHandler = std::function<bool(int button)>;

    static constexpr int kButtonClose = 0;
    static constexpr int kButtonMaximise = 1;
    static constexpr int kButtonMinimise = 2;

    CMainWindow(SPlatform& platform, SEngineConfig engineConfig, SMainWindowOptions options);
    ~CMainWindow() override;

    // The window, then the engine with its renderer, then the boot. True on
    // failure; HasHandle() tells a failed window from a failed boot.
    bool Create(int x, int y, int width, int height, const std::string& className, const std::string& title,
                const SWindowStyle& style) override;
    int Run() override;
    void Update() override;
    void Render() override;

    CKorvane* Engine() { return m_engine.get(); }
    // The engine's view of this window (title, dialog, addresses).
    CWindowShell* Shell() { return m_shell.get(); }
    std::shared_ptr<IGraphicsRenderer> Renderer() { return m_renderer; }
    bool IsSoftware() const { return m_software; }
    void SetWindowButtonHandler(CWindowButtonHandler handler) { m_windowButton = std::move(handler); }
    // Called with the window being closed by the player (not by `exit`):
    // where the save of window destruction is written.
    void SetDestroySave(std::function<void()> save) { m_destroySave = std::move(save); }
    int64_t FrameCount() const { return m_frames; }
    // Frames whose render ran, and the longest run of frames in a row that
    // skipped it.
    int64_t RenderedFrameCount() const { return m_renderedFrames; }
    int64_t LongestRenderSkip() const { return m_longestRenderSkip; }
    // Writes the last presented frame; true on failure.
    bool WriteScreenshot(const std::string& path);
    // Writes what the headless audio device mixed; true on failure.
    bool WriteAudioOut(const std::string& path);

protected:
    bool HandleMessage(const SWindowEvent& event) override;

private:
    // Whether this window is made for OpenGL and tries the GPU renderer.
    bool TriesOpenGl() const;
    bool CreateRenderer();
    // The GPU renderer on the window, or null (the reason on stderr).
    std::shared_ptr<IGraphicsRenderer> CreateGpuRenderer();
    // The drawing area changed: the GPU renderer follows it, then the stage
    // fits the game into it again.
    void Refit();
    bool OfferWindowButton(int button);
    // The window is going away: the save of window destruction unless the
    // game itself exited, then the loop ends.
    void OnDestroy();
    void MaximiseRule();
    void HandleScreenSaverEvent(const SWindowEvent& event);

    SPlatform& m_platform;
    SEngineConfig m_engineConfig;
    SMainWindowOptions m_options;
    // The frame time the engine runs on.
    uint32_t FrameTime();

    std::unique_ptr<CWindowShell> m_shell;  // outlives the engine, not the window
    std::unique_ptr<CKorvane> m_engine;
    std::shared_ptr<IGraphicsRenderer> m_renderer;
    std::shared_ptr<IFramePresenter> m_presenter;  // the software renderer's
    bool m_software = false;
    bool m_destroyPosted = false;
    bool m_quit = false;
    int64_t m_frames = 0;
    int64_t m_renderedFrames = 0;
    int64_t m_renderSkipRun = 0;
    int64_t m_longestRenderSkip = 0;
    std::optional<TPoint<int>> m_screenSaverPointer;
    CWindowButtonHandler m_windowButton;
    std::function<void()> m_destroySave;
};

}  // namespace korvane
