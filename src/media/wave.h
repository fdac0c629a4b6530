// CWave: PCM sounds from RIFF WAVE files.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "media/sound.h"

namespace korvane {

// Accepts exactly: "RIFF" … "WAVE", a "fmt " chunk of format 1 (PCM) with 1
// or 2 channels of 8 or 16 bits, a block align of channels × bits / 8 and
// bytes per second of block align × rate, then a "data" chunk that lies
// wholly inside the file. Chunks of odd size are followed by a pad byte.
// Open reads data of up to kMaxMemoryBytes into memory, so playing never
// touches the disk; a larger data chunk is streamed from the file (and
// LoadAll can still take it in).
class CWave final : public ISound {
public:
    // Rates outside this range are refused as corrupt headers.
    static constexpr int kMinSampleRate = 1000;
    static constexpr int kMaxSampleRate = 384000;
    // 64 MiB: over six minutes of 44100 Hz 16-bit stereo, more than music
    // tracks take; a longer file is read a piece at a time instead of
    // holding hundreds of megabytes per playing copy.
    static constexpr uint64_t kMaxMemoryBytes = 64ull << 20;

    bool Open(CFile& file) override;
    bool LoadAll() override;
    size_t Read(void* buffer, size_t bytes) override;
    bool Rewind() override;
    int GetSampleRate() const override { return m_rate; }
    int GetBitsPerSample() const override { return m_bits; }
    int GetChannels() const override { return m_channels; }
    uint64_t GetDataSize() const override { return m_dataSize; }

private:
    std::unique_ptr<CFile> m_file;
    std::vector<uint8_t> m_memory;  // the data after LoadAll
    bool m_inMemory = false;
    int64_t m_dataStart = 0;
    uint64_t m_dataSize = 0;
    uint64_t m_position = 0;  // bytes of data delivered
    int m_rate = 0;
    int m_bits = 0;
    int m_channels = 0;
};

}  // namespace korvane
