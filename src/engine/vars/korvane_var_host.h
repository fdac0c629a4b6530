// The engine core as the var tag's host: its variables, error report,
// random generator and start-up values, the window through the engine's
// shell, the message layers, the layer tree, the effect channels and the
// installed fonts. The backlog answers "absent" until it exists.
#pragma once

#include "engine/expr/random_generator.h"
#include "engine/vars/absent_subsystems_var_host.h"

namespace korvane {

class CKorvane;

class CKorvaneVarHost final : public CAbsentSubsystemsVarHost {
public:
    CKorvaneVarHost(CKorvane& engine, uint32_t seed) : m_engine(engine), m_random(seed) {}

    CKorvaneVariables& Variables() override;
    void ReportError(int level, const CScriptBlock& command, std::string_view message) override;
    int32_t DrawRandom() override { return m_random.Draw(); }
    int64_t UnixTimeNow() override;

    std::string GameDataPath() override;
    std::string SaveDataPath() override;
    std::map<std::string, std::string> ApplicationArguments() override;
    SSize LogicalScreenSize() override;
    std::optional<SSizeF> CurrentMessageLayerSize() override;
    std::optional<STagRecord> MessageLayerTags(std::string_view layerId) override;
    bool IsFullscreen() override;
    bool IsMinimized() override;
    std::optional<SLayerInfo> FindLayer(std::string_view id) override;
    std::vector<SLayerInfo> ListLayers() override;
    std::optional<SSoundInfo> FindSound(std::string_view id) override;
    std::vector<SSoundInfo> ListSounds() override;
    std::vector<std::string> InstalledFontFamilies(bool monospace) override;
    int32_t BacklogPageCount() override;
    std::optional<STagRecord> BacklogPageTags(int32_t page) override;

private:
    CKorvane& m_engine;
    CRandomGenerator m_random;
};

}  // namespace korvane
