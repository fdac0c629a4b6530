// CAudioMixer: the voice rings and the summing of voices.
#include "media/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korvane {

void CAudioMixer::CVoice::Write(const int16_t* frames, uint32_t count) {
    const uint64_t position = m_written.load();
    // Frames beyond the free room are dropped, so the writer never overwrites frames Mix has not
    // read yet.
    count = std::min(count, Free());
    // At most two pieces: up to the ring's end, then from its start.
    const uint32_t slot = uint32_t(position % kCapacity);
    // With slot 16000 and count 1000, 384 frames go to the ring's end and 616 to its start. When
    // everything fits, the second copy moves zero bytes.
    const uint32_t first = std::min(count, kCapacity - slot);
    std::memcpy(m_ring.get() + size_t(slot) * 2, frames, size_t(first) * 2 * sizeof(int16_t));
    std::memcpy(m_ring.get(), frames + size_t(first) * 2, size_t(count - first) * 2 * sizeof(int16_t));
    m_written.store(position + count);  // publishes the frames to the device thread
}

void CAudioMixer::CVoice::SetGains(float left, float right) {
    m_left.store(left);
    m_right.store(right);
}

int CAudioMixer::CVoice::MixInto(float* sum, int frames) {
    // A paused voice leaves m_read untouched and reports no underrun.
    if (m_paused.load()) return 0;
    // Both counters only grow and are reduced modulo kCapacity for the slot, so written minus read
    // is always the frames queued.
    uint64_t position = m_read.load();
    const uint64_t available = m_written.load() - position;
    const uint64_t count = std::min<uint64_t>(available, uint64_t(frames));
    const float left = m_left.load();
    const float right = m_right.load();
    for (uint64_t i = 0; i < count; ++i, ++position) {
        const size_t slot = size_t(position % kCapacity) * 2;
        sum[i * 2] += float(m_ring[slot]) * left;
        sum[i * 2 + 1] += float(m_ring[slot + 1]) * right;
    }
    // m_read is stored only after the samples are summed, so Free() does not offer the slots to
    // the writer while they are still being read.
    m_read.store(position);
    // The return value is the shortfall of a streaming voice. Asked for 4096 frames with 1000
    // queued, it returns 3096.
    return m_streaming.load() ? frames - int(count) : 0;
}

// The sum buffer is allocated here for one block of stereo floats so Mix never allocates. m_silent
// stays true when there is no device.
CAudioMixer::CAudioMixer(IAudioDevice* device) : m_device(device), m_sum(size_t(kMixBlock) * 2) {
    if (m_device) m_silent = m_device->Open(this);
}

CAudioMixer::~CAudioMixer() {
    if (m_device) m_device->Close();
}

std::shared_ptr<CAudioMixer::CVoice> CAudioMixer::AddVoice() {
    auto voice = std::make_shared<CVoice>();
    // The device lock keeps Mix from iterating m_voices while the vector changes.
    CAudioLock lock(m_device);
    m_voices.push_back(voice);
    return voice;
}

void CAudioMixer::RemoveVoice(const std::shared_ptr<CVoice>& voice) {
    CAudioLock lock(m_device);
    m_voices.erase(std::remove(m_voices.begin(), m_voices.end(), voice), m_voices.end());
}

void CAudioMixer::DiscardVoice(CVoice& voice) {
    CAudioLock lock(m_device);
    voice.Discard();
}

uint64_t CAudioMixer::TakeStarvedFrames() {
    const uint64_t total = m_starved.load();
    // With a total of 5000 and 3000 taken at the last call, this returns 2000 and remembers 5000.
    const uint64_t fresh = total - m_taken;
    m_taken = total;
    return fresh;
}

void CAudioMixer::Mix(int16_t* out, int frames) {
    while (frames > 0) {
        // Output longer than one block is mixed in pieces: 10000 frames go as 4096, 4096 and 1808.
        const int block = std::min(frames, kMixBlock);
        std::fill(m_sum.begin(), m_sum.begin() + block * 2, 0.0f);
        uint64_t starved = 0;
        for (const auto& voice : m_voices) starved += uint64_t(voice->MixInto(m_sum.data(), block));
        if (starved != 0) m_starved.fetch_add(starved);
        for (int i = 0; i < block * 2; ++i) {
            // Rounds to the nearest integer and saturates to the int16 range, so an overloaded sum
            // such as 40000.4 becomes 32767 instead of wrapping.
            const float value = std::nearbyint(m_sum[size_t(i)]);
            out[i] = int16_t(std::clamp(value, -32768.0f, 32767.0f));
        }
        out += block * 2;
        frames -= block;
    }
}

}  // namespace korvane
