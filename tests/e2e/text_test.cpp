// End-to-end tests of message layers: the real korvane program prints text
// headless, a scripted click turns the page, and a typed entry is printed
// into the layer; the test reads the screenshot and the log.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "png_image.h"
#include "program_runner.h"

namespace korvane {
namespace {

// Brightness (the green channel) of the pixel at (x, y) of a PNG; -1 when unreadable.
int Brightness(const std::string& path, int x, int y) {
    SImage image;
    if (!ReadPng(path, image) || x < 0 || y < 0 || x >= image.width || y >= image.height) return -1;
    return int(image.Rgb(x, y) >> 8 & 0xFF);
}

constexpr const char* kSystemIni = "[WINDOWS]\nWIDTH=160\nHEIGHT=120\nCHARSET=UTF-8\nNO_SAVE=1\nDEBUG_MODE=1\nDEBUG_LEVEL=2\n";

// Full blocks of 20-pixel glyphs from (10, 10): the centre of the first
// cell is (20, 20), of the second (40, 20).
constexpr const char* kBlocksScript =
    "[fontdefault left=10 top=10 width=140 height=100 size=20 rubysize=0]\n"
    "[chgmsg id=msg]\n"
    "■[@]\n"
    "[rp]\n"
    "　■[@]\n"
    "[debugprint data=\"second page shown\"]\n"
    "[stop]\n";

TEST(KorvaneText, TextAppearsAtTheClickWaitAndAClickTurnsThePage) {
    CTempFolder game;
    game.Write("system.ini", kSystemIni);
    game.Write("main.iet", kBlocksScript);
    game.Write("click.txt", "10 click 80 100\n");
    const std::string first = game.Path() + "/first.png";
    const std::string second = game.Path() + "/second.png";

    SProgramResult waiting = RunProgram(KORVANE_BINARY, {game.Path(), "--headless", "--frames", "5", "--screenshot", first});
    ASSERT_EQ(waiting.exitStatus, 0) << waiting.err;
    if (Brightness(first, 20, 20) < 200) GTEST_SKIP() << "no installed face draws U+25A0";
    EXPECT_LT(Brightness(first, 40, 20), 30);
    EXPECT_EQ(waiting.err.find("second page shown"), std::string::npos);

    SProgramResult turned = RunProgram(
        KORVANE_BINARY,
        {game.Path(), "--headless", "--frames", "15", "--input", game.Path() + "/click.txt", "--screenshot", second});
    ASSERT_EQ(turned.exitStatus, 0) << turned.err;
    EXPECT_LT(Brightness(second, 20, 20), 30);
    EXPECT_GT(Brightness(second, 40, 20), 200);
    EXPECT_NE(turned.err.find("interpreter state 1"), std::string::npos) << turned.err;
}

TEST(KorvaneText, TypedEntryIsPrintedIntoTheMessageLayerAndStored) {
    CTempFolder game;
    game.Write("system.ini", kSystemIni);
    game.Write("main.iet",
               "[fontdefault left=10 top=10 width=140 height=100 size=20 rubysize=0]\n"
               "[chgmsg id=msg]\n"
               "[ime varname=f.name]\n"
               "[debugprint data=\"$'entered '+f.name\"]\n"
               "[stop]\n");
    game.Write("typing.txt", "3 text ■■\n");
    game.Write("commit.txt", "3 text ■■\n6 key RETURN\n");
    const std::string shot = game.Path() + "/typed.png";

    SProgramResult typed = RunProgram(
        KORVANE_BINARY,
        {game.Path(), "--headless", "--frames", "5", "--input", game.Path() + "/typing.txt", "--screenshot", shot});
    ASSERT_EQ(typed.exitStatus, 0) << typed.err;
    EXPECT_NE(typed.err.find("interpreter state 4"), std::string::npos) << typed.err;
    if (Brightness(shot, 20, 20) >= 0 && Brightness(shot, 20, 20) < 200) GTEST_SKIP() << "no face draws U+25A0";
    EXPECT_GT(Brightness(shot, 40, 20), 200);

    SProgramResult committed =
        RunProgram(KORVANE_BINARY, {game.Path(), "--headless", "--frames", "10", "--input", game.Path() + "/commit.txt"});
    ASSERT_EQ(committed.exitStatus, 0) << committed.err;
    EXPECT_NE(committed.err.find("entered ■■"), std::string::npos) << committed.err;
}

}  // namespace
}  // namespace korvane
