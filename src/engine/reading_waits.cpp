// CKorvane: the reading-state checks of a frame: the keys checked before the
// script loop, the wait checks of states 1, 3 and 4, and the modal states.
#include "engine/korvane.h"

#include "display/stage.h"
#include "engine/expr/korvane_variables.h"
#include "engine/expr/variant.h"
#include "input/key_config.h"
#include "input/korvane_input.h"
#include "media/sound_manager.h"
#include "platform/input_device.h"
#include "text/backlog.h"
#include "text/text_layer.h"

namespace korvane {

bool CKorvane::Fires(int role) { return m_keyConfig->IsRoleDecide(role); }

bool CKorvane::FiresOrRequested(int role, bool& request) {
    const bool requested = request;
    request = false;
    return Fires(role) || requested;
}

int32_t CKorvane::DeadlineAfter(int32_t ms) const {
    const int32_t deadline = int32_t(m_now + uint32_t(ms));
    return deadline == 0 ? 1 : deadline;
}

// The engine clock wraps at 2^32: the signed distance tells past from future.
bool CKorvane::IsDeadlinePassed() const {
    return m_caret.deadline != 0 && int32_t(m_now - uint32_t(m_caret.deadline)) >= 0;
}

bool CKorvane::CheckReadingStateKeys() {
    if (m_reading.autoMode && Fires(m_reading.autoStopByClick ? kRoleAutoStopByClick : kRoleAutoStop)) {
        SetAutoMode(false, false);
        return true;
    }
    if (m_reading.commandSkip && Fires(kRoleSkipOff)) {
        SetCommandSkip(false, false);
        return true;
    }
    // Control skip lasts exactly as long as its key is held.
    const bool held = m_keyConfig->IsRoleDown(kRoleControlSkip);
    if (m_reading.controlSkip && !held) {
        SetControlSkip(false);
    } else if (!m_reading.controlSkip && m_reading.skipAllowed && held) {
        SetControlSkip(true);
    }
    if (!m_reading.avoidPicture.empty()) {
        if (!m_reading.avoid) {
            if (Fires(kRoleAvoidOn)) {
                SetAvoid(true);
                return true;
            }
        } else {
            // No script runs while the picture shows.
            if (Fires(kRoleAvoidOff)) SetAvoid(false);
            return true;
        }
    }
    return false;
}

bool CKorvane::CheckWaits() {
    if (DebugSkipEndsWait()) return true;
    const EState state = m_caret.state;
    if (state == EState::ClickWait || state == EState::Stopped) {
        if (RunKeyHandlers()) return false;  // the handler runs from the next frame
        if (CheckScreenDirection()) return true;
        if (CheckRightClick()) return true;
        if (CheckHideAndBacklog()) return false;
        if (Fires(kRoleAutoOn)) {
            SetAutoMode(true, false);
            return false;
        }
        if (Fires(kRoleSkipOn)) {
            SetCommandSkip(true, false);
            return false;
        }
        if (m_debugMode != 0 && m_input && m_input->IsDownEdge(kKeyF5)) ReloadWithMessage(true);
    }
    if (state == EState::ClickWait && CheckClickWait()) return true;
    return CheckDeadlineAndFlags();
}

bool CKorvane::RunKeyHandlers() {
    if (!m_input) return false;
    // Copies: a handler may replace the maps while it runs.
    const std::map<int32_t, CScriptBlock> repeat = m_reading.keyRepeatHandlers;
    for (const auto& [key, handler] : repeat) {
        if (m_input->IsPush(key) && !RunEventHandler(handler)) return true;
    }
    const std::map<int32_t, CScriptBlock> once = m_reading.keyPressHandlers;
    for (const auto& [key, handler] : once) {
        if (m_input->IsDownEdge(key) && !RunEventHandler(handler)) return true;
    }
    return false;
}

bool CKorvane::CheckScreenDirection() {
    if (m_reportedDirection == m_reading.screenDirection) return false;
    m_variables->SetInt("s.status.screendirection", m_reportedDirection);
    m_variables->SetInt("s.status.screendirectionprevious", m_reading.screenDirection);
    m_reading.screenDirection = m_reportedDirection;
    return !RunEventHandler(CScriptBlock(m_reading.slots[kEventDirectionChange]));
}

bool CKorvane::CheckRightClick() {
    if (m_reading.inRightClick) {
        if (!FiresOrRequested(kRoleCloseRightClick, m_reading.requestRightClick)) return false;
        // Back out of every call made inside the subroutine, then its own
        // "leave" label ends it.
        while (m_reading.rightClickNesting > 0 && !Return()) {}
        Jump(m_reading.rightClickScript, "leave");
        return true;
    }
    if (!m_reading.rightClickAllowed) return false;
    if (!FiresOrRequested(kRoleOpenRightClick, m_reading.requestRightClick)) return false;
    std::string script = m_reading.rightClickScript;
    // The store completes the name as the call would; already current: nothing.
    if (m_scripts.LoadScript(script) || script == m_caret.file) return false;
    if (Call(script, "")) return false;
    m_reading.inRightClick = true;
    m_reading.rightClickNesting = 0;
    return true;
}

bool CKorvane::CheckHideAndBacklog() {
    if (m_reading.inRightClick) return false;
    if (m_reading.hideAllowed && FiresOrRequested(kRoleHideWindow, m_reading.requestHide)) {
        SetState(EState::WindowHidden);
        HideWindowLayers(m_reading.hideLayers);
        return true;
    }
    if (m_reading.backlogAllowed && FiresOrRequested(kRoleOpenBacklog, m_reading.requestBacklog)) {
        // With nothing to show the mode is not entered; the frame ends either way.
        OpenBacklogMode();
        return true;
    }
    return false;
}

bool CKorvane::CheckClickWait() {
    const std::shared_ptr<CTextLayer> layer = CurrentTextLayer();
    if (Fires(kRoleAdvance) || IsSkipping()) {
        if (!layer || layer->IsAppearanceDone()) {
            if (m_caret.AnyWait()) m_variables->SetInt("s.clickskip", 1);
            SetState(EState::Running);
            return true;
        }
        layer->FinishAppearance();
        m_variables->SetInt("s.clickskip", 1);
    }
    // Auto mode pauses after the text is complete, then advances.
    const bool complete = !layer || layer->IsAppearanceDone();
    if (!m_caret.AnyWait() && complete && m_reading.autoMode && m_caret.deadline == 0) {
        CVariant* wait = m_variables->Find("s.automodewait");
        m_caret.deadline = DeadlineAfter(wait ? wait->GetInt() : 0);
    }
    return false;
}

bool CKorvane::CheckDeadlineAndFlags() {
    // Auto mode waits for its synchronised channels to fall silent.
    if (IsDeadlinePassed() && !(m_reading.autoMode && SyncChannelPlays())) {
        SetState(EState::Running);
        return true;
    }
    const std::shared_ptr<CTextLayer> layer = CurrentTextLayer();
    bool done = false;
    if (m_caret.waitText) {
        done = !layer || layer->IsAppearanceDone();
    } else if (m_caret.waitTextDone) {
        done = !layer || layer->IsLeaveDone();
    } else if (m_caret.waitSound) {
        // The channel's sound ended, or the channel plays another sound now.
        done = EffectChannelHandle(m_caret.soundChannel) != int(m_caret.soundHandle) ||
               EffectManager().GetState(int(m_caret.soundHandle)) == 0;
    } else if (m_caret.waitVideo) {
        done = !LayerMoviePlays(m_caret.videoName);
    } else {
        return false;
    }
    if (!done) return false;
    SetState(EState::Running);
    return true;
}

void CKorvane::CheckModalState() {
    switch (m_caret.state) {
    case EState::SkippableTransition:
        if (Fires(kRoleAdvance) || IsSkipping()) {
            // The tween jumps to its end; its completion commits and resumes.
            if (!FinishRunningTransition()) EndTransition();
            if (m_caret.state == EState::SkippableTransition) SetState(EState::Running);
            m_variables->SetInt("s.clickskip", 1);
        }
        break;
    case EState::WindowHidden:
        if (Fires(kRoleShowWindow)) LeaveWindowHidden();
        break;
    case EState::Backlog:
        if (!Fires(kRoleCloseBacklog) && !Backlog().TurnPage(Fires(kRoleBacklogBack), Fires(kRoleBacklogForward))) {
            break;
        }
        CloseBacklogMode();
        break;
    case EState::Http:
        CheckHttpWait();
        break;
    case EState::Video:
        CheckVideoState();
        break;
    default:
        break;
    }
}

}  // namespace korvane
