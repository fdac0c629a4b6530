// Transition and pixel filter tags: trans, lyedit. "trans" with type 1 or 2
// waits until the transition ends (or is clicked away, see "input").
#include <algorithm>
#include <cstring>

#include "display/korvane_layer.h"
#include "display/layer_properties.h"
#include "display/stage.h"
#include "display/stage_transition.h"
#include "display/tween.h"
#include "display/tween_table.h"
#include "engine/korvane.h"
#include "engine/tags/tag_attributes.h"
#include "fs/charset.h"
#include "fs/encoding.h"
#include "fs/file_factory.h"
#include "gfx/blend.h"
#include "gfx/image_loaders.h"
#include "gfx/pixel_filters.h"
#include "gfx/surface_manager.h"

namespace korvane {
namespace {

std::string LayerNotFound() { return FromUtf8("指定されたレイヤーが見つかりません。"); }
std::string NoSurface() { return FromUtf8("このレイヤーにはサーフェイスがありません。"); }
std::string NoPixels() { return FromUtf8("このレイヤーはピクセル操作できません。"); }
std::string FileNotFound() { return FromUtf8("指定されたファイルは見つからないか、非対応形式です。"); }
std::string BlendEconomized() {
    return FromUtf8("この画像は別のレイヤーに economize=\"1\" で読み込まれているため、使用できません。");
}
std::string RuleUnreadable() { return FromUtf8("エクスターナルトランジション用のルール画像が読み込めません。"); }
std::string RuleNotGray() {
    return FromUtf8("エクスターナルトランジション用のルール画像のフォーマットがグレースケールではありません。");
}

// Images whose pixels live only on the GPU cannot be filtered.
bool HasCpuPixels(const ISurface& surface) {
    return surface.GetWidth() > 0 && surface.GetHeight() > 0 && surface.GetRow(0) != nullptr;
}

// The rule image, read straight through the image loaders: it is copied or
// tiled into the stage's rule surface, so the surface cache gains nothing.
std::shared_ptr<ISurface> LoadRule(IGraphicsRenderer& renderer, const std::string& name) {
    std::shared_ptr<ISurface> surface = renderer.CreateSurface();
    CImageLoaders loaders(std::make_shared<CKorvanePackFileFactory>());
    CImageMetadata metadata;
    if (!surface || loaders.Load(*surface, name, metadata)) return nullptr;
    return surface;
}

// A copy of `image` of the same size and kind; null when it cannot be made.
std::shared_ptr<ISurface> CopyImage(IGraphicsRenderer& renderer, const ISurface& image) {
    std::shared_ptr<ISurface> copy = renderer.CreateSurface();
    if (!copy || copy->Create(image.GetWidth(), image.GetHeight(), image.GetPixelBits(), image.GetTag())) {
        return nullptr;
    }
    const size_t rowBytes = size_t(image.GetWidth()) * size_t(image.GetBytesPerPixel());
    for (int y = 0; y < image.GetHeight(); ++y) {
        const uint8_t* source = image.GetRow(y);
        uint8_t* row = copy->GetRow(y);
        if (!source || !row) return nullptr;
        std::memcpy(row, source, rowBytes);
    }
    return copy;
}

bool IsFilterMode(const std::string& mode) {
    return mode == "negative" || mode == "gray" || mode == "sepia" || mode == "add" || mode == "multiply" ||
           mode == "blend";
}

}  // namespace

CStageTransition* CKorvane::Transition() {
    if (!m_stage) return nullptr;
    // A new stage (a new renderer) needs its own transition.
    if (!m_transition || m_stage->GetTransition() != m_transition) {
        m_transition = std::make_shared<CStageTransition>(*m_stage);
        m_stage->SetTransition(m_transition);
        m_transitionTween = 0;
    }
    return m_transition.get();
}

void CKorvane::EndTransition() {
    m_transitionTween = 0;
    if (CStageTransition* transition = Transition()) transition->Finish();
    if (!m_transitionWaiting) return;
    m_transitionWaiting = false;
    const auto waits = [](EState state) { return state == EState::SkippableTransition || state == EState::Waiting; };
    if (waits(m_caret.state)) {
        SetState(EState::Running);
    } else if (waits(m_caret.previousState)) {
        // A modal state came over the wait: leaving it must not return to a
        // wait nothing will end.
        m_caret.previousState = EState::Running;
    }
}

void CKorvane::ResetTransition() {
    if (m_stage && m_transition && m_stage->GetTransition() == m_transition) m_stage->SetTransition(nullptr);
    m_transition.reset();
    m_transitionTween = 0;
    m_transitionWaiting = false;
}

bool CKorvane::FinishRunningTransition() {
    if (!m_transition || !m_transition->IsRunning()) return false;
    CTweenTable& table = CTweenTable::Global();
    if (m_transitionTween != 0 && table.Contains(m_transitionTween)) table.Finish(m_transitionTween);
    // A tween that vanished without its completion (the table was cleared).
    if (m_transition->IsRunning()) EndTransition();
    return true;
}

// trans: shows the back pages through a cross-fade (1) or a rule (2), or at
// once (0); types 1 and 2 wait. Nothing happens during a debug skip.
void CKorvane::TagTransition(CScriptBlock& command, bool) {
    if (m_debugSkipTarget >= 0 || !m_stage) return;
    const std::string& type = AttrText(command, "type");
    if (type == "0") {
        if (!FinishRunningTransition()) EndTransition();
        return;
    }
    if (type != "1" && type != "2") return;
    std::shared_ptr<ISurface> rule;
    if (type == "2") {
        rule = LoadRule(m_stage->GetRenderer(), AttrText(command, "rule"));
        if (!rule) return ReportError(kLevelError, command, RuleUnreadable());
        if (rule->GetPixelBits() != ISurface::kPixelBits8) return ReportError(kLevelError, command, RuleNotGray());
    }
    FinishRunningTransition();  // an earlier transition shows its end first
    const int time = AttrInt(command, "time");
    if (time <= 0) {
        // A tween needs a frame to start and one to end: committing now lets
        // the very next frame show the new picture, with nothing to wait for.
        EndTransition();
        return;
    }
    CStageTransition& transition = *Transition();
    std::weak_ptr<CStageTransition> weak = m_transition;
    std::unique_ptr<ITween> tween;
    if (type == "1") {
        transition.StartCrossFade();
        auto fade = std::make_unique<TTween<float>>(
            [weak](float alpha) {
                if (auto alive = weak.lock()) alive->SetAlpha(alpha);
            },
            0.0, 1.0, time);
        // The engine holds the transition: alive means the engine is too.
        fade->SetCompletion([this, weak] {
            if (auto alive = weak.lock(); alive && alive == m_transition && alive->IsRunning()) EndTransition();
        });
        tween = std::move(fade);
    } else {
        if (transition.SetRule(rule)) return ReportError(kLevelError, command, RuleUnreadable());
        transition.StartRule(AttrInt(command, "vague"));
        const int vague = transition.GetVague();
        auto sweep = std::make_unique<TTween<int>>(
            [weak](int step) {
                if (auto alive = weak.lock()) alive->SetStep(step);
            },
            double(-vague), double(vague + 255), time);
        sweep->SetCompletion([this, weak] {
            if (auto alive = weak.lock(); alive && alive == m_transition && alive->IsRunning()) EndTransition();
        });
        tween = std::move(sweep);
    }
    m_transitionTween = CTweenTable::Global().Register(std::move(tween));
    m_transitionWaiting = true;
    const std::string& input = AttrText(command, "input");
    const bool interruptible = input == "0" ? false : input == "2" ? IsSkipping() : true;
    SetState(interruptible ? EState::SkippableTransition : EState::Waiting);
}

// lyedit: rewrites the pixels of a layer's image with a filter; a shared
// image is copied first so its other users keep it. Does not wait.
void CKorvane::TagLayerEdit(CScriptBlock& command, bool restoring) {
    std::shared_ptr<CKorvaneLayer> layer = FindTagLayer(AttrText(command, "id"), false);
    if (!layer) return ReportError(kLevelError, command, LayerNotFound());
    std::shared_ptr<ISurface> image = layer->GetImage();
    if (!image) return ReportError(kLevelError, command, NoSurface());
    if (!HasCpuPixels(*image)) return ReportError(kLevelError, command, NoPixels());
    const std::string& mode = AttrText(command, "mode");
    if (!IsFilterMode(mode)) return;
    std::shared_ptr<ISurface> source;
    if (mode == "blend") {
        source = BindImage(AttrText(command, "file"));
        if (!source) return ReportError(kLevelError, command, FileNotFound());
        if (!HasCpuPixels(*source)) return ReportError(kLevelError, command, BlendEconomized());
    }
    if (m_surfaces && m_surfaces->GetBindCount(image.get()) > 0) {
        std::shared_ptr<ISurface> copy = CopyImage(m_stage->GetRenderer(), *image);
        if (!copy) return ReportError(kLevelError, command, NoPixels());
        std::shared_ptr<ISurface> mask = layer->GetMask();
        layer->SetImage(copy);  // drops the mask, given back below
        if (mask) layer->SetMask(mask);
        image = std::move(copy);
    }
    bool colourOpaque = false;
    const uint32_t colour = ParseScriptColour(AttrText(command, "color"), colourOpaque);
    if (mode == "negative") ApplyNegativeFilter(*image);
    if (mode == "gray") ApplyGrayFilter(*image);
    if (mode == "sepia") ApplySepiaFilter(*image);
    if (mode == "add") ApplyAddFilter(*image, colour);
    if (mode == "multiply") ApplyMultiplyFilter(*image, colour);
    if (mode == "blend") {
        BlendSurface(*image, *source, {AttrInt(command, "left"), AttrInt(command, "top")}, SBlendOptions{});
    }
    layer->AddDirty(kDirtyContent);
    if (!restoring) RecordLayerTag(command, {});
}

}  // namespace korvane
