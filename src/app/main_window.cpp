// CMainWindow: engine set-up, the frame loop and the window-button rules.
#include "app/main_window.h"

#include <algorithm>
#include <cstdio>

#include "engine/expr/korvane_variables.h"
#include "engine/message_catalogue.h"
#include "engine/expr/variant.h"
#include "fs/encoding.h"
#include "gfx/png_writer.h"
#include "gfx/software_renderer.h"
#include "gfx/stage_layout.h"
#include "gfx/surface.h"
#include "lua/korvane_lua.h"
#include "platform/gl/gpu_renderer.h"
#include "platform/headless/headless_audio_device.h"

namespace korvane {

namespace {
// Shown when the screen is too small for a game the software renderer cannot scale.
constexpr const char* kScreenTooSmall = "デスクトップ解像度が不足しているため起動できません。";

// Mesa's rasterisers that run on the CPU: OpenGL through them is several
// times slower than our own software renderer.
bool IsCpuDriver(const std::string& description) {
    // A plain substring match anywhere in the renderer's description.
    for (const char* name : {"llvmpipe", "softpipe", "swrast"}) {
        if (description.find(name) != std::string::npos) return true;
    }
    return false;
}
}  // namespace

CMainWindow::CMainWindow(SPlatform& platform, SEngineConfig engineConfig, SMainWindowOptions options)
    : CGameWindow(*platform.window),
      CGameApplication(*platform.clock),
      m_platform(platform),
      m_engineConfig(std::move(engineConfig)),
      m_options(std::move(options)) {
    // Headless frames are simulated: every one renders and none waits, so
    // runs are the same frame for frame.
    if (m_platform.kind == EPlatformKind::Headless) m_fps.SetSimulated(true);
}

CMainWindow::~CMainWindow() {
    // The engine and the renderer draw into the window and the shell's
    // dialog lives in it: they go first.
    m_engine.reset();
    // The engine holds a raw pointer to the shell, so the shell goes after it. The renderer
    // follows, and Destroy then closes the window.
    m_shell.reset();
    m_renderer.reset();
    Destroy();
}

bool CMainWindow::Create(int x, int y, int width, int height, const std::string& className, const std::string& title,
                         const SWindowStyle& style) {
    // The window asks for an OpenGL-capable surface only when the GPU renderer will be tried.
    SWindowStyle windowStyle = style;
    windowStyle.openGl = TriesOpenGl();
    // Create returns true on failure, as does each step below. Any failing step ends set-up with
    // true.
    if (CGameWindow::Create(x, y, width, height, className, title, windowStyle)) return true;
    SetFixedAspect(m_options.fixedAspect);
    if (CreateRenderer()) return true;
    // The shell reads time through FrameTime, so the shell and the engine see the same time within
    // a frame.
    m_shell = std::make_unique<CWindowShell>(m_platform, *this, [this] { return FrameTime(); });
    // The script's full-screen switch does what Alt+Enter does.
    m_shell->SetFullScreenSwitch([this] {
        ToggleFullScreen();
        // Refitting after the toggle matches the renderer and stage to the new client size.
        Refit();
    });
    m_engine = std::make_unique<CKorvane>(m_engineConfig);
    m_engine->SetShell(m_shell.get());
    // Before the boot: the boot script's lua blocks run as it loads.
    m_engine->SetLuaHost(std::make_unique<CLua>(*m_engine));
    // Window buttons go to the game's windowbutton handler unless the
    // embedder installed its own.
    if (!m_windowButton) {
        // The lambda checks m_engine when called. A button arriving while no engine exists counts
        // as not handled.
        m_windowButton = [this](int button) { return m_engine && m_engine->OfferWindowButton(button); };
    }
    m_engine->SetInputDevice(m_platform.window->GetInputDevice());
    m_engine->SetAudioDevice(m_platform.audio.get());
    m_engine->SetRenderer(m_renderer);
    m_engine->SetMessageFunction([this](const std::string& caption, const std::string& text) {
        // The engine's caption and text are converted to UTF-8 before they reach the platform
        // message box.
        m_platform.messageBox->Show(ToUtf8(caption), ToUtf8(text), EMessageIcon::Information);
    });
    if (m_software) {
        // Software drawing cannot scale. A window that Create had to shrink therefore cannot show
        // the game, so the user is told and set-up fails.
        if (GetWidth() != width || GetHeight() != height) {
            m_platform.messageBox->Show("", BuiltinMessage(kScreenTooSmall), EMessageIcon::None);
            return true;
        }
        // The software renderer draws the game at its own size: the window
        // can be neither resized nor maximised.
        SWindowStyle fixed = GetStyle();
        fixed.resizable = false;
        fixed.maximisable = false;
        // Centres the outer window. For example, a 1920-pixel-wide screen, a 640-pixel client and
        // a 16-pixel border give (1920 − 640 − 16) / 2 = 632.
        int centredX = (GetScreenWidth() - GetWidth() - m_border.x) / 2;
        int centredY = (GetScreenHeight() - GetHeight() - m_border.y) / 2;
        Reposition(centredX, centredY, GetWidth(), GetHeight(), fixed);
        // Recorded as the created position, so leaving full screen returns to the centred spot.
        m_createdX = centredX;
        m_createdY = centredY;
    }
    // Boot runs only after the shell, Lua host, devices and renderer are attached.
    if (m_engine->Boot(false)) return true;
    if (m_options.startSkipping) m_engine->SetCommandSkip(true, true);
    return false;
}

std::shared_ptr<IGraphicsRenderer> CMainWindow::CreateGpuRenderer() {
    // Returns null on any failure, either no GL surface or an Initialise that returns true.
    // CreateRenderer then falls back to software.
    std::unique_ptr<IGlSurface> gl = m_platform.window->CreateGlSurface();
    if (!gl) return nullptr;
    const TPoint<int> size = gl->GetDrawableSize();
    auto gpu = std::make_shared<CGpuRenderer>(std::move(gl));
    // The renderer is sized to the GL drawable, not to the window's client size.
    if (gpu->Initialise(nullptr, size.x, size.y)) return nullptr;
    return gpu;
}

bool CMainWindow::TriesOpenGl() const {
    // OpenGL is tried only on the desktop and only when software is not forced. It also needs a
    // graphics device to be reported or the option to use the GPU anyway.
    return m_platform.kind == EPlatformKind::Desktop && !m_options.forceSoftware &&
           (m_options.graphicsDevice || m_options.gpuOnCpuDriver);
}

bool CMainWindow::CreateRenderer() {
    const bool desktop = m_platform.kind == EPlatformKind::Desktop;
    // A desktop run drawing in software without being forced to explains why on stderr.
    if (desktop && !m_options.forceSoftware && !TriesOpenGl()) {
        std::fprintf(stderr, "korvane: no graphics device; drawing in software (--gpu tries OpenGL anyway)\n");
    }
    if (TriesOpenGl()) {
        m_renderer = CreateGpuRenderer();
        if (!m_renderer) {
            std::fprintf(stderr, "korvane: OpenGL 3.3 could not start; drawing in software\n");
        } else if (!m_options.gpuOnCpuDriver && IsCpuDriver(m_renderer->Describe())) {
            std::fprintf(stderr, "korvane: %s draws on the CPU; the software renderer is faster (--gpu uses it anyway)\n",
                         m_renderer->Describe().c_str());
            m_renderer.reset();
        } else {
            // The only path that keeps the GPU renderer.
            m_software = false;
            std::fprintf(stderr, "korvane: renderer: %s\n", m_renderer->Describe().c_str());
            return false;
        }
    }
    auto software = std::make_shared<CSoftwareRenderer>();
    // The presenter is kept because Refit later sets its scale and offset.
    m_presenter = m_platform.window->CreatePresenter();
    // Initialise returns true on failure. After a failure at the window's recorded size, it
    // retries once with the platform's real client size, after restoring a minimised window.
    if (software->Initialise(m_presenter, GetWidth(), GetHeight())) {
        if (m_platform.window->IsMinimised()) m_platform.window->Restore();
        TPoint<int> size = m_platform.window->GetClientSize();
        if (software->Initialise(m_presenter, size.x, size.y)) {
            std::fprintf(stderr, "korvane: the window has no drawing area\n");
            return true;
        }
    }
    // Reached when OpenGL was not tried, failed, or was dropped for a CPU driver.
    m_renderer = software;
    m_software = true;
    if (desktop) std::fprintf(stderr, "korvane: renderer: %s\n", m_renderer->Describe().c_str());
    return false;
}

void CMainWindow::Refit() {
    // Either may still be null during Create, so early resize events do nothing.
    if (!m_engine || !m_renderer) return;
    const TPoint<int> size = m_platform.window->GetClientSize();
    if (!m_software) {
        // On the GPU the back buffer follows the window, but a zero-sized client keeps the old
        // buffer.
        if (size.x > 0 && size.y > 0) m_renderer->Resize(size.x, size.y);
        m_engine->RefitStage();
        return;
    }
    // The software back buffer keeps its size: the presenter scales it into
    // the window with the stage's letter-box or side cut.
    const SStageLayout fit =
        FitStage(size.x, size.y, m_renderer->GetWidth(), m_renderer->GetHeight(), m_engineConfig.sideCut);
    if (m_presenter) m_presenter->SetPlacement(fit.scale, fit.offsetX, fit.offsetY);
    m_engine->RefitStage(fit);
}

// Each pass polls events, paces, updates, applies any extra delay, then renders or counts a skip.
// It then checks the frame limit and advances the clock. A destroy posted during events or Update
// ends the loop through OnDestroy before the rest of that frame runs.
int CMainWindow::Run() {
    std::vector<SWindowEvent> events;
    while (!m_quit) {
        events.clear();
        m_platform.window->PollEvents(events);
        for (const SWindowEvent& event : events) {
            DispatchEvent(event);
            // Events after a destroy request are dropped.
            if (m_destroyPosted) break;
        }
        if (m_destroyPosted) {
            OnDestroy();
            break;
        }
        // Tick runs before Update, so FrameTime reads this frame's paced time.
        bool render = m_fps.Tick();
        Update();
        if (m_destroyPosted) {
            OnDestroy();
            break;
        }
        // The extra delay falls between Update and Render. The pacer only sees it at the next
        // Tick.
        if (m_options.frameDelayMs > 0) m_platform.clock->SleepMs(m_options.frameDelayMs);
        if (render) {
            Render();
            ++m_renderedFrames;
            m_renderSkipRun = 0;
        } else {
            // Keeps the longest run of skipped renders in a row. The run restarts at each rendered
            // frame.
            m_longestRenderSkip = std::max(m_longestRenderSkip, ++m_renderSkipRun);
        }
        ++m_frames;
        if (m_options.maxFrames > 0 && m_frames >= m_options.maxFrames) {
            std::fprintf(stderr, "korvane: stopped after %d frames, %s (interpreter state %d)\n", m_options.maxFrames,
                         ToUtf8(m_engine->DescribeState()).c_str(), int(m_engine->GetState()));
            // The run ends as a closed window does: its save is written.
            OnDestroy();
            break;
        }
        // Runs only after a frame has completed; frames that end the loop do not reach it.
        m_platform.clock->AdvanceFrame();
    }
    // Screenshot and sound output are written after the loop, whatever ended it. Either one
    // failing makes the exit status 1.
    if (!m_options.screenshotPath.empty() && WriteScreenshot(m_options.screenshotPath)) {
        std::fprintf(stderr, "korvane: could not write the screenshot %s\n", m_options.screenshotPath.c_str());
        return 1;
    }
    if (!m_options.audioOutPath.empty() && WriteAudioOut(m_options.audioOutPath)) {
        std::fprintf(stderr, "korvane: could not write the sound output %s\n", m_options.audioOutPath.c_str());
        return 1;
    }
    return 0;
}

bool CMainWindow::WriteAudioOut(const std::string& path) {
    auto* headless = dynamic_cast<CHeadlessAudioDevice*>(m_platform.audio.get());
    // Only a headless audio device can write sound. With any other device this reports failure, so
    // asking for sound output there exits with 1.
    return !headless || headless->WriteWave(path);
}

uint32_t CMainWindow::FrameTime() {
    // Headless runs read the clock directly. Other runs use the last Tick's reading, taken after
    // its wait.
    return m_platform.kind == EPlatformKind::Headless ? m_platform.clock->NowMs() : m_fps.GetCurrentTime();
}

void CMainWindow::Update() {
    // The shell updates before the engine in each frame.
    if (m_shell) m_shell->Update();
    m_engine->Update(FrameTime());
    // Reaching the exit state posts a destroy, which Run acts on right after Update.
    if (m_engine->GetState() == EState::Exit) m_destroyPosted = true;
    // While the engine skips, the pacer stops waiting. Headless pacing is simulated and left
    // alone.
    if (m_platform.kind != EPlatformKind::Headless) m_fps.SetNoWait(m_engine->IsSkipping());
}

void CMainWindow::Render() { m_engine->Render(); }

bool CMainWindow::WriteScreenshot(const std::string& path) {
    // Returns true on failure, like WriteAudioOut. Without a renderer there is nothing to capture.
    if (!m_renderer) return true;
    CSurface frame;
    m_renderer->Capture(frame);
    return WritePng(path, frame);
}

void CMainWindow::OnDestroy() {
    // The destroy save runs only if one is installed and the game has not already reached its exit
    // state.
    if (m_engine && m_engine->GetState() != EState::Exit && m_destroySave) m_destroySave();
    m_quit = true;
}

bool CMainWindow::OfferWindowButton(int button) { return m_windowButton && m_windowButton(button); }

// Unless s.enablemaximizedwindow is non-zero, maximising turns into full screen. When it is set,
// the window stays maximised. Either way the stage is refitted.
void CMainWindow::MaximiseRule() {
    if (m_software) {
        // Nothing to scale the picture with: the window keeps its size.
        m_platform.window->Restore();
        return;
    }
    CVariant* enable = m_engine ? m_engine->Variables().Find("s.enablemaximizedwindow") : nullptr;
    // A missing engine or missing variable counts as 0.
    if (!enable || enable->GetInt() == 0) {
        m_platform.window->Restore();
        ToggleFullScreen();
    }
    Refit();
}

void CMainWindow::HandleScreenSaverEvent(const SWindowEvent& event) {
    switch (event.kind) {
    case EWindowEventKind::KeyDown:
    case EWindowEventKind::MouseButtonDown:
    case EWindowEventKind::Wheel:
    // In screen-saver mode any key, click, wheel or full-screen request ends the run.
    case EWindowEventKind::ToggleFullScreen:
        m_destroyPosted = true;
        break;
    case EWindowEventKind::MouseMove:
        // The first pointer position is only recorded, so the event that reports where the pointer
        // already rests does not end the saver. A later move to another spot does.
        if (!m_screenSaverPointer) {
            m_screenSaverPointer = TPoint<int>{event.x, event.y};
        } else if (m_screenSaverPointer->x != event.x || m_screenSaverPointer->y != event.y) {
            m_destroyPosted = true;
        }
        break;
    default:
        break;
    }
}

bool CMainWindow::HandleMessage(const SWindowEvent& event) {
    // The base class runs first, so position, size and aspect bookkeeping are current before the
    // rules below.
    CGameWindow::HandleMessage(event);
    if (m_options.screenSaver) HandleScreenSaverEvent(event);
    switch (event.kind) {
    case EWindowEventKind::Quit:
        m_destroyPosted = true;
        break;
    case EWindowEventKind::CloseRequested:
        // When the game's handler takes the close button, the window stays open.
        if (!OfferWindowButton(kButtonClose)) m_destroyPosted = true;
        break;
    case EWindowEventKind::Minimised:
        // When the game's handler takes minimise, the window is restored.
        if (OfferWindowButton(kButtonMinimise)) m_platform.window->Restore();
        break;
    case EWindowEventKind::Maximised:
        if (OfferWindowButton(kButtonMaximise)) {
            m_platform.window->Restore();
        } else {
            MaximiseRule();
        }
        break;
    case EWindowEventKind::ToggleFullScreen:
        // Alt+Enter is offered as the maximise button. In screen-saver mode the request has
        // already ended the run above.
        if (!m_options.screenSaver && !OfferWindowButton(kButtonMaximise)) {
            ToggleFullScreen();
            Refit();
        }
        break;
    case EWindowEventKind::Resized:
        // Resizes while maximised are skipped here; MaximiseRule refits those.
        if (m_engine && !m_platform.window->IsMaximised()) Refit();
        break;
    case EWindowEventKind::Exposed:
        if (m_engine) m_engine->RequestRedraw();
        break;
    case EWindowEventKind::MouseMove:
        if (m_engine) m_engine->NotifyPointerMoved();
        break;
    default:
        break;
    }
    return false;
}

}  // namespace korvane
