// CResampler: sines keep their frequency and phase across every call
// boundary, lengths are exact, equal rates pass through untouched.
#include "media/resampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace korvane {

namespace {

constexpr int kOut = 44100;

// Little-endian 16-bit PCM of a sine, `channels` interleaved (the right
// channel at half the amplitude, so the channels cannot be mixed up).
std::vector<uint8_t> SinePcm16(int rate, int channels, double frequency, double amplitude, int frames) {
    std::vector<uint8_t> bytes;
    for (int n = 0; n < frames; ++n) {
        const double value = amplitude * std::sin(2.0 * std::numbers::pi * frequency * n / rate);
        for (int c = 0; c < channels; ++c) {
            const auto sample = uint16_t(int16_t(std::lround(c == 0 ? value : value / 2)));
            bytes.push_back(uint8_t(sample & 0xFF));
            bytes.push_back(uint8_t(sample >> 8));
        }
    }
    return bytes;
}

// Feeds `pcm` in pieces of varying size and takes the output in pieces of
// another varying size, as refills of different lengths do.
std::vector<int16_t> RunInPieces(CResampler& resampler, const std::vector<uint8_t>& pcm, int block,
                                 const std::vector<int>& putFrames, const std::vector<int>& getFrames) {
    std::vector<int16_t> out;
    std::vector<int16_t> piece;
    size_t offset = 0;
    size_t step = 0;
    auto drain = [&](bool all) {
        for (;;) {
            const int want = getFrames[step++ % getFrames.size()];
            if (!all && resampler.Available() == 0) return;
            piece.assign(size_t(want) * 2, 0);
            const uint32_t got = resampler.Get(piece.data(), uint32_t(want));
            out.insert(out.end(), piece.begin(), piece.begin() + ptrdiff_t(got) * 2);
            if (got == 0) return;
        }
    };
    while (offset < pcm.size()) {
        const size_t bytes = std::min(pcm.size() - offset, size_t(putFrames[step % putFrames.size()]) * size_t(block));
        resampler.Put(pcm.data() + offset, bytes);
        offset += bytes;
        drain(false);
    }
    resampler.Finish();
    drain(true);
    return out;
}

}  // namespace

TEST(CResampler, ResampledSineKeepsItsFrequencyAndPhaseAcrossCallBoundaries) {
    struct SCase {
        int rate;
        int channels;
        double frequency;
    };
    const SCase cases[] = {{22050, 2, 1000.0}, {22050, 1, 441.0}, {48000, 2, 1000.0}, {48000, 1, 3000.0},
                           {32000, 2, 700.0},  {11025, 2, 500.0}, {96000, 2, 2000.0}};
    const double amplitude = 20000.0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels, " +
                     std::to_string(c.frequency) + " Hz sine");
        const int frames = c.rate;  // one second
        const std::vector<uint8_t> pcm = SinePcm16(c.rate, c.channels, c.frequency, amplitude, frames);
        CResampler whole(c.channels, 16, c.rate, kOut);
        const std::vector<int16_t> once = RunInPieces(whole, pcm, c.channels * 2, {frames}, {1 << 20});
        ASSERT_EQ(once.size() / 2, whole.OutputFrames(uint64_t(frames)));
        EXPECT_EQ(once.size() / 2, size_t(kOut)) << "one second in, one second out";

        // Away from the two ends (where the filter sees the silence around
        // the sound) every output sample is the sine at the output rate.
        double worst = 0.0;
        int64_t worstAt = -1;
        const int64_t margin = int64_t(CResampler::kTaps) * kOut / c.rate + 2;
        for (int64_t n = margin; n < int64_t(once.size() / 2) - margin; ++n) {
            const double expected = amplitude * std::sin(2.0 * std::numbers::pi * c.frequency * double(n) / kOut);
            const double right = c.channels == 2 ? expected / 2 : expected;
            const double error = std::max(std::abs(once[size_t(n) * 2] - expected), std::abs(once[size_t(n) * 2 + 1] - right));
            if (error > worst) {
                worst = error;
                worstAt = n;
            }
        }
        // A dropped or repeated input frame would be off by sin(2π f/rate) of the amplitude.
        EXPECT_LT(worst, amplitude * 0.002) << "at output frame " << worstAt;

        // Pieces of awkward sizes (primes, single frames) give the very same samples.
        CResampler pieces(c.channels, 16, c.rate, kOut);
        const std::vector<int16_t> split = RunInPieces(pieces, pcm, c.channels * 2, {1, 97, 2, 1021, 13}, {735, 1, 4096, 7});
        ASSERT_EQ(split.size(), once.size());
        for (size_t i = 0; i < once.size(); ++i) ASSERT_EQ(split[i], once[i]) << "sample " << i;

        // A reset starts over from the first frame.
        pieces.Reset();
        EXPECT_EQ(RunInPieces(pieces, pcm, c.channels * 2, {4096}, {735}), once);
    }
}

TEST(CResampler, EqualRatesPassEveryFrameThroughExactly) {
    // 8-bit unsigned mono: 0x00, 0x80, 0xFF are -32768, 0, 32512.
    const std::vector<uint8_t> eight = {0x00, 0x80, 0xFF, 0x81, 0x7F};
    CResampler mono8(1, 8, kOut, kOut);
    ASSERT_TRUE(mono8.IsPassThrough());
    const std::vector<int16_t> out8 = RunInPieces(mono8, eight, 1, {2}, {1});
    EXPECT_EQ(out8, (std::vector<int16_t>{-32768, -32768, 0, 0, 32512, 32512, 256, 256, -256, -256}));

    const std::vector<int16_t> samples = {-32768, 32767, 1, -1, 12345, -12345};
    std::vector<uint8_t> sixteen;
    for (int16_t s : samples) {
        sixteen.push_back(uint8_t(uint16_t(s) & 0xFF));
        sixteen.push_back(uint8_t(uint16_t(s) >> 8));
    }
    CResampler stereo16(2, 16, kOut, kOut);
    EXPECT_EQ(RunInPieces(stereo16, sixteen, 4, {1}, {2}), samples);
    CResampler mono16(1, 16, kOut, kOut);
    const std::vector<int16_t> doubled = RunInPieces(mono16, sixteen, 2, {5}, {3});
    ASSERT_EQ(doubled.size(), samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(doubled[i * 2], samples[i]);
        EXPECT_EQ(doubled[i * 2 + 1], samples[i]);
    }
}

TEST(CResampler, ConstantLevelStaysExactAndLengthsRoundUp) {
    struct SCase {
        int rate;
        int frames;
        uint64_t outFrames;  // ceil(frames · 44100 / rate)
    };
    const SCase cases[] = {{22050, 22050, 44100}, {22050, 1, 2}, {48000, 48000, 44100}, {48000, 1, 1},
                           {48000, 7, 7},         {8000, 3, 17}, {384000, 384000, 44100}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.rate);
        std::vector<uint8_t> pcm;
        for (int i = 0; i < c.frames * 2; ++i) {
            pcm.push_back(uint8_t(uint16_t(-9000) & 0xFF));
            pcm.push_back(uint8_t(uint16_t(-9000) >> 8));
        }
        CResampler resampler(2, 16, c.rate, kOut);
        EXPECT_EQ(resampler.OutputFrames(uint64_t(c.frames)), c.outFrames);
        const std::vector<int16_t> out = RunInPieces(resampler, pcm, 4, {333}, {100});
        ASSERT_EQ(out.size() / 2, c.outFrames);
        // Inside a long enough level, far from its edges, the level is exact.
        const size_t margin = size_t(CResampler::kTaps) * kOut / size_t(c.rate) + 2;
        for (size_t n = margin; n + margin < out.size() / 2; ++n) ASSERT_EQ(out[n * 2], -9000) << "frame " << n;
    }
}

}  // namespace korvane
