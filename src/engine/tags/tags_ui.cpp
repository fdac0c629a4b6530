// Slider and animation tags: slider, uidel, anime (animedel is lydel's
// handler). None of them waits.
#include <limits>

#include "display/anime_layer.h"
#include "display/image_layer.h"
#include "display/korvane_layer.h"
#include "display/layer_path.h"
#include "display/layer_properties.h"
#include "display/slider_layer.h"
#include "display/stage.h"
#include "display/text_field_view.h"
#include "engine/expr/korvane_variables.h"
#include "engine/expr/variant.h"
#include "engine/korvane.h"
#include "engine/tags/tag_attributes.h"
#include "fs/encoding.h"

namespace korvane {

namespace {

std::string ParametersMissing() { return FromUtf8("パラメータが不足しているか、間違っています。"); }
std::string FileNotFound() { return FromUtf8("指定されたファイルは見つからないか、非対応形式です。"); }
std::string AnimationNotFound() { return FromUtf8("指定されたアニメーションが見つかりません。"); }
std::string BadMode() { return FromUtf8("modeパラメータが不正です。"); }

CAttributeLookup LookupOf(const CScriptBlock& command) {
    return [&command](std::string_view name) { return command.FindAttribute(name); };
}

// The animation shown by the layer at `id`, on each page it has (the fore
// page, and the back page while an edit waits for the next flip).
std::vector<CAnimationLayer*> AnimationsAt(const std::shared_ptr<CKorvaneLayer>& layer) {
    std::vector<CAnimationLayer*> animations;
    if (!layer || layer->GetKind() != CLayerSet::kWrapper) return animations;
    auto* fore = dynamic_cast<CAnimationLayer*>(&layer->GetForePage());
    auto* back = dynamic_cast<CAnimationLayer*>(&layer->GetBackPage());
    if (fore) animations.push_back(fore);
    if (back && back != fore) animations.push_back(back);
    return animations;
}

}  // namespace

// slider: a slider bound to the integer variable "var_name", kept among
// the stage's UI controls under the number "id".
void CKorvane::TagSlider(CScriptBlock& command, bool) {
    if (!m_stage) return;
    const int32_t id = AttrInt(command, "id");
    const std::string varName = AttrText(command, "var_name");
    SSliderParams params;
    params.x = float(DecimalReal(AttrText(command, "x")));
    params.y = float(DecimalReal(AttrText(command, "y")));
    params.hasWidth = HasAttr(command, "width");
    params.hasHeight = HasAttr(command, "height");
    params.backgroundPath = AttrText(command, "background_path");
    params.controllerPath = AttrText(command, "controller_path");
    params.varMin = AttrInt(command, "var_min");
    params.varMax = AttrInt(command, "var_max");
    const CVariant* now = m_variables->Find(varName);
    params.varNow = now ? now->GetInt() : 0;
    params.onSlide = [this, varName](int32_t value) { m_variables->SetInt(varName, value); };
    auto slider = std::make_shared<CUISlider>(m_stage->GetContext(),
                                              [this](const std::string& file) { return BindImage(file); });
    // The ime field's id is the engine's own: a slider must not replace it.
    if (id == CTextFieldView::kControlId || slider->Init(params)) {
        ReportError(kLevelError, command, ParametersMissing());
        return;
    }
    m_stage->SetControl(id, std::move(slider));
}

// uidel: removes the slider "id"; an unknown id does nothing.
void CKorvane::TagUiDelete(CScriptBlock& command, bool) {
    const int32_t id = AttrInt(command, "id");
    if (!m_stage || id == CTextFieldView::kControlId) return;
    if (std::dynamic_pointer_cast<CUISlider>(m_stage->FindControl(id))) m_stage->RemoveControl(id);
}

std::shared_ptr<IDisplayObject> CKorvane::LoadAnimeFrame(const CScriptBlock& command) {
    std::shared_ptr<ISurface> image = BindImage(AttrText(command, "file"));
    if (!image) {
        ReportError(kLevelError, command, FileNotFound());
        return nullptr;
    }
    std::shared_ptr<ISurface> mask;
    if (HasAttr(command, "mask")) {
        mask = BindImage(AttrText(command, "mask"));
        if (!mask) {
            ReportError(kLevelError, command, FileNotFound());
            return nullptr;
        }
    }
    auto frame = std::make_shared<CLayer>(m_stage->GetContext());
    const float width = float(image->GetWidth());
    const float height = float(image->GetHeight());
    frame->SetImage(std::move(image));
    if (mask) frame->SetMask(std::move(mask));  // a mask of another size is left out
    frame->SetAnchorX(width / 2);
    frame->SetAnchorY(height / 2);
    ApplyCommonProperties(*frame, LookupOf(command));
    return frame;
}

// anime: "init" makes the animation layer at "id" with its first frame,
// "add" adds a frame at "time", "end" puts the end marker at "time".
void CKorvane::TagAnime(CScriptBlock& command, bool restoring) {
    if (!m_stage) return;
    const std::string& mode = AttrText(command, "mode");
    const std::string& id = AttrText(command, "id");
    CKorvaneLayer& root = *m_stage->GetRoot();
    if (m_debugSkipTarget >= 0) {
        // Fast-forward keeps the tree's shape without loading pictures.
        if (mode == "init") {
            std::vector<std::string> removed = CollectLayerPaths(root, id);
            root.SetChild(id, nullptr);
            if (!root.SetChild(id, root.NewGroup()) && !restoring) RecordLayerTag(command, removed);
        }
        return;
    }
    if (mode == "init") {
        std::shared_ptr<IDisplayObject> frame = LoadAnimeFrame(command);
        if (!frame) return;
        auto animation = std::make_shared<CAnimationLayer>();
        animation->Reset(std::move(frame));
        if (HasAttr(command, "loop")) animation->SetLoop(AttrInt(command, "loop"));
        std::vector<std::string> removed = CollectLayerPaths(root, id);
        root.SetChild(id, nullptr);  // nothing there is no error
        if (root.SetChild(id, CKorvaneLayer::CreateWrapper(m_stage->GetContext(), animation, false))) {
            ReportError(kLevelError, command, FromUtf8("指定されたレイヤーが見つかりません。"));
            return;
        }
        if (!restoring) RecordLayerTag(command, removed);
        return;
    }
    if (mode != "add" && mode != "end") {
        ReportError(kLevelError, command, BadMode());
        return;
    }
    std::shared_ptr<IDisplayObject> frame;
    if (mode == "add") {
        frame = LoadAnimeFrame(command);
        if (!frame) return;
    }
    std::vector<CAnimationLayer*> animations = AnimationsAt(FindTagLayer(id, false));
    if (animations.empty()) {
        ReportError(kLevelError, command, AnimationNotFound());
        return;
    }
    const int32_t time = AttrInt(command, "time");
    // A negative time is a time the clock never reaches.
    const uint32_t at = time < 0 ? std::numeric_limits<uint32_t>::max() : uint32_t(time);
    for (CAnimationLayer* animation : animations) animation->SetFrame(frame, at);
    if (!restoring) RecordLayerTag(command, {});
}

}  // namespace korvane
