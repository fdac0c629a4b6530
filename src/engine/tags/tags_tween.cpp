// Tween tags: lytween, lytweendel, tweenset, /tweenset. Only "lytween" with
// "sync" waits (and "/tweenset" when its set holds such a tween).
#include <map>
#include <optional>
#include <utility>

#include "display/korvane_layer.h"
#include "display/stage.h"
#include "display/tween_id_list.h"
#include "display/tween_set.h"
#include "display/tween_table.h"
#include "display/tween_tag.h"
#include "engine/korvane.h"
#include "engine/tags/tag_attributes.h"

namespace korvane {

struct STweenTagState {
    CTweenSet set;
    // Tweens of message layers, by name (their objects keep no list).
    std::map<std::string, CTweenIdList, std::less<>> messageLayerTweens;
    // A synchronised tween waits in the open set: "/tweenset" enters the
    // wait, since waiting at the tag would never reach the end of the set.
    bool setHasSync = false;
    // The interpreter waits for a synchronised tween.
    bool waiting = false;
};

namespace {

STweenTagState& TagState(std::shared_ptr<STweenTagState>& slot) {
    if (!slot) slot = std::make_shared<STweenTagState>();
    return *slot;
}

// What a tween tag's "id" names: "!" the root, "~name" a message layer,
// else a layer path.
struct STweenTarget {
    std::shared_ptr<IDisplayObject> object;
    CTweenIdList* tweens = nullptr;
};

STweenTarget ResolveTweenTarget(const CStage* stage, STweenTagState& state, const std::string& id) {
    if (!stage) return {};
    if (!id.empty() && id[0] == '~') {
        std::string name = id.substr(1);
        std::shared_ptr<IDisplayObject> message = stage->FindMessageLayer(name);
        if (!message) return {};
        return {message, &state.messageLayerTweens[name]};
    }
    std::shared_ptr<CKorvaneLayer> layer =
        id == "!" ? stage->GetRoot() : std::dynamic_pointer_cast<CKorvaneLayer>(stage->GetRoot()->FindChild(id));
    if (!layer) return {};
    return {layer, &layer->GetTweens()};
}

// How save data remembers the tag: itself, or a "lyprop" with the end value.
CScriptBlock TweenHistoryCommand(const CScriptBlock& command, const CLayerTweenRequest& request) {
    CTweenHistory history = TweenHistoryOf(request);
    if (history.keepTag) return command;
    CScriptBlock property("lyprop", command.GetLine());
    property.SetSpare(command.GetSpare());
    property.SetAttribute("id", request.target);
    property.SetAttribute(request.param, AttrText(command, history.valueAttribute));
    return property;
}

}  // namespace

void CKorvane::WaitForTween() {
    TagState(m_tweenTags).waiting = true;
    SetState(EState::Waiting);
}

void CKorvane::EndTweenWait() {
    STweenTagState& state = TagState(m_tweenTags);
    if (!state.waiting) return;
    state.waiting = false;
    if (m_caret.state == EState::Waiting) {
        SetState(EState::Running);
    } else if (m_caret.previousState == EState::Waiting) {
        // A modal state (hidden window, backlog) came over the wait: leaving
        // it must not return to a wait nothing will end.
        m_caret.previousState = EState::Running;
    }
}

// lytween: starts a tween on one property of a layer (or queues it in the
// open tween set); waits with "sync".
void CKorvane::TagLayerTween(CScriptBlock& command, bool restoring) {
    std::optional<CLayerTweenRequest> request =
        ReadLayerTweenTag([&command](std::string_view name) { return command.FindAttribute(name); });
    if (!request) return;
    STweenTagState& state = TagState(m_tweenTags);
    STweenTarget target = ResolveTweenTarget(m_stage.get(), state, request->target);
    if (!target.object) return;
    TTween<float>::CSetter setter = MakeTweenSetter(target.object, request->property);
    std::unique_ptr<TTween<float>> tween = MakeLayerTween(*request, setter);
    // Completions may run after the engine is gone (the table is process-wide).
    std::weak_ptr<STweenTagState> alive = m_tweenTags;
    switch (request->completion) {
        case ETweenCompletion::Sync:
            tween->SetCompletion([this, alive] {
                if (alive.lock()) EndTweenWait();
            });
            break;
        case ETweenCompletion::Delete:
            tween->SetCompletion([this, alive, id = request->target, line = command.GetLine()] {
                if (!alive.lock()) return;
                CScriptBlock deletion("lydel", line);
                deletion.SetAttribute("id", id);
                DeleteTagLayer(deletion, id, false);
            });
            break;
        case ETweenCompletion::EventHandler:
            tween->SetCompletion([this, alive, handler = command] {
                if (alive.lock()) RunOrDeferEventHandler(handler);
            });
            break;
        case ETweenCompletion::None: break;
    }
    bool sync = request->completion == ETweenCompletion::Sync;
    if (state.set.IsOpen()) {
        state.setHasSync = state.setHasSync || sync;
        state.set.Add(std::move(tween), request->target);
    } else {
        CTweenTable& table = CTweenTable::Global();
        setter(float(request->from));
        target.tweens->ForgetFinished(table);
        target.tweens->Add(table.Register(std::move(tween)));
        if (sync) WaitForTween();
    }
    if (!restoring) RecordLayerTag(TweenHistoryCommand(command, *request), {});
}

// lytweendel: every tween of the layer jumps to its end and runs its completion.
void CKorvane::TagLayerTweenDelete(CScriptBlock& command, bool) {
    const std::string& id = AttrText(command, "id");
    STweenTagState& state = TagState(m_tweenTags);
    if (!id.empty() && id[0] == '~') {
        // The list outlives the message layer: its tweens may still run.
        auto found = state.messageLayerTweens.find(std::string_view(id).substr(1));
        if (found != state.messageLayerTweens.end()) found->second.FinishAll(CTweenTable::Global());
        return;
    }
    // Held here: a completion may delete the layer from the tree.
    std::shared_ptr<CKorvaneLayer> layer = FindTagLayer(id, true);
    if (layer) layer->GetTweens().FinishAll(CTweenTable::Global());
}

// tweenset: later "lytween" tags queue their tweens until "/tweenset".
void CKorvane::TagTweenSet(CScriptBlock&, bool) {
    STweenTagState& state = TagState(m_tweenTags);
    if (state.set.Open()) state.setHasSync = false;
}

// /tweenset: starts the queued tweens one after another as one tween.
void CKorvane::TagTweenSetEnd(CScriptBlock&, bool) {
    STweenTagState& state = TagState(m_tweenTags);
    std::optional<CTweenSet::CClosed> closed = state.set.Close(CTweenTable::Global());
    if (!closed) return;
    for (const std::string& id : closed->targets) {
        STweenTarget target = ResolveTweenTarget(m_stage.get(), state, id);
        if (target.tweens) target.tweens->Add(closed->id);
    }
    if (std::exchange(state.setHasSync, false)) WaitForTween();
}

}  // namespace korvane
