// The system clipboard.
#pragma once

#include <string>

namespace korvane {

// Puts `utf8Text` on the clipboard as plain text. True on failure (also
// without a window system, as in headless runs).
bool WriteClipboardText(const std::string& utf8Text);

}  // namespace korvane
