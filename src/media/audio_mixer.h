// CAudioMixer: sums one voice per playing sound into the device stream.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio_device.h"

namespace korvane {

// The device's source. Voices are added and removed on the main thread
// under the device lock; Mix (the device's thread) only reads voice rings
// and gains, never allocates, decodes or waits.
class CAudioMixer final : public IAudioSource {
public:
    // One sound's output: a ring of 16-bit stereo frames at the device rate,
    // written by the main thread (the refill) and read by Mix, with its
    // left and right amplitudes.
    class CVoice {
    public:
        // Frames the ring holds: about 370 ms, far more than one frame's
        // worth, so a late frame does not starve the device.
        static constexpr uint32_t kCapacity = 16384;

        CVoice() : m_ring(new int16_t[kCapacity * 2]) {}

        // Main thread: room for this many frames.
        uint32_t Free() const { return kCapacity - uint32_t(m_written.load() - m_read.load()); }
        // Main thread: appends `frames` interleaved stereo frames (at most Free()).
        void Write(const int16_t* frames, uint32_t count);
        // Frames written and frames played since the voice was made.
        uint64_t Written() const { return m_written.load(); }
        uint64_t Played() const { return m_read.load(); }
        // Amplitude factors (1 = unchanged, 0 = silent).
        void SetGains(float left, float right);
        float LeftGain() const { return m_left.load(); }
        float RightGain() const { return m_right.load(); }
        // A paused voice neither sounds nor advances.
        void SetPaused(bool paused) { m_paused.store(paused); }
        // More frames are coming: running dry now is an underrun (the
        // refill came late), not the end of the sound. Off by default.
        void SetStreaming(bool streaming) { m_streaming.store(streaming); }

    private:
        friend class CAudioMixer;
        // Device side: adds up to `frames` frames, scaled, into `sum`;
        // returns the frames it lacked while playing and streaming.
        int MixInto(float* sum, int frames);
        // Drops what is queued (under the device lock).
        void Discard() { m_read.store(m_written.load()); }

        std::unique_ptr<int16_t[]> m_ring;
        std::atomic<uint64_t> m_written{0};
        std::atomic<uint64_t> m_read{0};
        std::atomic<float> m_left{1.0f};
        std::atomic<float> m_right{1.0f};
        std::atomic<bool> m_paused{false};
        std::atomic<bool> m_streaming{false};
    };

    // Opens `device` on the mixer (silent when it has none to play on).
    explicit CAudioMixer(IAudioDevice* device);
    ~CAudioMixer() override;
    CAudioMixer(const CAudioMixer&) = delete;
    CAudioMixer& operator=(const CAudioMixer&) = delete;

    std::shared_ptr<CVoice> AddVoice();
    void RemoveVoice(const std::shared_ptr<CVoice>& voice);
    // Drops the queued frames of `voice` (a restart).
    void DiscardVoice(CVoice& voice);
    size_t VoiceCount() const { return m_voices.size(); }

    void Mix(int16_t* out, int frames) override;

    IAudioDevice* Device() const { return m_device; }
    // Underruns: frames a streaming voice could not give because its ring
    // ran dry (summed over voices).
    uint64_t StarvedFrames() const { return m_starved.load(); }
    // The underruns since the last call (for a log that reports each once).
    uint64_t TakeStarvedFrames();
    // The device is silent (nothing audible); the reason for the log.
    bool IsSilent() const { return m_silent; }

private:
    // Frames mixed per pass: the sum buffer is made once, never in Mix.
    static constexpr int kMixBlock = 4096;

    IAudioDevice* m_device;
    bool m_silent = true;
    std::vector<std::shared_ptr<CVoice>> m_voices;
    std::vector<float> m_sum;
    std::atomic<uint64_t> m_starved{0};
    uint64_t m_taken = 0;  // StarvedFrames at the last TakeStarvedFrames
};

}  // namespace korvane
