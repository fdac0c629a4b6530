// The engine core as the var tag's host.
#include "engine/vars/korvane_var_host.h"

#include <ctime>

#include "engine/korvane.h"
#include "engine/expr/korvane_variables.h"
#include "engine/message_layers.h"
#include "text/backlog.h"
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

namespace {

// A page record with its font stack as "font" tags.
STagRecord MakeTagRecord(const std::vector<STextStyle>& fontStack, const std::vector<CScriptBlock>& tags) {
    STagRecord record;
    for (const STextStyle& style : fontStack) {
        CScriptBlock font("font", 0);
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
    const auto& layers = m_engine.MessageLayers().layers;
    const auto found = layers.find(std::string(layerId));
    if (found == layers.end()) return std::nullopt;
    return MakeTagRecord(found->second.fontStack, found->second.pageRecord);
}

int32_t CKorvaneVarHost::BacklogPageCount() { return int32_t(m_engine.Backlog().PageCount()); }

std::optional<STagRecord> CKorvaneVarHost::BacklogPageTags(int32_t page) {
    const CBackLog& backlog = m_engine.Backlog();
    if (page < 0 || size_t(page) >= backlog.PageCount()) return std::nullopt;
    return MakeTagRecord(backlog.FontStack(size_t(page)), backlog.Record(size_t(page)));
}

}  // namespace korvane
