// End-to-end movies: the real korvane runs headless on game folders holding
// movies our generator made; the test reads screenshots, the log, the
// interpreter state and the sound output, computing what it expects itself.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "media/video_test_support.h"
#include "png_image.h"
#include "program_runner.h"
#include "sound_gen.h"

namespace korvane {
namespace {

using moviegen::SColor;
using moviegen::SMovie;

constexpr const char* kSystemIni =
    "[WINDOWS]\nWIDTH=160\nHEIGHT=120\nCHARSET=UTF-8\nNO_SAVE=1\nDEBUG_MODE=1\nDEBUG_LEVEL=2\n";
// Six pictures in every test movie; ShownAfter passes it to each Advance as the picture count and
// reduces looped results modulo it, and the wait test uses kFrames − 1 as the last picture.
constexpr int kFrames = 6;

// One program run's outputs. Logged searches the whole stderr text for a substring, and InState
// searches for the state report the program prints when it stops.
struct SRun {
    SProgramResult result;
    SImage shot;
    std::vector<int16_t> sound;  // interleaved stereo
    bool Logged(const std::string& text) const { return result.err.find(text) != std::string::npos; }
    bool InState(int state) const { return Logged("(interpreter state " + std::to_string(state) + ")"); }
};

class KorvaneVideo : public testing::Test {
protected:
    // The base movie is built before the body runs, and every test shares the same system.ini,
    // which turns off saving and asks for debug output.
    KorvaneVideo() : m_movie(TestMovie(kFrames)) { m_game.Write("system.ini", kSystemIni); }

    // Rewrites main.iet on every call, so one fixture folder can run several scripts in turn. The
    // screenshot and the WAV are written into the game folder, and each run overwrites them.
    SRun Run(const std::string& script, int frames, const std::string& input = "") {
        m_game.Write("main.iet", script);
        const std::string shot = m_game.Path() + "/shot.png";
        const std::string sound = m_game.Path() + "/out.wav";
        std::vector<std::string> arguments = {m_game.Path(), "--headless", "--frames", std::to_string(frames),
                                              "--screenshot", shot, "--audio-out", sound};
        // The input file and its --input option are passed only when the test supplies input;
        // otherwise the program runs with no input at all.
        if (!input.empty()) {
            m_game.Write("input.txt", input);
            arguments.insert(arguments.end(), {"--input", m_game.Path() + "/input.txt"});
        }
        SRun run;
        run.result = RunProgram(KORVANE_BINARY, arguments);
        // The result of ReadPng is ignored. A missing screenshot leaves `shot` empty, so Near then
        // reports "no screenshot" instead of reading out of range.
        ReadPng(shot, run.shot);
        std::ifstream file(sound, std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        const std::string wave = bytes.str();
        // Skips the 44-byte canonical WAV header and assembles little-endian 16-bit samples; for
        // example, the bytes 0x40 0x1F give 8000. A missing file leaves `wave` empty and `sound`
        // with no samples.
        for (size_t i = 44; i + 1 < wave.size(); i += 2) {
            run.sound.push_back(int16_t(uint8_t(wave[i]) | uint8_t(wave[i + 1]) << 8));
        }
        return run;
    }
    void WriteTheora(const std::string& name, const moviegen::STheoraOptions& options = {.keyframeInterval = 1}) {
        m_game.Write(name, moviegen::TheoraBytes(m_movie, options));
    }
    // Returns an assertion result, not a bare bool, so a failure message names the point, the
    // colour found and the colour expected. A point outside the screenshot fails before Rgb is
    // called.
    static testing::AssertionResult Near(const SImage& shot, int x, int y, SColor color, int tolerance) {
        if (x >= shot.width || y >= shot.height) return testing::AssertionFailure() << "no screenshot";
        const uint32_t rgb = shot.Rgb(x, y);
        // Unpacks the 0xRRGGBB value into its red, green and blue channels, so each can be
        // compared on its own with the tolerance.
        const int got[3] = {int(rgb >> 16), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)};
        const int want[3] = {color.r, color.g, color.b};
        for (int i = 0; i < 3; ++i) {
            if (std::abs(got[i] - want[i]) > tolerance) {
                return testing::AssertionFailure() << "(" << x << "," << y << ") is " << got[0] << "," << got[1] << ","
                                                   << got[2] << ", expected " << want[0] << "," << want[1] << ","
                                                   << want[2];
            }
        }
        return testing::AssertionSuccess();
    }
    // The frame of a Theora layer the screenshot after `frames` engine
    // frames shows (one Advance per rendered frame, from frame 0).
    int ShownAfter(int frames, bool loop, int* target = nullptr) const {
        // The model gets the milliseconds per picture derived from the movie's rate (33.3 ms at 30
        // a second) and is stepped exactly as the engine steps its layer.
        CFrameModel model(1000.0f / float(m_movie.rate), -1, m_movie.rate);
        int shown = -1;
        // One Advance per rendered engine frame, at that frame's time, starting from frame 0. Only
        // the last result counts, because that is the picture the screenshot holds.
        for (int f = 0; f < frames; ++f) shown = model.Advance(FrameTime(f), kFrames, loop);
        // The target is read after the last Advance. This lets the caller find the first frame
        // that asks for a given picture.
        if (target) *target = model.Target();
        // A looping layer's running picture number keeps growing, so it is reduced to a picture
        // index; a non-looping one is returned as it is.
        return loop ? shown % kFrames : shown;
    }

    CTempFolder m_game;
    SMovie m_movie;
};

TEST_F(KorvaneVideo, AMovieLayerShowsTheFrameDueAndIsAnOrdinaryLayer) {
    WriteTheora("movie.ogv");
    // These frame counts are spread far enough apart that the expected picture changes between
    // them.
    for (int frames : {1, 4, 9, 14}) {
        // Moved like any layer: the picture starts at (50, 40).
        SRun run = Run("[video id=m file=movie]\n[lyprop id=m left=50 top=40]\n[flip]\n[stop]\n", frames);
        ASSERT_EQ(run.result.exitStatus, 0) << run.result.err;
        const int shown = ShownAfter(frames, false);
        // Both sampled movie columns are offset by the layer's position (50, 40). The point (10,
        // 10) lies outside the layer and must be exact black, with tolerance 0.
        EXPECT_TRUE(Near(run.shot, 50 + 16, 40 + 24, moviegen::ColorAt(m_movie, shown, 16), kTheoraTolerance))
            << frames << " frames, picture " << shown;
        EXPECT_TRUE(Near(run.shot, 50 + 48, 40 + 24, moviegen::ColorAt(m_movie, shown, 48), kTheoraTolerance))
            << frames << " frames, picture " << shown;
        EXPECT_TRUE(Near(run.shot, 10, 10, {0, 0, 0}, 0)) << frames;
    }
}

TEST_F(KorvaneVideo, AnMjaLayerFollowsTheFrameClockAndFades) {
    m_game.Write("clip.mja", moviegen::MjaBytes(m_movie, false));
    // 30 frames a second from the first render at 0 ms: at frame 7 (116 ms) picture 3.
    // Over an opaque black layer (translucent layers over nothing accumulate).
    SRun run = Run("[lyc id=0 width=160 height=120 color=000000]\n[video id=m file=clip]\n[lyprop id=m alpha=128]\n"
                   "[flip]\n[stop]\n",
                   8);
    ASSERT_EQ(run.result.exitStatus, 0) << run.result.err;
    // Picture 3 blended at alpha 128 over black leaves each channel scaled by 128/255; for
    // example, a red of 200 becomes 100.
    const SColor c = moviegen::ColorAt(m_movie, 3, 16);
    const SColor half = {uint8_t(c.r * 128 / 255), uint8_t(c.g * 128 / 255), uint8_t(c.b * 128 / 255)};
    EXPECT_TRUE(Near(run.shot, 16, 24, half, kJpegTolerance));
}

TEST_F(KorvaneVideo, ALoopingLayerStartsOver) {
    WriteTheora("movie.ogv");
    // Frame 30 runs at 30 × 1000 / 60 = 500 ms.
    const int frames = 31;  // 500 ms: three times through six pictures at 30 a second
    SRun run = Run("[video id=m file=movie loop=1]\n[flip]\n[stop]\n", frames);
    ASSERT_EQ(run.result.exitStatus, 0) << run.result.err;
    const int shown = ShownAfter(frames, true);
    EXPECT_TRUE(Near(run.shot, 16, 24, moviegen::ColorAt(m_movie, shown, 16), kTheoraTolerance)) << shown;
    // The run got past [flip] to [stop], so the looping layer did not hold the script.
    EXPECT_TRUE(run.InState(3)) << run.result.err;
}

TEST_F(KorvaneVideo, WaitVideoEndsWhenTheMovieEnds) {
    WriteTheora("movie.ogv");
    // The wait ends in the frame after the one whose Advance asks for the
    // last picture: `asking` frames run up to that one.
    int asking = 0;
    // Raises `asking` until the last Advance of a run of that many frames targets picture kFrames
    // − 1 = 5. The loop body updates `target` through the pointer.
    for (int target = 0; target < kFrames - 1;) ShownAfter(++asking, false, &target);
    const std::string script = "[video id=m file=movie]\n[flip]\n[wait video=m]\n[debugprint data=ended]\n[stop]\n";
    // With exactly `asking` frames the wait is still pending: the state is 4 and "ended" has not
    // been printed yet.
    SRun before = Run(script, asking);
    ASSERT_EQ(before.result.exitStatus, 0) << before.result.err;
    EXPECT_FALSE(before.Logged("ended")) << before.result.err;
    EXPECT_TRUE(before.InState(4)) << before.result.err;
    // One frame more ends the wait, and the script goes on to its debugprint.
    SRun after = Run(script, asking + 1);
    EXPECT_TRUE(after.Logged("ended")) << after.result.err;
    // It ended on its last picture.
    EXPECT_TRUE(Near(after.shot, 16, 24, moviegen::ColorAt(m_movie, kFrames - 1, 16), kTheoraTolerance));
}

TEST_F(KorvaneVideo, WaitVideoOnAMissingLayerEndsAtOnce) {
    // No layer is named "nothing", so the wait must end without blocking; two frames are enough to
    // see the debugprint.
    SRun run = Run("[wait video=nothing]\n[debugprint data=ended]\n[stop]\n", 2);
    EXPECT_TRUE(run.Logged("ended")) << run.result.err;
}

TEST_F(KorvaneVideo, MissingAndUnsupportedFilesAreReported) {
    // 3000 bytes of one letter are not in any movie format, which separates the "unsupported"
    // report from the "not found" report given for "none".
    m_game.Write("junk.ogv", std::string(3000, 'j'));
    SRun run = Run("[video id=a file=none]\n[video id=b file=junk]\n[video file=none]\n[debugprint data=went-on]\n"
                   "[stop]\n",
                   3);
    // The logged tag repeats its attributes quoted, followed by the message, so each of the three
    // failures can be told apart.
    EXPECT_TRUE(run.Logged("[video id=\"a\" file=\"none\"] 指定されたファイルは見つかりません。")) << run.result.err;
    EXPECT_TRUE(run.Logged("[video id=\"b\" file=\"junk\"] 指定されたファイルは非対応形式です。")) << run.result.err;
    // The full-window form reports it too, and its state 7 ends at once.
    EXPECT_TRUE(run.Logged("[video file=\"none\"] 指定されたファイルは見つかりません。")) << run.result.err;
    EXPECT_TRUE(run.Logged("went-on")) << run.result.err;
    // All three failing tags let the script continue to [stop].
    EXPECT_TRUE(run.InState(3)) << run.result.err;
}

TEST_F(KorvaneVideo, TheExtensionDoesNotDecideTheFormat) {
    // Theora data saved under a name ending in .mja; picture 0 must still show after one frame.
    m_game.Write("theora.mja", moviegen::TheoraBytes(m_movie, {.keyframeInterval = 1}));
    SRun run = Run("[video id=m file=theora.mja]\n[flip]\n[stop]\n", 1);
    EXPECT_TRUE(Near(run.shot, 16, 24, moviegen::ColorAt(m_movie, 0, 16), kTheoraTolerance)) << run.result.err;
}

class KorvaneFullWindowVideo : public KorvaneVideo {
protected:
    // The base constructor built the default movie. It is replaced here before WriteTheora, which
    // encodes whatever m_movie holds at the time it is called.
    KorvaneFullWindowVideo() {
        // 2:1 at 10 pictures a second with a constant sound: 160 × 80 at top 20.
        m_movie = TestMovie(kFrames, 64, 32, 10);
        soundgen::STone tone;
        tone.frequency = 0;
        tone.amplitude = 8000;
        // 44100 × 6 / 10 = 26460 sound frames, which is 0.6 s, the same length as six pictures at
        // 10 a second.
        tone.frames = 44100 * kFrames / 10;
        WriteTheora("full.ogv", {.keyframeInterval = 1, .sound = soundgen::TonePcm(tone)});
    }
    // A flipped white stage, so black letterbox bars and the return of the stage after the movie
    // can both be seen.
    static constexpr const char* kBackground = "[lyc id=bg width=160 height=120 color=ffffff]\n[flip]\n";
};

TEST_F(KorvaneFullWindowVideo, HoldsStateSevenAndDrawsLetterBoxedWithItsSound) {
    // skip=0 keeps clicks from ending the movie, and 20 frames is well inside its 0.6 s, so the
    // script never reaches "done".
    SRun run = Run(std::string(kBackground) + "[video file=full skip=0]\n[debugprint data=done]\n[stop]\n", 20);
    ASSERT_EQ(run.result.exitStatus, 0) << run.result.err;
    EXPECT_TRUE(run.InState(7)) << run.result.err;
    EXPECT_FALSE(run.Logged("done"));
    // Frame 19 is at 316 ms: picture 3, scaled 2.5 times, black bars over the white stage.
    EXPECT_TRUE(Near(run.shot, 10, 10, {0, 0, 0}, 0));
    EXPECT_TRUE(Near(run.shot, 10, 110, {0, 0, 0}, 0));
    const SColor left = moviegen::ColorAt(m_movie, 3, 10);
    const SColor right = moviegen::ColorAt(m_movie, 3, 50);
    // Shown as video range by the player's library: compare the hue loosely.
    const uint32_t l = run.shot.Rgb(40, 60);
    const uint32_t r = run.shot.Rgb(120, 60);
    // Index of the largest channel. Ties go to red first, then green, so a grey pixel counts as
    // red.
    auto dominant = [](int red, int green, int blue) { return red >= green && red >= blue ? 0 : green >= blue ? 1 : 2; };
    EXPECT_EQ(dominant(int(l >> 16), int(l >> 8 & 0xFF), int(l & 0xFF)), dominant(left.r, left.g, left.b));
    EXPECT_EQ(dominant(int(r >> 16), int(r >> 8 & 0xFF), int(r & 0xFF)), dominant(right.r, right.g, right.b));
    int64_t sounding = 0;
    // Stereo samples are interleaved, so stepping by 2 counts one channel only. More than 44100 /
    // 5 = 8820 non-zero samples means at least 0.2 s of sound.
    for (size_t i = 0; i < run.sound.size(); i += 2) sounding += run.sound[i] != 0;
    EXPECT_GT(sounding, 44100 / 5) << "the movie's sound is in --audio-out";
}

TEST_F(KorvaneFullWindowVideo, EndsByItselfAndTheStageIsDrawnAgain) {
    // 90 frames is about 1.5 s, past the movie's 0.6 s, so the movie ends without any input and
    // the script runs on.
    SRun run = Run(std::string(kBackground) + "[video file=full]\n[debugprint data=done]\n[stop]\n", 90);
    EXPECT_TRUE(run.Logged("done")) << run.result.err;
    EXPECT_TRUE(run.InState(3)) << run.result.err;
    EXPECT_TRUE(Near(run.shot, 10, 10, {255, 255, 255}, 0));
}

TEST_F(KorvaneFullWindowVideo, TheSkipRules) {
    struct SCase {
        const char* name;
        const char* skip;
        const char* input;
        bool skipped;
    };
    // The cases differ only in the skip attribute and in whether the input is a left or a right
    // click; `skipped` is what the script's s.clickskip must report.
    const SCase cases[] = {
        {"no skip attribute: a click skips", "", "5 click 80 60\n", true},
        {"skip 1: a click skips", " skip=1", "5 click 80 60\n", true},
        {"skip 0: a click does not", " skip=0", "5 click 80 60\n", false},
        {"skip 2: a left click does not", " skip=2", "5 click 80 60\n", false},
        {"skip 2: a right click does", " skip=2", "5 click 80 60 right\n", true},
    };
    for (const SCase& c : cases) {
        // The debugprint prints "clickskip " followed by s.clickskip, so "clickskip 1" appears
        // only when a click ended the movie.
        SRun run = Run(std::string("[video file=full") + c.skip + "]\n[debugprint data=\"$'clickskip '+s.clickskip\"]\n"
                           "[stop]\n",
                       12, c.input);
        ASSERT_EQ(run.result.exitStatus, 0) << c.name << run.result.err;
        EXPECT_EQ(run.Logged("clickskip 1"), c.skipped) << c.name << "\n" << run.result.err;
        // At 12 frames the 0.6 s movie is still playing, so an unskipped movie still holds state
        // 7.
        EXPECT_EQ(run.InState(7), !c.skipped) << c.name << "\n" << run.result.err;
    }
}

}  // namespace
}  // namespace korvane
