// The engine core as the var tag's host.
#include "engine/korvane_var_host.h"

#include <ctime>

#include "engine/korvane.h"
#include "engine/korvane_variables.h"

namespace korvane {

CKorvaneVariables& CKorvaneVarHost::Variables() { return m_engine.Variables(); }

void CKorvaneVarHost::ReportError(int level, const CScriptBlock& command, std::string_view message) {
    // The view is copied into a std::string before it is passed on to the engine.
    m_engine.ReportError(level, command, std::string(message));
}

// Seconds since the epoch from std::time, widened to 64 bits.
int64_t CKorvaneVarHost::UnixTimeNow() { return int64_t(std::time(nullptr)); }

// Each call reads the engine's configuration afresh and returns its own string.
std::string CKorvaneVarHost::GameDataPath() { return m_engine.Config().gameDataPath; }
std::string CKorvaneVarHost::SaveDataPath() { return m_engine.Config().saveDataPath; }
std::map<std::string, std::string> CKorvaneVarHost::ApplicationArguments() { return m_engine.Config().arguments; }
SSize CKorvaneVarHost::LogicalScreenSize() { return {m_engine.Config().width, m_engine.Config().height}; }

}  // namespace korvane
