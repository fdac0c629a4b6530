// CVorbis: PCM sounds decoded from Ogg Vorbis files kept in memory.
#pragma once

#include <memory>
#include <string>

#include "media/sound.h"

namespace korvane {

// The whole file is read into memory at Open and decoded progressively
// into 16-bit signed little-endian PCM. Streams of 1 or 2 channels only;
// a chained stream ends where a link changes the channels or the rate.
class CVorbis final : public ISound {
public:
    // Files above this size are refused before anything is allocated: a
    // long track of compressed music is a few megabytes.
    static constexpr int64_t kMaxFileBytes = 256ll << 20;

    CVorbis();
    ~CVorbis() override;
    CVorbis(const CVorbis&) = delete;
    CVorbis& operator=(const CVorbis&) = delete;

    bool Open(CFile& file) override;
    // The data is in memory from Open on.
    bool LoadAll() override { return !m_open; }
    size_t Read(void* buffer, size_t bytes) override;
    bool Rewind() override;
    int GetSampleRate() const override { return m_rate; }
    int GetBitsPerSample() const override { return 16; }
    int GetChannels() const override { return m_channels; }
    uint64_t GetDataSize() const override { return m_dataSize; }

    // Decodes from bytes already in memory (the fuzz target and tests);
    // true on failure.
    bool OpenMemory(std::string bytes);

private:
    struct SState;
    void CloseDecoder();

    std::unique_ptr<SState> m_state;
    bool m_open = false;
    bool m_ended = false;
    int m_rate = 0;
    int m_channels = 0;
    uint64_t m_dataSize = 0;
};

}  // namespace korvane
