// The engine core as the var tag's host: its variables, error report,
// random generator and start-up values. Window, text, backlog, layers,
// sounds and fonts answer "absent" until those subsystems exist.
#pragma once

#include "engine/random_generator.h"
#include "engine/var_host.h"

namespace korvane {

// Only declared, since the host holds just a reference to the engine.
class CKorvane;

// Overrides either forward to the engine, draw from the host's own generator, read the clock, or
// answer with a fixed value.
class CKorvaneVarHost final : public IVarHost {
public:
    // The generator is seeded once here, and DrawRandom is its only user in this class.
    CKorvaneVarHost(CKorvane& engine, uint32_t seed) : m_engine(engine), m_random(seed) {}

    CKorvaneVariables& Variables() override;
    void ReportError(int level, const CScriptBlock& command, std::string_view message) override;
    int32_t DrawRandom() override { return m_random.Draw(); }
    int64_t UnixTimeNow() override;

    std::string GameDataPath() override;
    std::string SaveDataPath() override;
    std::map<std::string, std::string> ApplicationArguments() override;
    SSize LogicalScreenSize() override;

    // Both report false whatever the window's real state is.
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
    // The bool argument is ignored, and the list is always empty.
    std::vector<std::string> InstalledFontFamilies(bool) override { return {}; }

private:
    // Held by reference, so the engine must stay alive as long as this host does.
    CKorvane& m_engine;
    CRandomGenerator m_random;
};

}  // namespace korvane
