// Audio output through one SDL2 audio device stream.
#include "platform/sdl/sdl_audio_device.h"

#include <SDL.h>

#include <cstring>

namespace korvane {

namespace {

// About 23 ms per callback: short enough for prompt fades, long enough
// that a busy machine does not starve the device.
constexpr Uint16 kCallbackFrames = 1024;

}  // namespace

CSdlAudioDevice::~CSdlAudioDevice() { Close(); }

// Returns false when a real device plays and true when it falls back to silence. In both cases
// `source` is kept, and any earlier device is closed first.
bool CSdlAudioDevice::Open(IAudioSource* source) {
    Close();
    m_source = source;
    m_failure.clear();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        m_failure = SDL_GetError();
    } else {
        // Setting this only after a successful init lets Close quit the subsystem exactly once for
        // each init.
        m_subsystem = true;
        const char* driver = SDL_GetCurrentAudioDriver();
        if (driver && std::strcmp(driver, "dummy") == 0) {
            m_failure = "the dummy audio driver plays nothing";
        } else {
            SDL_AudioSpec wanted{};
            wanted.freq = kSampleRate;
            wanted.format = AUDIO_S16SYS;
            wanted.channels = Uint8(kChannels);
            wanted.samples = kCallbackFrames;
            wanted.callback = &CSdlAudioDevice::Callback;
            // The callback gets this object through userdata, so the object must stay at this
            // address while the device is open.
            wanted.userdata = this;
            SDL_AudioSpec obtained{};
            // No changes allowed: SDL converts if the hardware differs.
            m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
            if (m_device == 0) m_failure = SDL_GetError();
        }
    }
    // SDL opens devices paused, so the callback begins pulling from the source only after this
    // unpause.
    if (m_device != 0) {
        SDL_PauseAudioDevice(m_device, 0);
        return false;
    }
    // Without a device, a headless device drives the source on the frame clock; AdvanceFrame
    // forwards to it.
    m_silent = std::make_unique<CHeadlessAudioDevice>(false);
    m_silent->Open(source);
    return true;
}

// The device closes before the subsystem quits. Every step checks or resets its own state, so
// repeated calls do nothing more.
void CSdlAudioDevice::Close() {
    if (m_device != 0) {
        SDL_CloseAudioDevice(m_device);
        m_device = 0;
    }
    if (m_subsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_subsystem = false;
    }
    m_silent.reset();
    m_source = nullptr;
}

// Lock and Unlock do nothing while silent, since no audio thread then calls the source.
void CSdlAudioDevice::Lock() {
    if (m_device != 0) SDL_LockAudioDevice(m_device);
}

void CSdlAudioDevice::Unlock() {
    if (m_device != 0) SDL_UnlockAudioDevice(m_device);
}

void CSdlAudioDevice::AdvanceFrame() {
    if (m_silent) m_silent->AdvanceFrame();
}

// Runs on SDL's audio thread. The frame count divides by the bytes per stereo frame, so 4096 bytes
// give 4096 / (2 × 2) = 1024 frames.
void CSdlAudioDevice::Callback(void* self, uint8_t* stream, int bytes) {
    auto* device = static_cast<CSdlAudioDevice*>(self);
    const int frames = bytes / int(kChannels * sizeof(int16_t));
    // Zeroing first lets the source mix into silence, and a null source leaves silence.
    std::memset(stream, 0, size_t(bytes));
    if (device->m_source) device->m_source->Mix(reinterpret_cast<int16_t*>(stream), frames);
}

}  // namespace korvane
