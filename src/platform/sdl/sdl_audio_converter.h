// Sample format and rate conversion through SDL_AudioStream.
//
// Supports: 8-bit unsigned and 16-bit signed little-endian input, mono or
// stereo, any rate SDL accepts, to 16-bit stereo at 44100 Hz. Needs no
// audio device (headless runs use it too) and is deterministic.
#pragma once

#include "platform/audio_converter.h"

struct _SDL_AudioStream;

namespace korvane {

class CSdlAudioConverter final : public IAudioConverter {
public:
    explicit CSdlAudioConverter(_SDL_AudioStream* stream) : m_stream(stream) {}
    ~CSdlAudioConverter() override;
    CSdlAudioConverter(const CSdlAudioConverter&) = delete;
    CSdlAudioConverter& operator=(const CSdlAudioConverter&) = delete;

    bool Put(const void* data, int bytes) override;
    bool Flush() override;
    int Available() const override;
    int Get(void* out, int bytes) override;
    void Clear() override;

private:
    _SDL_AudioStream* m_stream;
};

}  // namespace korvane
