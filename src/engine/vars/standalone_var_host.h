// CStandaloneVarHost: an IVarHost without window, layers, sounds or fonts, for tools and tests.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/expr/korvane_variables.h"
#include "engine/expr/random_generator.h"
#include "engine/vars/absent_subsystems_var_host.h"

namespace korvane {

// The start-up values a host hands to the var tag.
struct SVarHostStartup {
    std::string gameDataPath;
    std::string saveDataPath;
    std::map<std::string, std::string> applicationArguments;
    int32_t iniWidth = 0;
    int32_t iniHeight = 0;
};

// Owns a store with the single quote as its quote character, as the engine
// sets it up. Reported errors are kept (not printed) for the caller to read.
// There is no window (not full-screen, not minimised), no display (a 0 ini
// size stays 0), no message layer, backlog, layer, sound or installed font:
// queries about them answer "absent".
class CStandaloneVarHost : public CAbsentSubsystemsVarHost {
public:
    struct SError {
        int level = 0;
        std::string command;  // the tag name
        std::string message;  // engine text
    };

    CStandaloneVarHost(SVarHostStartup startup, uint32_t seed);

    const std::vector<SError>& Errors() const { return m_errors; }

    CKorvaneVariables& Variables() override { return m_variables; }
    void ReportError(int level, const CScriptBlock& command, std::string_view message) override;
    int32_t DrawRandom() override { return m_random.Draw(); }
    int64_t UnixTimeNow() override;

    std::string GameDataPath() override { return m_startup.gameDataPath; }
    std::string SaveDataPath() override { return m_startup.saveDataPath; }
    std::map<std::string, std::string> ApplicationArguments() override { return m_startup.applicationArguments; }
    SSize LogicalScreenSize() override { return {m_startup.iniWidth, m_startup.iniHeight}; }

private:
    SVarHostStartup m_startup;
    CKorvaneVariables m_variables;
    CRandomGenerator m_random;
    std::vector<SError> m_errors;
};

}  // namespace korvane
