// The "s." variables the engine writes itself when it starts and when it boots.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/expr/korvane_variables.h"

namespace korvane {

inline constexpr int32_t kEngineRevision = 2544;             // s.engineversion
inline constexpr int32_t kMinimumSupportedRevision = 1103;   // s.minimumsupportversion
inline constexpr int32_t kSaveDataLayoutVersion = 1002;      // s.savedataversion, the save file version
inline constexpr int32_t kBootVolume = 1000;                 // per mille, and the auto-mode wait in ms

struct SStartupSystemInputs {
    std::string gameDataPath;  // "GameDataPath"
    std::string saveDataPath;  // "SaveDataPath"
    bool touchAvailable = false;
};

// Written once when the engine object starts: the versions, the folders,
// the copyright text, the build date, the system version, touch
// availability and the six s.status flags (0).
void WriteStartupSystemVariables(CKorvaneVariables& store, const SStartupSystemInputs& inputs);

// Written at boot unless a game restarts keeping its system data:
// s.bgmvol, s.sevol, s.videovol and s.automodewait, 1000 each.
void WriteBootSystemVariables(CKorvaneVariables& store);

// The compiler's __DATE__ ("Oct 21 2018") and __TIME__ ("05:49:07") as
// "Sun Oct 21 05:49:07 2018" (weekday, month, day as __DATE__ pads it,
// time, year). Input of another shape comes back as date + " " + time.
std::string BuildDateText(std::string_view date, std::string_view time);

// This build's date in that form.
std::string EngineBuildDate();

}  // namespace korvane
