// var functions on the system: date, unixtime, os, screen_width, screen_height, fullscreen, minimize, get_exe_parameter, get_font.
#include <optional>
#include <string>
#include <vector>

#include "engine/vars/var_call.h"
#include "fs/encoding.h"
#include "platform/system_info.h"

namespace korvane {

namespace {

// What `os` answers. Games branch on it to choose between their desktop
// and their phone behaviour; this engine behaves as the desktop build they
// were written for, so it gives the desktop answer they test for.
constexpr std::string_view kOsName = "windows";

void Date(CVarCall& call) {
    int64_t seconds = call.Has("unixtime") ? int64_t(call.Int("unixtime")) : call.Host().UnixTimeNow();
    std::optional<std::tm> local = LocalTimeOf(seconds);
    if (!local) return;
    CKorvaneVariables& store = call.Store();
    store.SetInt(call.Member("year"), local->tm_year + 1900);
    store.SetInt(call.Member("month"), local->tm_mon + 1);
    store.SetInt(call.Member("day"), local->tm_mday);
    store.SetInt(call.Member("hour"), local->tm_hour);
    store.SetInt(call.Member("minute"), local->tm_min);
    store.SetInt(call.Member("second"), local->tm_sec);
}

// Scripts hold 32-bit integers: the value wraps in 2038 as it always did.
void UnixTime(CVarCall& call) { call.Store().SetInt(call.Name(), int32_t(uint32_t(call.Host().UnixTimeNow()))); }

void Os(CVarCall& call) { call.Store().SetString(call.Name(), kOsName); }

void ScreenWidth(CVarCall& call) { call.Store().SetInt(call.Name(), call.Host().LogicalScreenSize().width); }

void ScreenHeight(CVarCall& call) { call.Store().SetInt(call.Name(), call.Host().LogicalScreenSize().height); }

void Fullscreen(CVarCall& call) { call.Store().SetInt(call.Name(), call.Host().IsFullscreen() ? 1 : 0); }

void Minimize(CVarCall& call) { call.Store().SetInt(call.Name(), call.Host().IsMinimized() ? 1 : 0); }

void GetExeParameter(CVarCall& call) {
    for (const auto& [key, value] : call.Host().ApplicationArguments()) call.Store().SetString(call.Member(key), value);
}

// Vertical faces are the "@" names; a listing holds either them or the others.
void GetFont(CVarCall& call) {
    bool vertical = call.IsSet("vertical");
    int32_t count = 0;
    for (const std::string& family : call.Host().InstalledFontFamilies(call.IsSet("monospace"))) {
        bool isVertical = !family.empty() && family[0] == '@';
        if (isVertical != vertical) continue;
        call.Store().SetString(call.Member(std::to_string(count++)), FromUtf8(family));
    }
    call.Store().SetInt(call.Member("size"), count);
}

constexpr SVarFunction kFunctions[] = {
    {"date", Date},
    {"unixtime", UnixTime},
    {"os", Os},
    {"screen_width", ScreenWidth},
    {"screen_height", ScreenHeight},
    {"fullscreen", Fullscreen},
    {"minimize", Minimize},
    {"get_exe_parameter", GetExeParameter},
    {"get_font", GetFont},
};

}  // namespace

std::span<const SVarFunction> VarSystemFunctions() { return kFunctions; }

}  // namespace korvane
