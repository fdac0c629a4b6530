// CStandaloneVarHost: the store, the generator, the clock and the kept error reports.
#include "engine/vars/standalone_var_host.h"

#include <ctime>
#include <utility>

namespace korvane {

CStandaloneVarHost::CStandaloneVarHost(SVarHostStartup startup, uint32_t seed)
    : m_startup(std::move(startup)), m_random(seed) {
    m_variables.AddQuoteCharacter('\'');
}

void CStandaloneVarHost::ReportError(int level, const CScriptBlock& command, std::string_view message) {
    m_errors.push_back({level, command.GetName(), std::string(message)});
}

int64_t CStandaloneVarHost::UnixTimeNow() { return int64_t(std::time(nullptr)); }

}  // namespace korvane
