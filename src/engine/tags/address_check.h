// Which addresses the openbrowser tag hands to the desktop.
#pragma once

#include <string_view>

namespace korvane {

// True for an "http://" or "https://" address with a host, or a "mailto:"
// address with a recipient (schemes in any case), made only of characters
// an address may hold unencoded: no spaces, control bytes, quotes, angle
// brackets, braces, "|", "^", "`" or "\". Anything else (a local file, a
// program, text that looks like a shell command) is refused.
bool IsOpenableAddress(std::string_view address);

}  // namespace korvane
