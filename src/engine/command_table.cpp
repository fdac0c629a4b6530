// The command map: every built-in tag name and its handler, in catalogue
// order; names that share a handler sit together.
#include "engine/korvane.h"

namespace korvane {

namespace {

struct SCommandEntry {
    const char* name;
    CKorvane::CHandler handler;
};

}  // namespace

void CKorvane::RegisterCommands() {
    static const SCommandEntry kCommands[] = {
        {"\vgoto", &CKorvane::TagGoto},
        {"jump", &CKorvane::TagJump},
        {"call", &CKorvane::TagCall},
        {"return", &CKorvane::TagReturn},
        {"exit", &CKorvane::TagExit},
        {"stop", &CKorvane::TagStop},
        {"if", &CKorvane::TagIf},
        {"elseif", &CKorvane::TagIf},
        {"loop", &CKorvane::TagIf},
        {"tag", &CKorvane::TagTag},
        {"macroadd", &CKorvane::TagMacroAdd},
        {"macrodel", &CKorvane::TagMacroDel},
        {"reset", &CKorvane::TagReset},
        {"debug", &CKorvane::TagDebug},
        {"debugprint", &CKorvane::TagDebugPrint},
        {"debugreload", &CKorvane::TagDebugReload},
        {"var", &CKorvane::TagVar},
    };
    for (const SCommandEntry& entry : kCommands) m_commands.emplace(entry.name, entry.handler);
}

}  // namespace korvane
