// Audio output on the simulated frame clock: mixes in memory, no device.
//
// Supports: exactly 44100/60 frames mixed per AdvanceFrame (the fraction
// carried, so a run's samples do not depend on anything but its frames);
// optional capture of everything mixed, written as a WAVE file; Lock and
// Unlock are no-ops (Mix runs on the main thread inside AdvanceFrame).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio_device.h"

namespace korvane {

class CHeadlessAudioDevice final : public IAudioDevice {
public:
    // `capture`: keep every mixed frame for Captured and WriteWave.
    explicit CHeadlessAudioDevice(bool capture = false) : m_capture(capture) {}

    bool Open(IAudioSource* source) override;
    void Close() override { m_source = nullptr; }
    void Lock() override {}
    void Unlock() override {}
    void AdvanceFrame() override;
    bool IsSilent() const override { return true; }
    const std::string& FailureText() const override { return m_failure; }

    // Starts or stops keeping what is mixed (--audio-out).
    void SetCapture(bool capture) { m_capture = capture; }
    // Mixes `frames` frames now (AdvanceFrame mixes 1/60 s this way).
    void MixFrames(int frames);
    // Interleaved left/right samples mixed so far (capture only).
    const std::vector<int16_t>& Captured() const { return m_samples; }
    uint64_t MixedFrames() const { return m_mixed; }
    // Writes the capture as a 44100 Hz 16-bit stereo PCM WAVE file; true on failure.
    bool WriteWave(const std::string& path) const;

private:
    IAudioSource* m_source = nullptr;
    bool m_capture;
    uint32_t m_remainder = 0;  // sample-rate units not yet worth a frame
    uint64_t m_mixed = 0;
    std::vector<int16_t> m_samples;
    std::vector<int16_t> m_scratch;
    std::string m_failure = "headless: no audio device";
};

}  // namespace korvane
