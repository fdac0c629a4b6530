// The "s." variables the engine writes itself when it starts and when it boots.
#include "engine/vars/system_variables.h"

#include <chrono>

#include "engine/copyright_notices.h"
#include "platform/system_info.h"

namespace korvane {

namespace {

// Indexed by month minus one; BuildDateText looks up a month by a linear search through this
// array.
constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Indexed by weekday::c_encoding(), which counts from 0 for Sunday.
constexpr std::string_view kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Digits of `text` in [begin, end), spaces allowed in front; -1 otherwise.
int NumberAt(std::string_view text, size_t begin, size_t end) {
    // Spaces count only before the first digit: " 1" gives 1, while "1 " and "  " give -1.
    int value = 0;
    bool any = false;
    for (size_t i = begin; i < end; ++i) {
        char c = text[i];
        if (c == ' ' && !any) continue;
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
        any = true;
    }
    return any ? value : -1;
}

}  // namespace

std::string BuildDateText(std::string_view date, std::string_view time) {
    // Used for any date that does not parse, so the text is never empty.
    std::string fallback = std::string(date) + " " + std::string(time);
    // "Mmm dd yyyy": month, a space, a day padded with a space, a space, the year.
    if (date.size() != 11 || date[3] != ' ' || date[6] != ' ') return fallback;
    size_t month = 0;
    while (month < 12 && kMonths[month] != date.substr(0, 3)) ++month;
    // Positions 4-5 hold the day, space-padded by __DATE__: "Oct  1" gives 1.
    int day = NumberAt(date, 4, 6);
    int year = NumberAt(date, 7, 11);
    // A month index of 12 means that no name matched.
    if (month == 12 || day < 1 || year < 0) return fallback;
    using namespace std::chrono;
    year_month_day calendar{std::chrono::year(year), std::chrono::month(unsigned(month + 1)),
                            std::chrono::day(unsigned(day))};
    // ok() rejects days the month does not have, such as "Feb 30 2018".
    if (!calendar.ok()) return fallback;
    // sys_days converts the calendar date to a day count, so the weekday is computed for any valid
    // date.
    weekday dayOfWeek{sys_days(calendar)};
    std::string text(kWeekdays[dayOfWeek.c_encoding()]);
    text += ' ';
    text += date.substr(0, 6);  // "Oct 21" / "Oct  1"
    text += ' ';
    text += time;
    text += ' ';
    text += date.substr(7);
    return text;
}

// __DATE__ and __TIME__ are fixed when this file is compiled, not when the engine runs.
std::string EngineBuildDate() { return BuildDateText(__DATE__, __TIME__); }

// Overwrites each listed variable in the store; the paths come from the caller and the rest comes
// from constants and the platform.
void WriteStartupSystemVariables(CKorvaneVariables& store, const SStartupSystemInputs& inputs) {
    store.SetInt("s.engineversion", kEngineRevision);
    store.SetInt("s.minimumsupportversion", kMinimumSupportedRevision);
    store.SetInt("s.savedataversion", kSaveDataLayoutVersion);
    store.SetString("s.datapath", inputs.gameDataPath);
    store.SetString("s.savepath", inputs.saveDataPath);
    store.SetString("s.copyright", CopyrightText());
    store.SetString("s.builddate", EngineBuildDate());
    store.SetString("s.windowsversion", OsVersionMajorMinor());
    store.SetInt("s.windowstouch", inputs.touchAvailable ? 1 : 0);
    // All six status flags start at 0.
    for (std::string_view flag : {"automode", "commandskip", "controlskip", "alreadyread", "avoid", "windowbutton"}) {
        store.SetInt("s.status." + std::string(flag), 0);
    }
}

void WriteBootSystemVariables(CKorvaneVariables& store) {
    // All four variables get the same value, kBootVolume.
    for (std::string_view name : {"s.bgmvol", "s.sevol", "s.videovol", "s.automodewait"}) store.SetInt(name, kBootVolume);
}

}  // namespace korvane
