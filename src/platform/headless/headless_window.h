// A window without a window system, for headless runs and tests.
//
// Supports: a simulated screen (1920 × 1080 unless given), creation that
// fails like a real one when asked, no frame (borders 0), full screen
// covering the screen, maximise and minimise flags, events queued by the
// caller (tests) and handed out by the next poll, frames kept by a
// CHeadlessPresenter for screenshots, scripted keyboard, mouse and touch,
// a dialog window answered by the input script.
#pragma once

#include <memory>

#include "platform/headless/headless_dialog_window.h"
#include "platform/headless/headless_presenter.h"
#include "platform/headless/scripted_input_device.h"
#include "platform/window.h"

namespace korvane {

class CHeadlessWindow final : public IPlatformWindow {
public:
    explicit CHeadlessWindow(TPoint<int> screen = {1920, 1080}) : m_screen(screen) {}

    TPoint<int> GetScreenSize() override { return m_screen; }
    bool Create(const std::string& title, int x, int y, int width, int height, const SWindowStyle& style) override;
    TPoint<int> GetBorderSize() override { return {}; }
    void Show() override { m_shown = true; }
    void Destroy() override;
    bool IsCreated() const override { return m_created; }
    TPoint<int> GetPosition() override { return m_position; }
    TPoint<int> GetClientSize() override { return m_size; }
    void SetStyle(const SWindowStyle& style) override { m_style = style; }
    void SetPosition(int x, int y) override;
    void SetClientSize(int width, int height) override;
    void SetTitle(const std::string& title) override { m_title = title; }
    std::string GetTitle() override { return m_title; }
    void Restore() override;
    void Minimise() override;
    bool IsMinimised() override { return m_minimised; }
    bool IsMaximised() override { return m_maximised; }
    bool SetFullScreen(bool on) override;
    void PollEvents(std::vector<SWindowEvent>& events) override;
    std::shared_ptr<IFramePresenter> CreatePresenter() override;
    // Scripted input (see scripted_input_device.h): each PollEvents is one
    // frame, the first is frame 0.
    IInputDevice* GetInputDevice() override { return m_created ? m_input.get() : nullptr; }
    IDialogWindow* GetDialogWindow() override { return m_created ? &m_dialog : nullptr; }
    CHeadlessDialogWindow& Dialog() { return m_dialog; }
    // Reads an input script for the window; true with `error` on failure.
    bool LoadInputScript(const std::string& path, std::string& error);

    // Test and automation hooks.
    void QueueEvent(const SWindowEvent& event) { m_queue.push_back(event); }
    void SetMaximised(bool maximised) { m_maximised = maximised; }
    void SetMinimised(bool minimised) { m_minimised = minimised; }
    bool IsShown() const { return m_shown; }
    bool IsFullScreen() const { return m_fullScreen; }
    const SWindowStyle& Style() const { return m_style; }
    const std::string& Title() const { return m_title; }
    // The presenter frames go to (null before CreatePresenter).
    std::shared_ptr<CHeadlessPresenter> Presenter() const { return m_presenter; }

private:
    TPoint<int> m_screen;
    TPoint<int> m_position;
    TPoint<int> m_size;
    SWindowStyle m_style;
    std::string m_title;
    bool m_created = false;
    bool m_shown = false;
    bool m_minimised = false;
    bool m_maximised = false;
    bool m_fullScreen = false;
    std::vector<SWindowEvent> m_queue;
    std::shared_ptr<CHeadlessPresenter> m_presenter;
    // Lives as long as the window object, so a script loaded before the
    // window is created plays in it.
    std::unique_ptr<CScriptedInputDevice> m_input = std::make_unique<CScriptedInputDevice>(TPoint<int>{});
    CHeadlessDialogWindow m_dialog{m_input.get()};
    uint32_t m_frame = 0;
};

}  // namespace korvane
