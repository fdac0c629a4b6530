// Reading-state tags: wait, automode, skip, alreadyread, hide, rclick, avoid,
// and the event registrations setonclick … setondirchg with their delon
// forms. Only wait waits.
#include <string_view>

#include "engine/engine_shell.h"
#include "engine/korvane.h"
#include "engine/message_layers.h"
#include "engine/tags/tag_attributes.h"
#include "input/multi_touch.h"
#include "media/sound_manager.h"

namespace korvane {

namespace {

constexpr std::string_view kSetOnPrefix = "seton";
constexpr std::string_view kDelOnPrefix = "delon";
constexpr std::string_view kPushEvent = "push";
constexpr std::string_view kSoundFinishEvent = "soundfinish";

// The event a "seton…" or "delon…" tag names: what follows the prefix.
std::string_view EventName(const CScriptBlock& command, std::string_view prefix) {
    std::string_view name = command.GetName();
    return name.substr(0, prefix.size()) == prefix ? name.substr(prefix.size()) : std::string_view();
}

// An "allow" attribute: absent counts as allowed, only "0" forbids.
bool Allowed(const CScriptBlock& command) { return AttrText(command, "allow") != "0"; }

std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    size_t start = 0;
    while (!text.empty() && start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        items.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return items;
}

}  // namespace

// wait: for a sound channel ("se", or "time" after its start), for "time" ms, for the text ("scenario" 1: shown, 2: gone), for a
// video; "input" 1 lets a click or skip end it, 2 skips it while skipping (waits).
void CKorvane::TagWait(CScriptBlock& command, bool) {
    const int32_t input = AttrInt(command, "input");
    if (input == 2 && IsSkipping()) return;
    bool glyph = false;
    if (HasAttr(command, "se")) {
        // A channel without a sound: nothing to wait for.
        const std::string& channel = AttrText(command, "se");
        const int handle = EffectChannelHandle(channel);
        if (handle == 0) return;
        if (HasAttr(command, "time")) {
            // "time" after the sound started.
            const uint32_t deadline = EffectManager().GetStartTime(handle) + uint32_t(AttrInt(command, "time"));
            m_caret.waitTime = true;
            m_caret.deadline = deadline == 0 ? 1 : int32_t(deadline);
        } else {
            m_caret.waitSound = true;
            m_caret.soundChannel = channel;
            m_caret.soundHandle = uint32_t(handle);
        }
    } else if (HasAttr(command, "video")) {
        m_caret.waitVideo = true;
        m_caret.videoName = AttrText(command, "video");
    } else {
        // Waiting for the text to appear and a timed wait show the click
        // glyph as "@" does (hidden while skipping); the others show none.
        const int32_t scenario = AttrInt(command, "scenario");
        if (scenario == 1) {
            m_caret.waitText = true;
            glyph = true;
        } else if (scenario == 2) {
            m_caret.waitTextDone = true;
        } else {
            m_caret.waitTime = true;
            m_caret.deadline = DeadlineAfter(AttrInt(command, "time"));
            glyph = true;
        }
    }
    SetState(input == 1 ? EState::ClickWait : EState::Waiting);
    if (glyph) ShowClickGlyph();
}

// automode: the indicator layer of the current message layer, what stops
// auto mode, the channels it waits for, and whether it is allowed.
void CKorvane::TagAutoMode(CScriptBlock& command, bool) {
    const std::string& current = m_messages->current;
    if (HasAttr(command, "layer")) {
        m_reading.autoModeIndicators[current] = AttrText(command, "layer");
    } else {
        m_reading.autoModeIndicators.erase(current);
    }
    if (HasAttr(command, "stopbyclick")) m_reading.autoStopByClick = AttrFlag(command, "stopbyclick");
    if (HasAttr(command, "stopbystop")) m_reading.autoStopByStop = AttrFlag(command, "stopbystop");
    if (HasAttr(command, "syncse")) m_reading.autoSyncChannels = SplitList(AttrText(command, "syncse"));
    m_reading.autoModeAllowed = Allowed(command);
    if (!m_reading.autoModeAllowed) {
        SetAutoMode(false, false);
        if (m_touch) m_touch->SetUseTouchHold(false);
    }
}

// skip: whether skipping is allowed, and whether unread text may be skipped.
void CKorvane::TagSkip(CScriptBlock& command, bool) {
    SetSkipAllowed(Allowed(command));
    if (HasAttr(command, "unread")) m_reading.unreadSkip = AttrFlag(command, "unread");
}

// alreadyread: switches already-read recording on or off ("mode").
void CKorvane::TagAlreadyRead(CScriptBlock& command, bool) {
    m_reading.alreadyReadRecording = AttrText(command, "mode") != "0";
}

// hide: whether the player may hide the message window, and the layers
// hidden with it ("window", comma-separated).
void CKorvane::TagHide(CScriptBlock& command, bool) {
    m_reading.hideAllowed = Allowed(command);
    if (HasAttr(command, "window")) m_reading.hideLayers = SplitList(AttrText(command, "window"));
}

// rclick: whether the right-click action is allowed, and its script ("file").
void CKorvane::TagRightClick(CScriptBlock& command, bool) {
    m_reading.rightClickAllowed = Allowed(command);
    if (HasAttr(command, "file")) m_reading.rightClickScript = AttrText(command, "file");
}

// avoid: the avoid picture ("file"; empty disables avoid) and what a window
// button does while it shows ("windowbutton" 0, 1 or 2).
void CKorvane::TagAvoid(CScriptBlock& command, bool) {
    if (HasAttr(command, "file")) {
        m_reading.avoidPicture = AttrText(command, "file");
        // Without a picture nothing could end avoid mode.
        if (m_reading.avoidPicture.empty()) SetAvoid(false);
    }
    if (HasAttr(command, "windowbutton")) m_reading.avoidWindowButton = AttrInt(command, "windowbutton");
}

// seton…: the handler of a system event (a copy of the tag; a label
// without a file means the current file), of a key ("key", "keyrepeat"),
// of a sound channel or of a layer event.
void CKorvane::TagSetOnEvent(CScriptBlock& command, bool restoring) {
    const std::string_view event = EventName(command, kSetOnPrefix);
    if (const int slot = SystemEventFromName(event); slot >= 0) {
        CScriptBlock handler = command;
        if (HasAttr(handler, "label") && !HasAttr(handler, "file")) handler.SetAttribute("file", m_caret.file);
        (slot == kEventWindowButton ? m_windowButtonSlot : m_reading.slots[size_t(slot)]) = std::move(handler);
    } else if (event == kPushEvent) {
        const int32_t key = AttrInt(command, "key");
        const bool repeat = !HasAttr(command, "keyrepeat") || AttrFlag(command, "keyrepeat");
        // One handler per key: the new one replaces the other kind too.
        (repeat ? m_reading.keyPressHandlers : m_reading.keyRepeatHandlers).erase(key);
        (repeat ? m_reading.keyRepeatHandlers : m_reading.keyPressHandlers)[key] = command;
    } else if (event == kSoundFinishEvent) {
        SetSoundFinishHandler(command, true);
    } else {
        TagSetOnLayerEvent(command, restoring);
    }
}

// delon…: removes the registration of the same event.
void CKorvane::TagDelOnEvent(CScriptBlock& command, bool restoring) {
    const std::string_view event = EventName(command, kDelOnPrefix);
    if (const int slot = SystemEventFromName(event); slot >= 0) {
        (slot == kEventWindowButton ? m_windowButtonSlot : m_reading.slots[size_t(slot)]) = CScriptBlock();
    } else if (event == kPushEvent) {
        const int32_t key = AttrInt(command, "key");
        m_reading.keyRepeatHandlers.erase(key);
        m_reading.keyPressHandlers.erase(key);
    } else if (event == kSoundFinishEvent) {
        SetSoundFinishHandler(command, false);
    } else {
        TagDelOnLayerEvent(command, restoring);
    }
}

// exec: a user command as if the player chose it: "rclick", "hide" and
// "backlog" act at the next wait check; "automode", "skip" and
// "fullscreen" switch (by "mode"; "skip" and "fullscreen" without it
// toggle); "minimize" minimises or restores. The window changes before the
// next frame. Does not wait.
void CKorvane::TagExec(CScriptBlock& command, bool /*restoring*/) {
    const std::string& name = AttrText(command, "command");
    const bool hasMode = HasAttr(command, "mode");
    const bool on = AttrText(command, "mode") != "0";
    if (name == "rclick") {
        RequestReadingAction(EReadingRequest::RightClick);
    } else if (name == "hide") {
        RequestReadingAction(EReadingRequest::Hide);
    } else if (name == "backlog") {
        RequestReadingAction(EReadingRequest::Backlog);
    } else if (name == "automode") {
        SetAutoMode(on, false);
    } else if (name == "skip") {
        SetCommandSkip(hasMode ? on : !m_reading.commandSkip, false);
    } else if (name == "fullscreen") {
        const bool full = hasMode ? on : !(m_shell && m_shell->IsFullScreen());
        if (m_shell && m_shell->SetFullScreen(full)) {
            ReportError(kLevelWarning, command, "exec: fullscreen is not available");
        }
    } else if (name == "minimize") {
        if (m_shell) m_shell->ToggleMinimised();
    }
}

}  // namespace korvane
