// Audio output on the simulated frame clock, and its WAVE capture.
#include "platform/headless/headless_audio_device.h"

#include <cstdio>
#include <memory>

namespace korvane {

namespace {

constexpr uint32_t kFramesPerSecond = 60;

void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

}  // namespace

bool CHeadlessAudioDevice::Open(IAudioSource* source) {
    m_source = source;
    return true;  // nothing is audible, by design
}

void CHeadlessAudioDevice::AdvanceFrame() {
    // The remainder carries sample-rate units across frames: at 44100 per second each call adds
    // 44100, mixes 44100 / 60 = 735 frames and keeps 0; a rate not divisible by 60 carries the
    // rest into later calls.
    m_remainder += kSampleRate;
    const int frames = int(m_remainder / kFramesPerSecond);
    m_remainder %= kFramesPerSecond;
    MixFrames(frames);
}

void CHeadlessAudioDevice::MixFrames(int frames) {
    if (frames <= 0) return;
    // The buffer is zero-filled first, so without a source the mix is silence, yet it is still
    // counted and captured.
    m_scratch.assign(size_t(frames) * kChannels, 0);
    if (m_source) m_source->Mix(m_scratch.data(), frames);
    m_mixed += uint64_t(frames);
    if (m_capture) m_samples.insert(m_samples.end(), m_scratch.begin(), m_scratch.end());
}

bool CHeadlessAudioDevice::WriteWave(const std::string& path) const {
    // RIFF sizes are 32-bit: a capture past 4 GB cannot be written.
    const uint64_t dataBytes = uint64_t(m_samples.size()) * 2;
    // 36 plus the data size goes into the 32-bit RIFF size field, so larger captures fail with
    // true before any file is made.
    if (dataBytes > 0xFFFFFFFFull - 36) return true;
    std::vector<uint8_t> header;
    header.insert(header.end(), {'R', 'I', 'F', 'F'});
    PutLe(header, uint32_t(36 + dataBytes), 4);
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(header, 16, 4);
    PutLe(header, 1, 2);  // PCM
    PutLe(header, kChannels, 2);
    PutLe(header, kSampleRate, 4);
    PutLe(header, kSampleRate * kChannels * 2, 4);
    PutLe(header, kChannels * 2, 2);
    PutLe(header, 16, 2);
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    PutLe(header, uint32_t(dataBytes), 4);
    std::vector<uint8_t> data;
    data.reserve(size_t(dataBytes));
    for (int16_t sample : m_samples) PutLe(data, uint16_t(sample), 2);  // little-endian on every host

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) return true;
    if (std::fwrite(header.data(), 1, header.size(), file.get()) != header.size()) return true;
    if (!data.empty() && std::fwrite(data.data(), 1, data.size(), file.get()) != data.size()) return true;
    // Closing through release lets fclose's result count as a failure, since buffered bytes may
    // only be written then; on every earlier return the unique_ptr still closes the file.
    return std::fclose(file.release()) != 0;
}

}  // namespace korvane
