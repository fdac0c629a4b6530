// CSoundPlayer: the decibel units, exact lengths, pans, loops and the end of play.
#include "media/sound_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "media_test_support.h"
#include "sound_gen.h"

namespace korvane {

namespace {

// A constant-level tone: every sample of every channel is `level`.
std::string LevelWave(int level, int64_t frames, int rate = 44100, int channels = 2) {
    soundgen::STone tone;
    tone.rate = rate;
    tone.channels = channels;
    tone.frames = frames;
    tone.frequency = 0;
    tone.amplitude = level;
    return soundgen::WaveBytes(soundgen::TonePcm(tone), rate, channels);
}

// Stereo at the device rate whose frame i holds `base` + i on the left and
// its negation on the right: every sample tells where in the file it lies.
std::string NumberedWave(int base, int64_t frames) {
    std::vector<int16_t> samples;
    for (int64_t i = 0; i < frames; ++i) {
        samples.push_back(int16_t(base + i));
        samples.push_back(int16_t(-(base + i)));
    }
    return soundgen::WaveBytes(samples, 44100, 2);
}

int Expected(int level, int centibels) { return int(std::lround(level * std::pow(10.0, centibels / 2000.0))); }

}  // namespace

TEST(CSoundPlayer, ConvertsVolumeAndPanToHundredthsOfADecibel) {
    struct SCase {
        int value;
        int volume;
        int pan;
    };
    // Volume: 2000·log10(v/1000) rounded; pan the same on the side it lowers.
    const SCase cases[] = {
        {-1001, -10000, -10000}, {-1000, -10000, -10000}, {-999, -10000, -6000}, {-500, -10000, -602},
        {-1, -10000, -1},         {0, -10000, 0},          {1, -6000, 1},         {500, -602, 602},
        {999, -1, 6000},         {1000, 0, 10000},        {1001, 0, 10000},      {100, -2000, 92},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(CSoundPlayer::VolumeToCentibels(c.value), c.volume);
        EXPECT_EQ(CSoundPlayer::PanToCentibels(c.value), c.pan);
    }
    EXPECT_EQ(CSoundPlayer::CentibelsToAmplitude(-10000), 0.0f);
    EXPECT_FLOAT_EQ(CSoundPlayer::CentibelsToAmplitude(-602), float(std::pow(10.0, -0.301)));
}

TEST(CSoundPlayer, PlaysEverySampleAndFinishesAfterTheLast) {
    struct SCase {
        const char* name;
        int rate;
        int channels;
        int64_t frames;
        int64_t tolerance;  // output frames
    };
    const SCase cases[] = {
        {"one second at the device rate", 44100, 2, 44100, 0},
        {"an odd length", 44100, 2, 12345, 0},
        {"mono at half the rate", 22050, 1, 22050, 88},   // ±2 ms after resampling
        {"48 kHz", 48000, 2, 48000, 88},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CSoundRig rig;
        const int handle = rig.manager.Load(rig.File("tone.wav", LevelWave(8000, c.frames, c.rate, c.channels)));
        ASSERT_NE(handle, 0);
        int64_t finishedAt = -1;
        rig.manager.SetFinishAction(handle, [&] { finishedAt = rig.Mixed(); });
        ASSERT_FALSE(rig.manager.Play(handle, 0, false));
        rig.Frames(120);
        const auto [first, last] = SoundingSpan(rig.Out());
        ASSERT_GE(first, 0);
        const int64_t expected = c.frames * 44100 / c.rate;
        EXPECT_NEAR(double(last - first), double(expected), double(c.tolerance));
        EXPECT_EQ(rig.manager.GetState(handle), 0);
        ASSERT_GE(finishedAt, last) << "the finish action ran before the last sample";
        EXPECT_LE(finishedAt - last, 44100 / 4) << "the finish action came more than 250 ms late";
    }
}

TEST(CSoundPlayer, PanLowersOnlyTheOppositeChannel) {
    struct SCase {
        int pan;
        int left;
        int right;
    };
    const int level = 10000;
    const SCase cases[] = {
        {-1000, level, 0},
        {-500, level, Expected(level, -602)},
        {0, level, level},
        {250, Expected(level, -250), level},  // -2000·log10(0.75) = 249.9
        {1000, 0, level},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pan);
        CSoundRig rig;
        const int handle = rig.manager.Load(rig.File("tone.wav", LevelWave(level, 44100)));
        rig.manager.SetPan(handle, c.pan, 0);
        rig.manager.Play(handle, 0, false);
        rig.Frames(3);
        const auto& out = rig.Out();
        ASSERT_GE(out.size(), 2000u);
        EXPECT_NEAR(out[1000 * 2], c.left, 1);
        EXPECT_NEAR(out[1000 * 2 + 1], c.right, 1);
    }
}

TEST(CSoundPlayer, LoopingPlayRepeatsWithoutAGap) {
    CSoundRig rig;
    // 0.1 s, so one second of output passes through the loop ten times.
    const int handle = rig.manager.Load(rig.File("short.wav", LevelWave(5000, 4410)));
    rig.manager.Play(handle, 0, true);
    rig.Frames(70);
    EXPECT_EQ(rig.manager.GetState(handle), CSoundPlayer::kLooping);
    const auto& out = rig.Out();
    const auto [first, last] = SoundingSpan(out);
    ASSERT_GE(first, 0);
    for (int64_t frame = first; frame < rig.Mixed(); ++frame) {
        ASSERT_EQ(out[size_t(frame) * 2], 5000) << "frame " << frame;
    }
    rig.manager.Stop(handle, 0);
    EXPECT_FALSE(rig.manager.Exists(handle));
}

TEST(CSoundPlayer, ResampledSineRunsOnSeamlesslyThroughEveryRefill) {
    struct SCase {
        int rate;
        double frequency;  // a whole number of periods in the file, so the loop is seamless too
    };
    const SCase cases[] = {{22050, 441.0}, {48000, 1000.0}};
    const double amplitude = 12000.0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.rate);
        CSoundRig rig;
        soundgen::STone tone;
        tone.rate = c.rate;
        tone.frames = c.rate;  // 1 s, so three seconds of output go round three times
        tone.frequency = c.frequency;
        tone.amplitude = int(amplitude);
        const int handle = rig.manager.Load(rig.File("sine.wav", soundgen::WaveBytes(soundgen::TonePcm(tone), c.rate, 2)));
        ASSERT_NE(handle, 0);
        ASSERT_FALSE(rig.manager.Play(handle, 0, true));
        rig.Frames(180);
        const auto& out = rig.Out();
        ASSERT_EQ(rig.Mixed(), 180 * 735);
        // The play started with the first mixed frame, on source frame 0;
        // past the filter's start-up every sample is the sine, across
        // refills, ring wraps and loops.
        double worst = 0.0;
        int64_t worstAt = -1;
        for (int64_t n = 64; n < rig.Mixed(); ++n) {
            const double expected = amplitude * std::sin(2.0 * std::numbers::pi * c.frequency * double(n) / 44100.0);
            const double error = std::max(std::abs(out[size_t(n) * 2] - expected), std::abs(out[size_t(n) * 2 + 1] - expected));
            if (error > worst) {
                worst = error;
                worstAt = n;
            }
        }
        EXPECT_LT(worst, amplitude * 0.003) << "at output frame " << worstAt << " of " << rig.Mixed();
    }
}

// Play from a frame of the file: the first sample heard is that frame's, a
// looping play takes a start past the end round (an intro only once), and
// the position follows the frames the device played.
TEST(CSoundPlayer, StartsFromAFrameAndTellsWhereItPlays) {
    struct SCase {
        const char* name;
        const char* file;
        bool loop;
        uint64_t from;
        uint64_t position;  // right after the start
        int firstLeft;      // the first sample heard
    };
    // plain.wav: frames 0..9999 hold 1000..10999; song_a.wav 1000..1999
    // (1,000 frames of intro), continued by song_b.wav's 20000..20499 (a
    // loop of 500 frames).
    const SCase cases[] = {
        {"from the start", "plain.wav", false, 0, 0, 1000},
        {"from frame 2500", "plain.wav", false, 2500, 2500, 3500},
        {"looping, past the end", "plain.wav", true, 10000 * 3 + 700, 700, 1700},
        {"intro and loop, inside the intro", "song_a.wav", true, 300, 300, 1300},
        {"intro and loop, past the intro", "song_a.wav", true, 1000 + 500 * 7 + 120, 1120, 20120},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CSoundRig rig;
        rig.File("plain.wav", NumberedWave(1000, 10000));
        rig.File("song_b.wav", NumberedWave(20000, 500));
        rig.File("song_a.wav", NumberedWave(1000, 1000));
        const int handle = rig.manager.Load(rig.File(c.file, c.file == std::string("plain.wav")
                                                                 ? NumberedWave(1000, 10000)
                                                                 : NumberedWave(1000, 1000)));
        ASSERT_NE(handle, 0);
        ASSERT_FALSE(rig.manager.Play(handle, 0, c.loop, c.from));
        EXPECT_EQ(rig.manager.GetPosition(handle), c.position);
        rig.Frames(2);
        const auto& out = rig.Out();
        ASSERT_EQ(SoundingSpan(out).first, 0) << "the play starts at once";
        EXPECT_EQ(out[0], c.firstLeft);
        EXPECT_EQ(out[1], -c.firstLeft);
        // Each frame after it is the next one of the file, or a loop's first.
        for (size_t frame = 1; frame < 1000; ++frame) {
            const int previous = out[(frame - 1) * 2];
            const int now = out[frame * 2];
            if (now == previous + 1) continue;
            ASSERT_TRUE(c.loop) << "a gap at frame " << frame;
            ASSERT_TRUE(now == 1000 || now == 20000) << "a loop goes round to its first frame, not " << now;
        }
    }
}

// The position counts the frames heard: after two engine frames (1,470
// device frames) a play from 2,500 is at 3,970, and a looping one goes round.
TEST(CSoundPlayer, PositionFollowsThePlayAndGoesRoundALoop) {
    CSoundRig rig;
    const int once = rig.manager.Load(rig.File("plain.wav", NumberedWave(1000, 10000)));
    const int looping = rig.manager.Load(rig.File("loop.wav", NumberedWave(1000, 1000)));
    ASSERT_FALSE(rig.manager.Play(once, 0, false, 2500));
    ASSERT_FALSE(rig.manager.Play(looping, 0, true, 0));
    rig.Frames(2);
    const uint64_t heard = uint64_t(rig.Mixed());
    EXPECT_EQ(rig.manager.GetPosition(once), 2500 + heard);
    EXPECT_EQ(rig.manager.GetPosition(looping), heard % 1000);
    EXPECT_EQ(rig.manager.GetPosition(12345), 0u) << "an unknown handle";
    rig.manager.Stop(once, 0);
    EXPECT_EQ(rig.manager.GetPosition(once), 0u);
}

}  // namespace korvane
