// The audio output: one 44100 Hz 16-bit stereo stream fed by the engine's mixer.
#pragma once

#include <cstdint>
#include <string>

namespace korvane {

// What an audio device pulls its samples from (the mixer).
class IAudioSource {
public:
    virtual ~IAudioSource() = default;
    // Writes `frames` frames of interleaved 16-bit stereo (left, right) at
    // IAudioDevice::kSampleRate into `out`. Called on the device's own thread
    // (desktop) or on the main thread inside AdvanceFrame (headless), never
    // both at once; it must neither block nor allocate nor decode.
    virtual void Mix(int16_t* out, int frames) = 0;
};

// One output stream. Main thread only, except that the device calls its
// source's Mix from its own thread between Open and Close.
class IAudioDevice {
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;

    virtual ~IAudioDevice() = default;
    // Starts pulling from `source`, which must outlive the device or Close.
    // Returns true when no sound can be heard (no device, the dummy driver);
    // the device then still consumes samples on the frame clock, silently,
    // so that sounds play their time and finish, and FailureText says why.
    virtual bool Open(IAudioSource* source) = 0;
    // Stops pulling; the source is no longer touched after it returns.
    virtual void Close() = 0;
    // Excludes Mix while the source's voice list changes (nestable with Unlock
    // in pairs); a short hold only, never across decoding.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // Once per engine frame after the streams were refilled: a device on the
    // frame clock (headless, silent) mixes 1/60 s here, carrying the
    // fraction so that every run has exactly the same samples.
    virtual void AdvanceFrame() = 0;
    // True when the output goes nowhere audible.
    virtual bool IsSilent() const = 0;
    // Why the device is silent (the library's own text); empty otherwise.
    virtual const std::string& FailureText() const = 0;
};

// Holds the device's lock for a scope.
class CAudioLock {
public:
    explicit CAudioLock(IAudioDevice* device) : m_device(device) {
        if (m_device) m_device->Lock();
    }
    ~CAudioLock() {
        if (m_device) m_device->Unlock();
    }
    CAudioLock(const CAudioLock&) = delete;
    CAudioLock& operator=(const CAudioLock&) = delete;

private:
    IAudioDevice* m_device;
};

}  // namespace korvane
