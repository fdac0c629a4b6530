// Input tags: keyconfig, mouse, ime. Only ime waits (until the entry is
// committed).
#include "base/text_number.h"
#include "display/stage.h"
#include "display/text_field_view.h"
#include "engine/korvane.h"
#include "engine/korvane_variables.h"
#include "engine/tag_attributes.h"
#include "fs/encoding.h"
#include "input/key_config.h"
#include "input/mouse_cursor.h"
#include "input/text_field.h"
#include "platform/input_device.h"
#include "text/freetype_text_renderer.h"

namespace korvane {
namespace {

// Puts the ime field on the stage as a UI control. The view asks `field`
// for the field every frame, so it never draws one already destroyed.
void ShowTextField(CStage& stage, CTextFieldView::FFieldSource field, CFreeTypeTextRenderer::FReport report) {
    auto text = std::make_shared<CFreeTypeTextRenderer>(std::move(report));
    stage.SetControl(CTextFieldView::kControlId,
                     std::make_shared<CTextFieldView>(stage.GetContext(), std::move(field), std::move(text)));
}

}  // namespace

// keyconfig: binds the keys of "keys" (comma-separated codes; 136 and 137
// are the wheel) to the engine role "role"; without "keys" the role is unbound.
void CKorvane::TagKeyConfig(CScriptBlock& command, bool) {
    if (!HasAttr(command, "role")) {
        ReportError(kLevelError, command, FromUtf8("roleパラメータが必要です。"));
        return;
    }
    std::vector<int32_t> codes;
    const std::string& keys = AttrText(command, "keys");
    size_t start = 0;
    while (!keys.empty() && start <= keys.size()) {
        size_t comma = keys.find(',', start);
        if (comma == std::string::npos) comma = keys.size();
        codes.push_back(DecimalInt(keys.substr(start, comma - start)));
        start = comma + 1;
    }
    m_keyConfig->SetRole(AttrInt(command, "role"), codes);
}

// mouse: moves the pointer ("left" and "top", window client pixels), hides
// or shows it ("hide"), and sets the auto-hide delay ("autohide", ms; 0 off).
void CKorvane::TagMouse(CScriptBlock& command, bool) {
    if (!m_inputDevice) return;
    if (HasAttr(command, "left") && HasAttr(command, "top")) {
        m_inputDevice->WarpMouse({AttrInt(command, "left"), AttrInt(command, "top")});
    }
    if (HasAttr(command, "hide")) m_cursor->SetHidden(AttrFlag(command, "hide"));
    if (HasAttr(command, "autohide")) m_cursor->SetAutoHideDelay(uint32_t(AttrInt(command, "autohide")), m_now);
}

// ime: opens a text entry whose text goes to the variable "varname" and
// waits until the player commits it with Enter. "type" "field" is a
// single-line field at left/top/width/height (game pixels); the entry
// printed into the current message layer comes with message layers.
void CKorvane::TagIme(CScriptBlock& command, bool) {
    if (!m_inputDevice) return;
    if (AttrText(command, "type") != "field") {
        // TODO: the input-method entry is printed into the current message
        // layer, which does not exist before text layers do.
        ReportError(kLevelWarning, command, "ime: only type=field is available");
        return;
    }
    TRect<int> rect = TRect<int>::FromSize(AttrInt(command, "left"), AttrInt(command, "top"),
                                           AttrInt(command, "width"), AttrInt(command, "height"));
    if (m_stage) {
        // Game pixels to window pixels through the stage's fit.
        const SStageLayout& layout = m_stage->GetLayout();
        rect = TRect<int>::FromSize(int(rect.left * layout.scale + layout.offsetX),
                                    int(rect.top * layout.scale + layout.offsetY), int(rect.width * layout.scale),
                                    int(rect.height * layout.scale));
    }
    m_textField = std::make_unique<CTextField>(*m_inputDevice);
    std::string variable = AttrText(command, "varname");
    m_textField->SetOnChange([this, variable](const std::string& utf8) {
        if (!variable.empty()) m_variables->SetString(variable, FromUtf8(utf8));
    });
    m_textField->SetOnCommit([this] {
        // The field goes at the next frame: this runs inside its own handler.
        PostCallback([this] {
            m_textField.reset();
            if (m_stage) m_stage->RemoveControl(CTextFieldView::kControlId);
        });
        PopState();
    });
    m_textField->Create(rect, ToUtf8(AttrText(command, "default")), m_now);
    if (m_stage) {
        ShowTextField(
            *m_stage, [this]() -> const CTextField* { return m_textField.get(); },
            [this](const std::string& message) { Log(kLevelWarning, FromUtf8(message)); });
    }
    if (m_caret.state != EState::Loading) SetState(EState::Waiting);
}

}  // namespace korvane
