// CGameSaveState and its records: the numbered fields of a game save.
#include "engine/game_save_state.h"

#include "save/serializer.h"

namespace korvane {

// The set flag tells the loader whether layer counts; ApplyGameSave uses layer only when set is
// true.
void CIconInfo::Serialize(CSerializer& serializer) const {
    serializer.WriteField(1, set);
    serializer.WriteField(2, layer);
}

void CIconInfo::Deserialize(CSerializer& serializer) {
    serializer.ReadField(1, set);
    serializer.ReadField(2, layer);
}

// Deserialize reads each member under the same number it is written with here. lineSet and pageSet
// decide whether layer and pageLayer are used when the glyph is restored.
void CGlyphRecord::Serialize(CSerializer& serializer) const {
    serializer.WriteField(1, homing);
    serializer.WriteField(2, lineSet);
    serializer.WriteField(3, pageSet);
    serializer.WriteField(4, layer);
    serializer.WriteField(5, pageLayer);
    serializer.WriteField(6, left);
    serializer.WriteField(7, top);
    serializer.WriteField(8, pageLeft);
    serializer.WriteField(9, pageTop);
    serializer.WriteField(10, messageLayer);
}

void CGlyphRecord::Deserialize(CSerializer& serializer) {
    serializer.ReadField(1, homing);
    serializer.ReadField(2, lineSet);
    serializer.ReadField(3, pageSet);
    serializer.ReadField(4, layer);
    serializer.ReadField(5, pageLayer);
    serializer.ReadField(6, left);
    serializer.ReadField(7, top);
    serializer.ReadField(8, pageLeft);
    serializer.ReadField(9, pageTop);
    serializer.ReadField(10, messageLayer);
}

// The loader passes label and offset to RepairPosition together with the saved index of the
// matching position.
void CPositionAnchor::Serialize(CSerializer& serializer) const {
    serializer.WriteField(1, label);
    serializer.WriteField(2, offset);
}

void CPositionAnchor::Deserialize(CSerializer& serializer) {
    serializer.ReadField(1, label);
    serializer.ReadField(2, offset);
}

// Values are paired by field number, not by position. The calls are not in number order (72
// follows 1), and the loader reads fields 30 and 65 alone from a fresh reader, so each number must
// stay the same in both methods.
void CGameSaveState::Serialize(CSerializer& s) const {
    s.WriteField(1, autoModeAllowed);
    s.WriteField(72, autoMode);
    s.WriteField(19, autoIndicators);
    s.WriteField(2, skipAllowed);
    s.WriteField(73, commandSkip);
    s.WriteField(74, controlSkip);
    s.WriteField(36, macroFiles);
    s.WriteField(71, alreadyReadRecording);
    s.WriteField(3, caret);
    s.WriteField(4, callStack);
    s.WriteField(6, rightClickAllowed);
    s.WriteField(51, rightClickScript);
    s.WriteField(7, inRightClick);
    s.WriteField(8, rightClickNesting);
    s.WriteField(5, autoSaveMode);
    s.WriteField(9, debugMode);
    s.WriteField(39, debugLevel);
    s.WriteField(57, autoStopByClick);
    s.WriteField(58, autoStopByStop);
    s.WriteField(35, autoSyncChannels);
    s.WriteField(68, unreadSkip);
    s.WriteField(81, avoidPicture);
    s.WriteField(82, avoidWindowButton);
    s.WriteField(11, currentMessageLayer);
    s.WriteField(12, messageLayerStack);
    s.WriteField(63, defaultStyle);
    s.WriteField(13, tweensIn);
    s.WriteField(14, tweensOut);
    s.WriteField(59, tweensShow);
    s.WriteField(60, tweensHide);
    s.WriteField(15, hideAllowed);
    s.WriteField(16, hideLayers);
    // The backlog is written only when a writeBacklog callback is set; reading goes through
    // DecodeBacklogFields instead.
    if (writeBacklog) writeBacklog(s);
    s.WriteField(18, glyphs);
    s.WriteField(79, mouseAutoHide);
    s.WriteField(56, keyRepeatHandlers);
    s.WriteField(78, keyPressHandlers);
    // Slot i is written under kSlotFields[i], so that table needs an entry for every slot.
    for (size_t i = 0; i < slots.size(); ++i) s.WriteField(kSlotFields[i], slots[i]);
    s.WriteField(34, luaHooks.enterFrame);
    s.WriteField(38, luaHooks.clickWaitIn);
    s.WriteField(50, luaHooks.clickWaitOut);
    s.WriteField(69, luaHooks.save);
    s.WriteField(70, luaHooks.load);
    s.WriteField(80, luaHooks.debugSkipOut);
    s.WriteField(24, pageRecords);
    s.WriteField(25, pageFonts);
    s.WriteField(66, prohibitEarlier);
    s.WriteField(67, prohibitPage);
    s.WriteField(75, indentEarlier);
    s.WriteField(76, indentPage);
    s.WriteField(26, layerHistories);
    s.WriteField(53, effectTags);
    s.WriteField(28, musicHeld);
    // Tag and position are written only while music is held. Deserialize reads them regardless,
    // and the loader looks at them only when musicHeld is set.
    if (musicHeld) s.WriteField(29, musicTag);
    if (musicHeld) s.WriteField(kMusicPositionField, musicPosition);
    // The live engine key configuration and variables are written when their pointers are set;
    // otherwise the copies held in this object are written.
    s.WriteField(65, liveKeyConfig ? *liveKeyConfig : keyConfig);
    s.WriteField(30, liveVariables ? *liveVariables : variables);
    s.WriteField(64, hiddenMessageLayers);
    s.WriteField(kAnchorsField, anchors);
}

void CGameSaveState::Deserialize(CSerializer& s) {
    s.ReadField(1, autoModeAllowed);
    s.ReadField(72, autoMode);
    s.ReadField(19, autoIndicators);
    s.ReadField(2, skipAllowed);
    s.ReadField(73, commandSkip);
    s.ReadField(74, controlSkip);
    s.ReadField(36, macroFiles);
    s.ReadField(71, alreadyReadRecording);
    s.ReadField(3, caret);
    s.ReadField(4, callStack);
    s.ReadField(6, rightClickAllowed);
    s.ReadField(51, rightClickScript);
    s.ReadField(7, inRightClick);
    s.ReadField(8, rightClickNesting);
    s.ReadField(5, autoSaveMode);
    s.ReadField(9, debugMode);
    s.ReadField(39, debugLevel);
    s.ReadField(57, autoStopByClick);
    s.ReadField(58, autoStopByStop);
    s.ReadField(35, autoSyncChannels);
    s.ReadField(68, unreadSkip);
    s.ReadField(81, avoidPicture);
    s.ReadField(82, avoidWindowButton);
    s.ReadField(11, currentMessageLayer);
    s.ReadField(12, messageLayerStack);
    s.ReadField(63, defaultStyle);
    s.ReadField(13, tweensIn);
    s.ReadField(14, tweensOut);
    s.ReadField(59, tweensShow);
    s.ReadField(60, tweensHide);
    s.ReadField(15, hideAllowed);
    s.ReadField(16, hideLayers);
    // Decoded into the backlog member; ApplyGameSave later commits it to the engine through
    // CommitBacklogFields.
    DecodeBacklogFields(s, backlog);
    s.ReadField(18, glyphs);
    s.ReadField(79, mouseAutoHide);
    s.ReadField(56, keyRepeatHandlers);
    s.ReadField(78, keyPressHandlers);
    for (size_t i = 0; i < slots.size(); ++i) s.ReadField(kSlotFields[i], slots[i]);
    s.ReadField(34, luaHooks.enterFrame);
    s.ReadField(38, luaHooks.clickWaitIn);
    s.ReadField(50, luaHooks.clickWaitOut);
    s.ReadField(69, luaHooks.save);
    s.ReadField(70, luaHooks.load);
    s.ReadField(80, luaHooks.debugSkipOut);
    s.ReadField(24, pageRecords);
    s.ReadField(25, pageFonts);
    s.ReadField(66, prohibitEarlier);
    s.ReadField(67, prohibitPage);
    s.ReadField(75, indentEarlier);
    s.ReadField(76, indentPage);
    s.ReadField(26, layerHistories);
    s.ReadField(53, effectTags);
    s.ReadField(28, musicHeld);
    s.ReadField(29, musicTag);
    s.ReadField(kMusicPositionField, musicPosition);
    s.ReadField(65, keyConfig);
    s.ReadField(30, variables);
    s.ReadField(64, hiddenMessageLayers);
    // Anchor 0 belongs to the current position and anchor i+1 to call stack entry i; a shorter
    // list leaves the later positions without an anchor.
    s.ReadField(kAnchorsField, anchors);
}

}  // namespace korvane
