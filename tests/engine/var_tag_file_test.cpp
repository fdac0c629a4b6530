// Tests of the var tag's file functions: existence, modification time and CRC-32.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "engine/vars/date_format.h"
#include "engine_test_util.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

class CVarFileTest : public testing::Test {
protected:
    // m_game and m_save are declared before m_host, so they are constructed first and their paths
    // exist when the host is built from them. The remaining startup fields are empty or zero.
    CVarFileTest() : m_host(SVarHostStartup{m_game.Path(), m_save.Path(), {}, 0, 0}) {}

    std::string Run(const CScriptBlock::CAttributes& attributes) {
        Store().SetString("f.r", "unchanged");
        CScriptBlock::CAttributes all{{"name", "f.r"}};
        all.insert(all.end(), attributes.begin(), attributes.end());
        RunVar(m_host, all);
        return Store().GetString("f.r");
    }
    CKorvaneVariables& Store() { return m_host.Variables(); }

    CTempDir m_game;
    CTempDir m_save;
    CFakeVarHost m_host;
};

// Sets the file's modification time to a moment given in UTC.
void SetWrittenAt(const std::string& path, int year, unsigned month, unsigned day, int hour, int minute, int second) {
    using namespace std::chrono;
    // sys_days turns the civil date into days since the epoch in UTC, and the added hours, minutes
    // and seconds give the exact instant.
    sys_seconds moment = sys_days(std::chrono::year(year) / month / day) + hours(hour) + minutes(minute) + seconds(second);
    // file_clock::from_sys converts that UTC instant to the filesystem clock that last_write_time
    // expects.
    fs::last_write_time(path, file_clock::from_sys(moment));
}

// Without save, or with save=0, file is taken as given, here an absolute game path. With save=1 it
// is resolved inside the save folder, and either slash works as a separator. Any name that lands
// outside that folder, whether through .. or an absolute path, reads as 0.
TEST_F(CVarFileTest, FileExistsLooksInTheGameOrTheSaveFolder) {
    std::string inGame = m_game.Write("data/in_game.txt", "g");
    m_save.Write("in_save.dat", "s");
    m_save.Write("sub/deep.dat", "s");
    const struct {
        std::string file;
        const char* save;  // nullptr: absent
        const char* result;
    } cases[] = {
        {inGame, nullptr, "1"},
        {inGame, "0", "1"},  // save=0 is not set
        {m_game.Path() + "/data/none.txt", nullptr, "0"},
        {"in_save.dat", "1", "1"},
        {"sub\\deep.dat", "1", "1"},
        {"sub/deep.dat", "1", "1"},
        {"missing.dat", "1", "0"},
        {"", "1", "0"},  // the save folder itself is no file
        // Names that leave the save folder find nothing, even where a file is.
        {"..\\" + fs::path(m_game.Path()).filename().string() + "\\data\\in_game.txt", "1", "0"},
        {inGame, "1", "0"},
        {m_save.Path() + "/in_save.dat", "1", "1"},  // absolute, but inside
    };
    // Both spellings of the function must behave the same on every case.
    for (const char* system : {"file_exists", "file_exist"}) {
        for (const auto& c : cases) {
            CScriptBlock::CAttributes attributes{{"system", system}, {"file", c.file}};
            if (c.save) attributes.emplace_back("save", c.save);
            EXPECT_EQ(Run(attributes), c.result) << system << " " << c.file;
        }
    }
}

// TZ is UTC for this scope, so the written time of 05:06:07 UTC also reads as 05:06:07 local.
// Under JST-9 the same instant reads nine hours later, at 14:06:07. The file is looked up in the
// save folder, so one written in the game folder counts as missing.
TEST_F(CVarFileTest, FileUpdateTimeFormatsTheLocalModificationTime) {
    CTimeZoneScope zone("UTC0");
    std::string path = m_save.Write("slot1.dat", "x");
    SetWrittenAt(path, 2021, 3, 4, 5, 6, 7);
    const struct {
        const char* format;  // nullptr: absent
        const char* result;
    } cases[] = {
        {nullptr, "2021/03/04 05:06:07"},
        {"yy-M-d h:m:s", "21-3-4 5:6:7"},
        {"", ""},
    };
    // An empty format yields an empty string, whereas an absent format gives the default pattern.
    for (const auto& c : cases) {
        CScriptBlock::CAttributes attributes{{"system", "file_update_time"}, {"file", "slot1.dat"}};
        if (c.format) attributes.emplace_back("format", c.format);
        EXPECT_EQ(Run(attributes), c.result) << (c.format ? c.format : "default");
    }
    {
        CTimeZoneScope tokyo("JST-9");
        EXPECT_EQ(Run({{"system", "file_update_time"}, {"file", "slot1.dat"}}), "2021/03/04 14:06:07");
    }
    // noexist supplies the text returned for a missing file; without it the result is empty.
    EXPECT_EQ(Run({{"system", "file_update_time"}, {"file", "none.dat"}, {"noexist", "----"}}), "----");
    EXPECT_EQ(Run({{"system", "file_update_time"}, {"file", "none.dat"}}), "");
    std::string outside = m_game.Write("outside.dat", "x");
    EXPECT_EQ(Run({{"system", "file_update_time"}, {"file", outside}, {"noexist", "----"}}), "----");
}

// Tokens are matched longest first, and a shorter token applies only when its longer form is
// absent. yyyy stops yy from applying, MM stops a lone M, and dd stops d. A lone s with no ss
// becomes the seconds, 6. With ShiftJis the pattern is walked by character, so a trail byte that
// happens to be M is not read as a token.
TEST(FormatDate, TokensAreReplacedLongestFirstOnCharacterBoundaries) {
    std::tm time{};
    // tm_year counts from 1900 and tm_mon from 0, so these fields give 9 January 2005 at 08:07:06.
    time.tm_year = 2005 - 1900;
    time.tm_mon = 0;
    time.tm_mday = 9;
    time.tm_hour = 8;
    time.tm_min = 7;
    time.tm_sec = 6;
    const struct {
        const char* pattern;
        const char* result;
    } cases[] = {
        {"yyyy/MM/dd hh:mm:ss", "2005/01/09 08:07:06"},
        {"yy/M/d h:m:s", "05/1/9 8:7:6"},
        {"yyyy yy", "2005 yy"},  // "yy" is used only without "yyyy"
        {"yyyyy", "2005y"},
        {"MMM", "01M"},
        {"M MM", "M 01"},
        {"dd.d", "09.d"},
        {"plain text", "plain text"},
        {"no tokens", "no token6"},  // every lone s is a token
        // Shift_JIS "ギ" is 0x83 0x4D: its trail byte 'M' is not a token.
        {"\x83\x4D M", "\x83\x4D 1"},
        {"\x83\x4D""MM", "\x83\x4D""01"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDate(c.pattern, time, ECharset::ShiftJis), c.result) << c.pattern;
    // Under UTF-8 the byte 0x83 stands alone and the M after it is a character of its own, so the
    // M becomes the month, 1.
    EXPECT_EQ(FormatDate("\x83\x4D", time, ECharset::Utf8), "\x83" "1") << "in UTF-8 0x4D is a character";
}

// The CRC-32 is written in hex with no leading zeros, so an empty file gives 0. caps switches the
// digits to upper case, and zerox adds a 0x prefix that stays lower case. A missing file gives an
// empty string.
TEST_F(CVarFileTest, FileCrcIsTheZlibChecksum) {
    std::string empty = m_game.Write("empty.bin", "");
    std::string digits = m_game.Write("digits.txt", "123456789");
    // (1 << 20) + 3 = 1,048,579 bytes, three bytes past 1 MiB.
    std::string big = m_game.Write("big.bin", std::string((1 << 20) + 3, 'a'));  // more than one block
    const struct {
        std::string file;
        CScriptBlock::CAttributes flags;
        const char* result;
    } cases[] = {
        {empty, {}, "0"},
        {empty, {{"zerox", "1"}, {"caps", "1"}}, "0x0"},
        {digits, {}, "cbf43926"},
        {digits, {{"caps", "1"}}, "CBF43926"},
        {digits, {{"zerox", "1"}}, "0xcbf43926"},
        {digits, {{"zerox", "0"}, {"caps", "0"}}, "cbf43926"},
        {big, {}, "ae468b1b"},  // the checksum runs on across the 1 MiB blocks
        {m_game.Path() + "/none.bin", {}, ""},
    };
    for (const auto& c : cases) {
        CScriptBlock::CAttributes attributes{{"system", "file_crc"}, {"file", c.file}};
        attributes.insert(attributes.end(), c.flags.begin(), c.flags.end());
        EXPECT_EQ(Run(attributes), c.result) << c.file;
    }
}

}  // namespace
}  // namespace korvane
