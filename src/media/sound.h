// ISound: a decoded PCM source the players read from.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane {

class CFile;

// A source of little-endian PCM (8-bit unsigned or 16-bit signed, 1 or 2
// channels). Main thread only.
class ISound {
public:
    virtual ~ISound() = default;
    // Reads the sound from the open `file` (from its start). True on
    // failure: wrong signature, unsupported format, truncated, inconsistent
    // or absurd headers. The file may be kept open for streaming.
    virtual bool Open(CFile& file) = 0;
    // Reads the rest of the file into memory so nothing is read from disk
    // while playing; true on failure.
    virtual bool LoadAll() = 0;
    // Up to `bytes` bytes of PCM (whole sample frames) into `buffer`; fewer
    // only at the end; 0 when the sound is exhausted.
    virtual size_t Read(void* buffer, size_t bytes) = 0;
    // Back to the first frame; true on failure.
    virtual bool Rewind() = 0;
    virtual int GetSampleRate() const = 0;
    virtual int GetBitsPerSample() const = 0;
    virtual int GetChannels() const = 0;
    // Bytes of PCM in the whole sound (0 when unknown).
    virtual uint64_t GetDataSize() const = 0;
    // Bytes of PCM of the continuation (the "_b" file); 0 without one.
    virtual uint64_t GetLoopDataSize() const { return 0; }
    // Bytes in one sample frame.
    int GetBlockAlign() const { return GetChannels() * GetBitsPerSample() / 8; }
};

}  // namespace korvane
