// Sample format and rate conversion of one sound's PCM to the device format.
#pragma once

#include <cstdint>
#include <memory>

namespace korvane {

// Converts little-endian PCM (8-bit unsigned or 16-bit signed, mono or
// stereo, any rate) into 16-bit stereo at the device rate. Main thread.
class IAudioConverter {
public:
    virtual ~IAudioConverter() = default;
    // Queues `bytes` bytes of source PCM; true on failure (the library's error).
    virtual bool Put(const void* data, int bytes) = 0;
    // Ends the input: whatever the converter holds becomes available.
    virtual bool Flush() = 0;
    // Converted bytes ready to Get.
    virtual int Available() const = 0;
    // Takes up to `bytes` converted bytes (whole frames); returns how many,
    // -1 on failure.
    virtual int Get(void* out, int bytes) = 0;
    // Forgets everything queued (a rewind).
    virtual void Clear() = 0;
};

// A converter from (channels 1 or 2, bits 8 or 16, rate) to the device
// format; null when the library refuses the format.
std::unique_ptr<IAudioConverter> CreateAudioConverter(int channels, int bits, int rate);

}  // namespace korvane
