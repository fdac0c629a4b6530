// The engine's message layers: each layer's font stack, tween lists, glyph record and page record.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "script/script_block.h"
#include "text/text_layer.h"
#include "text/text_style.h"

namespace korvane {

// Where the click-wait glyphs come from ("glyph" tag): the line-wait and
// the page-wait glyph layers with their offsets, and whether the glyph
// follows the end of the text.
struct SGlyphInfo {
    std::string layer;
    float left = 0;
    float top = 0;
    std::string pageLayer;
    float pageLeft = 0;
    float pageTop = 0;
    bool homing = true;
};

struct SMessageLayerState {
    std::shared_ptr<CTextLayer> layer;
    std::vector<STextStyle> fontStack;  // the top is the layer's style
    // "in", "out", "show", "hide".
    std::map<std::string, CTextLayer::CTweenList> tweenLists;
    SGlyphInfo glyph;
    // The text tags of the current page, replayed when a save is loaded.
    std::vector<CScriptBlock> pageRecord;
    // The font stack as it stood when the current page began.
    std::vector<STextStyle> pageFontStack;
    // The last "prohibit" and the last "indent" or "wordparts" tag of the
    // earlier pages and of the current one (an empty name: none).
    CScriptBlock prohibitEarlier;
    CScriptBlock prohibitPage;
    CScriptBlock indentEarlier;
    CScriptBlock indentPage;
};

class CMessageLayers {
public:
    // The record "fontdefault" edits; faces in the engine character set.
    STextStyle defaultStyle;
    std::map<std::string, SMessageLayerState> layers;
    std::string current;  // empty: none yet
    std::vector<std::string> stack;  // "chgmsg" pushes, "/chgmsg" pops
    // The open ruby group.
    bool rubyOpen = false;
    std::string rubyBase;
    std::string rubyText;

    SMessageLayerState* Current() {
        auto found = layers.find(current);
        return found == layers.end() ? nullptr : &found->second;
    }
    // Appends `command` to the current layer's page record.
    void Record(const CScriptBlock& command) {
        if (SMessageLayerState* state = Current()) state->pageRecord.push_back(command);
    }
};

}  // namespace korvane
