// Layer event tags: lyevent, and the layer forms of setonclick,
// setonrollover, setonrollout, setondragin, setondrag, setondragout and
// delonclick … delondragout (reached through the shared registration
// handlers of tags_reading.cpp). None of them waits.
#include <string_view>

#include "display/korvane_layer.h"
#include "display/layer_event.h"
#include "display/layer_properties.h"
#include "engine/korvane.h"
#include "engine/tags/tag_attributes.h"
#include "fs/encoding.h"

namespace korvane {

namespace {

constexpr std::string_view kSetOnPrefix = "seton";
constexpr std::string_view kDelOnPrefix = "delon";

// "setonclick" → click; −1 when the name has another prefix or event.
int EventTypeOfTag(std::string_view name, std::string_view prefix) {
    if (name.substr(0, prefix.size()) != prefix) return -1;
    return EventTypeFromName(name.substr(prefix.size()));
}

}  // namespace

// lyevent: stores, clears, enables or disables a layer's handler for one
// pointer event; the handler runs a copy of this tag as an event handler.
void CKorvane::TagLayerEvent(CScriptBlock& command, bool restoring) {
    std::shared_ptr<CKorvaneLayer> layer = FindTagLayer(AttrText(command, "id"), false);
    if (!layer) {
        ReportError(kLevelError, command, FromUtf8("指定されたレイヤーが見つかりません。"));
        return;
    }
    int type = EventTypeFromName(AttrText(command, "type"));
    bool penetration = EventPenetration(type, command.FindAttribute("penetration"));
    auto run = [this, handler = command]() { RunOrDeferEventHandler(handler); };
    if (ApplyLayerEvent(*layer, type, AttrText(command, "mode"), run, penetration)) return;
    if (!restoring) RecordLayerTag(command, {});
}

// setonclick … setondragout with "id": the layer's handler for the event of
// the tag's name (nothing happens when the layer does not exist).
void CKorvane::TagSetOnLayerEvent(CScriptBlock& command, bool restoring) {
    std::shared_ptr<CKorvaneLayer> layer = FindTagLayer(AttrText(command, "id"), false);
    int type = EventTypeOfTag(command.GetName(), kSetOnPrefix);
    if (!layer || type < 0) return;
    bool penetration = EventPenetration(type, command.FindAttribute("penetration"));
    auto run = [this, handler = command]() { RunOrDeferEventHandler(handler); };
    ApplyLayerEvent(*layer, type, "init", run, penetration);
    if (!restoring) RecordLayerTag(command, {});
}

// delonclick … delondragout with "id": clears the layer's handler.
void CKorvane::TagDelOnLayerEvent(CScriptBlock& command, bool restoring) {
    std::shared_ptr<CKorvaneLayer> layer = FindTagLayer(AttrText(command, "id"), false);
    int type = EventTypeOfTag(command.GetName(), kDelOnPrefix);
    if (!layer || type < 0) return;
    ApplyLayerEvent(*layer, type, "reset", nullptr, true);
    if (!restoring) RecordLayerTag(command, {});
}

}  // namespace korvane
