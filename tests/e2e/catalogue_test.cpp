// End-to-end: the real korvane runs small games headless for the tags of
// the window, sliders and animations: a dragged slider moves its variable
// and the music level with it, an animation shows the frame its timeline
// names, the dialog waits for the scripted answer, and openbrowser and
// file refuse what they must. Expected values come from the test's own
// geometry, clock and level arithmetic.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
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

using testing::HasSubstr;

constexpr const char* kSystemIni = "[WINDOWS]\nWIDTH=320\nHEIGHT=240\nCHARSET=UTF-8\nNO_SAVE=1\n";
constexpr int kRate = 44100;
constexpr int kFrameSamples = kRate / 60;

bool WriteSolidPng(const std::string& path, int width, int height, uint32_t rgb) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < width * height; ++i) {
        pixels.insert(pixels.end(), {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)});
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class KorvaneCatalogue : public testing::Test {
protected:
    void SetUp() override { m_game.Write("system.ini", kSystemIni); }

    SProgramResult Run(const std::string& script, int frames, const std::string& input = "",
                       std::vector<std::string> extra = {}) {
        m_game.Write("main.iet", script);
        std::vector<std::string> arguments = {m_game.Path(), "--headless", "--debug-mode", "1", "--debug-level", "2",
                                              "--frames", std::to_string(frames)};
        if (!input.empty()) {
            m_game.Write("input.txt", input);
            arguments.insert(arguments.end(), {"--input", m_game.Path() + "/input.txt"});
        }
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return RunProgram(KORVANE_BINARY, arguments);
    }
    std::string PathOf(const std::string& name) const { return m_game.Path() + "/" + name; }

    CTempFolder m_game;
};

TEST_F(KorvaneCatalogue, DraggingAVolumeSliderChangesTheVariableAndTheMusicLevel) {
    // A 210-pixel track at (50, 100) with a 10-pixel handle: 200 pixels of travel.
    constexpr int kTrackX = 50, kTrackWidth = 210, kHandleWidth = 10;
    ASSERT_TRUE(WriteSolidPng(PathOf("track.png"), kTrackWidth, 20, 0x2040A0));
    ASSERT_TRUE(WriteSolidPng(PathOf("knob.png"), kHandleWidth, 20, 0xF0F0F0));
    constexpr int kLevel = 16000;
    soundgen::STone tone;
    tone.frequency = 0;
    tone.amplitude = kLevel;
    tone.frames = int64_t(3) * kRate;
    m_game.Write("tone.wav", soundgen::WaveBytes(soundgen::TonePcm(tone), kRate, 2));
    // s.bgmvol starts at 1000: the handle rests at the right end (250..259).
    // Pressed on it, then moved to x = 155 and released.
    constexpr int kToX = 155;
    const std::string out = PathOf("out.wav");
    SProgramResult result = Run(
        "[splay file=tone]\n"
        "[slider id=1 x=50 y=100 width=1 background_path=track.png controller_path=knob.png var_min=0 "
        "var_max=1000 var_name=s.bgmvol]\n"
        "[wait time=1000]\n[debugprint data=\"$'volume '+s.bgmvol\"]\n[stop]\n",
        90, "5 down left 255 110\n7 move 155 110\n9 up left 155 110\n", {"--audio-out", out});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    // The handle's left follows the pointer (plus half a pixel, minus half
    // the handle); the value is its share of the travel, cut toward zero.
    const double left = kToX + 0.5 - kHandleWidth / 2.0;
    const int expected = int(std::trunc((left - kTrackX) * 1000 / (kTrackWidth - kHandleWidth)));
    EXPECT_THAT(LinesOf(result.err), testing::Contains("main.iet(4): volume " + std::to_string(expected)));
    std::ifstream wave(out, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(wave)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), size_t(44 + 80 * kFrameSamples * 4));
    auto left16 = [&bytes](int64_t frame) {
        const size_t at = 44 + size_t(frame) * 4;
        return int16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
    };
    EXPECT_NEAR(left16(3 * kFrameSamples), kLevel, 1.5) << "full volume before the drag";
    // Volumes reach the output in whole centibels.
    const double centibels = std::round(2000 * std::log10(expected / 1000.0));
    EXPECT_NEAR(left16(80 * kFrameSamples), kLevel * std::pow(10.0, centibels / 2000), 1.5)
        << "the music follows the slider";
}

TEST_F(KorvaneCatalogue, AnimationShowsTheFrameItsTimelineNames) {
    ASSERT_TRUE(WriteSolidPng(PathOf("a.png"), 20, 20, 0xFF0000));
    ASSERT_TRUE(WriteSolidPng(PathOf("b.png"), 20, 20, 0x00FF00));
    ASSERT_TRUE(WriteSolidPng(PathOf("c.png"), 20, 20, 0x0000FF));
    const std::string script =
        "[lyc id=bg width=320 height=240 color=000000]\n"
        "[anime id=walk mode=init file=a.png left=100 top=100]\n"
        "[anime id=walk mode=add file=b.png left=100 top=100 time=100]\n"
        "[anime id=walk mode=add file=c.png left=100 top=100 time=200]\n"
        "[anime id=walk mode=end time=300]\n[flip]\n[stop]\n";
    // The script runs in frame 0 (clock 0 ms, which is "not started"); the
    // clock starts at frame 1, 1000/60 ms later. Frames are 100 ms each,
    // looping every 300 ms.
    const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF};
    for (int last : {3, 9, 15, 21, 27, 45}) {
        SCOPED_TRACE(last);
        const int elapsed = last * 1000 / 60 - 1000 / 60;
        const uint32_t expected = colours[(elapsed % 300) / 100];
        const std::string shot = PathOf("shot.png");
        SProgramResult result = Run(script, last + 1, "", {"--screenshot", shot});
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        SImage image;
        ASSERT_TRUE(ReadPng(shot, image));
        EXPECT_EQ(image.Rgb(110, 110), expected);
        EXPECT_EQ(image.Rgb(95, 110), 0u) << "nothing drawn left of the frame";
    }
}

TEST_F(KorvaneCatalogue, DialogWaitsForTheScriptedAnswer) {
    const std::string script =
        "[dialog title=Name message=Aoi textfield=f.name varname=f.ok]\n"
        "[debugprint data=\"$'answer '+f.ok+': '+f.name\"]\n[stop]\n";
    const std::string input = "40 dialog text Hanako\n";
    SProgramResult early = Run(script, 30, input);
    ASSERT_EQ(early.exitStatus, 0) << early.err;
    EXPECT_THAT(LinesOf(early.err), testing::ElementsAre(HasSubstr("(interpreter state 9)")));
    SProgramResult late = Run(script, 60, input);
    ASSERT_EQ(late.exitStatus, 0) << late.err;
    EXPECT_THAT(LinesOf(late.err), testing::ElementsAre("main.iet(2): answer 1: Hanako", HasSubstr("state 3")));
    SProgramResult cancelled = Run(script, 60, "3 dialog cancel\n");
    EXPECT_THAT(LinesOf(cancelled.err), testing::ElementsAre("main.iet(2): answer 0: Aoi", HasSubstr("state 3")));
}

TEST_F(KorvaneCatalogue, OpenBrowserRefusesFilesAndShellText) {
    SProgramResult result = Run(
        "[openbrowser url=\"file:///etc/passwd\"]\n"
        "[openbrowser url=\"$(touch /tmp/korvane-pwned)\"]\n"
        "[openbrowser url=\"https://example.com/a?b=1\"]\n[stop]\n",
        2);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const std::vector<std::string> lines = LinesOf(result.err);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_THAT(lines[0], HasSubstr("開くことのできないアドレスです。"));
    EXPECT_THAT(lines[1], HasSubstr("開くことのできないアドレスです。"));
    EXPECT_EQ(lines[2], "korvane: would open https://example.com/a?b=1");
    EXPECT_FALSE(std::filesystem::exists("/tmp/korvane-pwned"));
}

TEST_F(KorvaneCatalogue, FileCopiesInsideAndRefusesEscapes) {
    m_game.Write("data.txt", "payload");
    const std::string outside = std::filesystem::path(m_game.Path()).parent_path().string() + "/korvane-escaped.txt";
    std::filesystem::remove(outside);
    SProgramResult result = Run(
        "[file command=copy src=data.txt dst=\"../korvane-escaped.txt\"]\n"
        "[file command=copy src=data.txt dst=\"" + outside + "\"]\n"
        "[file command=copy src=data.txt dst=\"copies/data.txt\"]\n[stop]\n",
        2);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_FALSE(std::filesystem::exists(outside));
    const std::vector<std::string> lines = LinesOf(result.err);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_THAT(lines[0], HasSubstr("指定されたパスはセーブフォルダとゲームフォルダの外を指しています。"));
    EXPECT_THAT(lines[1], HasSubstr("指定されたパスはセーブフォルダとゲームフォルダの外を指しています。"));
    // The save folder of this game (its own folder when nothing else is
    // configured, see system-ini.md) holds the copy.
    bool copied = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_game.Path())) {
        copied |= entry.path().filename() == "data.txt" && entry.path().parent_path().filename() == "copies";
    }
    EXPECT_TRUE(copied);
}

}  // namespace
}  // namespace korvane
