// Input tags: keyconfig, mouse, ime. Only ime waits (until the entry is
// committed).
#include "base/text_number.h"
#include "display/stage.h"
#include "display/text_field_view.h"
#include "engine/korvane.h"
#include "engine/expr/korvane_variables.h"
#include "engine/tags/tag_attributes.h"
#include "fs/encoding.h"
#include "input/ime.h"
#include "input/key_config.h"
#include "input/mouse_cursor.h"
#include "input/text_field.h"
#include "platform/input_device.h"
#include "text/freetype_text_renderer.h"
#include "text/text_chars.h"
#include "text/text_layer.h"

namespace korvane {
namespace {

// Puts the ime field on the stage as a UI control. The view asks `field`
// for the field every frame, so it never draws one already destroyed.
void ShowTextField(CStage& stage, CTextFieldView::FFieldSource field, CFreeTypeTextRenderer::FReport report) {
    auto text = std::make_shared<CFreeTypeTextRenderer>(std::move(report));
    stage.SetControl(CTextFieldView::kControlId,
                     std::make_shared<CTextFieldView>(stage.GetContext(), std::move(field), std::move(text)));
}

// The printed entry's view of a message layer: each print is shown at once.
class CMessageLayerImeView final : public IImeView {
public:
    explicit CMessageLayerImeView(std::shared_ptr<CTextLayer> layer) : m_layer(std::move(layer)) {}

    void ClearPageNow() override { m_layer->ClearPageNow(); }
    void Print(const std::string& utf8, bool underline) override {
        const std::string text = m_layer->GetCharset() == kTextUtf8 ? utf8 : FromUtf8(utf8);
        if (underline) {
            const STextStyle saved = m_layer->GetStyle();
            STextStyle underlined = saved;
            underlined.styleFlags |= kStyleUnderline;
            m_layer->SetStyle(underlined);
            m_layer->Print(text);
            m_layer->SetStyle(saved);
        } else {
            m_layer->Print(text);
        }
        m_layer->ShowPending({}, true);
    }
    void NewLine() override { m_layer->NewLine(false); }

private:
    std::shared_ptr<CTextLayer> m_layer;
};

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

// ime: a line of text entry; the variable "varname" follows the text and the
// script waits until the player commits it with Enter. "type" "field" is a
// single-line field at left/top/width/height (game pixels); otherwise the
// entry is printed into the current message layer.
void CKorvane::TagIme(CScriptBlock& command, bool) {
    if (!m_inputDevice) return;
    const bool field = AttrText(command, "type") == "field";
    if (!field && !CurrentTextLayer()) {
        ReportError(kLevelError, command, FromUtf8("メッセージレイヤーがありません。chgmsgタグで作成してください。"));
        return;
    }
    std::string variable = AttrText(command, "varname");
    auto onChange = [this, variable](const std::string& utf8) {
        if (!variable.empty()) m_variables->SetString(variable, FromUtf8(utf8));
    };
    // Entries are numbered so that a commit ends its own entry and older
    // ones, never one a later tag (in the same frame) has started.
    const uint32_t generation = ++m_textEntryCount;
    auto onCommit = [this, generation] {
        // The entry goes at the next frame: this runs inside its own handler.
        PostCallback([this, generation] { EndTextEntries(generation); });
        PopState();
    };
    const std::string text = ToUtf8(AttrText(command, "default"));
    if (field) {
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
        m_textField->SetOnChange(onChange);
        m_textField->SetOnCommit(onCommit);
        m_textField->Create(rect, text, m_now);
        m_fieldGeneration = generation;
        if (m_stage) {
            ShowTextField(
                *m_stage, [this]() -> const CTextField* { return m_textField.get(); },
                [this](const std::string& message) { Log(kLevelWarning, FromUtf8(message)); });
        }
    } else {
        m_ime.reset();
        m_ime = std::make_unique<CIme>(*m_inputDevice);
        m_ime->SetOnChange(onChange);
        m_ime->SetOnCommit(onCommit);
        m_ime->Start(std::make_shared<CMessageLayerImeView>(CurrentTextLayer()), text);
        m_imeGeneration = generation;
    }
    if (m_caret.state != EState::Loading) SetState(EState::Waiting);
}

void CKorvane::EndTextEntries(uint32_t generation) {
    if (m_textField && m_fieldGeneration <= generation) {
        m_textField.reset();
        if (m_stage) m_stage->RemoveControl(CTextFieldView::kControlId);
    }
    if (m_ime && m_imeGeneration <= generation) m_ime.reset();
}

}  // namespace korvane
