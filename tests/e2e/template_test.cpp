// The starter game of "korvane-tool new": made in a fresh folder, then
// played headless with scripted input, as an author's first run would:
// the title screen, the story's text and choice, saving in a slot and
// loading it in a new process, quick save and load, the settings screen,
// the questions before quitting, and the ending back at the title. Its
// scripts lint clean and run without errors, in English and Japanese.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "png_image.h"
#include "program_runner.h"

namespace korvane {
namespace {

namespace fsys = std::filesystem;
using testing::HasSubstr;
using testing::Not;

// A short scene over the template's tags, written over the sample story so
// that the frames below do not depend on the sample's length. Each step
// leaves a line in the log.
constexpr const char* kTestStory = R"([&linetag allow=0]
*start
[var name=f.scene data="Test scene"]
[bg file=image/bg_room.png time=100]
[chara name=aoi file=image/chara_aoi.png]
[say who=Aoi]
First page.[@]
[debugprint data="page two"]
[say who=Aoi]
Second page.[@]
[debugprint data="after page two"]
[choice text1="Left" text2="Right"]
[debugprint data="$'choice '+f.choice"]
[narrate]
Last page.[@]
[debugprint data="the end"]
[ending]
)";

// Points of the template's screens (game pixels).
constexpr int kTitleStartY = 388, kTitleLoadY = 458, kTitleSettingsY = 528, kTitleQuitY = 598;
constexpr int kMenuSaveY = 198, kMenuTitleY = 478;
constexpr int kSlot1Y = 154;
constexpr int kChoice1Y = 242;

std::array<int, 3> Channels(const SImage& image, int x, int y) {
    const uint32_t rgb = image.Rgb(x, y);
    return {int(rgb >> 16), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)};
}

bool IsBright(const std::array<int, 3>& c) { return c[0] > 140 && c[1] > 140 && c[2] > 190; }
bool IsGold(const std::array<int, 3>& c) { return c[0] > 200 && c[1] > 180 && c[2] < 190 && c[0] - c[2] > 50; }

bool AnyGold(const SImage& image, int left, int top, int right, int bottom) {
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (IsGold(Channels(image, x, y))) return true;
        }
    }
    return false;
}

// The title screen: the light borders of its four buttons and the gold title.
void ExpectTitleScreen(const SImage& image) {
    ASSERT_EQ(image.width, 1280);
    for (int top : {360, 430, 500, 570}) {
        EXPECT_TRUE(IsBright(Channels(image, 640, top + 1))) << "no button border at y " << top;
    }
    EXPECT_TRUE(AnyGold(image, 200, 130, 1080, 230)) << "no title";
}

// Pixels that differ by more than a little in any channel.
int DifferentPixels(const SImage& a, const SImage& b) {
    if (a.width != b.width || a.height != b.height) return a.width * a.height + 1;
    int count = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const auto p = Channels(a, x, y), q = Channels(b, x, y);
            if (std::abs(p[0] - q[0]) > 24 || std::abs(p[1] - q[1]) > 24 || std::abs(p[2] - q[2]) > 24) ++count;
        }
    }
    return count;
}

std::vector<std::string> LogLines(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("korvane: ", 0) != 0) lines.push_back(line);
    }
    return lines;
}

struct SPlay {
    SProgramResult result;
    std::vector<std::string> log;
    SImage shot;
};

class GameTemplate : public testing::Test {
protected:
    // Makes the game in a new folder "game" below the temporary folder.
    SProgramResult New(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> arguments = {"new", Game()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return RunProgram(KORVANE_TOOL_BINARY, arguments);
    }
    void NewWithTestStory() {
        SProgramResult made = New();
        ASSERT_EQ(made.exitStatus, 0) << made.err;
        m_work.Write("game/story.iet", kTestStory);
    }
    // Plays `frames` frames with the scripted `input`, strictly: any
    // script error fails the run.
    SPlay Play(int frames, const std::string& input) {
        m_work.Write("input.txt", input);
        const std::string shot = m_work.Path() + "/shot.png";
        fsys::remove(shot);
        SPlay play;
        play.result = RunProgram(KORVANE_BINARY, {Game(), "--headless", "--strict", "--frames", std::to_string(frames),
                                                  "--input", m_work.Path() + "/input.txt", "--screenshot", shot});
        play.log = LogLines(play.result.err);
        EXPECT_TRUE(ReadPng(shot, play.shot)) << play.result.err;
        return play;
    }
    std::string Game() const { return m_work.Path() + "/game"; }
    std::string SaveDump(const std::string& file) {
        SProgramResult dump = RunProgram(KORVANE_TOOL_BINARY, {"save", "dump", Game() + "/save/" + file});
        EXPECT_EQ(dump.exitStatus, 0) << dump.err;
        return dump.out;
    }

    CTempFolder m_work;
};

// Title → Start, the first page and the second, then the choice.
std::string ToTheChoice() {
    return "40 click 640 " + std::to_string(kTitleStartY) + "\n200 click 640 600\n260 click 640 600\n";
}

TEST_F(GameTemplate, RefusesAFolderThatIsNotEmptyAndBadArguments) {
    m_work.Write("game/notes.txt", "mine");
    SProgramResult refused = New();
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_THAT(refused.err, HasSubstr("is not empty"));
    EXPECT_EQ(std::distance(fsys::directory_iterator(Game()), fsys::directory_iterator()), 1);
    std::ifstream kept(Game() + "/notes.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "mine");

    m_work.Write("file.txt", "x");
    SProgramResult onFile = RunProgram(KORVANE_TOOL_BINARY, {"new", m_work.Path() + "/file.txt"});
    EXPECT_EQ(onFile.exitStatus, 1);
    EXPECT_THAT(onFile.err, HasSubstr("is a file"));

    struct SCase {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"new"}, "folder of the new game is missing"},
        {{"new", m_work.Path() + "/a", "--lang", "fr"}, "--lang is en or ja"},
        {{"new", m_work.Path() + "/a", "--title"}, "--title needs a value"},
        {{"new", m_work.Path() + "/a", "--title", "two\nlines"}, "one line"},
        {{"new", m_work.Path() + "/a", "--colour", "red"}, "unknown option"},
        {{"new", m_work.Path() + "/a", m_work.Path() + "/b"}, "one folder only"},
    };
    for (const SCase& c : cases) {
        SProgramResult result = RunProgram(KORVANE_TOOL_BINARY, c.arguments);
        EXPECT_EQ(result.exitStatus, 2) << c.message;
        EXPECT_THAT(result.err, HasSubstr(c.message));
    }
    EXPECT_FALSE(fsys::exists(m_work.Path() + "/a")) << "a refused command wrote nothing";
}

// The game made in each language, with a title full of the characters a
// script treats specially, lints clean and its title screen runs without a
// single log line.
TEST_F(GameTemplate, EveryLanguageLintsCleanAndRunsStrict) {
    for (const char* language : {"en", "ja"}) {
        SCOPED_TRACE(language);
        const std::string folder = m_work.Path() + "/" + language;
        const std::string title = "$1 \"Quoted\" [Game] \\ ;end";
        SProgramResult made = RunProgram(KORVANE_TOOL_BINARY, {"new", folder, "--lang", language, "--title", title});
        ASSERT_EQ(made.exitStatus, 0) << made.err;
        EXPECT_THAT(made.out, HasSubstr(folder));
        for (const char* file : {"system.ini", "main.iet", "macro.iet", "story.iet", "title.iet", "menu.iet",
                                 "saveload.iet", "settings.iet", "image/title_bg.png", "image/chara_aoi.png",
                                 "sound/bgm_title.ogg", "sound/se_click.ogg"}) {
            EXPECT_TRUE(fsys::is_regular_file(folder + "/" + file)) << file;
        }
        EXPECT_FALSE(fsys::exists(folder + "/text.ini")) << "the template's own texts stay in the tool";
        SProgramResult lint = RunProgram(KORVANE_TOOL_BINARY, {"lint", "--messages", "en", folder});
        EXPECT_EQ(lint.exitStatus, 0) << lint.out << lint.err;
        EXPECT_THAT(lint.out, HasSubstr(", 0 errors, 0 warnings")) << lint.out;
        SProgramResult run = RunProgram(KORVANE_BINARY, {folder, "--headless", "--strict", "--frames", "90"});
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(LogLines(run.err), std::vector<std::string>{}) << run.err;

        // The window title as main.iet writes it reads back as given: the
        // caption's value printed by debugprint in a game of its own.
        std::ifstream boot(folder + "/main.iet");
        std::string caption;
        for (std::string line; std::getline(boot, line);) {
            if (line.rfind("[caption data=", 0) == 0) caption = line;
        }
        ASSERT_FALSE(caption.empty());
        const std::string check = m_work.Path() + "/check_" + language;
        m_work.Write("check_" + std::string(language) + "/system.ini",
                     "[WINDOWS]\nCHARSET=UTF-8\nDEBUG_MODE=1\nDEBUG_LEVEL=2\n");
        caption.replace(1, 7, "debugprint");
        m_work.Write("check_" + std::string(language) + "/main.iet", caption + "\n");
        SProgramResult read = RunProgram(KORVANE_BINARY, {check, "--headless", "--frames", "5"});
        EXPECT_THAT(LogLines(read.err), testing::ElementsAre("main.iet(1): " + title)) << caption;
    }
}

TEST_F(GameTemplate, TheTitleScreenShowsItsButtons) {
    ASSERT_EQ(New({"--title", "Sunny Days"}).exitStatus, 0);
    SPlay play = Play(90, "");
    EXPECT_EQ(play.result.exitStatus, 0) << play.result.err;
    ExpectTitleScreen(play.shot);
    // Nothing of the story yet: no message window at its place.
    EXPECT_FALSE(IsBright(Channels(play.shot, 1100, 471)));
}

// Start, the text, then the choice picked by a click on its first button,
// by the key 2, or by a click after the game menu came and went; the
// ending goes back to the title screen.
TEST_F(GameTemplate, TheChoiceTakesAClickOrAKeyAndTheEndingReturnsToTheTitle) {
    NewWithTestStory();
    const struct {
        const char* pick;
        const char* logged;
    } cases[] = {{"320 click 640 242\n", "story.iet(13): choice 1"},
                 {"320 key 50\n", "story.iet(13): choice 2"},
                 // The game menu opened and closed at the choice: its buttons still answer.
                 {"290 click 640 400 right\n305 click 640 400 right\n330 click 640 332\n", "story.iet(13): choice 2"}};
    static_assert(kChoice1Y == 242);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pick);
        SPlay play = Play(640, ToTheChoice() + c.pick + "400 click 640 600\n520 click 640 600\n");
        EXPECT_EQ(play.result.exitStatus, 0) << play.result.err;
        EXPECT_THAT(play.log, testing::ElementsAre("story.iet(8): page two", "story.iet(11): after page two", c.logged,
                                                   "story.iet(16): the end"))
            << play.result.err;
        ExpectTitleScreen(play.shot);
    }
}

// The choice on the screen: two buttons with their texts over the scene,
// the message window and its name box below.
TEST_F(GameTemplate, TheChoiceScreenShowsButtonsAndTheWindow) {
    NewWithTestStory();
    SPlay play = Play(300, ToTheChoice());
    EXPECT_EQ(play.result.exitStatus, 0) << play.result.err;
    EXPECT_THAT(play.result.err, HasSubstr("interpreter state 1"));
    for (int top : {210, 300}) EXPECT_TRUE(IsBright(Channels(play.shot, 640, top + 1))) << "button at " << top;
    // White text inside the first button, none beside it.
    bool text = false;
    for (int x = 560; x < 720 && !text; ++x) {
        for (int y = 222; y < 262 && !text; ++y) text = Channels(play.shot, x, y)[0] > 235;
    }
    EXPECT_TRUE(text) << "no text on the first button";
    EXPECT_TRUE(IsBright(Channels(play.shot, 1100, 471))) << "no message window's border";
    EXPECT_TRUE(AnyGold(play.shot, 100, 436, 300, 476)) << "no speaker's name";
}

// Saved in slot 1 from the menu at the second page; a new process loads it
// from the title screen and shows the same scene, and the story goes on.
TEST_F(GameTemplate, ASavedSlotLoadsInANewProcess) {
    NewWithTestStory();
    const std::string toPageTwo = "40 click 640 388\n200 click 640 600\n";
    SPlay reference = Play(290, toPageTwo);
    ASSERT_EQ(reference.result.exitStatus, 0) << reference.result.err;

    SPlay saving = Play(460, toPageTwo + "260 click 640 400 right\n300 click 640 " + std::to_string(kMenuSaveY) +
                                 "\n340 click 640 " + std::to_string(kSlot1Y) + "\n400 click 640 400 right\n");
    ASSERT_EQ(saving.result.exitStatus, 0) << saving.result.err;
    EXPECT_TRUE(fsys::is_regular_file(Game() + "/save/slot1.dat"));
    SImage thumbnail;
    ASSERT_TRUE(ReadPng(Game() + "/save/thumb1.png", thumbnail));
    EXPECT_EQ(thumbnail.width, 144);
    EXPECT_EQ(thumbnail.height, 81);
    // Back in the story after the menu: the scene as before.
    EXPECT_LT(DifferentPixels(saving.shot, reference.shot), 600);

    SPlay loaded = Play(200, "40 click 640 " + std::to_string(kTitleLoadY) + "\n100 click 640 " +
                                 std::to_string(kSlot1Y) + "\n");
    ASSERT_EQ(loaded.result.exitStatus, 0) << loaded.result.err;
    EXPECT_EQ(loaded.log, std::vector<std::string>{}) << loaded.result.err;
    EXPECT_THAT(loaded.result.err, HasSubstr("interpreter state 1"));
    EXPECT_LT(DifferentPixels(loaded.shot, reference.shot), 600) << "the loaded scene differs";

    SPlay goesOn = Play(260, "40 click 640 " + std::to_string(kTitleLoadY) + "\n100 click 640 " +
                                 std::to_string(kSlot1Y) + "\n200 click 640 600\n");
    EXPECT_THAT(goesOn.log, testing::ElementsAre("story.iet(11): after page two")) << goesOn.result.err;
}

// F2 saves at the first page, F3 goes back to it from the second.
TEST_F(GameTemplate, QuickSaveAndQuickLoadKeys) {
    NewWithTestStory();
    SPlay play = Play(400, "40 click 640 388\n180 key F2\n220 click 640 600\n280 key F3\n340 click 640 600\n");
    EXPECT_EQ(play.result.exitStatus, 0) << play.result.err;
    EXPECT_THAT(play.log, testing::ElementsAre("story.iet(8): page two", "story.iet(8): page two")) << play.result.err;
    EXPECT_TRUE(fsys::is_regular_file(Game() + "/save/quick.dat"));
}

// The settings screen from the title: dragging the music slider and the
// text-speed slider changes their variables, the switches turn on.
TEST_F(GameTemplate, SettingsSlidersAndSwitchesChangeTheVariables) {
    ASSERT_EQ(New().exitStatus, 0);
    SPlay play = Play(240, "40 click 640 " + std::to_string(kTitleSettingsY) +
                               "\n"
                               // The music slider (track 640..1040 at y 312): from its right end to the middle.
                               "80 down left 1028 324\n82 move 900 324\n84 move 840 324\n86 up left 840 324\n"
                               // The text speed (y 152): to the left end.
                               "100 down left 916 164\n102 move 700 164\n104 move 600 164\n106 up left 600 164\n"
                               // Skip unread, then full screen (which moves the game in the window).
                               "130 click 664 564\n170 click 664 484\n");
    ASSERT_EQ(play.result.exitStatus, 0) << play.result.err;
    EXPECT_TRUE(AnyGold(play.shot, 650, 470, 680, 500)) << "full screen is not shown on";
    EXPECT_TRUE(AnyGold(play.shot, 650, 550, 680, 580)) << "skip unread is not shown on";
    const std::string system = SaveDump("system.dat");
    const std::string global = SaveDump("saveg.dat");
    // Half way along the music slider's track, the text speed at its left end.
    EXPECT_THAT(system, testing::ContainsRegex("\"s.bgmvol\":\"(4[5-9][0-9]|5[0-4][0-9])\"")) << system;
    EXPECT_THAT(global, HasSubstr("\"g.cfg_textspeed\":\"0\"")) << global;
    EXPECT_THAT(global, HasSubstr("\"g.cfg_skipunread\":\"1\"")) << global;
}

// Quit on the title asks first: Cancel keeps the game, OK ends it.
TEST_F(GameTemplate, QuitAsksFirst) {
    ASSERT_EQ(New().exitStatus, 0);
    const std::string quit = "40 click 640 " + std::to_string(kTitleQuitY) + "\n";
    SPlay cancelled = Play(150, quit + "60 dialog cancel\n");
    EXPECT_EQ(cancelled.result.exitStatus, 0);
    EXPECT_THAT(cancelled.result.err, HasSubstr("stopped after 150 frames")) << cancelled.result.err;
    ExpectTitleScreen(cancelled.shot);
    SPlay quits = Play(150, quit + "60 dialog ok\n");
    EXPECT_EQ(quits.result.exitStatus, 0);
    EXPECT_THAT(quits.result.err, Not(HasSubstr("stopped after"))) << quits.result.err;
}

// "Title" in the game menu asks too, and OK restarts at the title screen.
TEST_F(GameTemplate, TheMenuGoesBackToTheTitleAfterAsking) {
    NewWithTestStory();
    SPlay play = Play(400, "40 click 640 388\n200 click 640 400 right\n240 click 640 " +
                               std::to_string(kMenuTitleY) + "\n260 dialog ok\n");
    EXPECT_EQ(play.result.exitStatus, 0) << play.result.err;
    ExpectTitleScreen(play.shot);
}

// The sample story as shipped, in each language, read with the wheel and
// its choices taken with the key 1: no error or warning on the way.
TEST_F(GameTemplate, TheSampleStoryPlaysCleanInEveryLanguage) {
    std::string input = "40 click 640 " + std::to_string(kTitleStartY) + "\n";
    for (int frame = 120; frame < 1500; frame += 12) {
        input += std::to_string(frame) + " wheel -1\n" + std::to_string(frame + 6) + " key 49\n";
    }
    for (const char* language : {"en", "ja"}) {
        SCOPED_TRACE(language);
        fsys::remove_all(Game());
        ASSERT_EQ(New({"--lang", language}).exitStatus, 0);
        SPlay play = Play(1500, input);
        EXPECT_EQ(play.result.exitStatus, 0) << play.result.err;
        for (const std::string& line : play.log) {
            EXPECT_THAT(line, Not(HasSubstr("): ["))) << "an error or warning";
        }
    }
}

// The example of the reference page (docs/reference/command-line.md,
// "korvane-tool new") runs as written, from an empty working folder.
std::vector<std::string> ShellWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any) words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any) words.push_back(word);
    return words;
}

TEST(GameTemplateDocs, TheReferenceExampleRuns) {
    std::ifstream page(std::string(KORVANE_TEST_GAMES_DIR) + "/../../docs/reference/command-line.md");
    ASSERT_TRUE(page);
    std::vector<std::string> commands;
    bool inSection = false, inBlock = false;
    for (std::string line; std::getline(page, line);) {
        if (line.rfind("### ", 0) == 0) inSection = line == "### korvane-tool new";
        if (!inSection) continue;
        if (line == "```sh") {
            inBlock = true;
        } else if (inBlock && line == "```") {
            break;
        } else if (inBlock) {
            commands.push_back(line);
        }
    }
    ASSERT_EQ(commands.size(), 2u);
    CTempFolder work;
    const fsys::path saved = fsys::current_path();
    fsys::current_path(work.Path());
    for (const std::string& command : commands) {
        std::vector<std::string> words = ShellWords(command);
        ASSERT_FALSE(words.empty());
        const std::string program = words[0] == "korvane" ? KORVANE_BINARY : KORVANE_TOOL_BINARY;
        SProgramResult result = RunProgram(program, {words.begin() + 1, words.end()});
        EXPECT_EQ(result.exitStatus, 0) << command << "\n" << result.err;
        EXPECT_EQ(LogLines(result.err), std::vector<std::string>{}) << command;
    }
    fsys::current_path(saved);
    EXPECT_TRUE(fsys::is_regular_file(work.Path() + "/mystarter/story.iet"));
}

}  // namespace
}  // namespace korvane
