// Sample format and rate conversion through SDL_AudioStream.
#include "platform/sdl/sdl_audio_converter.h"

#include <SDL.h>

#include "platform/audio_device.h"

namespace korvane {

// Returns null without touching SDL for anything other than mono or stereo, 8 or 16 bits, or a
// positive rate. The output always matches the device: native-order signed 16-bit samples at
// IAudioDevice's channel count and rate.
std::unique_ptr<IAudioConverter> CreateAudioConverter(int channels, int bits, int rate) {
    if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate <= 0) return nullptr;
    // 8-bit input is read as unsigned and 16-bit input as signed little-endian.
    SDL_AudioStream* stream = SDL_NewAudioStream(bits == 8 ? AUDIO_U8 : AUDIO_S16LSB, Uint8(channels), rate,
                                                 AUDIO_S16SYS, Uint8(IAudioDevice::kChannels),
                                                 IAudioDevice::kSampleRate);
    if (!stream) return nullptr;
    return std::make_unique<CSdlAudioConverter>(stream);
}

// The stream is owned from construction; copying is deleted, so only this object frees it.
CSdlAudioConverter::~CSdlAudioConverter() { SDL_FreeAudioStream(m_stream); }

// Put and Flush return true when SDL reports an error.
bool CSdlAudioConverter::Put(const void* data, int bytes) { return SDL_AudioStreamPut(m_stream, data, bytes) != 0; }

bool CSdlAudioConverter::Flush() { return SDL_AudioStreamFlush(m_stream) != 0; }

int CSdlAudioConverter::Available() const { return SDL_AudioStreamAvailable(m_stream); }

// Returns the number of bytes copied into `out`, 0 when none are ready, or SDL's negative error
// value.
int CSdlAudioConverter::Get(void* out, int bytes) { return SDL_AudioStreamGet(m_stream, out, bytes); }

void CSdlAudioConverter::Clear() { SDL_AudioStreamClear(m_stream); }

}  // namespace korvane
