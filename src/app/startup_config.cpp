// The start-up configuration keys and their reading from "system.ini".
#include "app/startup_config.h"

#include "app/dynamic_variables.h"
#include "fs/ini.h"
#include "base/text_number.h"
#include "fs/charset.h"

namespace korvane {

namespace {

// Reading, listing and formatting all walk this one table in its order; each entry pairs a store
// key with its type, its default as text and its "system.ini" key.
constexpr SConfigKey kConfigKeys[] = {
    {"ini.Width", EConfigType::Integer, "800", "WIDTH"},
    {"ini.Height", EConfigType::Integer, "600", "HEIGHT"},
    {"ini.SideCut", EConfigType::Boolean, "0", "SIDECUT"},
    {"ini.SidePicture", EConfigType::String, "", "SIDE_PICTURE"},
    {"ini.SurfaceCacheSize", EConfigType::Integer, "0", "SURFACE_CACHE_SIZE"},
    {"ini.PowerSaving", EConfigType::Integer, "0", "POWER_SAVING"},
    {"ini.Boot", EConfigType::String, "main.iet", "BOOT"},
    {"ini.Charset", EConfigType::String, "SHIFT_JIS", "CHARSET"},
    {"ini.NoSave", EConfigType::Boolean, "0", "NO_SAVE"},
    {"ini.DebugMode", EConfigType::Integer, "0", "DEBUG_MODE"},
    {"ini.DebugLevel", EConfigType::Integer, "0", "DEBUG_LEVEL"},
    {"ini.ScreenSaver", EConfigType::Boolean, "0", "SCREEN_SAVER"},
    {"ini.ScreenSaverTitle", EConfigType::String, "", "SCREEN_SAVER_TITLE"},
    {"ini.SavePath", EConfigType::String, "", "SAVEPATH"},
    {"ini.SavePathCSIDL", EConfigType::Integer, "-1", "SAVEPATH_CSIDL"},
    {"ini.Frameless", EConfigType::Boolean, "0", "FRAMELESS"},
    {"ini.Resizable", EConfigType::Boolean, "0", "RESIZABLE"},
    {"ini.FixedAspectRatio", EConfigType::Boolean, "0", "FIXED_ASPECT_RATIO"},
    {"ini.ForceSoftwareRender", EConfigType::Boolean, "0", "FORCE_SOFTWARE_RENDER"},
    {"ini.PreventMultipleProcess", EConfigType::String, "", "PREVENT_MULTIPLE_PROCESS"},
};

// Must match the section startup names in its reports, so a bad value is reported from the section
// it was read from.
constexpr const char* kSection = "WINDOWS";

// Upper-cases ASCII letters, stepping over multi-byte characters whole so a
// trail byte in the ASCII range is left alone.
std::string UpperCase(const std::string& text, ECharset charset) {
    std::string out = text;
    // Each step advances by CharLength, so the loop only ends if that length is at least 1.
    for (size_t pos = 0; pos < out.size();) {
        size_t length = CharLength(out, pos, charset);
        if (length == 1 && out[pos] >= 'a' && out[pos] <= 'z') out[pos] = char(out[pos] - 'a' + 'A');
        pos += length;
    }
    return out;
}

}  // namespace

std::span<const SConfigKey> StartupConfigKeys() { return kConfigKeys; }

void ReadStartupConfiguration(const CIni& ini, CDynamicVariables& store) {
    // The first pass writes every default so that the second pass can read each one back as its
    // fallback.
    for (const SConfigKey& key : kConfigKeys) {
        switch (key.type) {
        case EConfigType::Integer:
            // Defaults are decimal text: "-1" for SAVEPATH_CSIDL stores -1, which start-up reads
            // as no shell folder.
            store.SetInt(key.storeKey, DecimalInt(key.defaultValue));
            break;
        case EConfigType::Boolean:
            store.SetBool(key.storeKey, DecimalInt(key.defaultValue) != 0);
            break;
        case EConfigType::String:
            store.SetString(key.storeKey, key.defaultValue);
            break;
        }
    }
    // The second pass lays "system.ini" over the defaults; an absent key gets the stored default
    // back from the store.
    for (const SConfigKey& key : kConfigKeys) {
        switch (key.type) {
        case EConfigType::Integer:
            store.SetInt(key.storeKey, ini.GetInt(kSection, key.iniKey, store.GetInt(key.storeKey)));
            break;
        case EConfigType::Boolean:
            store.SetBool(key.storeKey, ini.GetBool(kSection, key.iniKey, store.GetBool(key.storeKey)));
            break;
        case EConfigType::String: {
            // An empty value keeps the default, as for the other types.
            std::string value = ini.GetString(kSection, key.iniKey);
            if (value.empty()) value = store.GetString(key.storeKey);
            // Only CHARSET is upper-cased, so "utf-8" in the file matches the "UTF-8" test at
            // start-up; other strings keep their case.
            if (std::string_view(key.iniKey) == "CHARSET") value = UpperCase(value, ini.Charset());
            store.SetString(key.storeKey, value);
            break;
        }
        }
    }
}

// Booleans come back as "1" or "0" whatever spelling the file used; integers come back as the
// parsed decimal.
std::string FormatConfigValue(const SConfigKey& key, const CDynamicVariables& store) {
    switch (key.type) {
    case EConfigType::Integer:
        return std::to_string(store.GetInt(key.storeKey));
    case EConfigType::Boolean:
        return store.GetBool(key.storeKey) ? "1" : "0";
    case EConfigType::String:
        // Breaks to the shared return below, so every type ends in a return.
        break;
    }
    return store.GetString(key.storeKey);
}

}  // namespace korvane
