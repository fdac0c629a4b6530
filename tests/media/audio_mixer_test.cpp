// CAudioMixer: voice rings across their wrap, and the count of underruns.
#include "media/audio_mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/headless/headless_audio_device.h"

namespace korvane {

namespace {

// `count` frames numbered from `from`: left = n, right = -n (wrapped to 16 bits).
std::vector<int16_t> Numbered(uint32_t from, uint32_t count) {
    std::vector<int16_t> frames;
    for (uint32_t n = from; n < from + count; ++n) {
        frames.push_back(int16_t(n % 30000));
        frames.push_back(int16_t(-int(n % 30000)));
    }
    return frames;
}

}  // namespace

TEST(CAudioMixer, RingKeepsFrameOrderAcrossItsWrap) {
    CHeadlessAudioDevice device(true);
    CAudioMixer mixer(&device);
    auto voice = mixer.AddVoice();
    const uint32_t capacity = CAudioMixer::CVoice::kCapacity;
    // Writes of odd sizes, mixed in other sizes, so writes and reads cross
    // the ring's end at many different offsets.
    uint32_t written = 0;
    const uint32_t writes[] = {capacity - 3, 5, 1000, 4097, 1, capacity / 2 + 7, capacity - 1};
    const uint32_t mixes[] = {capacity - 100, 97, 4096, 1001, 3, capacity / 2, capacity - 5};
    for (int step = 0; step < 7; ++step) {
        const uint32_t count = std::min(writes[step], voice->Free());
        voice->Write(Numbered(written, count).data(), count);
        written += count;
        // Never more than is queued: a dry ring would add silence.
        device.MixFrames(int(std::min<uint64_t>(mixes[step], written - voice->Played())));
    }
    device.MixFrames(int(written - uint32_t(device.MixedFrames())));
    const std::vector<int16_t>& out = device.Captured();
    ASSERT_EQ(out.size(), size_t(written) * 2);
    const std::vector<int16_t> expected = Numbered(0, written);
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], expected[i]) << "sample " << i;
    EXPECT_EQ(voice->Played(), written);
}

TEST(CAudioMixer, CountsUnderrunsOnlyOfStreamingVoices) {
    struct SCase {
        const char* name;
        bool streaming;
        bool paused;
        uint64_t starved;
    };
    const SCase cases[] = {
        {"a streaming voice that runs dry", true, false, 600},
        {"a sound's end is no underrun", false, false, 0},
        {"a paused voice is not played", true, true, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CHeadlessAudioDevice device(false);
        CAudioMixer mixer(&device);
        auto voice = mixer.AddVoice();
        voice->SetStreaming(c.streaming);
        voice->SetPaused(c.paused);
        voice->Write(Numbered(0, 400).data(), 400);
        device.MixFrames(1000);
        EXPECT_EQ(mixer.StarvedFrames(), c.starved);
        EXPECT_EQ(mixer.TakeStarvedFrames(), c.starved);
        EXPECT_EQ(mixer.TakeStarvedFrames(), 0u) << "each underrun is taken once";
    }
}

}  // namespace korvane
