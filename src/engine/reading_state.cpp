// CKorvane: the reading-state operations (auto mode, skip, avoid, hiding the
// window, already-read tracking, the window button) and their slots.
#include <algorithm>

#include "display/korvane_layer.h"
#include "display/stage.h"
#include "engine/engine_pointer_state.h"
#include "engine/korvane.h"
#include "engine/expr/korvane_variables.h"
#include "engine/message_layers.h"
#include "fs/encoding.h"
#include "input/key_config.h"
#include "media/sound_manager.h"
#include "text/text_layer.h"

namespace korvane {

namespace {

// Tag names of the slots after "seton" / "delon", in slot order.
constexpr std::string_view kSystemEventNames[kSystemEventCount] = {
    "automodein", "automodeout", "commandskipin", "commandskipout", "controlskipin", "controlskipout",
    "hidein",     "hideout",     "backlogin",     "backlogout",     "windowbutton",  "dirchg",
};

}  // namespace

// A linear scan with an exact, case-sensitive comparison; the index returned is the ESystemEvent
// value because the name table follows the enum order.
int SystemEventFromName(std::string_view name) {
    for (int event = 0; event < kSystemEventCount; ++event) {
        if (kSystemEventNames[event] == name) return event;
    }
    return -1;
}

void CKorvane::ResetReadingState() {
    // The modes end quietly: the slots are emptied with everything else.
    if (m_reading.avoid && m_stage) m_stage->SetAvoidPicture(nullptr);
    // The indicator map and the hidden objects are read from m_reading, so both are restored
    // before it is replaced.
    ShowAutoModeIndicator(false);
    ShowWindowLayers();
    m_reading = SReadingState();
    // Only these five status variables are zeroed; "s.status.windowbutton" keeps its value.
    for (const char* flag : {"automode", "commandskip", "controlskip", "alreadyread", "avoid"}) SetStatus(flag, false);
    // Recomputed after the reset has cleared avoid and modeBlocksInput, so pointer input is no
    // longer ignored.
    UpdateInputBlock();
    ApplyTouchHold();
}

void CKorvane::SetStatus(const char* name, bool on) {
    m_variables->SetInt(std::string("s.status.") + name, on ? 1 : 0);
}

void CKorvane::RunSystemEvent(ESystemEvent event) {
    // An empty slot name means no handler is set, and nothing runs.
    const CScriptBlock& slot = event == kEventWindowButton ? m_windowButtonSlot : m_reading.slots[size_t(event)];
    if (slot.GetName().empty()) return;
    // A copy: the handler may replace the slot while it runs.
    RunOrDeferEventHandler(CScriptBlock(slot));
}

void CKorvane::ShowAutoModeIndicator(bool shown) {
    // Only the indicator tied to the current message layer is toggled; with no message layers the
    // lookup uses the empty name.
    auto found = m_reading.autoModeIndicators.find(m_messages ? m_messages->current : std::string());
    if (found == m_reading.autoModeIndicators.end()) return;
    if (std::shared_ptr<CKorvaneLayer> layer = FindTagLayer(found->second, false)) layer->SetVisible(shown);
}

void CKorvane::SetAutoMode(bool on, bool force) {
    // `force` overrides the allowed flag for switching on; switching off is always possible.
    if (on && !m_reading.autoModeAllowed && !force) return;
    // No change, no event: the in and out handlers run only on a real transition, after the status
    // variable is updated.
    if (on == m_reading.autoMode) return;
    m_reading.autoMode = on;
    ShowAutoModeIndicator(on);
    SetStatus("automode", on);
    // A pause of auto mode ends with it; a timed wait of the script does not.
    if (!on && !m_caret.AnyWait()) m_caret.deadline = 0;
    RunSystemEvent(on ? kEventAutoModeIn : kEventAutoModeOut);
}

void CKorvane::SetSkipAllowed(bool allowed) {
    if (!allowed) {
        // Both skips are stopped before the flag is cleared, and each runs its out handler if it
        // was on.
        SetCommandSkip(false, false);
        SetControlSkip(false);
    }
    m_reading.skipAllowed = allowed;
}

void CKorvane::SetCommandSkip(bool on, bool force) {
    if (on && !m_reading.skipAllowed && !force) return;
    if (on == m_reading.commandSkip) return;
    m_reading.commandSkip = on;
    SetStatus("commandskip", on);
    RunSystemEvent(on ? kEventCommandSkipIn : kEventCommandSkipOut);
}

void CKorvane::SetControlSkip(bool on) {
    // Unlike command skip there is no force: control skip follows the held key in
    // CheckReadingStateKeys.
    if (on && !m_reading.skipAllowed) return;
    if (on == m_reading.controlSkip) return;
    m_reading.controlSkip = on;
    SetStatus("controlskip", on);
    RunSystemEvent(on ? kEventControlSkipIn : kEventControlSkipOut);
}

void CKorvane::SetAvoid(bool on) {
    if (on == m_reading.avoid) return;
    m_reading.avoid = on;
    // Every sound keeps its place silently while the panic picture shows.
    if (m_mixer) {
        // Music and effects pause and resume together with the mode.
        m_music->Pause(on);
        m_effects->Pause(on);
    }
    if (m_stage) {
        std::shared_ptr<CKorvaneLayer> picture;
        if (on) {
            std::shared_ptr<ISurface> image = BindImage(m_reading.avoidPicture);
            // When the image cannot be bound, a warning is logged and avoid still turns on without
            // a picture, with sounds paused and input ignored.
            if (image) {
                picture = m_stage->CreateImageLayer(std::move(image));
            } else {
                Log(kLevelWarning, m_reading.avoidPicture + ": " +
                                       FromUtf8("指定されたファイルは見つからないか、非対応形式です。"));
            }
        }
        m_stage->SetAvoidPicture(picture);
    }
    UpdateInputBlock();
    SetStatus("avoid", on);
}

void CKorvane::UpdateInputBlock() {
    if (m_pointer) m_pointer->SetInputIgnored(m_reading.avoid || m_reading.modeBlocksInput);
}

void CKorvane::RequestReadingAction(EReadingRequest request) {
    switch (request) {
    // These only set flags; CheckRightClick and CheckHideAndBacklog read and clear them through
    // FiresOrRequested at the next wait check.
    case EReadingRequest::RightClick: m_reading.requestRightClick = true; break;
    case EReadingRequest::Hide: m_reading.requestHide = true; break;
    case EReadingRequest::Backlog: m_reading.requestBacklog = true; break;
    }
}

void CKorvane::HideWindowLayers(const std::vector<std::string>& names) {
    // Pointer input to the layers stays blocked for as long as the window is hidden.
    m_reading.modeBlocksInput = true;
    UpdateInputBlock();
    auto hide = [this](std::shared_ptr<IDisplayObject> object) {
        if (!object) return;
        // Each object is stored weakly together with its visibility before it is hidden, so
        // ShowWindowLayers can restore it; names with no layer are skipped.
        m_reading.hiddenObjects.emplace_back(object, object->GetVisible());
        object->SetVisible(false);
    };
    for (const std::string& name : names) hide(FindTagLayer(name, false));
    // Every message layer is hidden, not only the current one.
    for (auto& [name, state] : m_messages->layers) hide(state.layer);
    m_clickGlyph.hiddenByMode = true;
    UpdateClickGlyph();
}

void CKorvane::ShowWindowLayers() {
    m_reading.modeBlocksInput = false;
    UpdateInputBlock();
    // Each object gets back the visibility it had, so a layer that was
    // already hidden stays hidden.
    for (auto& [object, visible] : m_reading.hiddenObjects) {
        // Objects destroyed while hidden are skipped.
        if (std::shared_ptr<IDisplayObject> alive = object.lock()) alive->SetVisible(visible);
    }
    m_reading.hiddenObjects.clear();
    m_clickGlyph.hiddenByMode = false;
    UpdateClickGlyph();
}

void CKorvane::LeaveWindowHidden() {
    PopState();
    ShowWindowLayers();
}

void CKorvane::MarkAlreadyRead(const std::string& file, int32_t index) {
    // insert reports true only the first time this index is recorded for this script, that is,
    // when the command had not been read.
    const bool unread = m_alreadyRead[file].insert(index).second;
    if (unread) {
        // Reaching unread text stops command skip unless unread skipping is on.
        if (!m_reading.unreadSkip) SetCommandSkip(false, false);
        // The status flag changes only when an already-read run starts or ends: indexes 3, 3, 4
        // set it at the second 3 and clear it at 4.
        if (m_reading.insideAlreadyRead) {
            m_reading.insideAlreadyRead = false;
            SetStatus("alreadyread", false);
        }
    } else if (!m_reading.insideAlreadyRead) {
        m_reading.insideAlreadyRead = true;
        SetStatus("alreadyread", true);
    }
}

bool CKorvane::OfferWindowButton(int button) {
    // With no window-button handler the button is not taken.
    if (m_windowButtonSlot.GetName().empty()) return false;
    if (m_reading.avoid) {
        // An avoidWindowButton of 0 swallows the button and 1 passes it on; any other value ends
        // avoid and goes on to the handler.
        if (m_reading.avoidWindowButton == 0) return true;  // ignored while the picture shows
        if (m_reading.avoidWindowButton == 1) return false;
        SetAvoid(false);
    }
    // The modal state (hidden window, backlog, video, HTTP, dialog) or a running transition is
    // ended before the handler runs.
    switch (m_caret.state) {
    case EState::WindowHidden: LeaveWindowHidden(); break;
    case EState::Backlog: CloseBacklogMode(); break;
    case EState::Video:
        StopFullWindowVideo();
        PopState();
        break;
    case EState::Http: PopState(); break;
    case EState::Dialog: DismissDialog(); break;
    default:
        FinishRunningTransition();
        break;
    }
    // Set before the handler runs, so the handler can read which button was pressed.
    m_variables->SetInt("s.status.windowbutton", button);
    // A copy, as in RunSystemEvent; true when RunEventHandler reports no failure.
    return !RunEventHandler(CScriptBlock(m_windowButtonSlot));
}

}  // namespace korvane
