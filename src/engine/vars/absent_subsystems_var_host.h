// A var host base whose window, text, backlog, layer, sound and font
// queries answer "absent": not full-screen, not minimised, no message layer,
// no backlog page, no layer, no sound, no installed font.
#pragma once

#include "engine/vars/var_host.h"

namespace korvane {

class CAbsentSubsystemsVarHost : public IVarHost {
public:
    bool IsFullscreen() override { return false; }
    bool IsMinimized() override { return false; }

    std::optional<SSizeF> CurrentMessageLayerSize() override { return std::nullopt; }
    std::optional<STagRecord> MessageLayerTags(std::string_view) override { return std::nullopt; }
    int32_t BacklogPageCount() override { return 0; }
    std::optional<STagRecord> BacklogPageTags(int32_t) override { return std::nullopt; }

    std::optional<SLayerInfo> FindLayer(std::string_view) override { return std::nullopt; }
    std::vector<SLayerInfo> ListLayers() override { return {}; }
    std::optional<SSoundInfo> FindSound(std::string_view) override { return std::nullopt; }
    std::vector<SSoundInfo> ListSounds() override { return {}; }

    std::vector<std::string> InstalledFontFamilies(bool) override { return {}; }
};

}  // namespace korvane
