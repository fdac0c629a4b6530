// The bundled sample story (demo/) played to both of its endings by the
// real korvane program, headless, with scripted input, as a player would:
// the settings screen turns "Skip unread text" on, so that Shift skips the
// prologue's unread pages up to each choice; a slot is saved at the choice
// of route and the run ends; new processes load that slot from the title
// screen and play each route to its ending, one of them quick-saving and
// quick-loading on the way (and skipping with held Ctrl). Screenshots are
// checked at the key moments against the story's own pictures, and the log
// against the flags the choices set.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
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

const fsys::path kDemo = fsys::path(KORVANE_TEST_GAMES_DIR) / ".." / ".." / "demo";

// Points of the screens, in game pixels (the window is 1280x720).
struct SPoint {
    int x, y;
};
// The title's buttons (240x56 at left 520).
constexpr SPoint kTitleLoad{640, 458};
constexpr SPoint kTitleSettings{640, 528};
constexpr SPoint kTitleStart{640, 388};
// The settings screen: the "Skip unread text" switch and Back.
constexpr SPoint kSkipUnreadSwitch{664, 564};
constexpr SPoint kScreenBack{920, 68};
// The game menu (right click): Save and Back; the first save slot.
constexpr SPoint kMenuSave{640, 198};
constexpr SPoint kMenuBack{640, 548};
constexpr SPoint kSlot1{640, 154};
// Two choice buttons (640x64 at left 320, tops 210 and 300).
constexpr SPoint kChoice1{640, 242};
constexpr SPoint kChoice2{640, 332};
// The links of a page without a name: the first line of the window is
// the empty name line, links sit on the second and third lines.
constexpr SPoint kLink1{200, 505};
constexpr SPoint kLink2{200, 557};
// A click in the message window to go on reading.
constexpr SPoint kRead{640, 600};
// On a dash of the dome's wheel (ring.png at 1000,260, centre 96,96; a dash
// every 30 degrees, one centred at 15 degrees, radius 80).
constexpr SPoint kWheel{1173, 377};
// The three lanterns on the pier (64x88 at 150,330, 400,315 and 650,300).
constexpr SPoint kLantern1{182, 380};
constexpr SPoint kLantern2{432, 365};
constexpr SPoint kLantern3{682, 350};

// A scripted input file built event by event, with its own frame clock.
class CScript {
public:
    CScript& At(int frame) {
        m_frame = frame;
        return *this;
    }
    CScript& Wait(int frames) {
        m_frame += frames;
        return *this;
    }
    // A click, then `frames` frames for what it starts.
    CScript& Click(SPoint p, int frames = 40) {
        return Line("click " + std::to_string(p.x) + " " + std::to_string(p.y), frames);
    }
    CScript& RightClick(int frames = 40) { return Line("down RBUTTON 640 360", 1).Line("up RBUTTON", frames); }
    CScript& Key(const std::string& name, int frames = 40) { return Line("key " + name, frames); }
    CScript& DialogText(const std::string& text, int frames = 40) { return Line("dialog text " + text, frames); }
    // Shift: command skip runs through the pages (unread ones only with
    // "Skip unread text" on) until the script stops at a choice, links or a
    // layer to click; Shift again ends it there, so that clicks reach them.
    CScript& Skip(int frames) { return Line("key SHIFT", frames).Line("key SHIFT", 20); }
    // Holds Ctrl for `frames` frames: the text skips while it is held.
    CScript& HoldCtrl(int frames) { return Line("key-down CONTROL", frames).Line("key-up CONTROL", 20); }
    int Frame() const { return m_frame; }
    const std::string& Text() const { return m_text; }

private:
    CScript& Line(const std::string& event, int frames) {
        m_text += std::to_string(m_frame) + " " + event + "\n";
        m_frame += frames;
        return *this;
    }
    int m_frame = 0;
    std::string m_text;
};

struct SRun {
    SProgramResult result;
    SImage shot;
    // The log lines the story wrote with debugprint ("story: ...").
    std::vector<std::string> story;
};

class DemoStory : public testing::Test {
protected:
    // The demo is copied so that its saves go to a folder of the test.
    void SetUp() override {
        ASSERT_FALSE(m_work.Path().empty());
        m_game = fsys::path(m_work.Path()) / "demo";
        fsys::create_directories(m_game);
        for (const auto& entry : fsys::directory_iterator(kDemo)) {
            if (entry.path().filename() == "save") continue;
            fsys::copy(entry.path(), m_game / entry.path().filename(), fsys::copy_options::recursive);
        }
    }

    // Runs the game with `script` until the frame after its last event
    // plus `extra` frames, keeping the screenshot of the last frame.
    SRun Play(const CScript& script, int extra = 60) {
        const std::string input = m_work.Path() + "/input.txt";
        const std::string shot = m_work.Path() + "/shot.png";
        m_work.Write("input.txt", script.Text());
        fsys::remove(shot);
        SRun run;
        // Each run also records its route coverage (cov1.json, cov2.json, …).
        m_coverageFiles.push_back(m_work.Path() + "/cov" + std::to_string(m_coverageFiles.size() + 1) + ".json");
        run.result = RunProgram(KORVANE_BINARY, {m_game.string(), "--headless", "--frames",
                                                 std::to_string(script.Frame() + extra), "--input", input,
                                                 "--screenshot", shot, "--coverage", m_coverageFiles.back()});
        EXPECT_TRUE(ReadPng(shot, run.shot)) << run.result.err;
        std::istringstream log(run.result.err);
        for (std::string line; std::getline(log, line);) {
            const size_t at = line.find("story: ");
            if (at != std::string::npos) run.story.push_back(line.substr(at));
        }
        return run;
    }

    // What `korvane-tool save dump` prints for a file of the save folder.
    std::string Dump(const std::string& name) {
        SProgramResult dump = RunProgram(KORVANE_TOOL_BINARY, {"save", "dump", (m_game / "save" / name).string()});
        EXPECT_EQ(dump.exitStatus, 0) << dump.err;
        return dump.out;
    }

    // The share of the pixels of `box` (left, top, width, height) in which
    // the screenshot matches `picture` drawn at `at` within `tolerance` per
    // channel.
    static double Matching(const SImage& shot, const SImage& picture, std::array<int, 4> box, SPoint at = {0, 0},
                           int tolerance = 24) {
        int same = 0;
        int all = 0;
        for (int y = box[1]; y < box[1] + box[3]; ++y) {
            for (int x = box[0]; x < box[0] + box[2]; ++x) {
                const uint32_t a = shot.Rgb(x, y);
                const uint32_t b = picture.Rgb(x - at.x, y - at.y);
                bool close = true;
                for (int shift : {0, 8, 16}) {
                    close = close && std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) <= tolerance;
                }
                same += close ? 1 : 0;
                ++all;
            }
        }
        return all ? double(same) / all : 0;
    }

    static SImage Picture(const std::string& name) {
        SImage image;
        EXPECT_TRUE(ReadPng((kDemo / "image" / name).string(), image)) << name;
        return image;
    }

    // Every error or warning of the run (lines naming a file and line
    // followed by a tag in brackets, or the engine's own complaints).
    // korvane-tool coverage over the first `runs` runs' files.
    std::string CoverageReport(size_t runs) {
        std::vector<std::string> arguments = {"coverage", m_game.string()};
        for (size_t i = 0; i < runs && i < m_coverageFiles.size(); ++i) arguments.push_back(m_coverageFiles[i]);
        const SProgramResult report = RunProgram(KORVANE_TOOL_BINARY, arguments);
        EXPECT_EQ(report.exitStatus, 0) << report.err;
        return report.out;
    }

    std::vector<std::string> m_coverageFiles;

    static std::vector<std::string> Problems(const SProgramResult& result) {
        std::vector<std::string> problems;
        std::istringstream log(result.err);
        for (std::string line; std::getline(log, line);) {
            if (line.find(".iet(") != std::string::npos && line.find("): [") != std::string::npos) {
                problems.push_back(line);
            }
        }
        return problems;
    }

    CTempFolder m_work;
    fsys::path m_game;
};

// The settings, the prologue and a save in slot 1: the run that both routes
// start from.
CScript ToTheChoiceAndSave() {
    CScript script;
    script.At(60).Click(kTitleSettings).Click(kSkipUnreadSwitch).Click(kScreenBack).Click(kTitleStart, 30);
    // The name is asked once the game has started; Shift works after it.
    script.DialogText("Mio", 150);
    // The greeting is a choice of links: the Japanese one.
    script.Skip(400).Click(kLink1, 30);
    // On to the choice of route, then the menu, Save, slot 1, back.
    script.Skip(600);
    script.RightClick().Click(kMenuSave).Click(kSlot1, 60).Click(kScreenBack).Click(kMenuBack);
    return script;
}

TEST_F(DemoStory, BothRoutesFromOneSave) {
    // 1. To the choice of route, saved in slot 1.
    const SRun first = Play(ToTheChoiceAndSave());
    ASSERT_EQ(first.result.exitStatus, 0) << first.result.err;
    EXPECT_THAT(first.result.err, HasSubstr("(interpreter state 3)")) << "not waiting at the choice";
    EXPECT_THAT(first.story, testing::ElementsAre("story: the player is Mio", "story: greeted in Japanese"));
    EXPECT_TRUE(fsys::exists(m_game / "save" / "slot1.dat"));
    EXPECT_THAT(Problems(first.result), testing::IsEmpty());
    // The two buttons of the choice (choice.png at 320,210 and 320,300):
    // their frames and the left parts, where no text lies.
    const SImage button = Picture("choice.png");
    EXPECT_GT(Matching(first.shot, button, {320, 210, 100, 64}, {320, 210}), 0.95) << "no first button";
    EXPECT_GT(Matching(first.shot, button, {320, 300, 100, 64}, {320, 300}), 0.95) << "no second button";
    // Aoi on the left (her hair beside her face) and Haru on the right (his
    // coat), both at the template's places (80,100 and 800,100).
    EXPECT_GT(Matching(first.shot, Picture("chara_aoi.png"), {170, 290, 10, 10}, {80, 100}), 0.95) << "no Aoi";
    EXPECT_GT(Matching(first.shot, Picture("chara_haru.png"), {900, 390, 20, 20}, {800, 100}), 0.95) << "no Haru";

    // 2. Slot 1 loaded in a new process; the dome's route to its wheel,
    // quick-saved there (F2).
    CScript toWheel;
    toWheel.At(60).Click(kTitleLoad).Click(kSlot1, 80).Click(kChoice1, 40);
    toWheel.Skip(400).Click(kLink1, 30).Skip(400).Key("F2", 60);
    const SRun second = Play(toWheel);
    ASSERT_EQ(second.result.exitStatus, 0) << second.result.err;
    EXPECT_THAT(second.story, testing::ElementsAre("story: the route of the dome", "story: listened to Aoi"));
    EXPECT_TRUE(fsys::exists(m_game / "save" / "quick.dat"));
    EXPECT_THAT(Problems(second.result), testing::IsEmpty());
    // The dome with its shutter still closed (a 5A5C74 box over the slit
    // at 530,20) and the wheel on the wall (ring.png at 1000,260: its
    // blue dashes, 60C0FF, fading in and out).
    const SImage dome = Picture("bg_dome.png");
    EXPECT_GT(Matching(second.shot, dome, {40, 40, 60, 300}), 0.95) << "the dome is not shown";
    const uint32_t shutter = second.shot.Rgb(560, 60);
    for (int shift : {0, 8, 16}) {
        EXPECT_NEAR(int(shutter >> shift & 0xFF), int(0x5A5C74u >> shift & 0xFF), 3) << std::hex << shutter;
    }
    const uint32_t dash = second.shot.Rgb(kWheel.x, kWheel.y);
    EXPECT_GT(int(dash & 0xFF), int(dash >> 16) + 60) << std::hex << dash;

    // 3. The quick save loaded (F3 on the title screen): three turns of the
    // wheel open the shutter; on to the ending.
    CScript toStars;
    toStars.At(60).Key("F3", 80).Click(kWheel, 60).Click(kWheel, 60).Click(kWheel, 60).HoldCtrl(600);
    const SRun third = Play(toStars, 200);
    ASSERT_EQ(third.result.exitStatus, 0) << third.result.err;
    EXPECT_THAT(third.story, testing::ElementsAre("story: the wheel turned 1 times", "story: the wheel turned 2 times",
                                                  "story: the wheel turned 3 times", "story: 5 falling stars",
                                                  "story: ending starlight, trust 1/1, wishes 5"));
    EXPECT_GT(Matching(third.shot, Picture("end_stars.png"), {0, 0, 1280, 720}), 0.98)
        << "the ending card of the dome is not shown";
    EXPECT_THAT(Problems(third.result), testing::IsEmpty());

    // 4. Slot 1 again: the harbour's route, the lanterns searched one by
    // one, to its ending.
    CScript toLanterns;
    toLanterns.At(60).Click(kTitleLoad).Click(kSlot1, 80).Click(kChoice2, 40);
    toLanterns.Skip(400).Click(kLink2, 30).Skip(500);
    toLanterns.Click(kLantern1, 30).Click(kRead, 30).Click(kRead, 30);
    toLanterns.Click(kLantern2, 30).Click(kRead, 30).Click(kRead, 30);
    toLanterns.Click(kLantern3, 30).Skip(900);
    const SRun fourth = Play(toLanterns, 200);
    ASSERT_EQ(fourth.result.exitStatus, 0) << fourth.result.err;
    EXPECT_THAT(fourth.story,
                testing::ElementsAre("story: the route of the harbour", "story: Haru asked in Japanese",
                                     "story: the box was found after 3 lanterns", "story: ending lanterns, trust 0/3, found 1"));
    EXPECT_GT(Matching(fourth.shot, Picture("end_lanterns.png"), {0, 0, 1280, 720}), 0.98)
        << "the ending card of the harbour is not shown";
    EXPECT_THAT(Problems(fourth.result), testing::IsEmpty());

    // Route coverage: the first three runs took the dome's route, so the
    // harbour's is unreached; with the fourth both routes are reached.
    const char* const harbourLabels[] = {"story.iet: label *route_harbour never reached",
                                         "story_harbour.iet: label *start never reached",
                                         "story_harbour.iet: label *the_end never reached"};
    const char* const domeLabels[] = {"story.iet: label *route_dome never reached",
                                      "story_dome.iet: label *start never reached",
                                      "story_dome.iet: label *the_end never reached"};
    const std::string domeOnly = CoverageReport(3);
    for (const char* line : harbourLabels) EXPECT_THAT(domeOnly, HasSubstr(line));
    for (const char* line : domeLabels) EXPECT_THAT(domeOnly, Not(HasSubstr(line)));
    const std::string both = CoverageReport(4);
    EXPECT_THAT(both, HasSubstr("4 runs"));
    for (const char* line : harbourLabels) EXPECT_THAT(both, Not(HasSubstr(line)));
    for (const char* line : domeLabels) EXPECT_THAT(both, Not(HasSubstr(line)));

    // Both endings are remembered across games.
    const std::string global = Dump("saveg.dat");
    EXPECT_THAT(global, HasSubstr("seen_starlight"));
    EXPECT_THAT(global, HasSubstr("seen_lanterns"));
}

}  // namespace
}  // namespace korvane
