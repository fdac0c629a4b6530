// Audio output through one SDL2 audio device stream.
//
// Supports: 44100 Hz 16-bit stereo, the mixer pulled from SDL's audio
// thread; Lock/Unlock through SDL_LockAudioDevice. Without a usable device
// (none, an init failure, or the "dummy" driver) it runs silently on the
// frame clock like the headless device, and FailureText says why.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio_device.h"
#include "platform/headless/headless_audio_device.h"

namespace korvane {

class CSdlAudioDevice final : public IAudioDevice {
public:
    CSdlAudioDevice() = default;
    ~CSdlAudioDevice() override;
    CSdlAudioDevice(const CSdlAudioDevice&) = delete;
    CSdlAudioDevice& operator=(const CSdlAudioDevice&) = delete;

    bool Open(IAudioSource* source) override;
    void Close() override;
    void Lock() override;
    void Unlock() override;
    void AdvanceFrame() override;
    bool IsSilent() const override { return m_device == 0; }
    const std::string& FailureText() const override { return m_failure; }

private:
    static void Callback(void* self, uint8_t* stream, int bytes);

    IAudioSource* m_source = nullptr;
    uint32_t m_device = 0;  // SDL_AudioDeviceID; 0: silent
    bool m_subsystem = false;
    std::unique_ptr<CHeadlessAudioDevice> m_silent;  // the frame clock while silent
    std::string m_failure;
};

}  // namespace korvane
