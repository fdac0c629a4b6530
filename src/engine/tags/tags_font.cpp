// Font tags: the default text style and each message layer's style stack.
#include "engine/korvane.h"
#include "engine/message_layers.h"
#include "engine/tags/tag_attributes.h"
#include "fs/encoding.h"
#include "text/font_property.h"

namespace korvane {

namespace {

// The record with the attributes `command` carries applied.
STextStyle Edited(const STextStyle& style, const CScriptBlock& command) {
    // Only the attributes the command carries are applied; the lookup gives nullopt for the rest,
    // so those keep the incoming style's values.
    CFontProperty property(style);
    property.SetFromAttributes([&command](std::string_view name) -> std::optional<std::string> {
        const std::string* value = command.FindAttribute(name);
        return value ? std::optional<std::string>(*value) : std::nullopt;
    });
    return property.style;
}

}  // namespace

void CKorvane::TagFontDefault(CScriptBlock& command, bool) {
    // Only the shared default changes; the layers keep their current style until a fontinit.
    m_messages->defaultStyle = Edited(m_messages->defaultStyle, command);
}

void CKorvane::TagFontInit(CScriptBlock& command, bool restoring) {
    SMessageLayerState* state = MessageLayerFor(command);
    if (!state) return;
    state->layer->SetStyle(m_messages->defaultStyle);
    // The stack restarts with the default as its only entry; fontend never pops below this bottom
    // entry.
    state->fontStack.assign(1, m_messages->defaultStyle);
    RecordText(command, restoring);
}

void CKorvane::TagFont(CScriptBlock& command, bool restoring) {
    SMessageLayerState* state = MessageLayerFor(command);
    if (!state) return;
    const STextStyle style = Edited(state->layer->GetStyle(), command);
    state->layer->SetStyle(style);
    // With "stack" set to "0" the top entry is overwritten: from [D, A], the stack becomes [D,
    // A'], and one fontend returns to D.
    if (state->fontStack.empty() || AttrText(command, "stack") != "0") {
        state->fontStack.push_back(style);
    } else {
        state->fontStack.back() = style;
    }
    RecordText(command, restoring);
}

void CKorvane::TagFontEnd(CScriptBlock& command, bool restoring) {
    SMessageLayerState* state = MessageLayerFor(command);
    if (!state) return;
    // A fontend without a matching font is logged at trace level, leaves the style unchanged and
    // is not recorded.
    if (state->fontStack.size() < 2) {
        Log(kLevelTrace, FromUtf8("対になるfontタグが見つかりません。"));
        return;
    }
    state->fontStack.pop_back();
    state->layer->SetStyle(state->fontStack.back());
    RecordText(command, restoring);
}

}  // namespace korvane
