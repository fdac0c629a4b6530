// CKorvane: loading a game save: decoding it apart, restarting, repairing the
// positions and rebuilding the display by replaying the recorded tags.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>

#include "display/stage.h"
#include "display/tween_record.h"
#include "engine/expr/korvane_variables.h"
#include "engine/game_save_state.h"
#include "engine/korvane.h"
#include "engine/message_catalogue.h"
#include "engine/message_layers.h"
#include "engine/save_position_repair.h"
#include "engine/script_limits.h"
#include "input/key_config.h"
#include "input/mouse_cursor.h"
#include "save/save_data.h"
#include "save/serializer.h"

namespace korvane {

namespace {

// Linear search over the listed names. A match must be exact, so any difference in case or spacing
// counts as no match.
bool IsOneOf(const std::string& name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// What each record may replay: only tags that build state. A crafted save
// may hold any tag in any record; control flow, variables, saving, loading
// and everything else are refused there.
bool IsPageTag(const std::string& name) {
    return IsOneOf(name, {"print", "rt", "rp", "@", "ruby", "/ruby", "prohibit", "indent", "wordparts", "chgmsg",
                          "/chgmsg", "glyph", "scetween", "font", "/font", "fontinit", "voice", "/voice", "link",
                          "/link"});
}
// Used only for the earlier-page prohibit and indent tags in step 7a. "prohibit" and "indent" are
// also page tags, so the same names can come back through a page record.
bool IsLineBreakTag(const std::string& name) { return IsOneOf(name, {"prohibit", "indent", "wordparts"}); }
// These tags are replayed in a first pass over every history. "anime" is also in IsLayerTag, but
// the second pass skips every making tag, so each recorded anime tag runs once.
bool IsLayerMakingTag(const std::string& name) { return IsOneOf(name, {"lyc", "anime", "video"}); }
bool IsLayerTag(const std::string& name) {
    return IsOneOf(name, {"lyprop", "lyrename", "lyevent", "lytween", "lyedit", "anime", "setonclick",
                          "setonrollover", "setonrollout", "setondragin", "setondrag", "setondragout", "delonclick",
                          "delonrollover", "delonrollout", "delondragin", "delondrag", "delondragout"});
}
// Music and effects each have their own filter, so a music tag stored where an effect belongs, or
// the other way round, is refused.
bool IsMusicTag(const std::string& name) { return IsOneOf(name, {"splay", "sfadein", "sxfade"}); }
bool IsEffectTag(const std::string& name) { return IsOneOf(name, {"seplay", "sefadein"}); }

// Converts one layer's saved tween records to the text layer's form. Elements that do not hold a
// CTweenRecord are skipped, and integer flags become booleans by being nonzero, so a saved 2 in
// leave reads as true.
CTextLayer::CTweenList ToTweenList(const CTweenRecordList& records) {
    CTextLayer::CTweenList list;
    for (const std::any& value : records) {
        const auto* record = std::any_cast<CTweenRecord>(&value);
        if (!record) continue;
        STextTweenInfo info;
        info.property = record->property;
        info.entire = record->entire != 0;
        info.ease = record->ease;
        info.difference = record->difference;
        info.duration = float(record->duration);
        info.delayStep = float(record->delayStep);
        info.randomOrder = record->randomOrder != 0;
        // Any nonzero unit marks milliseconds.
        info.msec = record->unit != 0;
        info.leave = record->leave != 0;
        list.push_back(info);
    }
    return list;
}

// Only values from 0 up to Waiting, both included, pass; a negative value or one above Waiting, as
// a crafted save may hold, fails.
bool IsSavedState(EState state) { return int32_t(state) >= 0 && int32_t(state) <= int32_t(EState::Waiting); }

// What the stream cannot check: values the engine relies on.
bool CheckState(const CGameSaveState& state, std::string& cause) {
    auto checkCaret = [&cause](const CCaret& caret) {
        if (!IsSavedState(caret.state) || !IsSavedState(caret.previousState)) {
            cause = "a position holds the interpreter state " + std::to_string(int32_t(caret.state)) + "/" +
                    std::to_string(int32_t(caret.previousState));
            return false;
        }
        if (caret.index < 0) {
            cause = "a position holds the index " + std::to_string(caret.index);
            return false;
        }
        return true;
    };
    if (!checkCaret(state.caret)) return false;
    if (state.callStack.size() > kMaxCallDepth) {
        cause = "the call stack holds " + std::to_string(state.callStack.size()) + " entries";
        return false;
    }
    for (const CCaret& entry : state.callStack) {
        if (!checkCaret(entry)) return false;
    }
    // Each call stack entry needs its own variable scope, so a stack of 2 entries with 3 scopes is
    // refused.
    if (state.variables.ScopeCount() != state.callStack.size()) {
        cause = "the call stack holds " + std::to_string(state.callStack.size()) + " entries but " +
                std::to_string(state.variables.ScopeCount()) + " variable scopes";
        return false;
    }
    return true;
}

// The numbers are put in before the file name, so a file name containing "%d->%lu" or "%s" is
// never taken for a placeholder. For oldIndex 12 and newIndex 15 the inserted text is "12->15".
std::string RepairedText(const std::string& file, int32_t oldIndex, int32_t newIndex) {
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "%d->%lu", int(oldIndex), static_cast<unsigned long>(newIndex));
    std::string text = BuiltinEngineText("ロードデータを自己修復しました file:%s index:%d->%lu");
    text.replace(text.find("%d->%lu"), 7, numbers);
    text.replace(text.find("%s"), 2, file);
    return text;
}

// Same order as RepairedText: the index goes in first and the file name last, so a "%d" inside the
// file name is never replaced.
std::string RepairFailedText(const std::string& file, int32_t index) {
    std::string text = BuiltinEngineText("ロードデータの自己修復に失敗しました file:%s index:%d");
    text.replace(text.find("%d"), 2, std::to_string(index));
    text.replace(text.find("%s"), 2, file);
    return text;
}

}  // namespace

// Returns true on failure with error set, and false once the save is applied. The running game is
// changed only after the payload has decoded in full and passed CheckState.
bool CKorvane::Load(bool saveSystemFirst, const std::string& fileName, std::string& error) {
    // The optional save runs before anything is read, so it happens even when the load then fails.
    if (saveSystemFirst) Save(false, true, "");
    SSaveContents contents;
    const ESaveReadResult result = m_saveData->ReadContents(fileName, ESaveKind::Game, contents, error);
    if (result == ESaveReadResult::Missing) error = "cannot load " + fileName + ": there is no such save";
    // Any result other than Read returns with error as the read left it; only Missing gets its own
    // text first.
    if (result != ESaveReadResult::Read) return true;
    if (contents.layout == ESerialLayout::Raw) {
        error = "cannot load " + fileName + ": game saves of version " + std::to_string(contents.version) +
                " are not supported";
        return true;
    }
    CGameSaveState state;
    CTweenRecordExtension tweens;
    CSerializer reader(contents.payload, contents.layout);
    reader.SetExtension(&tweens);
    // Deserialize is skipped when the reader has already failed on construction; either way the
    // failure is picked up through reader.Failed() below.
    if (!reader.Failed()) state.Deserialize(reader);
    std::string cause;
    if (reader.Failed()) {
        cause = "the payload is damaged: " + reader.Error();
    } else {
        // The return value is not needed, because CheckState sets cause only when it refuses.
        CheckState(state, cause);
    }
    if (!cause.empty()) {
        error = "cannot load " + fileName + ": " + cause;
        return true;
    }
    // From here on the game is replaced. The Load hook runs after the rebuild, with the file name
    // as its argument.
    ApplyGameSave(state, contents);
    CallLuaHook(ELuaHook::Load, fileName);
    return false;
}

void CKorvane::ApplyGameSave(const CGameSaveState& state, const SSaveContents& contents) {
    // 1. A fresh game, as the reset tag makes it (the system data stays).
    Boot(true);
    // The variables are cleared before field 30 is read into them below, so nothing from the
    // running game survives next to the saved values.
    m_variables->ClearForLoad();
    // 2. The fields; the variables, the key configuration and the backlog
    // are read again straight into the engine from the checked payload.
    {
        CTweenRecordExtension tweens;
        // A second reader over the same payload reads the variables (field 30), the key
        // configuration (field 65) and the backlog straight into the engine objects. A failure
        // here is only logged, since Load already decoded the whole payload once.
        CSerializer reader(contents.payload, contents.layout);
        reader.SetExtension(&tweens);
        reader.ReadField(30, *m_variables);
        reader.ReadField(65, static_cast<CKeyConfig&>(*m_keyConfig));
        CommitBacklogFields(state.backlog, reader);
        if (reader.Failed()) Log(kLevelError, "load: " + reader.Error());
    }
    m_reading.autoModeAllowed = state.autoModeAllowed;
    m_reading.autoMode = state.autoMode;
    for (const auto& [name, icon] : state.autoIndicators) {
        // Only indicators whose set flag is true are placed; the others keep what Boot gave them.
        if (icon.set) m_reading.autoModeIndicators[name] = icon.layer;
    }
    m_reading.skipAllowed = state.skipAllowed;
    m_reading.commandSkip = state.commandSkip;
    m_reading.controlSkip = state.controlSkip;
    // An empty list in the save keeps the macro files the boot left.
    if (!state.macroFiles.empty()) m_macroFiles = state.macroFiles;
    m_reading.alreadyReadRecording = state.alreadyReadRecording;
    m_caret = state.caret;
    m_callStack = state.callStack;
    m_reading.rightClickAllowed = state.rightClickAllowed;
    m_reading.rightClickScript = state.rightClickScript;
    m_reading.inRightClick = state.inRightClick;
    // A negative nesting from the save becomes 0.
    m_reading.rightClickNesting = std::max<int32_t>(state.rightClickNesting, 0);
    m_autoSaveMode = state.autoSaveMode;
    m_debugMode = state.debugMode;
    m_debugLevel = state.debugLevel;
    m_reading.autoStopByClick = state.autoStopByClick;
    m_reading.autoStopByStop = state.autoStopByStop;
    m_reading.autoSyncChannels = state.autoSyncChannels;
    m_reading.unreadSkip = state.unreadSkip;
    m_reading.avoidPicture = state.avoidPicture;
    m_reading.avoidWindowButton = state.avoidWindowButton;
    m_messages->defaultStyle = state.defaultStyle.style;
    m_reading.hideAllowed = state.hideAllowed;
    for (const auto& [layer, hidden] : state.hideLayers) {
        // Only layers marked hidden are appended; entries saved as false are dropped.
        if (hidden) m_reading.hideLayers.push_back(layer);
    }
    // A negative delay becomes 0 before the unsigned cast, so -5 does not wrap to a huge delay.
    // This is skipped when there is no cursor.
    if (m_cursor) m_cursor->SetAutoHideDelay(uint32_t(std::max<int32_t>(state.mouseAutoHide, 0)), m_now);
    m_reading.keyRepeatHandlers = state.keyRepeatHandlers;
    m_reading.keyPressHandlers = state.keyPressHandlers;
    // The slot at kEventWindowButton goes to m_windowButtonSlot; every other index i goes to
    // m_reading.slots[i].
    for (size_t i = 0; i < state.slots.size(); ++i) {
        (i == size_t(kEventWindowButton) ? m_windowButtonSlot : m_reading.slots[i]) = state.slots[i];
    }
    m_luaHooks = state.luaHooks;
    // 3, 4. The scripts of every position, then each position checked
    // against the command it pointed at.
    RepairPositions(state);
    // 5. Replayed handlers cannot change the state. A transition does not
    // survive a save: its end is shown, and the game goes on in the state
    // the transition came over.
    EState resume = m_caret.state;
    // Example: a save taken in SkippableTransition over Waiting resumes in Waiting, with Running
    // as its previous state. If the previous state was also SkippableTransition, it resumes in
    // Running.
    EState resumePrevious = m_caret.previousState;
    if (resume == EState::SkippableTransition) {
        resume = resumePrevious == EState::SkippableTransition ? EState::Running : resumePrevious;
        resumePrevious = EState::Running;
    }
    // The resume state is parked in previousState while the state is Loading, so step 8 can pop
    // back to it after the replay.
    m_caret.previousState = resume;
    m_caret.state = EState::Loading;
    ReplayGameSave(state);
    // Layer tags edit the back pages: the rebuilt layers are shown at once,
    // as the transition or flip that showed them before the save did.
    if (!FinishRunningTransition()) EndTransition();
    // 8. Back to the saved state.
    PopState();
    // This is set after the pop, so the saved previous state (or Running after a transition)
    // replaces whatever the pop left.
    m_caret.previousState = resumePrevious;
    RestoreClickGlyph();
    // 9. The modes end through their switches, so their out events run.
    SetAutoMode(false, true);
    SetCommandSkip(false, true);
    SetControlSkip(false);
}

// Loads each position's script and checks the saved index with RepairPosition against the anchor
// saved for it. A moved command updates the index and is logged; a missing file or command keeps
// the index and logs the failure.
void CKorvane::RepairPositions(const CGameSaveState& state) {
    auto repair = [this](CCaret& caret, const CPositionAnchor* anchor) {
        // Positions with no file are left alone.
        if (caret.file.empty()) return;
        // A true result from LoadScript counts as the script being gone, and RepairPosition then
        // gets a null script.
        const bool gone = m_scripts.LoadScript(caret.file);
        const SParsedScript* script = gone ? nullptr : m_scripts.Find(caret.file);
        const SPositionRepair result = RepairPosition(script, caret.index, caret.spare, anchor);
        switch (result.outcome) {
        case ERepairOutcome::Unchanged: break;
        case ERepairOutcome::NotFound:
        case ERepairOutcome::FileGone: Log(kLevelError, RepairFailedText(caret.file, caret.index)); break;
        default:
            Log(kLevelError, RepairedText(caret.file, result.oldIndex, result.newIndex));
            caret.index = result.newIndex;
            break;
        }
    };
    // Anchors: the current position first, then the call stack.
    auto anchor = [&state](size_t at) { return at < state.anchors.size() ? &state.anchors[at] : nullptr; };
    for (size_t i = 0; i < m_callStack.size(); ++i) repair(m_callStack[i], anchor(i + 1));
    repair(m_caret, anchor(0));
}

// Runs one recorded tag through its normal handler. A tag the filter rejects is logged as a
// warning; a name with no handler is skipped silently.
void CKorvane::ReplayTag(const CScriptBlock& command, bool (*allowed)(const std::string& name)) {
    if (!allowed(command.GetName())) {
        Log(kLevelWarning, "load: the recorded tag [" + command.GetName() + "] is not replayed");
        return;
    }
    auto found = m_commands.find(command.GetName());
    if (found == m_commands.end()) return;
    // The handler gets a copy, so the saved record stays as it was whatever the handler does to
    // the block.
    CScriptBlock copy = command;
    try {
        (this->*found->second)(copy, true);
    } catch (const CScriptLimitError& limit) {
        ReportError(kLevelError, command, LimitMessage(limit.Limit()));
    }
}

void CKorvane::ReplayGameSave(const CGameSaveState& state) {
    // 6. Message layers named in the save, each with its tween lists and the
    // font stack its page began with.
    std::set<std::string> names;
    // The set holds each name from both maps and the current layer once, in sorted order, so every
    // later loop visits the layers in the same order.
    for (const auto& entry : state.pageRecords) names.insert(entry.first);
    for (const auto& entry : state.pageFonts) names.insert(entry.first);
    if (!state.currentMessageLayer.empty()) names.insert(state.currentMessageLayer);
    for (const std::string& name : names) {
        if (name.empty()) continue;
        SwitchMessageLayer(CScriptBlock("load", 0), name);
        SMessageLayerState* layer = m_messages->Current();
        if (!layer) continue;
        auto fonts = state.pageFonts.find(name);
        // The saved font stack replaces the layer's own only when it has entries, and its last
        // entry, the top, becomes the layer's style.
        if (fonts != state.pageFonts.end() && !fonts->second.empty()) {
            layer->fontStack.clear();
            for (const CFontProperty& font : fonts->second) layer->fontStack.push_back(font.style);
            layer->layer->SetStyle(layer->fontStack.back());
        }
        // Copied after the font step, so the page stack is the saved one or, with no saved fonts,
        // the layer's current stack.
        layer->pageFontStack = layer->fontStack;
        auto lists = [&name](const std::map<std::string, CTweenRecordList>& from) {
            auto found = from.find(name);
            return found == from.end() ? CTextLayer::CTweenList() : ToTweenList(found->second);
        };
        // A layer missing from a tween map gets an empty list, which clears any list it had.
        layer->tweenLists["in"] = lists(state.tweensIn);
        layer->tweenLists["out"] = lists(state.tweensOut);
        layer->tweenLists["show"] = lists(state.tweensShow);
        layer->tweenLists["hide"] = lists(state.tweensHide);
    }
    auto tagOf = [](const std::map<std::string, CScriptBlock>& from, const std::string& name) {
        auto found = from.find(name);
        return found == from.end() ? CScriptBlock() : found->second;
    };
    // 7a. The line-breaking rules of the earlier pages.
    for (const std::string& name : names) {
        // current is set directly, without switching, so the replayed handlers act on this layer.
        m_messages->current = name;
        for (const auto* from : {&state.prohibitEarlier, &state.indentEarlier}) {
            CScriptBlock tag = tagOf(*from, name);
            // tagOf gives an empty block for a missing entry, and a block with no name is not
            // replayed.
            if (!tag.GetName().empty()) ReplayTag(tag, IsLineBreakTag);
        }
    }
    // 7b. Each page as it was drawn; "scein" and "sceout" only decide
    // whether the layer ends shown.
    for (const std::string& name : names) {
        m_messages->current = name;
        auto record = state.pageRecords.find(name);
        if (record == state.pageRecords.end()) continue;
        std::optional<bool> shown;
        for (const CScriptBlock& tag : record->second) {
            // Example: a record scein, print, sceout replays only print and leaves the layer
            // hidden. With neither tag, visibility stays as the replay left it.
            if (tag.GetName() == "scein" || tag.GetName() == "sceout") {
                shown = tag.GetName() == "scein";
                continue;
            }
            ReplayTag(tag, IsPageTag);
        }
        auto layer = m_messages->layers.find(name);
        if (layer == m_messages->layers.end()) continue;
        if (shown) layer->second.layer->SetVisible(*shown);
    }
    for (const std::string& name : names) {
        auto layer = m_messages->layers.find(name);
        if (layer == m_messages->layers.end()) continue;
        SMessageLayerState& restored = layer->second;
        auto record = state.pageRecords.find(name);
        // The saved records and line-break tags replace whatever the replayed handlers left in
        // these fields. A layer with no saved entry gets an empty record and empty tags.
        restored.pageRecord = record == state.pageRecords.end() ? CTagList() : record->second;
        restored.prohibitEarlier = tagOf(state.prohibitEarlier, name);
        restored.prohibitPage = tagOf(state.prohibitPage, name);
        restored.indentEarlier = tagOf(state.indentEarlier, name);
        restored.indentPage = tagOf(state.indentPage, name);
    }
    // The saved current layer and its s.current_message_layer variable are restored only when that
    // layer exists after the replay; otherwise no layer is current.
    m_messages->current.clear();
    if (m_messages->layers.count(state.currentMessageLayer)) {
        m_messages->current = state.currentMessageLayer;
        m_variables->SetString("s.current_message_layer", state.currentMessageLayer);
    }
    m_messages->stack = state.messageLayerStack;
    for (const std::string& name : state.hiddenMessageLayers) {
        // Without a stage, the hidden list has no effect.
        if (m_stage) m_stage->SetMessageLayerHidden(name, true);
    }
    // 7c. Layers: first every layer is made, then the rest of each history.
    for (const auto& [path, history] : state.layerHistories) {
        for (const CScriptBlock& tag : history) {
            if (IsLayerMakingTag(tag.GetName())) ReplayTag(tag, IsLayerMakingTag);
        }
    }
    for (const auto& [path, history] : state.layerHistories) {
        for (const CScriptBlock& tag : history) {
            if (!IsLayerMakingTag(tag.GetName())) ReplayTag(tag, IsLayerTag);
        }
    }
    // The saved histories replace those the replayed handlers built up.
    m_layerHistories = state.layerHistories;
    // 7d. The click-wait glyphs.
    for (const CGlyphRecord& record : state.glyphs) {
        auto layer = m_messages->layers.find(record.messageLayer);
        if (layer == m_messages->layers.end()) continue;
        SGlyphInfo& glyph = layer->second.glyph;
        // A layer name is kept only when its set flag is on, otherwise an empty name is stored;
        // the positions are copied either way.
        glyph.layer = record.lineSet ? record.layer : std::string();
        glyph.left = float(record.left);
        glyph.top = float(record.top);
        glyph.pageLayer = record.pageSet ? record.pageLayer : std::string();
        glyph.pageLeft = float(record.pageLeft);
        glyph.pageTop = float(record.pageTop);
        glyph.homing = record.homing;
    }
    // 7e. The looping music and effects.
    // The music goes on where it was (a position past its end goes round).
    if (state.musicHeld && !state.musicTag.GetName().empty()) {
        // The resume frame is set only around this replay and reset to 0 after it, so no later
        // music start inherits it. A negative saved position starts at 0.
        m_musicResumeFrame = uint64_t(std::max<int32_t>(state.musicPosition, 0));
        ReplayTag(state.musicTag, IsMusicTag);
        m_musicResumeFrame = 0;
        m_savedMusicTag = state.musicTag;
    }
    // Each effect channel replays its tag and keeps it for the next save.
    for (const auto& [channel, tag] : state.effectTags) {
        ReplayTag(tag, IsEffectTag);
        m_savedEffectTags[channel] = tag;
    }
}

}  // namespace korvane
