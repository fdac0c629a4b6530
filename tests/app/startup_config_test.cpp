// Tests of the start-up configuration keys read from "system.ini".
#include "app/startup_config.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "app/dynamic_variables.h"
#include "fs/ini.h"

namespace korvane {
namespace {

// Parses the given text as a UTF-8 "system.ini" and runs ReadStartupConfiguration into a new,
// empty store. The store comes back on the heap, so a test can read from the returned pointer
// directly or keep it.
std::unique_ptr<CDynamicVariables> ReadConfig(std::string_view systemIni) {
    CIni ini(ECharset::Utf8);
    ini.Parse(systemIni);
    auto store = std::make_unique<CDynamicVariables>();
    ReadStartupConfiguration(ini, *store);
    return store;
}

// An empty text stands for a file that does not exist. Every key of the table must still be
// stored, each with its default and its own type.
TEST(ReadStartupConfiguration, NoFileGivesEveryDefault) {
    auto store = ReadConfig("");
    EXPECT_EQ(store->GetInt("ini.Width"), 800);
    EXPECT_EQ(store->GetInt("ini.Height"), 600);
    EXPECT_EQ(store->GetString("ini.Boot"), "main.iet");
    EXPECT_EQ(store->GetString("ini.Charset"), "SHIFT_JIS");
    EXPECT_EQ(store->GetInt("ini.SavePathCSIDL"), -1);
    EXPECT_FALSE(store->GetBool("ini.NoSave"));
    EXPECT_EQ(store->GetString("ini.SavePath"), "");
    // Every key of the table is present with its type.
    for (const SConfigKey& key : StartupConfigKeys()) EXPECT_TRUE(store->Has(key.storeKey)) << key.storeKey;
    // The table holds exactly 20 keys, so adding or removing one fails this check until the count
    // is changed.
    EXPECT_EQ(StartupConfigKeys().size(), 20u);
}

// The empty WIDTH= keeps the default 800. SIDECUT=2 reads as true and NO_SAVE=abc as false. The
// WIDTH=1 under [OTHER] is ignored because only [WINDOWS] is read.
TEST(ReadStartupConfiguration, ReadsEachTypeFromSectionWindows) {
    auto store = ReadConfig(
        "[WINDOWS]\nWIDTH=\nHEIGHT=720\nSIDECUT=2\nNO_SAVE=abc\nBOOT=start.iet\nSAVEPATH_CSIDL=5\n"
        "PREVENT_MULTIPLE_PROCESS=demo\nSIDE_PICTURE=side.png\n[OTHER]\nWIDTH=1\n");
    EXPECT_EQ(store->GetInt("ini.Width"), 800);
    EXPECT_EQ(store->GetInt("ini.Height"), 720);
    EXPECT_TRUE(store->GetBool("ini.SideCut"));
    EXPECT_FALSE(store->GetBool("ini.NoSave"));
    EXPECT_EQ(store->GetString("ini.Boot"), "start.iet");
    EXPECT_EQ(store->GetInt("ini.SavePathCSIDL"), 5);
    EXPECT_EQ(store->GetString("ini.PreventMultipleProcess"), "demo");
    EXPECT_EQ(store->GetString("ini.SidePicture"), "side.png");
}

// Only ASCII letters are upper-cased. The multibyte sequence before "u" passes through as it is,
// while "u" becomes "U", and "UTF8" is kept as written. An empty CHARSET, like the empty BOOT on
// the last line, keeps its default.
TEST(ReadStartupConfiguration, CharsetIsUpperCasedAndEmptyStringsKeepDefaults) {
    struct SCase {
        const char* ini;
        const char* charset;
    } cases[] = {
        {"[WINDOWS]\nCHARSET=utf-8\n", "UTF-8"},
        {"[WINDOWS]\nCHARSET=UTF8\n", "UTF8"},
        {"[WINDOWS]\nCHARSET=\n", "SHIFT_JIS"},
        {"[WINDOWS]\nCHARSET=\xe3\x81\x82u\n", "\xe3\x81\x82U"},
    };
    for (const SCase& c : cases) EXPECT_EQ(ReadConfig(c.ini)->GetString("ini.Charset"), c.charset) << c.ini;
    EXPECT_EQ(ReadConfig("[WINDOWS]\nBOOT=\n")->GetString("ini.Boot"), "main.iet");
}

// A second [WINDOWS] header drops the first block's keys. WIDTH=1024 is lost and falls back to
// 800, while HEIGHT=768 from the later block holds.
TEST(ReadStartupConfiguration, OnlyTheLastWindowsBlockCounts) {
    auto store = ReadConfig("[WINDOWS]\nWIDTH=1024\n[WINDOWS]\nHEIGHT=768\n");
    EXPECT_EQ(store->GetInt("ini.Width"), 800);
    EXPECT_EQ(store->GetInt("ini.Height"), 768);
}

// "WIDTH 1024" has no '=', and the parser takes it together with the next line. Neither WIDTH nor
// HEIGHT gets a value, so both stay at 800 and 600.
TEST(ReadStartupConfiguration, AWidthLineWithoutEqualsSwallowsTheNextKey) {
    auto store = ReadConfig("[WINDOWS]\nWIDTH 1024\nHEIGHT=768\n");
    EXPECT_EQ(store->GetInt("ini.Width"), 800);
    EXPECT_EQ(store->GetInt("ini.Height"), 600);
}

// Each key of the table is formatted to text. RESIZABLE=7 comes back as "1" and the unset
// FRAMELESS as "0", while integers and strings are written as stored.
TEST(FormatConfigValue, WritesBooleansAsDigits) {
    auto store = ReadConfig("[WINDOWS]\nRESIZABLE=7\n");
    std::map<std::string, std::string> texts;
    for (const SConfigKey& key : StartupConfigKeys()) texts[key.storeKey] = FormatConfigValue(key, *store);
    EXPECT_EQ(texts["ini.Resizable"], "1");
    EXPECT_EQ(texts["ini.Frameless"], "0");
    EXPECT_EQ(texts["ini.SavePathCSIDL"], "-1");
    EXPECT_EQ(texts["ini.Boot"], "main.iet");
}

// Getters never fail. A key that is absent, or stored under another type, reads as false, 0 or an
// empty string, and Clear removes every key.
TEST(CDynamicVariables, MissingOrMistypedKeysReadAsEmpty) {
    CDynamicVariables store;
    EXPECT_FALSE(store.GetBool("nothing"));
    EXPECT_EQ(store.GetInt("nothing"), 0);
    EXPECT_EQ(store.GetString("nothing"), "");
    store.SetInt("k", 5);
    EXPECT_EQ(store.GetString("k"), "");
    store.SetString("k", "text");  // setting replaces the type too
    EXPECT_EQ(store.GetInt("k"), 0);
    EXPECT_EQ(store.GetString("k"), "text");
    // Maps hold string keys and string values. ApplicationArguments uses the same form, with "0"
    // as its first argument.
    store.SetMap("m", {{"0", "game"}});
    EXPECT_EQ(store.GetMap("m").at("0"), "game");
    store.Clear();
    EXPECT_FALSE(store.Has("k"));
}

}  // namespace
}  // namespace korvane
