// The engine core as the var tag's host.
#include "engine/vars/korvane_var_host.h"

#include <ctime>

#include "display/korvane_layer.h"
#include "display/stage.h"
#include "engine/engine_shell.h"
#include "engine/korvane.h"
#include "media/sound_manager.h"
#include "text/installed_fonts.h"
#include "engine/expr/korvane_variables.h"
#include "engine/message_layers.h"
#include "text/backlog.h"
#include "text/font_property.h"
#include "text/text_layer.h"

namespace korvane {

// Var tag reads and writes go to the engine's own store, so they share variables with the running
// scripts.
CKorvaneVariables& CKorvaneVarHost::Variables() { return m_engine.Variables(); }

// The engine's ReportError takes a std::string, so the view is copied here.
void CKorvaneVarHost::ReportError(int level, const CScriptBlock& command, std::string_view message) {
    m_engine.ReportError(level, command, std::string(message));
}

// Seconds since the epoch as std::time gives them; a failing clock yields -1, which is passed on
// unchanged.
int64_t CKorvaneVarHost::UnixTimeNow() { return int64_t(std::time(nullptr)); }

// Each of these start-up values is copied from the engine configuration on every call.
std::string CKorvaneVarHost::GameDataPath() { return m_engine.Config().gameDataPath; }
std::string CKorvaneVarHost::SaveDataPath() { return m_engine.Config().saveDataPath; }
std::map<std::string, std::string> CKorvaneVarHost::ApplicationArguments() { return m_engine.Config().arguments; }
// The configured width and height, not the current window size.
SSize CKorvaneVarHost::LogicalScreenSize() { return {m_engine.Config().width, m_engine.Config().height}; }

// The size of the text on the current page.
std::optional<SSizeF> CKorvaneVarHost::CurrentMessageLayerSize() {
    // Without a current text layer the answer is "absent", not a size of zero.
    const std::shared_ptr<CTextLayer> layer = m_engine.CurrentTextLayer();
    if (!layer) return std::nullopt;
    return SSizeF{layer->GetTextWidth(), layer->GetTextHeight()};
}

// The page record of message layer `layerId`, its font stack as "font" tags.
namespace {

// A page record with its font stack as "font" tags.
STagRecord MakeTagRecord(const std::vector<STextStyle>& fontStack, const std::vector<CScriptBlock>& tags) {
    // The record lists one "font" tag per style on the stack, bottom first, followed by the page's
    // own tags.
    STagRecord record;
    for (const STextStyle& style : fontStack) {
        CScriptBlock font("font", 0);
        // The style's attributes are found by writing it as font-property text and parsing that
        // text back into name/value pairs.
        for (auto& [name, value] : CFontProperty::ParseText(CFontProperty(style).ToText())) {
            font.SetAttribute(name, value);
        }
        record.fontStates.push_back(std::move(font));
    }
    record.tags = tags;
    return record;
}

}  // namespace

// The page record of message layer `layerId`.
std::optional<STagRecord> CKorvaneVarHost::MessageLayerTags(std::string_view layerId) {
    // Message layers are keyed by id; an unknown id answers "absent".
    const auto& layers = m_engine.MessageLayers().layers;
    const auto found = layers.find(std::string(layerId));
    if (found == layers.end()) return std::nullopt;
    return MakeTagRecord(found->second.fontStack, found->second.pageRecord);
}

// The backlog's size_t count is narrowed to the 32-bit count the var functions use.
int32_t CKorvaneVarHost::BacklogPageCount() { return int32_t(m_engine.Backlog().PageCount()); }

std::optional<STagRecord> CKorvaneVarHost::BacklogPageTags(int32_t page) {
    const CBackLog& backlog = m_engine.Backlog();
    // A negative page or one at or past the count answers "absent" before the backlog is indexed.
    if (page < 0 || size_t(page) >= backlog.PageCount()) return std::nullopt;
    return MakeTagRecord(backlog.FontStack(size_t(page)), backlog.Record(size_t(page)));
}

// Without a shell there is no window, so both window queries answer false.
bool CKorvaneVarHost::IsFullscreen() { return m_engine.Shell() && m_engine.Shell()->IsFullScreen(); }
bool CKorvaneVarHost::IsMinimized() { return m_engine.Shell() && m_engine.Shell()->IsMinimised(); }

namespace {

// Converts a display object into the units scripts use: alpha times 255 (0.5 becomes 127.5),
// scales times 100 (1.0 becomes 100) and flags as 1 or 0.
SLayerInfo LayerInfoOf(const std::string& id, const IDisplayObject& layer) {
    SLayerInfo info;
    info.id = id;
    info.left = layer.GetLeft();
    info.top = layer.GetTop();
    info.width = layer.GetWidth();
    info.height = layer.GetHeight();
    info.alpha = double(layer.GetAlpha()) * 255.0;
    info.xscale = double(layer.GetXScale()) * 100.0;
    info.yscale = double(layer.GetYScale()) * 100.0;
    info.rotate = layer.GetRotate();
    info.layermode = layer.GetLayerMode();
    info.negative = layer.GetNegative() ? 1 : 0;
    info.grayscale = layer.GetGrayscale() ? 1 : 0;
    // The whole AARRGGBB word, as the integer scripts wrote.
    info.colormultiply = double(int32_t(layer.GetColourMultiply()));
    info.visible = layer.GetVisible() ? 1 : 0;
    return info;
}

// Every layer below `group`, each before its children, siblings in the
// order they are drawn, as the tags see them (back pages).
void CollectLayers(const CLayerSet& group, const std::string& prefix, std::vector<SLayerInfo>& out) {
    // Ids are dotted paths from the root: child "btn" of group "ui" becomes "ui.btn". Other kinds
    // of layer set are listed, but their children are not.
    for (const auto& [name, child] : group.GetBackChildren()) {
        const std::string id = prefix.empty() ? name : prefix + "." + name;
        out.push_back(LayerInfoOf(id, *child));
        if (auto set = std::dynamic_pointer_cast<CLayerSet>(child); set && set->GetKind() == CLayerSet::kGroup) {
            CollectLayers(*set, id, out);
        }
    }
}

}  // namespace

std::optional<SLayerInfo> CKorvaneVarHost::FindLayer(std::string_view id) {
    // With no stage no layer can be found.
    if (!m_engine.Stage()) return std::nullopt;
    // The id is passed to the root's FindChild as given.
    std::shared_ptr<ILayer> layer = m_engine.Stage()->GetRoot()->FindChild(id);
    if (!layer) return std::nullopt;
    return LayerInfoOf(std::string(id), *layer);
}

std::vector<SLayerInfo> CKorvaneVarHost::ListLayers() {
    std::vector<SLayerInfo> layers;
    // With no stage the list is empty.
    if (m_engine.Stage()) CollectLayers(*m_engine.Stage()->GetRoot(), "", layers);
    return layers;
}

// The sounds are the effect channels, by their ids.
std::optional<SSoundInfo> CKorvaneVarHost::FindSound(std::string_view id) {
    // Handle 0 marks an id that has no effect channel.
    const int handle = m_engine.EffectChannelHandle(std::string(id));
    if (handle == 0) return std::nullopt;
    CSoundManager& effects = m_engine.EffectManager();
    SSoundInfo info;
    info.id = std::string(id);
    // Any nonzero channel state counts as playing.
    info.playing = effects.GetState(handle) != 0;
    info.gain = effects.GetGain(handle, CSoundManager::kGainTag);
    info.pan = effects.GetPan(handle);
    return info;
}

std::vector<SSoundInfo> CKorvaneVarHost::ListSounds() {
    std::vector<SSoundInfo> sounds;
    // Each id is looked up again through FindSound, so ids whose handle is 0 are left out of the
    // list.
    for (const std::string& id : m_engine.EffectChannelIds()) {
        if (std::optional<SSoundInfo> sound = FindSound(id)) sounds.push_back(std::move(*sound));
    }
    return sounds;
}

// Which families are returned depends only on the monospace flag passed in.
std::vector<std::string> CKorvaneVarHost::InstalledFontFamilies(bool monospace) {
    return ListInstalledFontFamilies(monospace);
}

}  // namespace korvane
