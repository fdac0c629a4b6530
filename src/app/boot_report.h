// The boot failure reports: texts built in the engine character set.
#pragma once

#include <string>

namespace korvane {

class CDynamicVariables;
class IMessageBox;

// Caption of both reports.
std::string BootErrorCaption();

// The window could not be created at all.
std::string WindowCreationFailureText();

// The boot script failed to load (or the window refused the screen size):
// the root pack (<OK> when its index loads), the patches found beside it,
// the game, save and boot paths.
std::string BootScriptFailureText(const CDynamicVariables& store);

// A "system.ini" value (section "WINDOWS") that cannot be used: the key,
// the value as written and the values that work (UTF-8 built-in text).
std::string BadSettingText(const std::string& iniKey, const std::string& value, const std::string& expectedUtf8);

// Shows a report (engine text) through the platform's message box.
void ShowBootError(IMessageBox& messageBox, const std::string& engineText);

}  // namespace korvane
