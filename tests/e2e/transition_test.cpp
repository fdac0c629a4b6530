// End-to-end tests of "trans": the real korvane program runs a cross-fade
// and a rule transition headless, and the test reads the screenshot taken
// half-way through. Expected pixels come from the test's own tween timing
// and blending arithmetic.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "png_image.h"
#include "program_runner.h"

namespace korvane {
namespace {

using testing::ElementsAre;

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr uint32_t kNavy = 0x000080;  // the old picture
constexpr uint32_t kRed = 0xFF0000;   // the new picture
constexpr int kTransitionMs = 2000;


// A greyscale rule whose value grows from 0 at the left to 255 at the right.
bool WriteGradientRule(const std::string& path) {
    std::vector<uint8_t> grey(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) grey[size_t(y) * kWidth + size_t(x)] = uint8_t(x * 255 / (kWidth - 1));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = PNG_FORMAT_GRAY;
    return png_image_write_to_file(&image, path.c_str(), 0, grey.data(), 0, nullptr) != 0;
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A game that shows navy, then makes the back page red and starts `trans`.
void WriteGame(const CTempFolder& game, const std::string& trans) {
    game.Write("system.ini", "[WINDOWS]\nWIDTH=160\nHEIGHT=120\nCHARSET=UTF-8\nNO_SAVE=1\n");
    game.Write("main.iet",
               "[lyc id=0 width=160 height=120 color=000080]\n[flip]\n"
               "[lyc id=0 width=160 height=120 color=ff0000]\n" +
                   trans + "\n[stop]\n");
}

// Runs the game for `frames` frames; the interpreter ends in `state`.
SImage RunAndCapture(const CTempFolder& game, int frames, int state) {
    CTempFolder temp;
    const std::string shot = temp.Path() + "/shot.png";
    SProgramResult result = RunProgram(KORVANE_BINARY, {game.Path(), "--headless", "--debug-mode", "1",
                                                        "--debug-level", "2", "--frames", std::to_string(frames),
                                                        "--screenshot", shot});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_THAT(LinesOf(result.err),
                ElementsAre(testing::AllOf(
                    testing::StartsWith("korvane: stopped after " + std::to_string(frames) + " frames, "),
                    testing::EndsWith(" (interpreter state " + std::to_string(state) + ")"))));
    SImage image;
    EXPECT_TRUE(ReadPng(shot, image)) << shot;
    EXPECT_EQ(image.width, kWidth);
    EXPECT_EQ(image.height, kHeight);
    return image;
}

// Headless frame f runs at f × 1000 / 60 ms. "trans" runs in frame 0 and
// its tween starts at its first step, in frame 1.
double Progress(int lastFrame) {
    const int now = lastFrame * 1000 / 60;
    const int start = 1000 / 60;
    return std::clamp(double(now - start) / kTransitionMs, 0.0, 1.0);
}

int ChannelOf(uint32_t rgb, int shift) { return int((rgb >> shift) & 0xFF); }

// d += a (s − d) >> 8 per channel.
uint32_t Blend(uint32_t colour, int alpha, uint32_t below) {
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const int d = ChannelOf(below, shift);
        out |= uint32_t(d + ((alpha * (ChannelOf(colour, shift) - d)) >> 8)) << shift;
    }
    return out;
}

void ExpectNear(uint32_t actual, uint32_t expected, int tolerance, const std::string& where) {
    for (int shift : {16, 8, 0}) {
        EXPECT_NEAR(ChannelOf(actual, shift), ChannelOf(expected, shift), tolerance)
            << where << std::hex << ": got " << actual << ", want " << expected;
    }
}

TEST(TransitionProgram, CrossFadeIsHalfWayAfterHalfItsTime) {
    CTempFolder game;
    WriteGame(game, "[trans type=1 time=2000]");
    constexpr int kFrames = 61;  // the last frame is at 1000 ms
    SImage shot = RunAndCapture(game, kFrames, 2);
    const int alpha = int(Progress(kFrames - 1) * 255 + 0.5);
    ASSERT_NEAR(alpha, 125, 2);
    // One frame more or less moves the alpha by about 2.
    for (auto [x, y] : {std::pair{0, 0}, {80, 60}, {159, 119}}) {
        ExpectNear(shot.Rgb(x, y), Blend(kRed, alpha, kNavy), 3, "cross-fade");
    }

    SImage end = RunAndCapture(game, 150, 3);
    EXPECT_EQ(end.Rgb(80, 60), kRed) << "the committed back page";
}

TEST(TransitionProgram, RuleTransitionShowsDarkRulePixelsFirst) {
    CTempFolder game;
    ASSERT_TRUE(WriteGradientRule(game.Path() + "/rule.png"));
    WriteGame(game, "[trans type=2 rule=rule time=2000 vague=0]");
    constexpr int kFrames = 61;
    SImage shot = RunAndCapture(game, kFrames, 2);
    // With vague 0 the step runs from 0 to 255; rule values at or below it
    // show the new picture through the full mask alpha (coverage 255).
    const int step = int(Progress(kFrames - 1) * 255);
    ASSERT_NEAR(step, 125, 2);
    const uint32_t covered = Blend(kRed, (255 * 256) >> 8, kNavy);
    for (int x : {0, 40, 70, 90, 120, 159}) {
        const int u = x * 255 / (kWidth - 1);
        if (std::abs(u - step) <= 6) continue;  // a frame of timing either way
        EXPECT_EQ(shot.Rgb(x, 60), u <= step ? covered : kNavy) << "column " << x << " rule " << u;
    }

    SImage end = RunAndCapture(game, 150, 3);
    EXPECT_EQ(end.Rgb(159, 60), kRed);
}

}  // namespace
}  // namespace korvane
