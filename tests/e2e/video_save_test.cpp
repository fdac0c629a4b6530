// End-to-end movie layers through a saved game: the real korvane saves while
// a movie plays in a layer, a new process loads that save, and the layer
// must be there again, in its place, playing from the movie's start.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "media/video_test_support.h"
#include "png_image.h"
#include "program_runner.h"

namespace korvane {
namespace {

using moviegen::SColor;

constexpr const char* kSystemIni = "[WINDOWS]\nWIDTH=160\nHEIGHT=120\nCHARSET=UTF-8\nDEBUG_MODE=1\nDEBUG_LEVEL=2\n";
constexpr int kFrames = 6;
constexpr int kLeft = 50;  // where the script puts the movie layer
constexpr int kTop = 40;

struct SRun {
    SProgramResult result;
    SImage shot;
    // The log without the run's closing line and the state report.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::istringstream in(result.err);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("korvane: stopped after", 0) != 0) lines.push_back(line);
        }
        return lines;
    }
};

class KorvaneVideoSave : public testing::Test {
protected:
    KorvaneVideoSave() : m_movie(TestMovie(kFrames)) {
        m_game.Write("movie.ogv", moviegen::TheoraBytes(m_movie, {.keyframeInterval = 1}));
        m_game.Write("load.iet", "[load file=slot.dat]\n[debugprint data=\"not loaded\"]\n");
        // A looping movie in a layer, moved like any layer; the run's end
        // saves the game (auto-save) while it plays.
        m_game.Write("main.iet",
                     "[autosave allow=1]\n[lyc id=bg width=160 height=120 color=000000]\n"
                     "[video id=m file=movie loop=1]\n[lyprop id=m left=50 top=40]\n[flip]\n"
                     "[wait time=100000]\n[stop]\n");
    }
    SRun Run(const std::string& boot, int frames) {
        m_game.Write("system.ini", std::string(kSystemIni) + "BOOT=" + boot + "\n");
        const std::string shot = m_game.Path() + "/shot.png";
        std::filesystem::remove(shot);
        SRun run;
        run.result = RunProgram(KORVANE_BINARY,
                                {m_game.Path(), "--headless", "--frames", std::to_string(frames), "--screenshot", shot});
        EXPECT_TRUE(ReadPng(shot, run.shot)) << run.result.err;
        return run;
    }
    // The picture of the looping movie the screenshot after `frames` engine
    // frames shows, the movie having started on the first of them.
    int ShownAfter(int frames) const {
        CFrameModel model(1000.0f / float(m_movie.rate), -1, m_movie.rate);
        int shown = -1;
        for (int f = 0; f < frames; ++f) shown = model.Advance(FrameTime(f), kFrames, true);
        return shown % kFrames;
    }
    // Both halves of the movie's picture, where the layer stands, show
    // picture `index`.
    testing::AssertionResult Shows(const SImage& shot, int index) const {
        const int y = kTop + m_movie.height / 2;
        for (int x : {m_movie.width / 4, m_movie.width * 3 / 4}) {
            if (kLeft + x >= shot.width || y >= shot.height) return testing::AssertionFailure() << "no screenshot";
            const uint32_t rgb = shot.Rgb(kLeft + x, y);
            const int got[3] = {int(rgb >> 16), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)};
            const SColor want = moviegen::ColorAt(m_movie, index, x);
            const int wanted[3] = {want.r, want.g, want.b};
            for (int i = 0; i < 3; ++i) {
                if (std::abs(got[i] - wanted[i]) > kTheoraTolerance) {
                    return testing::AssertionFailure()
                           << "(" << kLeft + x << "," << y << ") is " << got[0] << "," << got[1] << "," << got[2]
                           << ", picture " << index << " has " << wanted[0] << "," << wanted[1] << "," << wanted[2];
                }
            }
        }
        return testing::AssertionSuccess();
    }

    CTempFolder m_game;
    moviegen::SMovie m_movie;
};

TEST_F(KorvaneVideoSave, AMovieLayerSavedWhilePlayingPlaysAgainAfterALoad) {
    // Saved 40 frames in: the movie is past its first loop.
    SRun saving = Run("main.iet", 40);
    ASSERT_EQ(saving.result.exitStatus, 0) << saving.result.err;
    EXPECT_THAT(saving.result.err, testing::HasSubstr("(interpreter state 4)"));
    ASSERT_TRUE(std::filesystem::exists(m_game.Path() + "/autosave.dat")) << saving.result.err;
    EXPECT_TRUE(Shows(saving.shot, ShownAfter(40)));
    std::filesystem::copy_file(m_game.Path() + "/autosave.dat", m_game.Path() + "/slot.dat");

    // The loaded game starts the movie again from its beginning, in the
    // layer's place, and it goes on through its pictures.
    std::vector<int> pictures;
    for (int frames : {1, 4, 9, 14, 31}) {
        SCOPED_TRACE(std::to_string(frames) + " frames after the load");
        SRun loaded = Run("load.iet", frames);
        ASSERT_EQ(loaded.result.exitStatus, 0) << loaded.result.err;
        EXPECT_THAT(loaded.Lines(), testing::IsEmpty()) << loaded.result.err;
        // A timed wait the save was made in is over in the loaded game.
        EXPECT_THAT(loaded.result.err, testing::HasSubstr("stopped at main.iet(7) (interpreter state 3)"));
        const int shown = ShownAfter(frames);
        EXPECT_TRUE(Shows(loaded.shot, shown)) << loaded.result.err;
        pictures.push_back(shown);
        // Outside the layer the black background stays.
        const uint32_t outside = loaded.shot.width > 10 ? loaded.shot.Rgb(10, 10) : 1;
        EXPECT_EQ(outside, 0u);
    }
    // The frames chosen see the picture change.
    std::sort(pictures.begin(), pictures.end());
    EXPECT_GE(std::unique(pictures.begin(), pictures.end()) - pictures.begin(), 3);
}

}  // namespace
}  // namespace korvane
