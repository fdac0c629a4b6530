// CGameSaveState: everything a game save ("S") holds, decoded apart from the running engine.
#pragma once

#include <any>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/caret.h"
#include "engine/expr/korvane_variables.h"
#include "engine/lua_hooks.h"
#include "engine/reading_state.h"
#include "input/key_config.h"
#include "save/serializable.h"
#include "script/script_block.h"
#include "text/font_property.h"

namespace korvane {

// The auto-mode indicator of a message layer: 1 the set flag, 2 the layer.
class CIconInfo final : public ISerializable {
public:
    bool set = false;
    std::string layer;
    void Serialize(CSerializer& serializer) const override;
    void Deserialize(CSerializer& serializer) override;
};

// The click-wait glyphs of a message layer: 1 homing, 2 and 3 whether the
// line and the page glyph are set, 4 and 5 their layers, 6 and 7 the line
// glyph's offset, 8 and 9 the page glyph's (whole pixels), and 10 the
// message layer they belong to (each message layer has its own glyphs).
class CGlyphRecord final : public ISerializable {
public:
    bool homing = true;
    bool lineSet = false;
    bool pageSet = false;
    std::string layer;
    std::string pageLayer;
    int32_t left = 0;
    int32_t top = 0;
    int32_t pageLeft = 0;
    int32_t pageTop = 0;
    std::string messageLayer;
    void Serialize(CSerializer& serializer) const override;
    void Deserialize(CSerializer& serializer) override;
};

// Where a position stood relative to the label before it, so that a load can
// find the command again after the script was edited (field 100, one entry
// per position: the current one, then the call stack from the bottom).
class CPositionAnchor final : public ISerializable {
public:
    std::string label;   // empty: counted from the start of the file
    int32_t offset = 0;  // commands after the label's index
    void Serialize(CSerializer& serializer) const override;
    void Deserialize(CSerializer& serializer) override;
};

// The backlog's fields of a game save (62, 52, 61, 17, 37, 20, 31), decoded
// apart from the engine; a field the save lacks stays unset and leaves the
// engine's value. The pages (31) are checked by decoding them into a
// backlog of their own and are read into the engine's from the same bytes
// once the whole save decoded.
struct SBacklogSaveFields {
    std::optional<std::string> layer;                           // 62
    std::optional<bool> write;                                  // 52
    std::optional<bool> includeFont;                            // 61
    std::optional<bool> allowed;                                // 17
    std::optional<std::vector<std::string>> hideLayers;         // 37
    std::optional<std::map<std::string, std::string>> parents;  // 20
    bool hasPages = false;                                      // 31
};

// Reads the backlog's fields of the current object into `fields`; true
// (with the reader failed) when one of them is damaged, `fields` untouched.
bool DecodeBacklogFields(CSerializer& serializer, SBacklogSaveFields& fields);

using CTagList = std::vector<CScriptBlock>;
using CTweenRecordList = std::vector<std::any>;

// The fields of a game save in their writing order; numbers are the field
// numbers of the root object. Reading never touches the engine: a load
// decodes the whole file into one of these first, so a damaged or hostile
// file changes nothing. The backlog's fields (62, 52, 61, 17, 37, 20, 31) are
// written through `writeBacklog` at their place and read into `backlog`.
class CGameSaveState final : public ISerializable {
public:
    static constexpr uint32_t kAnchorsField = 100;
    static constexpr uint32_t kMusicPositionField = 101;

    bool autoModeAllowed = false;                      // 1
    bool autoMode = false;                             // 72
    std::map<std::string, CIconInfo> autoIndicators;   // 19
    bool skipAllowed = true;                           // 2
    bool commandSkip = false;                          // 73
    bool controlSkip = false;                          // 74
    std::vector<std::string> macroFiles;               // 36
    bool alreadyReadRecording = true;                  // 71
    CCaret caret;                                      // 3
    std::deque<CCaret> callStack;                      // 4
    bool rightClickAllowed = false;                    // 6
    std::string rightClickScript = "rclick.iet";       // 51
    bool inRightClick = false;                         // 7
    int32_t rightClickNesting = 0;                     // 8
    int32_t autoSaveMode = 0;                          // 5
    int32_t debugMode = 0;                             // 9
    int32_t debugLevel = 0;                            // 39
    bool autoStopByClick = true;                       // 57
    bool autoStopByStop = true;                        // 58
    std::vector<std::string> autoSyncChannels;         // 35
    bool unreadSkip = false;                           // 68
    std::string avoidPicture;                          // 81
    int32_t avoidWindowButton = 0;                     // 82
    std::string currentMessageLayer;                   // 11
    std::vector<std::string> messageLayerStack;        // 12
    CFontProperty defaultStyle;                        // 63
    std::map<std::string, CTweenRecordList> tweensIn;  // 13
    std::map<std::string, CTweenRecordList> tweensOut; // 14
    std::map<std::string, CTweenRecordList> tweensShow;  // 59
    std::map<std::string, CTweenRecordList> tweensHide;  // 60
    bool hideAllowed = false;                          // 15
    std::map<std::string, bool> hideLayers;            // 16
    std::vector<CGlyphRecord> glyphs;                  // 18
    int32_t mouseAutoHide = 0;                         // 79
    std::map<int32_t, CScriptBlock> keyRepeatHandlers; // 56
    std::map<int32_t, CScriptBlock> keyPressHandlers;  // 78
    // 40 to 49, 77, 33 in the order of ESystemEvent.
    std::array<CScriptBlock, kSystemEventCount> slots;
    SLuaHookNames luaHooks;                            // 34, 38, 50, 69, 70, 80
    std::map<std::string, CTagList> pageRecords;       // 24
    std::map<std::string, std::vector<CFontProperty>> pageFonts;  // 25
    std::map<std::string, CScriptBlock> prohibitEarlier;  // 66
    std::map<std::string, CScriptBlock> prohibitPage;     // 67
    std::map<std::string, CScriptBlock> indentEarlier;    // 75
    std::map<std::string, CScriptBlock> indentPage;       // 76
    std::map<std::string, CTagList> layerHistories;    // 26
    std::map<std::string, CScriptBlock> effectTags;    // 53
    bool musicHeld = false;                            // 28
    CScriptBlock musicTag;                             // 29
    // Where the looping music was: sample frames of its file from its
    // start (older saves: none, the music starts again from 0).
    int32_t musicPosition = 0;                         // 101
    CKeyConfig keyConfig;                              // 65
    CKorvaneVariables variables;                       // 30
    std::vector<std::string> hiddenMessageLayers;      // 64
    std::vector<CPositionAnchor> anchors;              // 100
    SBacklogSaveFields backlog;                        // read only; written through writeBacklog

    // Writing only: the backlog's fields (62 … 31; may be empty), and the
    // engine's own variables and key configuration in place of the two
    // members above, which only a read fills.
    std::function<void(CSerializer&)> writeBacklog;
    const CKorvaneVariables* liveVariables = nullptr;
    const CKeyConfig* liveKeyConfig = nullptr;

    void Serialize(CSerializer& serializer) const override;
    void Deserialize(CSerializer& serializer) override;
};

// Field numbers of the twelve system event slots, in ESystemEvent order.
inline constexpr std::array<uint32_t, kSystemEventCount> kSlotFields = {40, 41, 42, 43, 44, 45,
                                                                        46, 47, 48, 49, 77, 33};

}  // namespace korvane
