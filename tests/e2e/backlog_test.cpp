// End-to-end tests of the click-wait glyph, the backlog and links: the real
// korvane runs headless with scripted input; the test reads screenshots,
// the log and the mixed sound, with expected places it computes itself.
#include <gtest/gtest.h>

#include <cstdint>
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
    std::string Path(const std::string& name) const { return m_game.Path() + "/" + name; }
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

    // After the click the glyph is gone.
    SProgramResult clicked =
        Run(GlyphScript("　　", "[@]\n[rp]\n[wait time=5000]"), 10, "3 click 150 110\n", "clicked.png");
    ASSERT_EQ(clicked.exitStatus, 0) << clicked.err;
    EXPECT_EQ(FirstRed("clicked.png", 20), -1);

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
