// CSoundManager: handles, gain components, master and mute, fades and the sweep.
#include "media/sound_manager.h"

#include <gtest/gtest.h>

#include <cmath>

#include "media_test_support.h"
#include "sound_gen.h"

namespace korvane {

namespace {

// A 44100 Hz stereo WAV whose every sample is `level`. Frequency 0 makes the tone constant, so an
// output sample can be compared with level × gain.
std::string LevelWave(int level, int64_t frames) {
    soundgen::STone tone;
    tone.frames = frames;
    tone.frequency = 0;
    tone.amplitude = level;
    return soundgen::WaveBytes(soundgen::TonePcm(tone), 44100, 2);
}

// The player volume the rules give: master × each component / 1000, rounded.
int Product(std::initializer_list<int> factors) {
    // Starts at full volume 1000 and scales by each factor in thousandths. For {333, 333, 333}:
    // 1000 → 333 → 110.889 → 36.926, which rounds to 37.
    double volume = 1000;
    for (int factor : factors) volume = volume * factor / 1000.0;
    // floor(x + 0.5) rounds halves upward, for the non-negative volumes used here.
    return int(std::floor(volume + 0.5));
}

}  // namespace

TEST(CSoundManager, HandlesStartAtOneAndAreNeverReused) {
    CSoundRig rig;
    const std::string file = rig.File("a.wav", LevelWave(100, 441));
    const int first = rig.manager.Load(file);
    EXPECT_EQ(first, 1);
    // A fade time of 0 removes the sound at once, yet the next Load gets 2, not 1 again.
    rig.manager.Stop(first, 0);
    EXPECT_FALSE(rig.manager.Exists(first));
    const int second = rig.manager.Load(file);
    EXPECT_EQ(second, 2);
    // A file of only the four bytes "RIFF" fails to load and returns 0. The failure takes no
    // handle, since the next success is 3.
    EXPECT_EQ(rig.manager.Load(rig.File("bad.wav", "RIFF")), 0);
    EXPECT_EQ(rig.manager.Load(file), 3);
}

TEST(CSoundManager, VolumeIsTheRoundedProductOfMasterAndComponents) {
    struct SCase {
        int master;
        int tag;
        int user;
        bool muted;
        int volume;
    };
    // Mute forces 0 whatever the product is; the second expectation checks that unmuting restores
    // the product.
    const SCase cases[] = {
        {1000, 1000, 1000, false, 1000},
        {1000, 500, 1000, false, 500},
        {500, 500, 1000, false, 250},
        {333, 333, 333, false, Product({333, 333, 333})},
        {999, 1, 1000, false, 1},   // 0.999 rounds up
        {1000, 1, 499, false, 0},   // 0.499 rounds down
        {1000, 500, 1000, true, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.master << " " << c.tag << " " << c.user << " " << c.muted);
        CSoundRig rig;
        const int handle = rig.manager.Load(rig.File("a.wav", LevelWave(100, 441)));
        rig.manager.SetMaster(c.master);
        // A tween time of 0 sets the gain at once, so GetVolume sees it without any frame mixed.
        rig.manager.SetGain(handle, CSoundManager::kGainTag, c.tag, 0);
        rig.manager.SetGain(handle, CSoundManager::kGainUser, c.user, 0);
        rig.manager.Mute(c.muted);
        EXPECT_EQ(rig.manager.GetVolume(handle), c.volume);
        rig.manager.Mute(false);
        EXPECT_EQ(rig.manager.GetVolume(handle), Product({c.master, c.tag, c.user}));
    }
}

TEST(CSoundManager, GainHalfIsMinusSixDecibelsInTheOutput) {
    CSoundRig rig;
    const int handle = rig.manager.Load(rig.File("a.wav", LevelWave(20000, 44100)));
    rig.manager.SetGain(handle, CSoundManager::kGainTag, 500, 0);
    rig.manager.Play(handle, 0, false);
    rig.Frames(2);
    // Gain 500 is 2000·log10(0.5) = −602 centibels after rounding, so 20000 becomes 20000 ·
    // 10^(−0.301) ≈ 10001.
    const int expected = int(std::lround(20000 * std::pow(10.0, -602 / 2000.0)));
    // Indices 200 and 201 are the left and right samples of frame 100, well inside the first mixed
    // block.
    EXPECT_NEAR(rig.Out()[200], expected, 1);
    EXPECT_NEAR(rig.Out()[201], expected, 1);
}

TEST(CSoundManager, FadeInRisesLinearlyInAmplitude) {
    CSoundRig rig;
    const int level = 20000;
    const int handle = rig.manager.Load(rig.File("a.wav", LevelWave(level, 88200)));
    rig.manager.Play(handle, 1000, false);
    const uint32_t start = rig.Now();
    for (int frame = 0; frame < 75; ++frame) {
        rig.Frame();
        // The block just mixed carries the gain the tween set at this frame's time.
        const double elapsed = std::min(1000.0, double(rig.Now() - start) - 1000.0 / 60);
        const double gain = std::max(0.0, elapsed) / 1000.0;
        // The left sample of the last mixed stereo frame.
        const int value = rig.Out()[rig.Out().size() - 2];
        if (gain <= 0.0) {
            EXPECT_EQ(value, 0) << "frame " << frame;
            continue;
        }
        // The gain is truncated to thousandths; the 1e-9 keeps values such as 0.2999999 from
        // dropping a step. It is then turned into rounded centibels. At 0.25: 2000·log10(0.25) =
        // −1204, and 20000 · 10^(−0.602) ≈ 5001.
        const int centibels = int(std::floor(2000.0 * std::log10(std::floor(gain * 1000.0 + 1e-9) / 1000.0) + 0.5));
        // The tolerance is 0.2 % of the level plus one.
        EXPECT_NEAR(value, level * std::pow(10.0, centibels / 2000.0), level * 0.002 + 1) << "frame " << frame;
    }
    // After 75 frames (1.25 s) the 1000 ms fade is complete.
    EXPECT_EQ(rig.manager.GetGain(handle, CSoundManager::kGainFade), 1000);
}

TEST(CSoundManager, FadeOutRemovesTheSoundAtItsEnd) {
    CSoundRig rig;
    const int handle = rig.manager.Load(rig.File("a.wav", LevelWave(10000, 441000)));
    // A looping 10 s tone, so the sound cannot end on its own during the test.
    rig.manager.Play(handle, 0, true);
    rig.Frames(5);
    // A stop time of 500 ms fades the sound out instead of removing it at once.
    rig.manager.Stop(handle, 500);
    // 20 frames is about 333 ms into the 500 ms fade: the sound still exists, with its fade gain
    // strictly between 0 and 1000.
    rig.Frames(20);
    EXPECT_TRUE(rig.manager.Exists(handle));
    const int during = rig.manager.GetGain(handle, CSoundManager::kGainFade);
    EXPECT_GT(during, 0);
    EXPECT_LT(during, 1000);
    // 15 more frames bring the total to about 583 ms, past the fade's end.
    rig.Frames(15);
    EXPECT_FALSE(rig.manager.Exists(handle));
    const auto [first, last] = SoundingSpan(rig.Out());
    // The last sounding frame lies before the end of the mixed output, so the tail is silent.
    EXPECT_LT(last, rig.Mixed()) << "silence after the fade-out";
}

TEST(CSoundManager, ChangingAGainStopsItsRunningTween) {
    CSoundRig rig;
    const int handle = rig.manager.Load(rig.File("a.wav", LevelWave(100, 441000)));
    rig.manager.Play(handle, 0, true);
    // Starts a 1000 ms tween of the tag gain toward 0.
    rig.manager.SetGain(handle, CSoundManager::kGainTag, 0, 1000);
    rig.Frames(10);
    // This direct set comes mid-tween. If the tween went on, it would keep moving the gain toward
    // 0 over the next ten frames.
    rig.manager.SetGain(handle, CSoundManager::kGainTag, 700, 0);
    rig.Frames(10);
    EXPECT_EQ(rig.manager.GetGain(handle, CSoundManager::kGainTag), 700);
    // A 100 ms pan tween must reach its target within the following ten frames (about 167 ms).
    rig.manager.SetPan(handle, -1000, 100);
    rig.Frames(10);
    EXPECT_EQ(rig.manager.GetPan(handle), -1000);
}

TEST(CSoundManager, LoadSweepsFinishedSoundsFromEveryManager) {
    CSoundRig rig;
    // A second manager on the rig's mixer, with its own loaders.
    CSoundManager other(rig.MixerPointer(), std::make_shared<CSoundLoaders>(std::make_shared<CFileFactory>()));
    const std::string file = rig.File("a.wav", LevelWave(100, 441));
    // The 441-frame (10 ms) file, played once, ends well within the ten frames.
    const int finished = other.Load(file);
    const int looping = other.Load(file);
    other.Play(finished, 0, false);
    other.Play(looping, 0, true);
    for (int i = 0; i < 10; ++i) {
        rig.Frame();
        // The second manager is updated by hand each frame with the rig's time.
        other.Update(rig.Now());
    }
    EXPECT_EQ(other.GetState(finished), 0);
    EXPECT_TRUE(other.Exists(finished)) << "kept until the next Load";
    // A Load on a different manager removes the finished sound from `other` too, while the looping
    // one stays.
    rig.manager.Load(file);
    EXPECT_FALSE(other.Exists(finished));
    EXPECT_TRUE(other.Exists(looping));
}

TEST(CSoundManager, UnknownHandlesDoNothing) {
    CSoundRig rig;
    // Play on an unknown handle returns true, unlike the false the other tests assert for a
    // started play.
    EXPECT_TRUE(rig.manager.Play(42, 0, false));
    rig.manager.Stop(42, 100);
    rig.manager.SetGain(42, 0, 10, 100);
    rig.manager.SetPan(42, 10, 0);
    // The action would fail the test if it ever ran.
    rig.manager.SetFinishAction(42, [] { FAIL() << "no sound to finish"; });
    rig.Frames(20);
    EXPECT_EQ(rig.manager.GetState(42), 0);
    // None of the calls on the unknown handle created a sound.
    EXPECT_EQ(rig.manager.Count(), 0u);
}

}  // namespace korvane
