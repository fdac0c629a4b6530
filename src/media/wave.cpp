// CWave: RIFF WAVE parsing with every size checked against the file.
#include "media/wave.h"

#include <algorithm>
#include <cstring>

#include "fs/file.h"

namespace korvane {

namespace {

// The WAVE format tag for plain PCM; every other tag is refused.
constexpr uint16_t kFormatPcm = 1;
// Bytes of the fmt body that are read, from the tag to bits per sample; any extension after them
// is skipped.
constexpr uint32_t kMinFormatChunk = 16;

// Little-endian reads that do not depend on the host's byte order.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// True when fewer than `bytes` arrive, matching the true-on-failure results used here.
bool ReadExact(CFile& file, void* buffer, size_t bytes) { return file.Read(buffer, bytes) != bytes; }

// Walks chunks from `position` until one named `id`; on success `position`
// is at its body and `size` is its size. True when the file ends first or
// a chunk reaches past the end.
bool FindChunk(CFile& file, int64_t fileSize, const char* id, int64_t& position, uint32_t& size) {
    for (;;) {
        // The 8-byte header must fit before the end.
        if (position + 8 > fileSize) return true;
        uint8_t header[8];
        if (file.Seek(position, CFile::kSeekSet) != 0 || ReadExact(file, header, sizeof header)) return true;
        size = Le32(header + 4);
        const int64_t body = position + 8;
        // The size is compared against what is left, so a huge size cannot overflow a sum. For
        // example, size 100 with 50 bytes after the header fails.
        if (int64_t(size) > fileSize - body) return true;
        if (std::memcmp(header, id, 4) == 0) {
            position = body;
            return false;
        }
        // A chunk of odd size is followed by one pad byte.
        position = body + int64_t(size) + int64_t(size & 1);
    }
}

}  // namespace

bool CWave::Open(CFile& file) {
    // Everything from an earlier Open is cleared first.
    m_file.reset();
    m_memory.clear();
    m_inMemory = false;
    m_position = 0;
    const int64_t fileSize = file.GetSize();
    uint8_t riff[12];
    if (fileSize < 12 || file.Seek(0, CFile::kSeekSet) != 0 || ReadExact(file, riff, sizeof riff)) return true;
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) return true;

    int64_t position = 12;
    uint32_t size = 0;
    if (FindChunk(file, fileSize, "fmt ", position, size) || size < kMinFormatChunk) return true;
    uint8_t format[kMinFormatChunk];
    if (file.Seek(position, CFile::kSeekSet) != 0 || ReadExact(file, format, sizeof format)) return true;
    const uint16_t tag = Le16(format);
    const uint16_t channels = Le16(format + 2);
    const uint32_t rate = Le32(format + 4);
    const uint32_t bytesPerSecond = Le32(format + 8);
    const uint16_t blockAlign = Le16(format + 12);
    const uint16_t bits = Le16(format + 14);
    if (tag != kFormatPcm || (channels != 1 && channels != 2) || (bits != 8 && bits != 16)) return true;
    if (rate < uint32_t(kMinSampleRate) || rate > uint32_t(kMaxSampleRate)) return true;
    // The fields must agree: 16-bit stereo at 44100 Hz needs blockAlign 4 and 176400 bytes a
    // second.
    if (blockAlign != channels * bits / 8 || uint64_t(bytesPerSecond) != uint64_t(blockAlign) * rate) return true;

    // The data chunk is looked for after the fmt chunk and its pad byte.
    position += int64_t(size) + int64_t(size & 1);
    if (FindChunk(file, fileSize, "data", position, size)) return true;
    m_file = file.Clone(true);
    m_dataStart = position;
    // For example, 1001 data bytes with blockAlign 4 keep 1000.
    m_dataSize = size - size % blockAlign;  // a trailing partial frame is not played
    m_rate = int(rate);
    m_bits = bits;
    m_channels = channels;
    // Data within kMaxMemoryBytes is loaded now, and a load failure fails Open. Larger data stays
    // in m_file and is read on demand.
    return m_dataSize <= kMaxMemoryBytes && LoadAll();
}

// Once the data is in memory the file is released, and a second call does nothing.
bool CWave::LoadAll() {
    if (m_inMemory) return false;
    if (!m_file) return true;
    m_memory.resize(size_t(m_dataSize));
    if (m_file->Seek(m_dataStart, CFile::kSeekSet) != 0 || ReadExact(*m_file, m_memory.data(), m_memory.size())) {
        m_memory.clear();
        return true;
    }
    m_inMemory = true;
    m_file.reset();
    return false;
}

size_t CWave::Read(void* buffer, size_t bytes) {
    const int block = std::max(GetBlockAlign(), 1);
    // m_position never passes m_dataSize, because each read adds at most what is left, so this
    // cannot wrap.
    const uint64_t left = m_dataSize - m_position;
    size_t wanted = size_t(std::min<uint64_t>(bytes, left));
    wanted -= wanted % size_t(block);
    if (wanted == 0) return 0;
    size_t got = 0;
    if (m_inMemory) {
        std::memcpy(buffer, m_memory.data() + m_position, wanted);
        got = wanted;
    } else {
        // Each read seeks to the data start plus the position, so the result does not depend on
        // where the file was left.
        if (!m_file || m_file->Seek(m_dataStart + int64_t(m_position), CFile::kSeekSet) != 0) return 0;
        got = m_file->Read(buffer, wanted);
        got -= got % size_t(block);  // a file cut short since Open ends the sound here
        // A short read shrinks m_dataSize so later reads return 0.
        if (got < wanted) m_dataSize = m_position + got;
    }
    m_position += got;
    return got;
}

bool CWave::Rewind() {
    m_position = 0;
    // True only when there is nothing to read from: neither memory nor a file.
    return !m_inMemory && !m_file;
}

}  // namespace korvane
