// CKorvane: writing game saves, the auto-save and the save of window destruction.
#include <algorithm>
#include <cstdint>
#include <string>

#include "display/stage.h"
#include "display/tween_record.h"
#include "engine/game_save_state.h"
#include "engine/korvane.h"
#include "engine/message_layers.h"
#include "engine/save_position_repair.h"
#include "input/key_config.h"
#include "input/mouse_cursor.h"
#include "media/sound_manager.h"
#include "save/save_data.h"
#include "save/serializer.h"

namespace korvane {

namespace {

// AutoSaveStep writes this file when the auto-save mode is 2, and SaveOnWindowDestroy writes it
// when the mode is 1 or 2.
constexpr const char* kAutoSaveFile = "autosave.dat";

// Keeps the order of the list. The flags become 0 or 1, and the duration and delay step are cast
// to int32_t.
CTweenRecordList ToRecords(const CTextLayer::CTweenList& list) {
    CTweenRecordList records;
    records.reserve(list.size());
    for (const STextTweenInfo& info : list) {
        CTweenRecord record;
        record.property = info.property;
        record.entire = info.entire ? 1 : 0;
        record.ease = info.ease;
        record.difference = info.difference;
        record.duration = int32_t(info.duration);
        record.delayStep = int32_t(info.delayStep);
        record.randomOrder = info.randomOrder ? 1 : 0;
        record.unit = info.msec ? 1 : 0;
        record.leave = info.leave ? 1 : 0;
        records.emplace_back(record);
    }
    return records;
}

// A copy of the command a position points at, or none past the file's end.
void StoreSpare(const CScriptStore& scripts, CCaret& caret) {
    // For example, with 10 commands an index of 10 (just past the end) gives an empty block, and
    // so does an unknown file.
    const SParsedScript* script = scripts.Find(caret.file);
    if (script && caret.index >= 0 && size_t(caret.index) < script->commands.size()) {
        caret.spare = script->commands[size_t(caret.index)];
    } else {
        caret.spare = CScriptBlock();
    }
}

// An unknown file gives a default anchor, so every caret still adds exactly one entry.
CPositionAnchor AnchorFor(const CScriptStore& scripts, const CCaret& caret) {
    const SParsedScript* script = scripts.Find(caret.file);
    return script ? AnchorOf(*script, caret.index) : CPositionAnchor();
}

}  // namespace

// Fills state from the engine without changing it; the spare commands go into the copies of the
// caret and call stack, not the live ones. anchors gets one entry per caret, the current position
// first and then the call stack in order, so anchors[i + 1] belongs to callStack[i].
void CKorvane::CaptureGameSave(CGameSaveState& state) const {
    state.autoModeAllowed = m_reading.autoModeAllowed;
    state.autoMode = m_reading.autoMode;
    for (const auto& [name, layer] : m_reading.autoModeIndicators) {
        CIconInfo& icon = state.autoIndicators[name];
        icon.set = true;
        icon.layer = layer;
    }
    state.skipAllowed = m_reading.skipAllowed;
    state.commandSkip = m_reading.commandSkip;
    state.controlSkip = m_reading.controlSkip;
    state.macroFiles = m_macroFiles;
    state.alreadyReadRecording = m_reading.alreadyReadRecording;
    state.caret = m_caret;
    StoreSpare(m_scripts, state.caret);
    state.anchors.push_back(AnchorFor(m_scripts, m_caret));
    state.callStack = m_callStack;
    for (CCaret& entry : state.callStack) {
        StoreSpare(m_scripts, entry);
        state.anchors.push_back(AnchorFor(m_scripts, entry));
    }
    state.rightClickAllowed = m_reading.rightClickAllowed;
    state.rightClickScript = m_reading.rightClickScript;
    state.inRightClick = m_reading.inRightClick;
    state.rightClickNesting = m_reading.rightClickNesting;
    state.autoSaveMode = m_autoSaveMode;
    state.debugMode = m_debugMode;
    state.debugLevel = m_debugLevel;
    state.autoStopByClick = m_reading.autoStopByClick;
    state.autoStopByStop = m_reading.autoStopByStop;
    state.autoSyncChannels = m_reading.autoSyncChannels;
    state.unreadSkip = m_reading.unreadSkip;
    state.avoidPicture = m_reading.avoidPicture;
    state.avoidWindowButton = m_reading.avoidWindowButton;
    state.currentMessageLayer = m_messages->current;
    state.messageLayerStack = m_messages->stack;
    state.defaultStyle = CFontProperty(m_messages->defaultStyle);
    // For each message layer this saves the four tween lists (a missing type saves an empty list),
    // the page record and font stack, the named prohibit and indent tags, the glyph and the hidden
    // flag.
    for (const auto& [name, layer] : m_messages->layers) {
        auto list = [&layer](const char* type) {
            auto found = layer.tweenLists.find(type);
            return found == layer.tweenLists.end() ? CTweenRecordList() : ToRecords(found->second);
        };
        state.tweensIn[name] = list("in");
        state.tweensOut[name] = list("out");
        state.tweensShow[name] = list("show");
        state.tweensHide[name] = list("hide");
        state.pageRecords[name] = layer.pageRecord;
        std::vector<CFontProperty>& fonts = state.pageFonts[name];
        for (const STextStyle& style : layer.pageFontStack) fonts.emplace_back(style);
        // Only tags with a name are stored, so an unset tag leaves no entry for this layer.
        auto keep = [&name](std::map<std::string, CScriptBlock>& into, const CScriptBlock& tag) {
            if (!tag.GetName().empty()) into[name] = tag;
        };
        keep(state.prohibitEarlier, layer.prohibitEarlier);
        keep(state.prohibitPage, layer.prohibitPage);
        keep(state.indentEarlier, layer.indentEarlier);
        keep(state.indentPage, layer.indentPage);
        const SGlyphInfo& glyph = layer.glyph;
        // A glyph record is written only when a line or page glyph layer is set; lineSet and
        // pageSet tell which one.
        if (!glyph.layer.empty() || !glyph.pageLayer.empty()) {
            CGlyphRecord record;
            record.homing = glyph.homing;
            record.lineSet = !glyph.layer.empty();
            record.pageSet = !glyph.pageLayer.empty();
            record.layer = glyph.layer;
            record.pageLayer = glyph.pageLayer;
            record.left = int32_t(glyph.left);
            record.top = int32_t(glyph.top);
            record.pageLeft = int32_t(glyph.pageLeft);
            record.pageTop = int32_t(glyph.pageTop);
            record.messageLayer = name;
            state.glyphs.push_back(std::move(record));
        }
        if (m_stage && m_stage->IsMessageLayerHidden(name)) state.hiddenMessageLayers.push_back(name);
    }
    state.hideAllowed = m_reading.hideAllowed;
    for (const std::string& layer : m_reading.hideLayers) state.hideLayers[layer] = true;
    state.mouseAutoHide = m_cursor ? int32_t(m_cursor->GetAutoHideDelay()) : 0;
    state.keyRepeatHandlers = m_reading.keyRepeatHandlers;
    state.keyPressHandlers = m_reading.keyPressHandlers;
    for (size_t i = 0; i < state.slots.size(); ++i) {
        // The window button's slot comes from m_windowButtonSlot instead of the reading slots.
        // Every other index copies m_reading.slots.
        state.slots[i] = i == size_t(kEventWindowButton) ? m_windowButtonSlot : m_reading.slots[i];
    }
    state.luaHooks = m_luaHooks;
    state.layerHistories = m_layerHistories;
    for (const auto& [channel, tag] : m_savedEffectTags) {
        if (!tag.GetName().empty()) state.effectTags[channel] = tag;
    }
    state.musicHeld = !m_savedMusicTag.GetName().empty();
    state.musicTag = m_savedMusicTag;
    // The position is read only when a music tag is held and m_music exists. It is clamped to fit
    // int32_t, so a position of 3,000,000,000 is saved as 2,147,483,647.
    if (state.musicHeld && m_music) {
        const uint64_t position = m_music->GetPosition(m_musicHandle);
        state.musicPosition = int32_t(std::min<uint64_t>(position, uint64_t(INT32_MAX)));
    }
    // These are pointers to the engine's own key config and variable store, not copies.
    state.liveKeyConfig = m_keyConfig.get();
    state.liveVariables = m_variables.get();
}

// Returns true if any write failed. An empty fileName writes no game save, only the system data.
// The Lua Save hook runs before the capture, and the system data is written even after a failed
// game write.
bool CKorvane::Save(bool includeBacklog, bool forceSystem, const std::string& fileName) {
    // Held for the whole call, across the game write and the system writes.
    CSaveData::CFolderSyncBatch batch(*m_saveData);
    bool failed = false;
    if (!fileName.empty()) {
        CallLuaHook(ELuaHook::Save, fileName);
        CGameSaveState state;
        CaptureGameSave(state);
        // The backlog fields are written through this callback, using the includeBacklog given to
        // this call.
        state.writeBacklog = [this, includeBacklog](CSerializer& serializer) {
            SerializeBacklogFields(serializer, includeBacklog);
        };
        CTweenRecordExtension tweens;
        std::string error;
        if (m_saveData->Write(fileName, ESaveKind::Game, state, error, &tweens)) {
            Log(kLevelError, error);
            failed = true;
        }
    }
    if (SaveSystemData(forceSystem)) failed = true;
    return failed;
}

// Nothing is saved while skipping. In mode 2 the auto-save file is written without the backlog. In
// any other mode, system data is saved only when the globals are marked changed.
void CKorvane::AutoSaveStep() {
    if (IsSkipping()) return;
    Save(false, false, m_autoSaveMode == 2 ? kAutoSaveFile : "");
}

// In mode 1 or 2 the auto-save file is written with the backlog, and the system data is written
// even when unchanged.
void CKorvane::SaveOnWindowDestroy() {
    Save(true, true, m_autoSaveMode == 1 || m_autoSaveMode == 2 ? kAutoSaveFile : "");
}

}  // namespace korvane
