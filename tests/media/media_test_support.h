// Shared pieces of the sound tests: hand-built WAVE bytes, a headless mixer
// and a frame loop that refills, advances tweens and mixes like the engine.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/tween_table.h"
#include "fs/temp_dir.h"
#include "media/audio_mixer.h"
#include "media/sound_manager.h"
#include "platform/headless/headless_audio_device.h"

namespace korvane {

inline void PutLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(char(uint8_t(value >> (8 * i))));
}

// One RIFF chunk: id, little-endian size, body, and the pad byte of an odd size.
inline std::string Chunk(const std::string& id, const std::string& body, bool pad = true) {
    std::string out = id;
    PutLe(out, uint32_t(body.size()), 4);
    out += body;
    if (pad && body.size() % 2 == 1) out.push_back('\0');
    return out;
}

// The 16 bytes of a PCM "fmt " body.
inline std::string FormatBody(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t bytesPerSecond,
                              uint16_t blockAlign, uint16_t bits) {
    std::string out;
    PutLe(out, tag, 2);
    PutLe(out, channels, 2);
    PutLe(out, rate, 4);
    PutLe(out, bytesPerSecond, 4);
    PutLe(out, blockAlign, 2);
    PutLe(out, bits, 2);
    return out;
}

inline std::string PcmFormat(uint16_t channels, uint32_t rate, uint16_t bits) {
    const uint16_t block = uint16_t(channels * bits / 8);
    return FormatBody(1, channels, rate, rate * block, block, bits);
}

inline std::string Riff(const std::string& chunks) {
    std::string out = "RIFF";
    PutLe(out, uint32_t(4 + chunks.size()), 4);
    return out + "WAVE" + chunks;
}

inline std::string Samples16(const std::vector<int16_t>& samples) {
    std::string out;
    for (int16_t sample : samples) PutLe(out, uint16_t(sample), 2);
    return out;
}

// A mixer on a capturing headless device; Frame() does what one engine
// frame does for sound: tweens, refill, then 1/60 s mixed.
class CSoundRig {
public:
    CSoundRig()
        : m_mixer(std::make_shared<CAudioMixer>(&m_device)),
          m_loaders(std::make_shared<CSoundLoaders>(std::make_shared<CFileFactory>())),
          manager(m_mixer, m_loaders) {
        m_device.SetCapture(true);
        CTweenTable::Global().Clear();
    }
    ~CSoundRig() { CTweenTable::Global().Clear(); }

    void Frame() {
        ++m_frame;
        const uint32_t now = uint32_t(m_frame * 1000 / 60);
        CTweenTable::Global().AdvanceAll(now);
        manager.Update(now);
        m_device.AdvanceFrame();
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }
    uint32_t Now() const { return uint32_t(m_frame * 1000 / 60); }
    const std::vector<int16_t>& Out() const { return m_device.Captured(); }
    // Frames mixed so far.
    int64_t Mixed() const { return int64_t(m_device.Captured().size() / 2); }
    std::string File(const std::string& name, const std::string& bytes) {
        m_dir.Write(name, bytes);
        return m_dir.Engine(name);
    }
    CAudioMixer& Mixer() { return *m_mixer; }
    std::shared_ptr<CAudioMixer> MixerPointer() { return m_mixer; }
    const CSoundLoaders& Loaders() const { return *m_loaders; }

private:
    CTempDir m_dir;
    CHeadlessAudioDevice m_device;
    std::shared_ptr<CAudioMixer> m_mixer;
    std::shared_ptr<CSoundLoaders> m_loaders;
    int64_t m_frame = 0;

public:
    CSoundManager manager;
};

// Index of the first and one past the last frame whose left or right
// sample is not 0; {-1, -1} when all are silent.
inline std::pair<int64_t, int64_t> SoundingSpan(const std::vector<int16_t>& out) {
    int64_t first = -1, last = -1;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] == 0) continue;
        if (first < 0) first = int64_t(i / 2);
        last = int64_t(i / 2) + 1;
    }
    return {first, last};
}

}  // namespace korvane
