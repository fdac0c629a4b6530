// CVorbis: decoding our generator's Ogg Vorbis files from memory.
#include "media/vorbis.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sound_gen.h"

namespace korvane {

namespace {

// Reads until Read returns 0. Read takes and returns byte counts, so got ÷ 2 samples of the buffer
// are kept.
std::vector<int16_t> DecodeAll(CVorbis& vorbis) {
    std::vector<int16_t> out;
    std::vector<int16_t> buffer(3001);  // an odd size: reads stop at whole frames
    for (size_t got; (got = vorbis.Read(buffer.data(), buffer.size() * 2)) > 0;) {
        // 6002 bytes is not a multiple of a 4-byte stereo frame, so each read must round down to
        // whole frames.
        EXPECT_EQ(got % size_t(vorbis.GetChannels() * 2), 0u);
        out.insert(out.end(), buffer.begin(), buffer.begin() + ptrdiff_t(got / 2));
    }
    return out;
}

// Root mean square of samples [from, to); to must be greater than from.
double Rms(const std::vector<int16_t>& samples, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(to - from));
}

}  // namespace

TEST(CVorbis, DecodesAToneToItsLengthAndLevel) {
    struct SCase {
        int rate;
        int channels;
    };
    // Half a second of tone in each layout: 22050 stereo frames or 11025 mono frames.
    for (const SCase& c : {SCase{44100, 2}, SCase{22050, 1}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channels");
        soundgen::STone tone;
        tone.rate = c.rate;
        tone.channels = c.channels;
        tone.frames = c.rate / 2;
        tone.amplitude = 16000;
        const std::vector<int16_t> pcm = soundgen::TonePcm(tone);
        CVorbis vorbis;
        ASSERT_FALSE(vorbis.OpenMemory(soundgen::VorbisBytes(pcm, c.rate, c.channels)));
        EXPECT_EQ(vorbis.GetSampleRate(), c.rate);
        EXPECT_EQ(vorbis.GetChannels(), c.channels);
        EXPECT_EQ(vorbis.GetBitsPerSample(), 16);
        // The data size is the decoded length in bytes, two per 16-bit sample.
        EXPECT_EQ(vorbis.GetDataSize(), uint64_t(pcm.size()) * 2);
        const std::vector<int16_t> decoded = DecodeAll(vorbis);
        ASSERT_EQ(decoded.size(), pcm.size());
        // A lossy codec: the level (RMS of a sine, peak / √2) survives within 5 %.
        const size_t middle = decoded.size() / 4;
        EXPECT_NEAR(Rms(decoded, middle, middle * 3), 16000 / std::sqrt(2.0), 16000 / std::sqrt(2.0) * 0.05);
        // Rewind returns false on success, and decoding again must give back identical samples.
        ASSERT_FALSE(vorbis.Rewind());
        EXPECT_EQ(DecodeAll(vorbis), decoded);
    }
}

TEST(CVorbis, RefusesWhatIsNotAUsableStream) {
    soundgen::STone tone;
    tone.frames = 4410;
    const std::string good = soundgen::VorbisBytes(soundgen::TonePcm(tone), 44100, 2);
    soundgen::STone wide = tone;
    wide.channels = 3;
    struct SCase {
        const char* name;
        std::string bytes;
    };
    std::string damagedHeader = good;
    // Bytes 28 to 59 are overwritten, inside the 58-byte first page that holds the identification
    // header.
    for (size_t i = 28; i < 60 && i < damagedHeader.size(); ++i) damagedHeader[i] = char(0xA5);
    const SCase cases[] = {
        {"empty", ""},
        {"text", "this is not an ogg stream at all"},
        {"first page only", good.substr(0, 58)},
        {"damaged identification header", damagedHeader},
        {"three channels", soundgen::VorbisBytes(soundgen::TonePcm(wide), 44100, 3)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CVorbis vorbis;
        // OpenMemory returns true on failure, and a stream that failed must then read nothing.
        EXPECT_TRUE(vorbis.OpenMemory(c.bytes));
        std::vector<int16_t> buffer(64);
        EXPECT_EQ(vorbis.Read(buffer.data(), 128), 0u);
    }
    CVorbis vorbis;
    EXPECT_FALSE(vorbis.OpenMemory(good)) << "the reference stream itself must open";
}

TEST(CVorbis, ATruncatedStreamEndsEarlyWithoutFailing) {
    soundgen::STone tone;
    tone.frames = 44100 * 4;  // the headers are a few kilobytes: most of the file must be audio
    const std::string good = soundgen::VorbisBytes(soundgen::TonePcm(tone), 44100, 2);
    CVorbis vorbis;
    // Cutting at three quarters keeps the headers, so opening succeeds and decoding stops where
    // the data ends.
    ASSERT_FALSE(vorbis.OpenMemory(good.substr(0, good.size() * 3 / 4))) << good.size();
    const std::vector<int16_t> decoded = DecodeAll(vorbis);
    EXPECT_GT(decoded.size(), 0u);
    // Fewer than the 44100 × 4 × 2 = 352800 samples of the full four seconds of stereo.
    EXPECT_LT(decoded.size(), size_t(44100 * 4 * 2));
}

}  // namespace korvane
