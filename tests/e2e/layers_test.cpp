// End-to-end tests of the layer and tween tags: the real korvane program
// runs small games headless, and the test reads the screenshot of the last
// frame and the handlers' log lines. Expected pixels come from the test's
// own geometry, blending and easing arithmetic.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "png_image.h"
#include "program_runner.h"

namespace korvane {
namespace {

using testing::ElementsAre;

constexpr int kWidth = 160;  // every game here is 160 x 120
constexpr int kHeight = 120;
constexpr uint32_t kNavy = 0x000080;  // the full-screen background "0"
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kYellow = 0xFFFF00;
constexpr uint32_t kCyan = 0x00FFFF;
constexpr uint32_t kMagenta = 0xFF00FF;
constexpr uint32_t kWhite = 0xFFFFFF;


bool WriteRgbPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

std::string GameFolder(const std::string& name) {
    return std::string(KORVANE_TEST_GAMES_DIR) + "/" + name;
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

testing::Matcher<std::string> StoppedLine(int frames) {
    // Every game ends in "stop" (interpreter state 3), named with its place.
    return testing::MatchesRegex("korvane: stopped after " + std::to_string(frames) +
                                 " frames, stopped at main\\.iet\\([0-9]+\\) \\(interpreter state 3\\)");
}

// Runs `game` for `frames` frames and reads its last frame. Errors of the
// tags would appear on stderr at debug level 2, so only the stop line may.
SImage RunAndCapture(const std::string& game, int frames, std::vector<std::string> extra = {}) {
    CTempFolder temp;
    std::string shot = temp.Path() + "/shot.png";
    std::vector<std::string> arguments = {game,       "--headless",           "--debug-mode", "1", "--debug-level", "2",
                                          "--frames", std::to_string(frames), "--screenshot", shot};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    SProgramResult result = RunProgram(KORVANE_BINARY, arguments);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_THAT(LinesOf(result.err), ElementsAre(StoppedLine(frames)));
    SImage image;
    EXPECT_TRUE(ReadPng(shot, image)) << shot;
    EXPECT_EQ(image.width, kWidth);
    EXPECT_EQ(image.height, kHeight);
    return image;
}

int ChannelOf(uint32_t rgb, int shift) {
    return int((rgb >> shift) & 0xFF);
}

void ExpectNear(uint32_t actual, uint32_t expected, int tolerance, const std::string& where) {
    for (int shift : {16, 8, 0}) {
        EXPECT_NEAR(ChannelOf(actual, shift), ChannelOf(expected, shift), tolerance)
            << where << std::hex << ": got " << actual << ", want " << expected;
    }
}

// The renderer's blend of an opaque colour with constant alpha (0..255)
// over `below`: d += alpha (s - d) >> 8 per channel (an arithmetic shift).
uint32_t Blend(uint32_t colour, int alpha, uint32_t below) {
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        int d = ChannelOf(below, shift);
        out |= uint32_t(d + ((alpha * (ChannelOf(colour, shift) - d)) >> 8)) << shift;
    }
    return out;
}

// Additive blending, saturating per channel.
uint32_t Add(uint32_t colour, uint32_t below) {
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        out |= uint32_t(std::min(255, ChannelOf(colour, shift) + ChannelOf(below, shift))) << shift;
    }
    return out;
}

TEST(LayersProgram, NothingChangesOnScreenBeforeFlip) {
    // The game flips again when its tween ends after 500 ms (frame 30).
    SImage before = RunAndCapture(GameFolder("layers_flip"), 10);
    EXPECT_EQ(before.Rgb(15, 15), kNavy) << "a new layer shows before flip";
    EXPECT_EQ(before.Rgb(110, 15), kGreen) << "a shown layer lost its place before flip";
    EXPECT_EQ(before.Rgb(110, 65), kNavy) << "a property change shows before flip";

    SImage after = RunAndCapture(GameFolder("layers_flip"), 40);
    EXPECT_EQ(after.Rgb(15, 15), kRed);
    EXPECT_EQ(after.Rgb(110, 65), kGreen);
    EXPECT_EQ(after.Rgb(110, 15), kNavy);
}

// The point (x, y) of a w x h layer placed at (left, top) with the anchor
// (ax, ay), turned by `degrees` clockwise and scaled by (sx, sy) about it.
struct SPlacement {
    double left, top, ax, ay, degrees, sx, sy;

    void Map(double x, double y, double& outX, double& outY) const {
        double angle = degrees / 180.0 * 3.14159265358979;
        double px = (x - ax) * sx;
        double py = (y - ay) * sy;
        outX = left + ax + std::cos(angle) * px - std::sin(angle) * py;
        outY = top + ay + std::sin(angle) * px + std::cos(angle) * py;
    }
};

TEST(LayersProgram, DrawsStackingBlendingClipMirrorRotationAndLayersOffScreen) {
    SImage shot = RunAndCapture(GameFolder("layers_draw"), 3);

    // "9" (green) over "10" (red) where they overlap.
    EXPECT_EQ(shot.Rgb(10, 10), kRed);
    EXPECT_EQ(shot.Rgb(30, 30), kGreen);
    EXPECT_EQ(shot.Rgb(45, 45), kGreen);

    ExpectNear(shot.Rgb(70, 15), Blend(kRed, 128, kNavy), 1, "alpha 128");
    ExpectNear(shot.Rgb(100, 15), Add(0x606060, kNavy), 1, "add mode");

    // The clip keeps the top-left 10 x 20 of a 40 x 40 layer at (5, 60).
    EXPECT_EQ(shot.Rgb(9, 70), kYellow);
    EXPECT_EQ(shot.Rgb(30, 70), kNavy);
    EXPECT_EQ(shot.Rgb(9, 90), kNavy);

    // Mirrored about its left edge, the 20-wide layer at 60 covers 40..60.
    EXPECT_EQ(shot.Rgb(50, 70), kCyan);
    EXPECT_EQ(shot.Rgb(70, 70), kNavy);

    // The 20 x 10 layer at (120, 60), anchor (10, 5), x scale 2, turned 90
    // degrees: its corners tell the box; sample well inside and outside.
    SPlacement turned{120, 60, 10, 5, 90, 2, 1};
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (auto [cx, cy] : {std::pair{0.0, 0.0}, {20.0, 0.0}, {0.0, 10.0}, {20.0, 10.0}}) {
        double x, y;
        turned.Map(cx, cy, x, y);
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    ASSERT_LT(maxX - minX, maxY - minY) << "the turned layer should be taller than wide";
    int midX = int((minX + maxX) / 2);
    int midY = int((minY + maxY) / 2);
    EXPECT_EQ(shot.Rgb(int(minX) + 2, int(minY) + 2), kMagenta);
    EXPECT_EQ(shot.Rgb(int(maxX) - 2, int(maxY) - 2), kMagenta);
    EXPECT_EQ(shot.Rgb(midX, midY), kMagenta);
    EXPECT_EQ(shot.Rgb(int(minX) - 3, midY), kNavy);
    EXPECT_EQ(shot.Rgb(int(maxX) + 3, midY), kNavy);
    EXPECT_EQ(shot.Rgb(midX, int(minY) - 3), kNavy);
    EXPECT_EQ(shot.Rgb(midX, int(maxY) + 3), kNavy);

    // Layers half outside the screen draw their visible part only.
    EXPECT_EQ(shot.Rgb(0, 0), kWhite);
    EXPECT_EQ(shot.Rgb(9, 9), kWhite);
    EXPECT_EQ(shot.Rgb(159, 119), kWhite);
    EXPECT_EQ(shot.Rgb(150, 110), kWhite);
    EXPECT_EQ(shot.Rgb(148, 108), kNavy);
}

// Headless frames are exactly 1000/60 ms apart (milliseconds truncated).
uint32_t FrameTime(int frame) {
    return uint32_t(uint64_t(frame) * 1000 / 60);
}

double EaseInQuad(double t, double b, double c, double d) {
    double u = t / d;
    return c * u * u + b;
}

double EaseOutCubic(double t, double b, double c, double d) {
    double u = t / d - 1;
    return c * (u * u * u + 1) + b;
}

// The left of each tweened layer of "layers_tween" at frame time `now`.
// The tags run in frame 0; tweens take their start time at their first
// step, in frame 1.
struct STweenModel {
    double start = FrameTime(1);

    double A(double now) const { return EaseInQuad(std::min(now - start, 1000.0), 0, 100, 1000); }
    double B(double now) const {
        double t = now - (start + 200);  // "delay" 200
        return t <= 0 ? 0 : EaseOutCubic(std::min(t, 1000.0), 0, 100, 1000);
    }
    // "loop" 1: two runs of 400 ms back to back, then the end value.
    double C(double now) const {
        double t = now - start;
        return t >= 800 ? 100 : std::fmod(t, 400.0) / 4;
    }
    // "yoyo" 1: up in 400 ms, back down in 400 ms, ending on "from".
    double D(double now) const {
        double t = now - start;
        if (t >= 800) return 0;
        return t < 400 ? t / 4 : 100 - (t - 400) / 4;
    }
};

// The first column of row `y` whose red channel is above half.
int LeftEdge(const SImage& image, int y) {
    for (int x = 0; x < image.width; ++x) {
        if (ChannelOf(image.Rgb(x, y), 16) > 128) return x;
    }
    return -1;
}

TEST(LayersProgram, TweensFollowTheirCurveDelayLoopAndYoyo) {
    STweenModel model;
    for (int frames : {16, 41, 61}) {
        SCOPED_TRACE("frames " + std::to_string(frames));
        double now = FrameTime(frames - 1);
        SImage shot = RunAndCapture(GameFolder("layers_tween"), frames);
        EXPECT_NEAR(LeftEdge(shot, 15), model.A(now), 1.0) << "easein_quad";
        EXPECT_NEAR(LeftEdge(shot, 35), model.B(now), 1.0) << "easeout_cubic after a delay";
        EXPECT_NEAR(LeftEdge(shot, 55), model.C(now), 1.0) << "loop";
        EXPECT_NEAR(LeftEdge(shot, 75), model.D(now), 1.0) << "yoyo";
    }
}

TEST(LayersProgram, ClicksRollOversAndDragsRunTheirHandlers) {
    constexpr int kFrames = 60;
    CTempFolder temp;
    std::string shot = temp.Path() + "/shot.png";
    SProgramResult result =
        RunProgram(KORVANE_BINARY, {GameFolder("layers_input"), "--headless", "--debug-mode", "1", "--debug-level", "2",
                                    "--frames", std::to_string(kFrames), "--screenshot", shot, "--input",
                                    GameFolder("layers_input") + "/input.txt"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_THAT(LinesOf(result.err),
                ElementsAre("main.iet(23): over btn", "main.iet(17): clicked btn", "main.iet(26): out of btn",
                            "main.iet(23): over btn", "main.iet(20): clicked top", "main.iet(26): out of btn",
                            "main.iet(29): drag in", "main.iet(32): drag out", StoppedLine(kFrames)));
    // The yellow 20 x 20 layer at (100, 60) was dragged by (20, 20).
    SImage image;
    ASSERT_TRUE(ReadPng(shot, image));
    EXPECT_EQ(image.Rgb(121, 81), kYellow);
    EXPECT_EQ(image.Rgb(138, 98), kYellow);
    EXPECT_EQ(image.Rgb(105, 65), kNavy);
}

TEST(LayersProgram, ImageLayersClipMirrorAndSaveTheirPictures) {
    // A 20 x 10 opaque picture: left half red, right half green. Mirroring
    // filters the picture, so its samples are compared within 2.
    constexpr int kPicWidth = 20;
    constexpr int kPicHeight = 10;
    std::vector<uint8_t> pixels;
    for (int y = 0; y < kPicHeight; ++y) {
        for (int x = 0; x < kPicWidth; ++x) {
            bool left = x < kPicWidth / 2;
            pixels.insert(pixels.end(), {uint8_t(left ? 255 : 0), uint8_t(left ? 0 : 255), 0});
        }
    }
    CTempFolder game;
    game.Write("system.ini", "[WINDOWS]\nWIDTH=160\nHEIGHT=120\nCHARSET=UTF-8\nNO_SAVE=1\n");
    ASSERT_TRUE(WriteRgbPng(game.Path() + "/pic.png", kPicWidth, kPicHeight, pixels));
    game.Write("sub/readme.txt", "a folder for the second picture");
    game.Write("main.iet",
               "[lyc id=0 width=160 height=120 color=000080]\n"
               "[lyc id=p file=pic.png left=10 top=10]\n"
               "[lyc id=q file=pic.png left=10 top=40 reversex=1 anchorx=10]\n"
               "[lyc id=r file=pic.png left=10 top=70 clip=\"10,0,10,10\"]\n"
               "[flip]\n"
               "[lysave id=p file=saved]\n"
               "[lysave id=0 file=sub\\\\plain.bmp]\n"
               "[stop]\n");
    SImage shot = RunAndCapture(game.Path(), 2);
    ExpectNear(shot.Rgb(12, 15), kRed, 2, "picture, left");
    ExpectNear(shot.Rgb(27, 15), kGreen, 2, "picture, right");
    // Mirrored about its centre: green left, red right.
    ExpectNear(shot.Rgb(12, 45), kGreen, 2, "mirrored, left");
    ExpectNear(shot.Rgb(27, 45), kRed, 2, "mirrored, right");
    // Clipped to the right half, drawn at the layer's place.
    ExpectNear(shot.Rgb(12, 75), kGreen, 2, "clipped");
    EXPECT_EQ(shot.Rgb(22, 75), kNavy);

    // "saved" gained ".png"; the picture is the layer's own image.
    SImage saved;
    ASSERT_TRUE(ReadPng(game.Path() + "/saved.png", saved));
    ASSERT_EQ(saved.width, kPicWidth);
    ASSERT_EQ(saved.height, kPicHeight);
    EXPECT_EQ(saved.Rgb(0, 0), kRed);
    EXPECT_EQ(saved.Rgb(kPicWidth - 1, kPicHeight - 1), kGreen);
    // A name with an extension keeps it; "\" separates folders.
    SImage plain;
    ASSERT_TRUE(ReadPng(game.Path() + "/sub/plain.bmp", plain));
    EXPECT_EQ(plain.Rgb(80, 60), kNavy);
    EXPECT_FALSE(std::filesystem::exists(game.Path() + "/sub/plain.bmp.png"));
}

}  // namespace
}  // namespace korvane
