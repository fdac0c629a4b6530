// End-to-end tests of the reading state: the real korvane program waits
// headless for a scripted click, then for a timed wait, and the test reads
// the log and the interpreter state it stopped in.
#include <gtest/gtest.h>

#include <string>

#include "program_runner.h"

namespace korvane {
namespace {

constexpr const char* kSystemIni = "[WINDOWS]\nWIDTH=160\nHEIGHT=120\nCHARSET=UTF-8\nNO_SAVE=1\nDEBUG_MODE=1\nDEBUG_LEVEL=2\n";

// A click wait, then half a second of waiting.
constexpr const char* kScript =
    "[chgmsg id=msg]\n"
    "あ[@]\n"
    "[debugprint data=\"clicked\"]\n"
    "[wait time=500]\n"
    "[debugprint data=\"waited\"]\n"
    "[stop]\n";

class KorvaneReading : public testing::Test {
protected:
    void SetUp() override {
        m_game.Write("system.ini", kSystemIni);
        m_game.Write("main.iet", kScript);
        // Clicked in frame 10 (at 166 ms): the wait ends at 666 ms, which is frame 40.
        m_game.Write("click.txt", "10 click 80 60\n");
    }
    SProgramResult Run(int frames, bool click) {
        std::vector<std::string> arguments = {m_game.Path(), "--headless", "--frames", std::to_string(frames)};
        if (click) {
            arguments.push_back("--input");
            arguments.push_back(m_game.Path() + "/click.txt");
        }
        return RunProgram(KORVANE_BINARY, arguments);
    }

    CTempFolder m_game;
};

TEST_F(KorvaneReading, WithoutAClickTheClickWaitHolds) {
    SProgramResult result = Run(30, false);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err.find("clicked"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("interpreter state 1)"), std::string::npos) << result.err;
}

TEST_F(KorvaneReading, AClickEndsTheClickWaitAndTheTimedWaitEndsOnTime) {
    SProgramResult waiting = Run(40, true);
    ASSERT_EQ(waiting.exitStatus, 0) << waiting.err;
    EXPECT_NE(waiting.err.find("clicked"), std::string::npos) << waiting.err;
    EXPECT_EQ(waiting.err.find("waited"), std::string::npos) << waiting.err;
    EXPECT_NE(waiting.err.find("interpreter state 4)"), std::string::npos) << waiting.err;

    SProgramResult done = Run(41, true);
    ASSERT_EQ(done.exitStatus, 0) << done.err;
    EXPECT_NE(done.err.find("waited"), std::string::npos) << done.err;
    EXPECT_NE(done.err.find("interpreter state 3)"), std::string::npos) << done.err;
}

}  // namespace
}  // namespace korvane
