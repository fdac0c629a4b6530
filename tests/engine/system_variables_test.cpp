// Tests of the system variables written at start-up and boot, the build date, the system version and the generator.
#include "engine/vars/system_variables.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "engine/copyright_notices.h"
#include "engine/expr/random_generator.h"
#include "platform/system_info.h"

namespace korvane {
namespace {

TEST(WriteStartupSystemVariables, WritesTheStartUpTable) {
    CKorvaneVariables store;
    // Touch is passed as true here, so s.windowstouch reads 1; the empty inputs at the end of the
    // test give 0.
    WriteStartupSystemVariables(store, SStartupSystemInputs{"/games/demo", "/games/demo/save", true});
    const struct {
        const char* name;
        const char* value;
        bool isString;
    } cases[] = {
        {"s.engineversion", "2544", false},
        {"s.minimumsupportversion", "1103", false},
        {"s.savedataversion", "1002", false},
        {"s.datapath", "/games/demo", true},
        {"s.savepath", "/games/demo/save", true},
        {"s.windowstouch", "1", false},
        {"s.status.automode", "0", false},
        {"s.status.commandskip", "0", false},
        {"s.status.controlskip", "0", false},
        {"s.status.alreadyread", "0", false},
        {"s.status.avoid", "0", false},
        {"s.status.windowbutton", "0", false},
    };
    // Each entry must exist, have the listed text and be typed as a string exactly where isString
    // says so: the two paths are strings, the numbers are not.
    for (const auto& c : cases) {
        const CVariant* variable = store.Find(c.name);
        ASSERT_NE(variable, nullptr) << c.name;
        EXPECT_EQ(variable->GetString(), c.value) << c.name;
        EXPECT_EQ(variable->IsString(), c.isString) << c.name;
    }
    // The build date must read as weekday, month, day padded with a space, time and four-digit
    // year; the seconds field also admits 60 to 69.
    EXPECT_TRUE(std::regex_match(store.GetString("s.builddate"),
                                 std::regex("(Sun|Mon|Tue|Wed|Thu|Fri|Sat) [A-Z][a-z]{2} [ 1-3][0-9] "
                                            "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}")))
        << store.GetString("s.builddate");
    EXPECT_EQ(store.GetString("s.windowsversion"), OsVersionMajorMinor());
    EXPECT_TRUE(std::regex_match(OsVersionMajorMinor(), std::regex("[0-9]+\\.[0-9]+")));
    std::string copyright = store.GetString("s.copyright");
    for (const SCopyrightNotice& notice : CopyrightNotices()) {
        EXPECT_NE(copyright.find(std::string(notice.component) + ": " + std::string(notice.notice)), std::string::npos)
            << notice.component;
    }
    // Writing the start-up table must not mark the globals as dirty.
    EXPECT_FALSE(store.IsGlobalsDirty());
    // Every variable written carries the "s." prefix.
    for (const auto& [name, value] : store.Map()) EXPECT_EQ(name.compare(0, 2, "s."), 0) << name;

    CKorvaneVariables noTouch;
    WriteStartupSystemVariables(noTouch, {});
    EXPECT_EQ(noTouch.GetString("s.windowstouch"), "0");
}

// Which libraries they name is checked against the link line
// (copyright_link_test.cpp).
TEST(CopyrightNotices, NameTheEngineFirstInAscii) {
    EXPECT_EQ(CopyrightNotices().front().component, "Korvane");
    for (char c : CopyrightText()) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
}

TEST(WriteBootSystemVariables, SetsTheFourVolumesTo1000) {
    CKorvaneVariables store;
    store.SetInt("s.bgmvol", 10);
    WriteBootSystemVariables(store);
    for (const char* name : {"s.bgmvol", "s.sevol", "s.videovol", "s.automodewait"}) {
        EXPECT_EQ(store.GetString(name), "1000") << name;
    }
    // The preset s.bgmvol is overwritten, not duplicated, so the store holds exactly the four
    // names.
    EXPECT_EQ(store.Map().size(), 4u);
}

TEST(BuildDateText, AddsTheWeekdayAndMovesTheYearLast) {
    const struct {
        const char* date;
        const char* time;
        const char* text;
    } cases[] = {
        {"Oct 21 2018", "05:49:07", "Sun Oct 21 05:49:07 2018"},
        {"Jan  1 2000", "00:00:00", "Sat Jan  1 00:00:00 2000"},
        {"Feb 29 2024", "23:59:59", "Thu Feb 29 23:59:59 2024"},
        {"Feb 30 2023", "01:02:03", "Feb 30 2023 01:02:03"},  // no such day: left as given
        {"Okt 21 2018", "05:49:07", "Okt 21 2018 05:49:07"},
        {"", "", " "},
    };
    // Only a real calendar day with a known month gains a weekday; otherwise date and time are
    // joined by one space as given, which is why the empty pair yields a lone space.
    for (const auto& c : cases) EXPECT_EQ(BuildDateText(c.date, c.time), c.text) << c.date;
}

TEST(MajorMinorOfRelease, TakesTheLeadingTwoNumbers) {
    const struct {
        const char* release;
        const char* version;
    } cases[] = {{"6.1.0-18-amd64", "6.1"}, {"10.15", "10.15"}, {"5", "5.0"}, {"6.", "6.0"},
                 {"6.x", "6.0"},            {"abc", ""},        {"", ""},    {"4.19-rc1", "4.19"}};
    // A missing or non-numeric minor part becomes ".0", text without a leading number gives an
    // empty string, and a "-rc1" suffix is ignored.
    for (const auto& c : cases) EXPECT_EQ(MajorMinorOfRelease(c.release), c.version) << c.release;
}

TEST(CRandomGenerator, DrawsTheHighHalfOfMt19937) {
    // The first output of MT19937 with the default seed 5489 is 3499211612.
    CRandomGenerator generator(5489);
    // Draw keeps the top 16 bits of each 32-bit output, so the first draw is 3499211612 >> 16 =
    // 53393.
    EXPECT_EQ(generator.Draw(), int32_t(3499211612u >> 16));
    // Because only 16 bits are kept, every later draw must lie in 0 .. 65535.
    for (int i = 0; i < 1000; ++i) {
        int32_t draw = generator.Draw();
        ASSERT_GE(draw, 0);
        ASSERT_LE(draw, 65535);
    }
}

}  // namespace
}  // namespace korvane
