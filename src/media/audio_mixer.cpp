// CAudioMixer: the voice rings and the summing of voices.
#include "media/audio_mixer.h"

#include <algorithm>
#include <cmath>

namespace korvane {

void CAudioMixer::CVoice::Write(const int16_t* frames, uint32_t count) {
    uint64_t position = m_written.load();
    count = std::min(count, Free());
    for (uint32_t i = 0; i < count; ++i, ++position) {
        const size_t slot = size_t(position % kCapacity) * 2;
        m_ring[slot] = frames[size_t(i) * 2];
        m_ring[slot + 1] = frames[size_t(i) * 2 + 1];
    }
    m_written.store(position);  // publishes the frames to the device thread
}

void CAudioMixer::CVoice::SetGains(float left, float right) {
    m_left.store(left);
    m_right.store(right);
}

void CAudioMixer::CVoice::MixInto(float* sum, int frames) {
    if (m_paused.load()) return;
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
    m_read.store(position);
}

CAudioMixer::CAudioMixer(IAudioDevice* device) : m_device(device), m_sum(size_t(kMixBlock) * 2) {
    if (m_device) m_silent = m_device->Open(this);
}

CAudioMixer::~CAudioMixer() {
    if (m_device) m_device->Close();
}

std::shared_ptr<CAudioMixer::CVoice> CAudioMixer::AddVoice() {
    auto voice = std::make_shared<CVoice>();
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

void CAudioMixer::Mix(int16_t* out, int frames) {
    while (frames > 0) {
        const int block = std::min(frames, kMixBlock);
        std::fill(m_sum.begin(), m_sum.begin() + block * 2, 0.0f);
        for (const auto& voice : m_voices) voice->MixInto(m_sum.data(), block);
        for (int i = 0; i < block * 2; ++i) {
            const float value = std::nearbyint(m_sum[size_t(i)]);
            out[i] = int16_t(std::clamp(value, -32768.0f, 32767.0f));
        }
        out += block * 2;
        frames -= block;
    }
}

}  // namespace korvane
