// Tests of start-up: game folder, root pack, configuration, single
// instance, screen-saver entry and the save folder.
#include "app/startup.h"

#include <algorithm>

#include "app/dynamic_variables.h"
#include "startup_fixture.h"

namespace korvane {
namespace {

namespace fsys = std::filesystem;

// With only main.iet and no system.ini, every default applies. The save folder equals the game
// folder, and the working folder becomes the game. No pack file is in the game, so the executable
// is the root pack, and no instance lock is requested.
TEST_F(CStartupTest, WithoutSystemIniEveryDefaultApplies) {
    Write(game + "/main.iet", "[exit]\n");
    CDynamicVariables store;
    CStartup startup(platform, store);
    ASSERT_EQ(startup.Run({{"0", game}}), EStartupOutcome::Continue);
    EXPECT_EQ(store.GetInt("ini.Width"), 800);
    EXPECT_EQ(store.GetInt("ini.Height"), 600);
    EXPECT_EQ(store.GetString("ini.Boot"), "main.iet");
    EXPECT_EQ(GetEngineCharset(), ECharset::ShiftJis);
    EXPECT_EQ(store.GetString("GameDataPath"), game);
    EXPECT_EQ(store.GetString("SaveDataPath"), game);
    EXPECT_EQ(store.GetString("ApplicationPath"), paths->executable);
    EXPECT_EQ(store.GetMap("ApplicationArguments").at("0"), game);
    EXPECT_EQ(fsys::current_path(), fsys::path(game));
    EXPECT_EQ(GetRootPackPath(), paths->executable);  // a pack appended to the executable
    EXPECT_TRUE(guard->names.empty());
}

// korvane.pfs wins over root.pfs when both exist, and root.pfs is used when it is alone. With
// neither file present, the executable is the root pack.
TEST_F(CStartupTest, RootPackSearchOrder) {
    struct SCase {
        std::vector<std::string> files;
        std::string expected;  // relative to the game folder, or "exe"
    } cases[] = {
        {{"korvane.pfs", "root.pfs"}, "korvane.pfs"},
        {{"root.pfs"}, "root.pfs"},
        {{}, "exe"},
    };
    for (const SCase& c : cases) {
        // The game folder is rebuilt for each case so that pack files from an earlier case are
        // gone.
        fsys::remove_all(game);
        fsys::create_directories(game);
        for (const std::string& file : c.files) Write(game + "/" + file, "pf8");
        CDynamicVariables store;
        CStartup startup(platform, store);
        ASSERT_EQ(startup.Run({{"0", game}}), EStartupOutcome::Continue);
        EXPECT_EQ(GetRootPackPath(), c.expected == "exe" ? paths->executable : game + "/" + c.expected);
    }
}

// When the argument names a pack file, that pack is the root pack even though root.pfs lies beside
// it. The game data path is the folder that holds the pack.
TEST_F(CStartupTest, APackGivenAsTheGameIsTheRootPack) {
    Write(game + "/data.pfs", "pf8");
    Write(game + "/root.pfs", "pf8");
    CDynamicVariables store;
    CStartup startup(platform, store);
    ASSERT_EQ(startup.Run({{"0", game + "/data.pfs"}}), EStartupOutcome::Continue);
    EXPECT_EQ(GetRootPackPath(), game + "/data.pfs");
    EXPECT_EQ(store.GetString("GameDataPath"), game);
}

// A game path that does not exist ends with Failed, and the error text contains the missing name.
TEST_F(CStartupTest, AMissingGameFailsWithAMessage) {
    CDynamicVariables store;
    CStartup startup(platform, store);
    EXPECT_EQ(startup.Run({{"0", Root() + "/nowhere"}}), EStartupOutcome::Failed);
    EXPECT_NE(startup.Error().find("nowhere"), std::string::npos);
}

// With no arguments the folder of the executable is tried. A system.ini there is enough for it to
// be taken as the game, and its settings are read.
TEST_F(CStartupTest, WithoutAGameArgumentTheExecutableFolderIsUsedWhenItHoldsAGame) {
    Write(Root() + "/bin/system.ini", "[WINDOWS]\nWIDTH=640\n");
    CDynamicVariables store;
    CStartup startup(platform, store);
    ASSERT_EQ(startup.Run({}), EStartupOutcome::Continue);
    EXPECT_EQ(store.GetString("GameDataPath"), Root() + "/bin");
    EXPECT_EQ(store.GetInt("ini.Width"), 640);
}

// Only a value that upper-cases to "UTF-8" selects UTF-8. "UTF8", "EUC-JP" and other values leave
// Shift_JIS. Each case overwrites system.ini before a new start-up.
TEST_F(CStartupTest, CharsetSelectsTheEngineCharset) {
    struct SCase {
        const char* value;
        ECharset expected;
    } cases[] = {{"utf-8", ECharset::Utf8}, {"UTF-8", ECharset::Utf8}, {"UTF8", ECharset::ShiftJis},
                 {"EUC-JP", ECharset::ShiftJis}};
    for (const SCase& c : cases) {
        Write(game + "/system.ini", std::string("[WINDOWS]\nCHARSET=") + c.value + "\n");
        CDynamicVariables store;
        CStartup startup(platform, store);
        ASSERT_EQ(startup.Run({{"0", game}}), EStartupOutcome::Continue);
        EXPECT_EQ(GetEngineCharset(), c.expected) << c.value;
    }
}

// Shift_JIS is the default engine charset, so the folder name is stored converted to it. The
// expected bytes are the same name in that encoding.
TEST_F(CStartupTest, PathsBecomeShiftJisWhenThatIsTheEngineCharset) {
    std::string japanese = Root() + "/\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0";  // "ゲーム"
    Write(japanese + "/main.iet", "");
    CDynamicVariables store;
    CStartup startup(platform, store);
    ASSERT_EQ(startup.Run({{"0", japanese}}), EStartupOutcome::Continue);
    EXPECT_EQ(store.GetString("GameDataPath"), Root() + "/\x83\x51\x81\x5B\x83\x80");
}

// Shell folder 5 is known and 26 is not. SAVEPATH is relative to the game folder, or to a known
// shell folder when SAVEPATH_CSIDL names one. Backslashes stay in the stored path, but the disk
// check maps them to '/'. With NO_SAVE the folder is not created, and no file named dummy is left
// in any case.
TEST_F(CStartupTest, SaveFolderChoices) {
    paths->folders[5] = Root() + "/Documents";
    struct SCase {
        std::string ini;
        std::string expected;
        bool created;
    } cases[] = {
        {"", game, true},
        {"SAVEPATH=save\n", game + "/save", true},
        {"SAVEPATH=save\nSAVEPATH_CSIDL=5\n", Root() + "/Documents/save", true},
        {"SAVEPATH=deep\\er\nNO_SAVE=1\n", game + "/deep\\er", false},
        {"SAVEPATH=other\nSAVEPATH_CSIDL=26\n", game + "/other", true},  // no such folder known: stay with the game
    };
    for (const SCase& c : cases) {
        Write(game + "/system.ini", "[WINDOWS]\n" + c.ini);
        CDynamicVariables store;
        CStartup startup(platform, store);
        ASSERT_EQ(startup.Run({{"0", game}}), EStartupOutcome::Continue);
        EXPECT_EQ(store.GetString("SaveDataPath"), c.expected) << c.ini;
        std::string onDisk = c.expected;
        std::replace(onDisk.begin(), onDisk.end(), '\\', '/');
        EXPECT_EQ(fsys::is_directory(onDisk), c.created) << c.ini;
        EXPECT_FALSE(fsys::exists(onDisk + "/dummy")) << c.ini;
    }
}

// A SAVEPATH that climbs out of its base, by ".." or a drive letter, is refused with BadSetting.
// The error names SAVEPATH and no save path is stored. Paths that stay inside are kept as written:
// "a/../b" unnormalised, a leading slash or double backslash relative to the base, and "." as the
// base itself.
TEST_F(CStartupTest, ASavePathThatLeavesItsFolderIsRefused) {
    paths->folders[5] = Root() + "/Documents";
    struct SCase {
        std::string ini;
        std::string expected;  // empty: refused
    } cases[] = {
        {"SAVEPATH=..\\escaped\n", ""},
        {"SAVEPATH=save/../../escaped\n", ""},
        {"SAVEPATH=..\nSAVEPATH_CSIDL=5\n", ""},
        {"SAVEPATH=C:\\saves\n", ""},
        // What stays inside is kept, written as given.
        {"SAVEPATH=a/../b\n", game + "/a/../b"},
        {"SAVEPATH=/rooted\n", game + "/rooted"},
        {"SAVEPATH=\\\\rooted\nSAVEPATH_CSIDL=5\n", Root() + "/Documents/rooted"},
        {"SAVEPATH=.\n", game},
    };
    for (const SCase& c : cases) {
        Write(game + "/system.ini", "[WINDOWS]\nCHARSET=UTF-8\n" + c.ini);
        CDynamicVariables store;
        CStartup startup(platform, store);
        EStartupOutcome outcome = startup.Run({{"0", game}});
        if (c.expected.empty()) {
            EXPECT_EQ(outcome, EStartupOutcome::BadSetting) << c.ini;
            EXPECT_NE(startup.Error().find("SAVEPATH"), std::string::npos) << startup.Error();
            EXPECT_EQ(store.GetString("SaveDataPath"), "") << c.ini;
        } else {
            EXPECT_EQ(outcome, EStartupOutcome::Continue) << c.ini;
            EXPECT_EQ(store.GetString("SaveDataPath"), c.expected) << c.ini;
        }
    }
    // Refused paths must not have been created on disk either.
    EXPECT_FALSE(fsys::exists(Root() + "/escaped"));
    EXPECT_FALSE(fsys::exists(Root() + "/Documents/../escaped"));

    // A link in the game folder that leads out of it is no save folder.
    fsys::create_directories(Root() + "/elsewhere");
    // The text "linked" stays inside the game folder, but the link resolves outside it. The check
    // therefore looks at where links lead before accepting a folder.
    fsys::create_directory_symlink(Root() + "/elsewhere", game + "/linked");
    Write(game + "/system.ini", "[WINDOWS]\nCHARSET=UTF-8\nSAVEPATH=linked\n");
    CDynamicVariables store;
    CStartup startup(platform, store);
    EXPECT_EQ(startup.Run({{"0", game}}), EStartupOutcome::BadSetting);
}

// WIDTH and HEIGHT must be integers from 1 to 16384. "abc" fails just as 0 does, and both ends of
// the range are accepted. An empty value keeps the default and is not an error.
TEST_F(CStartupTest, AScreenSizeNoWindowCanHaveIsNamedInTheReport) {
    struct SCase {
        std::string ini;
        const char* key;    // empty: accepted
        const char* value;  // as written in system.ini
    } cases[] = {
        {"WIDTH=0\n", "WIDTH", "0"},
        {"WIDTH=abc\n", "WIDTH", "abc"},
        {"WIDTH=-640\n", "WIDTH", "-640"},
        {"HEIGHT=16385\n", "HEIGHT", "16385"},
        {"WIDTH=800\nHEIGHT=0\n", "HEIGHT", "0"},
        {"WIDTH=16384\nHEIGHT=1\n", "", ""},
        {"WIDTH=\n", "", ""},  // empty keeps the default
    };
    for (const SCase& c : cases) {
        Write(game + "/system.ini", "[WINDOWS]\nCHARSET=UTF-8\n" + c.ini);
        CDynamicVariables store;
        CStartup startup(platform, store);
        EStartupOutcome outcome = startup.Run({{"0", game}});
        if (*c.key == '\0') {
            EXPECT_EQ(outcome, EStartupOutcome::Continue) << c.ini;
            continue;
        }
        ASSERT_EQ(outcome, EStartupOutcome::BadSetting) << c.ini;
        // The report is compared word for word. It names the file and section, the offending key,
        // the value as written, and the valid range.
        EXPECT_EQ(startup.Error(), std::string("起動設定に誤りがあります。\n\n設定: system.ini [WINDOWS] ") + c.key +
                                       "\n値: " + c.value + "\n有効な値: 1 から 16384 までの整数\n");
    }
}

// Scripts may read only from the game folder and the save folder, in that order.
TEST_F(CStartupTest, ScriptsReadFromTheGameAndSaveFoldersOnly) {
    Write(game + "/system.ini", "[WINDOWS]\nCHARSET=UTF-8\nSAVEPATH=saves\n");
    CDynamicVariables store;
    CStartup startup(platform, store);
    ASSERT_EQ(startup.Run({{"0", game}}), EStartupOutcome::Continue);
    EXPECT_EQ(GetScriptReadFolders(), (std::vector<std::string>{game, game + "/saves"}));
}

// With SCREEN_SAVER=1, "s" in either case continues start-up, and "p" with a value ends quietly
// with no box. "c:..." or no mode argument ends after one box, which has an empty caption and
// SCREEN_SAVER_TITLE as its text.
TEST_F(CStartupTest, ScreenSaverEntryModes) {
    Write(game + "/system.ini", "[WINDOWS]\nSCREEN_SAVER=1\nSCREEN_SAVER_TITLE=Settings here\n");
    struct SCase {
        CommandLineMap arguments;
        EStartupOutcome outcome;
        size_t boxes;
    } cases[] = {
        {{{"s", ""}}, EStartupOutcome::Continue, 0},
        {{{"S", ""}}, EStartupOutcome::Continue, 0},
        {{{"p", "1234"}}, EStartupOutcome::ExitSilently, 0},
        {{{"c:5678", ""}}, EStartupOutcome::ExitSilently, 1},
        {{}, EStartupOutcome::ExitSilently, 1},
    };
    for (const SCase& c : cases) {
        messages->shown.clear();
        CommandLineMap arguments = c.arguments;
        // Each case also passes the game as argument "0". The copy leaves the case table itself
        // unchanged.
        arguments["0"] = game;
        CDynamicVariables store;
        CStartup startup(platform, store);
        EXPECT_EQ(startup.Run(arguments), c.outcome);
        ASSERT_EQ(messages->shown.size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(messages->shown[0].caption, "");
            EXPECT_EQ(messages->shown[0].text, "Settings here");
        }
    }
}

// The value of PREVENT_MULTIPLE_PROCESS is the lock name. When another instance holds it, start-up
// ends without any message box.
TEST_F(CStartupTest, AnotherInstanceEndsStartUpSilently) {
    Write(game + "/system.ini", "[WINDOWS]\nPREVENT_MULTIPLE_PROCESS=my game\n");
    guard->answer = EInstanceGuard::AlreadyRunning;
    CDynamicVariables store;
    CStartup startup(platform, store);
    EXPECT_EQ(startup.Run({{"0", game}}), EStartupOutcome::ExitSilently);
    ASSERT_EQ(guard->names.size(), 1u);
    EXPECT_EQ(guard->names[0], "my game");
    EXPECT_TRUE(messages->shown.empty());

    guard->answer = EInstanceGuard::Unavailable;  // no lock possible: the game still runs
    // The same store is used again; only the guard's answer changes.
    CStartup second(platform, store);
    EXPECT_EQ(second.Run({{"0", game}}), EStartupOutcome::Continue);
}

}  // namespace
}  // namespace korvane
