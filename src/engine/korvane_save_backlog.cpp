// CKorvane: the backlog's fields of a game save (none until the backlog exists).
#include "engine/korvane.h"

namespace korvane {

void CKorvane::SerializeBacklogFields(CSerializer&, bool) const {}

void CKorvane::DeserializeBacklogFields(CSerializer&) {}

}  // namespace korvane
