// var functions on what is shown and heard: get_message_layer_width, get_message_layer_height, get_message_tags, get_backlog_size, get_backlog_tags, get_layer_info, get_sound_info.
#include <cmath>
#include <optional>
#include <string>

#include "engine/vars/text_split.h"
#include "engine/vars/var_call.h"

namespace korvane {

namespace {

// Fractions are cut toward zero; values beyond 32 bits saturate.
int32_t Truncated(double value) {
    // NaN gives 0. Otherwise 2.9 gives 2 and -2.9 gives -2, while 3e9 is clamped to INT32_MAX.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return int32_t(value);
}

// When there is no current message layer, the variable is left unchanged.
void MessageLayerWidth(CVarCall& call) {
    if (std::optional<SSizeF> size = call.Host().CurrentMessageLayerSize()) {
        call.Store().SetInt(call.Name(), Truncated(size->width));
    }
}

void MessageLayerHeight(CVarCall& call) {
    if (std::optional<SSizeF> size = call.Host().CurrentMessageLayerSize()) {
        call.Store().SetInt(call.Name(), Truncated(size->height));
    }
}

// Entries are numbered from 0, with the font tags first when allfont is set: 2 fonts and 3 tags
// give NAME.0 to NAME.4 and NAME.size = 5, while without allfont they give NAME.0 to NAME.2 and a
// size of 3.
void WriteTagRecord(CVarCall& call, const STagRecord& record) {
    int32_t count = 0;
    auto write = [&](const CScriptBlock& tag) {
        call.Store().SetString(call.Member(std::to_string(count++)), TagDataText(tag));
    };
    if (call.IsSet("allfont")) {
        for (const CScriptBlock& font : record.fontStates) write(font);
    }
    for (const CScriptBlock& tag : record.tags) write(tag);
    call.Store().SetInt(call.Member("size"), count);
}

void GetMessageTags(CVarCall& call) {
    // An unknown layer id writes nothing, not even a size.
    if (std::optional<STagRecord> record = call.Host().MessageLayerTags(call.Text("id"))) WriteTagRecord(call, *record);
}

void GetBacklogSize(CVarCall& call) { call.Store().SetInt(call.Name(), call.Host().BacklogPageCount()); }

void GetBacklogTags(CVarCall& call) {
    int32_t page = call.Int("page");
    // Out-of-range pages are dropped before the host is asked, and nothing is written for them.
    if (page < 0 || page >= call.Host().BacklogPageCount()) return;
    if (std::optional<STagRecord> record = call.Host().BacklogPageTags(page)) WriteTagRecord(call, *record);
}

// The thirteen properties under `prefix` ("NAME." or "NAME.k.").
void WriteLayerProperties(CKorvaneVariables& store, const std::string& prefix, const SLayerInfo& layer) {
    // Each value is truncated to an integer on writing, so an alpha of 127.5 is stored as 127.
    const struct {
        std::string_view name;
        double value;
    } properties[] = {
        {"left", layer.left},
        {"top", layer.top},
        {"width", layer.width},
        {"height", layer.height},
        {"alpha", layer.alpha},
        {"xscale", layer.xscale},
        {"yscale", layer.yscale},
        {"rotate", layer.rotate},
        {"layermode", layer.layermode},
        {"negative", layer.negative},
        {"grayscale", layer.grayscale},
        {"colormultiply", layer.colormultiply},
        {"visible", layer.visible},
    };
    for (const auto& property : properties) {
        store.SetInt(prefix + std::string(property.name), Truncated(property.value));
    }
}

void GetLayerInfo(CVarCall& call) {
    CKorvaneVariables& store = call.Store();
    // With an id, the properties go directly under "NAME." (NAME.left and so on), with no id entry
    // and no size; an unknown id writes nothing.
    if (call.Has("id")) {
        if (std::optional<SLayerInfo> layer = call.Host().FindLayer(call.Text("id"))) {
            WriteLayerProperties(store, call.Member(""), *layer);
        }
        return;
    }
    // In "map" style, entries are keyed by the layer id (NAME.ui.btn.left); in any other style
    // they are keyed by position (NAME.0.left).
    bool byId = call.Text("style") == "map";
    int32_t count = 0;
    for (const SLayerInfo& layer : call.Host().ListLayers()) {
        std::string prefix = call.Member(byId ? layer.id : std::to_string(count)) + ".";
        store.SetString(prefix + "id", layer.id);
        WriteLayerProperties(store, prefix, layer);
        ++count;
    }
    // The size is written even when there are no layers (0).
    store.SetInt(call.Member("size"), count);
}

void GetSoundInfo(CVarCall& call) {
    CKorvaneVariables& store = call.Store();
    if (call.Has("id")) {
        // With an id, playing is always written, as 0 for an unknown sound, but gain and pan are
        // written only when the sound exists.
        std::optional<SSoundInfo> sound = call.Host().FindSound(call.Text("id"));
        store.SetInt(call.Member("playing"), sound && sound->playing ? 1 : 0);
        if (sound) {
            store.SetInt(call.Member("gain"), sound->gain);
            store.SetInt(call.Member("pan"), sound->pan);
        }
        return;
    }
    int32_t count = 0;
    // In the list form, each sound's entries go under NAME.k. in the order ListSounds returns
    // them.
    for (const SSoundInfo& sound : call.Host().ListSounds()) {
        std::string prefix = call.Member(std::to_string(count++)) + ".";
        store.SetString(prefix + "id", sound.id);
        store.SetInt(prefix + "playing", sound.playing ? 1 : 0);
        store.SetInt(prefix + "gain", sound.gain);
        store.SetInt(prefix + "pan", sound.pan);
    }
    store.SetInt(call.Member("size"), count);
}

// The names scripts use to call each function of this group.
constexpr SVarFunction kFunctions[] = {
    {"get_message_layer_width", MessageLayerWidth},
    {"get_message_layer_height", MessageLayerHeight},
    {"get_message_tags", GetMessageTags},
    {"get_backlog_size", GetBacklogSize},
    {"get_backlog_tags", GetBacklogTags},
    {"get_layer_info", GetLayerInfo},
    {"get_sound_info", GetSoundInfo},
};

}  // namespace

std::span<const SVarFunction> VarDisplayFunctions() { return kFunctions; }

}  // namespace korvane
