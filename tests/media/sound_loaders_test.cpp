// CSoundLoaders: name resolution and the intro-and-loop pairs.
#include "media/sound_loaders.h"

#include <gtest/gtest.h>

#include "media_test_support.h"
#include "sound_gen.h"

namespace korvane {

namespace {

// Builds a mono 16-bit PCM WAV in memory: a RIFF wrapper holding a "fmt " chunk and a "data" chunk
// of the given samples. Each sample takes two bytes, so one sample gives a data size of 2.
std::string MonoWave(const std::vector<int16_t>& samples, uint32_t rate = 44100) {
    return Riff(Chunk("fmt ", PcmFormat(1, rate, 16)) + Chunk("data", Samples16(samples)));
}

// Pulls samples in requests of `step` samples until `count` are gathered or a read returns
// nothing. Read takes and returns bytes, hence the ×2 and /2. The result can be shorter than
// `count` when the sound ends first.
std::vector<int16_t> ReadSamples(ISound& sound, size_t count, size_t step) {
    std::vector<int16_t> out;
    std::vector<int16_t> buffer(step);
    while (out.size() < count) {
        const size_t got = sound.Read(buffer.data(), step * 2) / 2;
        // A zero-byte read marks the end of the sound; without this check the loop would never
        // leave a finished sound.
        if (got == 0) break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + ptrdiff_t(got));
    }
    // The last request can overshoot `count` by up to step − 1 samples, so the surplus is cut off.
    out.resize(std::min(out.size(), count));
    return out;
}

}  // namespace

TEST(CSoundLoaders, ResolvesNamesAndExtensions) {
    CTempDir dir;
    dir.Write("both.wav", MonoWave({11}));
    soundgen::STone tone;
    tone.channels = 1;
    tone.frames = 2000;
    // 2000 mono 16-bit frames decode to 4000 bytes. That is what tells the Vorbis "both" apart
    // from the one-sample WAV of the same name, which has 2 bytes.
    dir.Write("both.ogg", soundgen::VorbisBytes(soundgen::TonePcm(tone), 44100, 1));
    dir.Write("plain.wav", MonoWave({22}));
    dir.Write("upper.WAV", MonoWave({33}));
    dir.Write("odd.snd", MonoWave({44}));
    // Vorbis bytes under a .wav name: with the extension given, the file fails to load.
    dir.Write("liar.wav", soundgen::VorbisBytes(soundgen::TonePcm(tone), 44100, 1));
    CSoundLoaders loaders(std::make_shared<CFileFactory>());
    struct SCase {
        const char* name;
        int sampleRateOrZero;  // 0: nothing loads
        uint64_t dataSize;
    };
    const SCase cases[] = {
        {"both", 44100, 4000},        // no extension: the Vorbis loader's extensions are tried first
        {"both.wav", 44100, 2},       // the given name wins
        {"plain", 44100, 2},          // ".wav" appended
        {"upper", 44100, 2},          // ".WAV" appended
        {"odd.snd", 44100, 2},        // an unknown extension: every loader in turn
        {"liar.wav", 0, 0},           // the extension's loader alone decides
        {"missing", 0, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A null result means no loader accepted the file.
        std::unique_ptr<ISound> sound = loaders.Load(dir.Engine(c.name));
        if (c.sampleRateOrZero == 0) {
            EXPECT_EQ(sound, nullptr);
            continue;
        }
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->GetDataSize(), c.dataSize);
    }
}

TEST(CSoundLoaders, IntroContinuesWithTheLoopPartForGood) {
    CTempDir dir;
    dir.Write("bgm_a.wav", MonoWave({1, 2, 3}));
    dir.Write("bgm_b.wav", MonoWave({7, 8}));
    CSoundLoaders loaders(std::make_shared<CFileFactory>());
    // Both the bare name and the .wav name must find the "_b" loop file.
    for (const char* name : {"bgm_a", "bgm_a.wav"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<ISound> sound = loaders.Load(dir.Engine(name));
        ASSERT_NE(sound, nullptr);
        // The data size counts the intro only: three samples × 2 bytes = 6. The loop part's two
        // samples give 4.
        EXPECT_EQ(sound->GetDataSize(), 6u);
        EXPECT_EQ(sound->GetLoopDataSize(), 4u);
        // The switch happens inside one request.
        EXPECT_EQ(ReadSamples(*sound, 10, 2), (std::vector<int16_t>{1, 2, 3, 7, 8}));
        // After the switch a rewind goes back to the loop part only.
        ASSERT_FALSE(sound->Rewind());
        // Read four samples at a time after the rewind, only 7 and 8 come back: the intro's 1, 2,
        // 3 are not heard again.
        EXPECT_EQ(ReadSamples(*sound, 10, 4), (std::vector<int16_t>{7, 8}));
    }
}

TEST(CSoundLoaders, IntroPlaysAloneWithoutAMatchingLoopPart) {
    struct SCase {
        const char* name;
        const char* loopFile;
        std::string loopBytes;
    };
    // Each case leaves the intro without a usable loop part: none at all, one at 22050 Hz against
    // the intro's 44100, and one no loader can read. In every case the intro must still load.
    const SCase cases[] = {
        {"no loop file", nullptr, ""},
        {"loop file of another rate", "bgm_b.wav", MonoWave({7, 8}, 22050)},
        {"loop file unreadable", "bgm_b.wav", "garbage"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh directory per case, so a loop file from an earlier case cannot carry over.
        CTempDir dir;
        dir.Write("bgm_a.wav", MonoWave({1, 2, 3}));
        if (c.loopFile) dir.Write(c.loopFile, c.loopBytes);
        CSoundLoaders loaders(std::make_shared<CFileFactory>());
        std::unique_ptr<ISound> sound = loaders.Load(dir.Engine("bgm_a.wav"));
        ASSERT_NE(sound, nullptr);
        // A loop size of 0 means no loop part was attached, so the read ends after the intro's
        // three samples.
        EXPECT_EQ(sound->GetLoopDataSize(), 0u);
        EXPECT_EQ(ReadSamples(*sound, 10, 4), (std::vector<int16_t>{1, 2, 3}));
    }
}

}  // namespace korvane
