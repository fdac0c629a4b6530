// End-to-end tests of the click-wait glyph, the backlog and links: the real
// korvane runs headless with scripted input; the test reads screenshots,
// the log and the mixed sound, with expected places it computes itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "png_image.h"
#include "program_runner.h"
#include "sound_gen.h"

namespace korvane {
namespace {

constexpr const char* kSystemIni = "[WINDOWS]\nWIDTH=160\nHEIGHT=120\nCHARSET=UTF-8\nNO_SAVE=1\nDEBUG_MODE=1\nDEBUG_LEVEL=2\n";
constexpr const char* kSavingSystemIni =
    "[WINDOWS]\nWIDTH=160\nHEIGHT=120\nCHARSET=UTF-8\nDEBUG_MODE=1\nDEBUG_LEVEL=2\n";
// 20-pixel glyphs from (10, 10), one line 20 pixels high.
constexpr const char* kFont = "[fontdefault left=10 top=10 width=140 height=100 size=20 rubysize=0]\n";

class KorvaneBacklog : public testing::Test {
protected:
    // Runs the game for `frames` frames with `input`; a screenshot when `shot` is given.
    SProgramResult Run(const std::string& script, int frames, const std::string& input = "",
                       const std::string& shot = "", const std::string& audio = "") {
        m_game.Write("system.ini", kSystemIni);
        m_game.Write("main.iet", script);
        std::vector<std::string> arguments = {m_game.Path(), "--headless", "--frames", std::to_string(frames)};
        if (!input.empty()) {
            m_game.Write("input.txt", input);
            arguments.insert(arguments.end(), {"--input", m_game.Path() + "/input.txt"});
        }
        if (!shot.empty()) arguments.insert(arguments.end(), {"--screenshot", Path(shot)});
        if (!audio.empty()) arguments.insert(arguments.end(), {"--audio-out", Path(audio)});
        return RunProgram(KORVANE_BINARY, arguments);
    }
    // As Run, with saves on and `boot` as the first script.
    SProgramResult RunSaving(const std::string& boot, int frames, const std::string& input, const std::string& shot) {
        m_game.Write("system.ini", std::string(kSavingSystemIni) + "BOOT=" + boot + "\n");
        std::vector<std::string> arguments = {m_game.Path(), "--headless", "--frames", std::to_string(frames),
                                              "--screenshot", Path(shot)};
        m_game.Write("input.txt", input);
        arguments.insert(arguments.end(), {"--input", m_game.Path() + "/input.txt"});
        return RunProgram(KORVANE_BINARY, arguments);
    }
    std::string Path(const std::string& name) const { return m_game.Path() + "/" + name; }
    SImage Shot(const std::string& shot) const {
        SImage image;
        EXPECT_TRUE(ReadPng(Path(shot), image)) << shot;
        return image;
    }
    // The 0xRRGGBB colour at (x, y) of a screenshot; -1 when unreadable.
    int64_t Pixel(const std::string& shot, int x, int y) const {
        SImage image;
        if (!ReadPng(Path(shot), image) || x < 0 || y < 0 || x >= image.width || y >= image.height) return -1;
        return int64_t(image.Rgb(x, y));
    }
    int Green(const std::string& shot, int x, int y) const {
        const int64_t rgb = Pixel(shot, x, y);
        return rgb < 0 ? -1 : int(rgb >> 8 & 0xFF);
    }
    // The first x of row `y` whose colour is pure red; -1 when none.
    int FirstRed(const std::string& shot, int y) const {
        for (int x = 0; x < 160; ++x) {
            if (Pixel(shot, x, y) == 0xFF0000) return x;
        }
        return -1;
    }

    CTempFolder m_game;
};

// A black background under everything: frames of a stage with layers are
// drawn over the previous one, so a hidden glyph needs something drawn
// where it was.
std::string GlyphScript(const std::string& text, const std::string& wait) {
    return std::string(kFont) +
           "[lyc id=back width=160 height=120 color=000000]\n[lyc id=mark width=6 height=6 color=FF0000]\n"
           "[flip]\n[chgmsg id=msg]\n"
           "[glyph layer=mark left=0 top=7]\n" + text + wait + "\n[stop]\n";
}

TEST_F(KorvaneBacklog, TheGlyphWaitsAfterTheLastCharacterAndNotWhileSkipping) {
    // One and two full-width spaces: the glyph stands one advance further
    // right for the second, on the row 7 below the line's top.
    ASSERT_EQ(Run(GlyphScript("　", "[@]"), 5, "", "one.png").exitStatus, 0);
    ASSERT_EQ(Run(GlyphScript("　　", "[@]"), 5, "", "two.png").exitStatus, 0);
    const int one = FirstRed("one.png", 20);
    const int two = FirstRed("two.png", 20);
    ASSERT_GT(one, 10) << "the glyph follows the text";
    EXPECT_EQ(two - 10, 2 * (one - 10));
    EXPECT_EQ(FirstRed("two.png", 16), -1);  // above: 10 + 7 = 17 is its top
    EXPECT_EQ(Pixel("two.png", two, 17), 0xFF0000);
    EXPECT_EQ(Pixel("two.png", two + 5, 22), 0xFF0000);
    EXPECT_EQ(FirstRed("two.png", 23), -1);

    // After the click the glyph leaves the end of the old text: the timed
    // wait after "rp" shows it at the start of the empty page.
    SProgramResult clicked =
        Run(GlyphScript("　　", "[@]\n[rp]\n[wait time=5000]"), 10, "3 click 150 110\n", "clicked.png");
    ASSERT_EQ(clicked.exitStatus, 0) << clicked.err;
    EXPECT_EQ(FirstRed("clicked.png", 20), 10);
    EXPECT_NE(Pixel("clicked.png", two, 20), 0xFF0000);

    // Held Ctrl skips: at the stop the glyph stays hidden until it is let go.
    SProgramResult skipping = Run(GlyphScript("　　", "[stop]"), 8, "2 key-down CONTROL\n", "skip.png");
    ASSERT_EQ(skipping.exitStatus, 0) << skipping.err;
    EXPECT_EQ(FirstRed("skip.png", 20), -1);
    ASSERT_EQ(Run(GlyphScript("　　", "[stop]"), 8, "", "stopped.png").exitStatus, 0);
    EXPECT_EQ(FirstRed("stopped.png", 20), two);
}

constexpr const char* kPages =
    "[chgmsg id=msg]\n[backlog allow=1]\n■[@]\n[rp]\n　■[@]\n[rp]\n　　■[@]\n"
    "[debugprint data=\"continued\"]\n[stop]\n";

TEST_F(KorvaneBacklog, TheWheelOpensTheBacklogTurnsItsPagesAndClosesIt) {
    const std::string script = std::string(kFont) + kPages;
    const std::string read = "5 click 150 110\n10 click 150 110\n";
    // The third page waits: ■ in the third cell (centre 60, 20).
    ASSERT_EQ(Run(script, 14, read, "third.png").exitStatus, 0);
    if (Green("third.png", 60, 20) < 200) GTEST_SKIP() << "no installed face draws U+25A0";
    EXPECT_LT(Green("third.png", 40, 20), 30);

    // Wheel up: the backlog shows the page before, the current page is hidden.
    SProgramResult opened = Run(script, 20, read + "15 wheel 1\n", "second.png");
    ASSERT_EQ(opened.exitStatus, 0) << opened.err;
    EXPECT_GT(Green("second.png", 40, 20), 200);
    EXPECT_LT(Green("second.png", 60, 20), 30);
    EXPECT_NE(opened.err.find("showing the backlog"), std::string::npos) << opened.err;

    // Again: the first page.
    ASSERT_EQ(Run(script, 25, read + "15 wheel 1\n20 wheel 1\n", "first.png").exitStatus, 0);
    EXPECT_GT(Green("first.png", 20, 20), 200);
    EXPECT_LT(Green("first.png", 40, 20), 30);

    // Wheel down twice: the second page, then past the newest the backlog
    // closes and the third page shows again, still waiting.
    SProgramResult closed = Run(script, 34, read + "15 wheel 1\n20 wheel 1\n25 wheel -1\n30 wheel -1\n", "back.png");
    ASSERT_EQ(closed.exitStatus, 0) << closed.err;
    EXPECT_GT(Green("back.png", 60, 20), 200);
    EXPECT_LT(Green("back.png", 20, 20), 30);
    EXPECT_EQ(closed.err.find("continued"), std::string::npos);
    EXPECT_NE(closed.err.find("waiting for a click"), std::string::npos) << closed.err;

    // The script goes on where it was.
    SProgramResult resumed =
        Run(script, 45, read + "15 wheel 1\n20 wheel 1\n25 wheel -1\n30 wheel -1\n36 click 150 110\n");
    ASSERT_EQ(resumed.exitStatus, 0) << resumed.err;
    EXPECT_NE(resumed.err.find("continued"), std::string::npos) << resumed.err;
}

constexpr const char* kChoice =
    "[chgmsg id=msg]\n[link label=yes]　　[/link][rt]\n[link label=no]　　[/link][@]\n[stop]\n"
    "*yes\n[debugprint data=\"chose yes\"]\n[stop]\n*no\n[debugprint data=\"chose no\"]\n[stop]\n";

TEST_F(KorvaneBacklog, ALinkGlowsUnderThePointerAndItsClickRunsItsLabel) {
    const std::string script = std::string(kFont) + kChoice;
    // The pointer rests on the first link's first cell from frame 3; about
    // 270 ms of the 500 ms rise later the link is lit white at alpha near
    // 0.27 (brightness near 69), both of its cells; the other link is not.
    SProgramResult hover = Run(script, 20, "3 move 15 15\n", "hover.png");
    ASSERT_EQ(hover.exitStatus, 0) << hover.err;
    const int lit = Green("hover.png", 15, 20);
    EXPECT_GT(lit, 40);
    EXPECT_LT(lit, 100);
    EXPECT_NEAR(Green("hover.png", 45, 20), lit, 2);
    EXPECT_EQ(Green("hover.png", 15, 40), 0);
    EXPECT_EQ(Green("hover.png", 5, 20), 0);  // left of the text

    SProgramResult click = Run(script, 20, "3 move 15 15\n10 click 15 15\n");
    ASSERT_EQ(click.exitStatus, 0) << click.err;
    EXPECT_NE(click.err.find("chose yes"), std::string::npos) << click.err;
    EXPECT_EQ(click.err.find("chose no"), std::string::npos);
}

TEST_F(KorvaneBacklog, ClickingAVoiceLineInTheBacklogPlaysTheVoiceAgain) {
    constexpr int kRate = 44100;
    constexpr int kFrameSamples = kRate / 60;
    soundgen::STone tone;
    tone.frequency = 0;
    tone.amplitude = 12000;
    tone.frames = kRate / 10;  // 100 ms
    m_game.Write("v.wav", soundgen::WaveBytes(soundgen::TonePcm(tone), kRate, 2));
    const std::string script = std::string(kFont) +
                               "[chgmsg id=msg]\n[backlog allow=1]\n[voice id=voice file=v]　　[/voice][@]\n[rp]\n"
                               "　[@]\n[stop]\n";
    SProgramResult run =
        Run(script, 40, "10 click 150 110\n15 wheel 1\n25 click 20 20\n", "", "out.wav");
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::ifstream file(Path("out.wav"), std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    const std::string wave = bytes.str();
    ASSERT_GT(wave.size(), 44u);
    std::vector<int16_t> left;
    for (size_t i = 44; i + 3 < wave.size(); i += 4) {
        left.push_back(int16_t(uint8_t(wave[i]) | uint8_t(wave[i + 1]) << 8));
    }
    auto firstSounding = [&left](size_t from) {
        for (size_t f = from; f < left.size(); ++f) {
            if (left[f] != 0) return int64_t(f);
        }
        return int64_t(-1);
    };
    // The voice of the first page, then silence until the click in the backlog.
    EXPECT_LT(firstSounding(0), 2 * kFrameSamples);
    const int64_t again = firstSounding(12 * kFrameSamples);
    EXPECT_GE(again, 25 * kFrameSamples);
    EXPECT_LE(again, 29 * kFrameSamples);
    EXPECT_NEAR(left[size_t(again) + 100], 12000, 2);
}

// The value after `key` in the log ("view -180 300" → -180 for "view").
float LoggedNumber(const std::string& log, const std::string& key, int field) {
    const size_t at = log.find(key + " ");
    if (at == std::string::npos) return 1e9f;
    std::istringstream in(log.substr(at + key.size()));
    float value = 1e9f;
    for (int i = 0; i <= field; ++i) in >> value;
    return value;
}

TEST_F(KorvaneBacklog, TimedAndTextWaitsShowTheGlyphWhereTheClickWaitDoes) {
    ASSERT_EQ(Run(GlyphScript("　　", "[@]"), 5, "", "click.png").exitStatus, 0);
    const int at = FirstRed("click.png", 20);
    ASSERT_GT(at, 10);
    for (const char* wait : {"[wait time=5000]", "[wait time=5000 input=1]", "[wait scenario=1]"}) {
        SCOPED_TRACE(wait);
        SProgramResult run = Run(GlyphScript("　　", wait), 1, "", "wait.png");
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(FirstRed("wait.png", 20), at);
        EXPECT_EQ(FirstRed("wait.png", 16), -1);
    }
    // Held Ctrl: the timed wait shows none.
    SProgramResult skipping = Run(GlyphScript("　　", "[wait time=5000]"), 8, "2 key-down CONTROL\n", "skip.png");
    ASSERT_EQ(skipping.exitStatus, 0) << skipping.err;
    EXPECT_EQ(FirstRed("skip.png", 20), -1);
}

// Four pages 40 rows high with ■ in cells 0 to 3, the backlog bound
// without a flip; the log tells where the view stands and where the two
// newest pages start in it.
std::string BoundPages() {
    std::string script = "[fontdefault left=10 top=10 width=140 height=40 size=20 rubysize=0]\n"
                         "[lyc id=back width=160 height=120 color=000000]\n[flip]\n[chgmsg id=msg]\n";
    for (const char* page : {"■", "　■", "　　■", "　　　■"}) script += std::string(page) + "[rp]\n";
    return script + "[backloglayer id=log bind=1]\n[wait time=50]\n"
                    "[backloglayer get_scroll_max=f.s page=3 get_page_offset=f.o]\n"
                    "[backloglayer page=2 get_page_offset=f.p]\n"
                    "[debugprint data=\"$'view '+f.s+' '+f.o+' '+f.p\"]\n[stop]\n";
}

TEST_F(KorvaneBacklog, ABoundBacklogShowsAtOnceAndFollowsADrag) {
    SProgramResult bound = Run(BoundPages(), 6, "", "bound.png");
    ASSERT_EQ(bound.exitStatus, 0) << bound.err;
    const float scroll = LoggedNumber(bound.err, "view", 0);
    ASSERT_LT(scroll, -20) << bound.err;  // four pages do not fit in 120 rows
    // Each page's ■ where its offset puts it under the scrolled view, the
    // text's top at the page's top: the newest in cell 3, the one before in
    // cell 2.
    const int newest = int(scroll + LoggedNumber(bound.err, "view", 1)) + 10;
    const int before = int(scroll + LoggedNumber(bound.err, "view", 2)) + 10;
    ASSERT_GT(before, 0);
    ASSERT_LT(newest + 30, 120);
    if (Green("bound.png", 80, newest) < 200) GTEST_SKIP() << "no installed face draws U+25A0";
    EXPECT_GT(Green("bound.png", 60, before), 200);
    EXPECT_LT(Green("bound.png", 60, newest), 30);
    EXPECT_LT(Green("bound.png", 80, before), 30);

    // Pressed on the newest page and dragged 30 rows down: the pages follow.
    const std::string drag = "8 down left 80 " + std::to_string(newest) + "\n10 move 80 " +
                             std::to_string(newest + 30) + "\n12 up left 80 " + std::to_string(newest + 30) + "\n";
    SProgramResult dragged = Run(BoundPages(), 16, drag, "dragged.png");
    ASSERT_EQ(dragged.exitStatus, 0) << dragged.err;
    EXPECT_GT(Green("dragged.png", 80, newest + 30), 200);
    EXPECT_GT(Green("dragged.png", 60, before + 30), 200);
    EXPECT_LT(Green("dragged.png", 80, newest), 30);
    EXPECT_LT(Green("dragged.png", 60, before), 30);
}

TEST_F(KorvaneBacklog, TheBacklogShowsInsideTheGroupItsLayerNames) {
    // The setting belongs to the message layer current at the tag.
    const std::string pages = "■[@]\n[rp]\n　■[@]\n[stop]\n";
    const std::string head = std::string(kFont) + "[lyc id=back width=160 height=120 color=000000]\n"
                             "[lyc id=frame.dot width=1 height=1 color=000000]\n[lyprop id=frame left=7 top=30]\n"
                             "[flip]\n[chgmsg id=msg]\n[backlog allow=1";
    const std::string input = "5 click 150 110\n10 wheel 1\n";
    ASSERT_EQ(Run(head + "]\n" + pages, 14, input, "over.png").exitStatus, 0);
    SProgramResult inside = Run(head + " layer=frame]\n" + pages, 14, input, "inside.png");
    ASSERT_EQ(inside.exitStatus, 0) << inside.err;
    if (Green("over.png", 20, 20) < 200) GTEST_SKIP() << "no installed face draws U+25A0";
    // The first page, drawn 7 right and 30 down with the group.
    const SImage over = Shot("over.png");
    const SImage moved = Shot("inside.png");
    ASSERT_EQ(over.width, moved.width);
    int lit = 0;
    int differing = 0;
    for (int y = 0; y + 30 < over.height; ++y) {
        for (int x = 0; x + 7 < over.width; ++x) {
            lit += (over.Rgb(x, y) >> 8 & 0xFF) > 200;
            differing += over.Rgb(x, y) != moved.Rgb(x + 7, y + 30);
        }
    }
    EXPECT_GT(lit, 100);
    EXPECT_EQ(differing, 0);
    EXPECT_LT(Green("inside.png", 20, 20), 30);
    EXPECT_EQ(inside.err.find("cannot hold"), std::string::npos) << inside.err;
}

TEST_F(KorvaneBacklog, ExecFullScreenAndMinimizeInAHeadlessRunOnlySaySo) {
    SProgramResult run = Run("[exec command=fullscreen]\n[exec command=minimize]\n[wait time=50]\n"
                             "[var name=f.f system=fullscreen]\n[var name=f.m system=minimize]\n"
                             "[debugprint data=\"$'window '+f.f+' '+f.m\"]\n[stop]\n",
                             8, "", "window.png");
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.err.find("korvane: would switch full screen"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("korvane: would minimise or restore the window"), std::string::npos);
    // The state asked for is read back (a settings screen shows its switch
    // on); the picture keeps the game's size.
    EXPECT_NE(run.err.find("window 1 0"), std::string::npos) << run.err;
    EXPECT_EQ(Shot("window.png").width, 160);
}

// 105 pages written (the backlog keeps 101), then a choice of two links
// waiting for a click with the click-wait glyph after them.
std::string SavedGameScript() {
    std::string script = std::string(kFont) +
                         "[autosave allow=1]\n[lyc id=back width=160 height=120 color=000000]\n"
                         "[lyc id=mark width=6 height=6 color=FF0000]\n[flip]\n"
                         "[chgmsg id=msg]\n[backlog allow=1]\n[glyph layer=mark left=0 top=7]\n";
    for (int i = 0; i < 105; ++i) {
        for (int cell = 0; cell < i % 5; ++cell) script += "　";
        script += "■[rp]\n";
    }
    return script +
           "[link label=yes]　　[/link][rt]\n[link label=no]　　[/link][@]\n[stop]\n"
           "*yes\n[backloglayer get_page_size=f.n]\n[debugprint data=\"$'chose yes of '+f.n+' pages'\"]\n[stop]\n"
           "*no\n[debugprint data=\"chose no\"]\n[stop]\n";
}

// Every pixel the same.
int DifferingPixels(const SImage& a, const SImage& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    int differing = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) differing += a.Rgb(x, y) != b.Rgb(x, y);
    }
    return differing;
}

TEST_F(KorvaneBacklog, ASavedGameKeepsItsFullBacklogAndTheLinksOnItsPage) {
    m_game.Write("main.iet", SavedGameScript());
    m_game.Write("load.iet", "[load file=slot.dat]\n[debugprint data=\"not loaded\"]\n");
    // The run ends at the links' click wait and writes its save there.
    SProgramResult first = RunSaving("main.iet", 4, "", "first.png");
    ASSERT_EQ(first.exitStatus, 0) << first.err;
    ASSERT_TRUE(std::filesystem::exists(Path("autosave.dat"))) << first.err;
    std::filesystem::copy_file(Path("autosave.dat"), Path("slot.dat"));

    struct SCase {
        const char* name;
        const char* input;
        int frames;
    };
    // The pointer on the first link; then the backlog opened by the wheel,
    // and turned once to the page before the newest.
    for (const SCase& c : {SCase{"hover", "3 move 15 15\n", 20}, SCase{"newest", "3 wheel 1\n", 8},
                           SCase{"older", "3 wheel 1\n6 wheel 1\n", 10}}) {
        SCOPED_TRACE(c.name);
        SProgramResult uninterrupted = RunSaving("main.iet", c.frames, c.input, "run.png");
        ASSERT_EQ(uninterrupted.exitStatus, 0) << uninterrupted.err;
        SProgramResult loaded = RunSaving("load.iet", c.frames, c.input, "loaded.png");
        ASSERT_EQ(loaded.exitStatus, 0) << loaded.err;
        EXPECT_EQ(loaded.err.find("not loaded"), std::string::npos) << loaded.err;
        EXPECT_EQ(DifferingPixels(Shot("run.png"), Shot("loaded.png")), 0);
        if (std::string(c.name) == "hover") {
            // The link glows as it did before the save (see the link test).
            const int lit = Green("loaded.png", 15, 20);
            EXPECT_GT(lit, 40);
            EXPECT_LT(lit, 100);
            EXPECT_EQ(Green("loaded.png", 15, 40), 0);
        } else if (Green("loaded.png", 100, 20) > 200 || Green("loaded.png", 80, 20) > 200) {
            // Page 104 has its ■ in cell 4, page 103 in cell 3.
            const bool newest = std::string(c.name) == "newest";
            EXPECT_GT(Green("loaded.png", newest ? 100 : 80, 20), 200);
            EXPECT_LT(Green("loaded.png", newest ? 80 : 100, 20), 30);
        }
    }

    // Its click runs its label, with every kept page still there.
    SProgramResult chosen = RunSaving("load.iet", 20, "3 move 15 15\n10 click 15 15\n", "chosen.png");
    ASSERT_EQ(chosen.exitStatus, 0) << chosen.err;
    EXPECT_NE(chosen.err.find("chose yes of 101 pages"), std::string::npos) << chosen.err;
    EXPECT_EQ(chosen.err.find("chose no"), std::string::npos);
}

TEST_F(KorvaneBacklog, MalformedLinkNestingRunsOn) {
    const std::string script = std::string(kFont) +
                               "[chgmsg id=msg]\n[/link][link label=a][link label=b]あ[link]い[/link][/link]う[@]\n"
                               "[linkreset][linkdisable][linkenable]\n[debugprint data=\"done\"]\n[stop]\n"
                               "*a\n*b\n[stop]\n";
    SProgramResult run = Run(script, 10, "4 click 150 110\n");
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.err.find("done"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace korvane
