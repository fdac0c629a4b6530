// Variable tags: var. It never waits.
#include "engine/korvane.h"
#include "engine/vars/korvane_var_host.h"
#include "engine/vars/var_tag.h"

namespace korvane {

// var: sets a variable, or runs the built-in function named by "system".
void CKorvane::TagVar(CScriptBlock& command, bool) { CVarTag::Run(command, *m_varHost); }

}  // namespace korvane
