// The start-up configuration: every "ini." key, its default and the
// "system.ini" key (section "WINDOWS") that sets it.
#pragma once

#include <span>
#include <string>

namespace korvane {

class CIni;
class CDynamicVariables;

enum class EConfigType { Integer, Boolean, String };

struct SConfigKey {
    const char* storeKey;  // e.g. "ini.Width"
    EConfigType type;
    const char* defaultValue;  // decimal for integers, "0"/"1" for booleans
    const char* iniKey;        // e.g. "WIDTH"
};

// The keys in their documented order.
std::span<const SConfigKey> StartupConfigKeys();

// Stores every default, then reads each key of section "WINDOWS" of `ini`
// over it (absent or empty values keep the default); "CHARSET" is
// upper-cased byte by byte, multi-byte characters left as they are.
void ReadStartupConfiguration(const CIni& ini, CDynamicVariables& store);

// The value of one key as `key=value` text (booleans as 0 or 1).
std::string FormatConfigValue(const SConfigKey& key, const CDynamicVariables& store);

}  // namespace korvane
