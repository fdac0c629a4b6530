// End-to-end sound: the real korvane runs scripts headless with --audio-out
// and the test reads the mixed WAVE file back, checking the samples against
// levels it computes itself from the sounds it generated.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program_runner.h"
#include "sound_gen.h"

namespace korvane {
namespace {

// Every test game uses this ini: a 160x120 screen, no saving, and debug level 2, so script errors
// show up in err.
constexpr const char* kSystemIni = "[WINDOWS]\nWIDTH=160\nHEIGHT=120\nCHARSET=UTF-8\nNO_SAVE=1\nDEBUG_MODE=1\nDEBUG_LEVEL=2\n";
constexpr int kRate = 44100;
// 44100 / 60 is exactly 735.
constexpr int kFrameSamples = kRate / 60;  // output frames per engine frame

// A constant level in both channels (a tone of frequency 0), `ms` long.
std::string Level(int level, int ms) {
    soundgen::STone tone;
    tone.frequency = 0;
    tone.amplitude = level;
    // The 64-bit product keeps long lengths from overflowing; 2000 ms gives 2000 * 44100 / 1000 =
    // 88200 frames.
    tone.frames = int64_t(ms) * kRate / 1000;
    return soundgen::WaveBytes(soundgen::TonePcm(tone), kRate, 2);
}

// Converts centibels to an amplitude factor: -602 gives 10^-0.301 ≈ 0.5, and -1204 gives ≈ 0.25.
double Amplitude(int centibels) { return std::pow(10.0, centibels / 2000.0); }

struct SOutput {
    int exitStatus = -1;
    std::string err;
    std::string bytes;  // the whole WAVE file
    std::vector<int16_t> samples;  // interleaved left, right
    // Frame f is samples 2f and 2f+1. There is no bounds check, so callers must keep f below
    // Frames().
    int16_t Left(int64_t frame) const { return samples[size_t(frame) * 2]; }
    int16_t Right(int64_t frame) const { return samples[size_t(frame) * 2 + 1]; }
    int64_t Frames() const { return int64_t(samples.size() / 2); }
    // First frame at or after `from` whose left or right is not 0; -1 if none.
    int64_t FirstSounding(int64_t from = 0) const {
        for (int64_t f = from; f < Frames(); ++f) {
            if (Left(f) != 0 || Right(f) != 0) return f;
        }
        return -1;
    }
    // One past the last sounding frame.
    int64_t EndOfSound() const {
        // Scans back from the end and returns -1 when every frame is silent.
        for (int64_t f = Frames(); f > 0; --f) {
            if (Left(f - 1) != 0 || Right(f - 1) != 0) return f;
        }
        return -1;
    }
};

class KorvaneSound : public testing::Test {
protected:
    // Runs `script` for `frames` frames with the sounds written first and
    // `input` (when not empty) as the scripted input.
    SOutput Run(const std::string& script, int frames, const std::string& input = "") {
        // system.ini and main.iet are rewritten on every call, while sounds written with Sound
        // stay in m_game between runs of the same test.
        m_game.Write("system.ini", kSystemIni);
        m_game.Write("main.iet", script);
        const std::string out = m_game.Path() + "/out.wav";
        std::vector<std::string> arguments = {m_game.Path(), "--headless", "--frames", std::to_string(frames),
                                              "--audio-out", out};
        if (!input.empty()) {
            m_game.Write("input.txt", input);
            arguments.insert(arguments.end(), {"--input", m_game.Path() + "/input.txt"});
        }
        SProgramResult result = RunProgram(KORVANE_BINARY, arguments);
        SOutput output;
        output.exitStatus = result.exitStatus;
        output.err = result.err;
        // If out.wav was never written, bytes stay empty and so do samples, so the frame checks
        // fail instead of crashing.
        std::ifstream file(out, std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        output.bytes = bytes.str();
        // Our own 44-byte header: RIFF, fmt of 16 bytes, then data.
        if (output.bytes.size() >= 44) {
            // Little-endian 16-bit samples after the 44-byte header; a trailing odd byte is
            // dropped.
            for (size_t i = 44; i + 1 < output.bytes.size(); i += 2) {
                output.samples.push_back(int16_t(uint8_t(output.bytes[i]) | uint8_t(output.bytes[i + 1]) << 8));
            }
        }
        return output;
    }
    void Sound(const std::string& name, const std::string& bytes) { m_game.Write(name, bytes); }

    CTempFolder m_game;
};

TEST_F(KorvaneSound, WritesAFrameExactDeterministicWaveFile) {
    Sound("tone.wav", soundgen::WaveBytes(soundgen::TonePcm({}), kRate, 2));
    const std::string script = "[splay file=tone]\n[stop]\n";
    SOutput first = Run(script, 90);
    ASSERT_EQ(first.exitStatus, 0) << first.err;
    ASSERT_GE(first.bytes.size(), 44u);
    EXPECT_EQ(first.bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(first.bytes.substr(8, 8), "WAVEfmt ");
    // The file has exactly 90 * 735 = 66150 frames, and the second run must match it byte for
    // byte.
    EXPECT_EQ(first.Frames(), int64_t(90) * kFrameSamples);
    EXPECT_GE(first.FirstSounding(), 0);
    SOutput second = Run(script, 90);
    EXPECT_EQ(first.bytes, second.bytes);
}

TEST_F(KorvaneSound, GainPanAndVolumeVariablesScaleTheOutput) {
    struct SCase {
        const char* name;
        const char* script;
        double left;  // amplitude factors
        double right;
    };
    const SCase cases[] = {
        {"no gain means full gain", "[splay file=tone loop=0]", 1.0, 1.0},
        {"gain 500 is -6.02 dB", "[splay file=tone gain=500]", Amplitude(-602), Amplitude(-602)},
        {"pan -1000 silences the right", "[splay file=tone pan=-1000]", 1.0, 0.0},
        {"pan -500 lowers the right by 6.02 dB", "[splay file=tone pan=-500]", 1.0, Amplitude(-602)},
        {"pan 1000 silences the left", "[seplay id=a file=tone pan=1000]", 0.0, 1.0},
        {"sfade to 500 at once", "[splay file=tone]\n[sfade gain=500 time=0]", Amplitude(-602), Amplitude(-602)},
        {"s.bgmvol", "[var name=s.bgmvol data=250]\n[splay file=tone]", Amplitude(-1204), Amplitude(-1204)},
        {"s.sevol", "[var name=s.sevol data=500]\n[seplay id=a file=tone]", Amplitude(-602), Amplitude(-602)},
        {"s.segain of the channel", "[var name=s.segain.a data=500]\n[seplay id=a file=tone gain=500]",
         Amplitude(-1204), Amplitude(-1204)},
        {"s.segain changed while playing", "[seplay id=a file=tone]\n[var name=s.segain.a data=500]",
         Amplitude(-602), Amplitude(-602)},
    };
    // Each case rewrites tone.wav as a constant 16000 for 2 s. The probe at 20 * 735 = 14700
    // frames comes after any change made at once has taken effect. For example, gain 500 gives
    // about 16000 * 0.5 = 8000, ±1.5 for rounding.
    const int level = 16000;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        Sound("tone.wav", Level(level, 2000));
        SOutput out = Run(std::string(c.script) + "\n[stop]\n", 30);
        ASSERT_EQ(out.exitStatus, 0) << out.err;
        ASSERT_EQ(out.Frames(), 30 * kFrameSamples);
        const int64_t probe = 20 * kFrameSamples;
        EXPECT_NEAR(out.Left(probe), level * c.left, 1.5);
        EXPECT_NEAR(out.Right(probe), level * c.right, 1.5);
    }
}

TEST_F(KorvaneSound, OneSecondPlaysOneSecondAndTheFinishActionFollowsTheLastSample) {
    // The finish handler starts a marker sound: its first sample tells when the handler ran.
    Sound("tone.wav", Level(8000, 1000));
    Sound("mark.wav", Level(1000, 100));
    SOutput out = Run(
        "[seplay id=a file=tone]\n[setonsoundfinish id=a label=finished]\n[stop]\n"
        "*finished\n[seplay id=b file=mark]\n[stop]\n",
        120);
    ASSERT_EQ(out.exitStatus, 0) << out.err;
    const int64_t start = out.FirstSounding();
    ASSERT_GE(start, 0);
    int64_t end = start;
    while (end < out.Frames() && out.Left(end) == 8000) ++end;
    // The tolerance is 0.002 * 44100 ≈ 88 frames.
    EXPECT_NEAR(double(end - start), double(kRate), kRate * 0.002) << "1.000 s ± 2 ms";
    const int64_t marker = out.FirstSounding(end);
    ASSERT_GE(marker, end) << "the finish action never ran";
    EXPECT_EQ(out.Left(marker), 1000);
    // 250 ms is 11025 frames.
    EXPECT_LE(marker - end, kRate / 4) << "the finish action came more than 250 ms after the last sample";
}

TEST_F(KorvaneSound, WaitSeHoldsTheScriptUntilTheChannelEnds) {
    Sound("tone.wav", Level(8000, 500));
    Sound("mark.wav", Level(1000, 100));
    SOutput out = Run("[seplay id=a file=tone]\n[wait se=a]\n[seplay id=b file=mark]\n[stop]\n", 60);
    ASSERT_EQ(out.exitStatus, 0) << out.err;
    const int64_t start = out.FirstSounding();
    int64_t end = start;
    while (end < out.Frames() && out.Left(end) == 8000) ++end;
    // Half a second is 22050 frames, ±1.
    EXPECT_NEAR(double(end - start), kRate / 2.0, 1.0);
    const int64_t marker = out.FirstSounding(end);
    ASSERT_GE(marker, end);
    // The wait may add at most 3 engine frames, which is 2205 output frames.
    EXPECT_LE(marker - end, 3 * kFrameSamples);
}

TEST_F(KorvaneSound, IntroPlaysOnceThenTheLoopPartRepeats) {
    Sound("bgm_a.wav", Level(6000, 300));
    Sound("bgm_b.wav", Level(3000, 200));
    SOutput out = Run("[splay file=bgm_a]\n[stop]\n", 90);
    ASSERT_EQ(out.exitStatus, 0) << out.err;
    const int64_t start = out.FirstSounding();
    ASSERT_GE(start, 0);
    // The test expects bgm_b to follow as the loop part of bgm_a. The intro lasts 13230 frames at
    // 6000, and every frame after it up to the end must be at 3000.
    const int64_t intro = int64_t(kRate) * 3 / 10;
    for (int64_t f = start; f < out.Frames(); ++f) {
        const int expected = f - start < intro ? 6000 : 3000;
        ASSERT_EQ(out.Left(f), expected) << "frame " << f - start << " after the start";
    }
    // The run must last past 13230 + 17640 frames, which is two 200 ms turns of the loop part.
    EXPECT_GT(out.Frames() - start, intro + kRate * 2 / 5) << "the loop part must have gone round at least twice";
}

TEST_F(KorvaneSound, FadeInRampsLinearlyInAmplitude) {
    const int level = 20000;
    Sound("tone.wav", Level(level, 3000));
    SOutput out = Run("[splay file=tone time=1000]\n[stop]\n", 90);
    ASSERT_EQ(out.exitStatus, 0) << out.err;
    // The first mixed block is where the play started (its gain is 0).
    const int64_t start = 1 * kFrameSamples;
    for (double fraction : {0.25, 0.5, 0.75}) {
        SCOPED_TRACE(fraction);
        const int64_t frame = start + int64_t(fraction * kRate);
        // Gains step once per frame: allow one frame of ramp (1/60) and the cB rounding.
        EXPECT_NEAR(out.Left(frame) / double(level), fraction, 1.0 / 60 + 0.01);
    }
    // At 1.1 s the ramp has finished, and the full level is checked.
    EXPECT_NEAR(out.Left(start + int64_t(1.1 * kRate)), level, 1.5);
}

TEST_F(KorvaneSound, CrossFadeOverlapsTheTwoTracks) {
    Sound("one.wav", Level(8000, 5000));
    Sound("two.wav", Level(2000, 5000));
    SOutput out = Run("[splay file=one]\n[wait time=500]\n[sxfade file=two time=1000]\n[stop]\n", 150);
    ASSERT_EQ(out.exitStatus, 0) << out.err;
    // crossStart is 22050 frames after the first sound, where the 500 ms wait ends.
    const int64_t crossStart = out.FirstSounding() + kRate / 2;
    EXPECT_EQ(out.Left(crossStart - 2 * kFrameSamples), 8000);
    // Half-way: both sound at about half their level.
    const double middle = out.Left(crossStart + kRate / 2);
    // 4000 + 1000 = 5000, ± 10000 * 0.0267 ≈ 267.
    EXPECT_NEAR(middle, 8000 * 0.5 + 2000 * 0.5, 10000 * (1.0 / 60 + 0.01));
    // One second plus three engine frames after the start of the cross-fade, only the second track
    // is left.
    EXPECT_EQ(out.Left(crossStart + kRate + 3 * kFrameSamples), 2000);
}

TEST_F(KorvaneSound, EffectOnABusyChannelCutsTheOldSound) {
    Sound("long.wav", Level(5000, 5000));
    Sound("short.wav", Level(1000, 2000));
    SOutput out = Run("[seplay id=a file=long]\n[wait time=300]\n[seplay id=a file=short]\n[stop]\n", 60);
    ASSERT_EQ(out.exitStatus, 0) << out.err;
    EXPECT_EQ(out.Left(out.FirstSounding() + kFrameSamples), 5000);
    // The last frame holds only the short sound's 1000, with nothing of 5000 mixed in.
    EXPECT_EQ(out.Left(out.Frames() - 1), 1000) << "the old sound goes without a fade";
}

TEST_F(KorvaneSound, AvoidModeSilencesEverySoundWhichThenGoesOnFromWhereItWas) {
    // Music and an effect, each a high part then a low part: paused, both
    // keep their place, so each high part still lasts its full length.
    soundgen::STone high{kRate, 2, int64_t(kRate) * 4 / 10, 0.0, 4000};
    // Each part lasts 0.4 s, which is 17640 frames. In the mix the high parts add up to 4000 +
    // 2000 = 6000 and the low parts to 1000 + 500 = 1500.
    soundgen::STone low{kRate, 2, int64_t(kRate) * 4 / 10, 0.0, 1000};
    Sound("bgm.wav", soundgen::WaveBytes(soundgen::Concatenate({soundgen::TonePcm(high), soundgen::TonePcm(low)}), kRate, 2));
    high.amplitude = 2000;
    low.amplitude = 500;
    Sound("se.wav", soundgen::WaveBytes(soundgen::Concatenate({soundgen::TonePcm(high), soundgen::TonePcm(low)}), kRate, 2));
    const int on = 10;
    const int off = 40;
    // The scripted input presses key B at engine frame 10 and key C at frame 40, which should be
    // about 7350 and 29400 output frames.
    SOutput out = Run("[keyconfig role=15 keys=66]\n[keyconfig role=16 keys=67]\n[avoid file=missing.png]\n"
                      "[splay file=bgm loop=0]\n[seplay id=a file=se]\n[stop]\n",
                      90, std::to_string(on) + " key B\n" + std::to_string(off) + " key C\n");
    ASSERT_EQ(out.exitStatus, 0) << out.err;
    const int64_t start = out.FirstSounding();
    ASSERT_GE(start, 0);
    ASSERT_LT(start, on * kFrameSamples);
    // Silent from some point after the key until the second key.
    int64_t pauseStart = start;
    while (pauseStart < out.Frames() && out.Left(pauseStart) == 6000) ++pauseStart;
    ASSERT_LT(pauseStart, out.Frames());
    EXPECT_EQ(out.Left(pauseStart), 0) << "the high parts must go silent, not on to the low parts";
    const int64_t resume = out.FirstSounding(pauseStart);
    ASSERT_GE(resume, 0) << "the sounds never came back";
    // Both edges are allowed 3 engine frames, which is 2205 output frames.
    EXPECT_NEAR(double(pauseStart), double(on * kFrameSamples), 3.0 * kFrameSamples);
    EXPECT_NEAR(double(resume), double(off * kFrameSamples), 3.0 * kFrameSamples);
    // Before and after the pause: both high parts together, then both low parts.
    int64_t highEnd = resume;
    while (highEnd < out.Frames() && out.Left(highEnd) == 6000) ++highEnd;
    ASSERT_LT(highEnd, out.Frames());
    EXPECT_EQ(out.Left(highEnd), 1500) << "after the high parts come the low ones";
    const int64_t highPlayed = (pauseStart - start) + (highEnd - resume);
    // The high part played before the pause and the part played after it must add up to 17640
    // frames, ±1.
    EXPECT_NEAR(double(highPlayed), kRate * 0.4, 1.0) << "the pause lost or repeated samples";
}

TEST_F(KorvaneSound, UnplayableFileIsReportedAndPlaysNothing) {
    Sound("broken.wav", "RIFF....WAVE");
    SOutput out = Run("[splay file=broken]\n[seplay id=a file=missing]\n[stop]\n", 10);
    ASSERT_EQ(out.exitStatus, 0) << out.err;
    EXPECT_EQ(out.FirstSounding(), -1);
    size_t reports = 0;
    // The search resumes one past each hit. The broken header and the missing file must each be
    // reported once, and nothing must sound.
    for (size_t at = 0; (at = out.err.find("指定されたファイルは見つからないか、非対応形式です。", at)) != std::string::npos; ++at) {
        ++reports;
    }
    EXPECT_EQ(reports, 2u) << out.err;
}

}  // namespace
}  // namespace korvane
