// The engine core as the var tag's host.
#include "engine/vars/korvane_var_host.h"

#include <ctime>

#include "engine/korvane.h"
#include "engine/expr/korvane_variables.h"
#include "engine/message_layers.h"
#include "text/font_property.h"
#include "text/text_layer.h"

namespace korvane {

CKorvaneVariables& CKorvaneVarHost::Variables() { return m_engine.Variables(); }

void CKorvaneVarHost::ReportError(int level, const CScriptBlock& command, std::string_view message) {
    m_engine.ReportError(level, command, std::string(message));
}

int64_t CKorvaneVarHost::UnixTimeNow() { return int64_t(std::time(nullptr)); }

std::string CKorvaneVarHost::GameDataPath() { return m_engine.Config().gameDataPath; }
std::string CKorvaneVarHost::SaveDataPath() { return m_engine.Config().saveDataPath; }
std::map<std::string, std::string> CKorvaneVarHost::ApplicationArguments() { return m_engine.Config().arguments; }
SSize CKorvaneVarHost::LogicalScreenSize() { return {m_engine.Config().width, m_engine.Config().height}; }

// The size of the text on the current page.
std::optional<SSizeF> CKorvaneVarHost::CurrentMessageLayerSize() {
    const std::shared_ptr<CTextLayer> layer = m_engine.CurrentTextLayer();
    if (!layer) return std::nullopt;
    return SSizeF{layer->GetTextWidth(), layer->GetTextHeight()};
}

// The page record of message layer `layerId`, its font stack as "font" tags.
std::optional<STagRecord> CKorvaneVarHost::MessageLayerTags(std::string_view layerId) {
    const auto& layers = m_engine.MessageLayers().layers;
    const auto found = layers.find(std::string(layerId));
    if (found == layers.end()) return std::nullopt;
    STagRecord record;
    for (const STextStyle& style : found->second.fontStack) {
        CScriptBlock font("font", 0);
        for (auto& [name, value] : CFontProperty::ParseText(CFontProperty(style).ToText())) {
            font.SetAttribute(name, value);
        }
        record.fontStates.push_back(std::move(font));
    }
    record.tags = found->second.pageRecord;
    return record;
}

}  // namespace korvane
