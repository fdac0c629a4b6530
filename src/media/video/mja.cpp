// CMja: the index walk, frame decoding and the frame clock.
#include "media/video/mja.h"

#include <algorithm>
#include <cmath>

#include "display/animation_clock.h"

namespace korvane {
namespace {

// Assembles four bytes as little-endian, so bytes 10 00 00 00 give 16; on a short read it returns
// false and leaves `value` as it was.
bool ReadU32(CFile& file, uint32_t& value) {
    uint8_t bytes[4];
    if (file.Read(bytes, 4) != 4) return false;
    value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return true;
}

}  // namespace

// Every field is reset before any check, and the frame time is set only at the very end. A failed
// Open therefore leaves a stopped movie that Advance and IsPlaying ignore. True means failure.
bool CMja::Open(std::shared_ptr<ISurface> surface, std::shared_ptr<CFile> file, bool loop) {
    m_surface = std::move(surface);
    m_file = std::move(file);
    m_loop = loop;
    m_started = false;
    m_startTime = 0;
    m_frameTime = 0.0f;
    m_frames.clear();
    m_shownFrame = SIZE_MAX;
    if (!m_surface || !m_file || m_file->Seek(0, CFile::kSeekSet) != 0) return true;
    uint8_t header[4];
    if (m_file->Read(header, 4) != 4 || header[0] != 'M' || header[1] != 'J' || header[2] != 'A') return true;
    m_flags = header[3];
    uint32_t rate = 0;
    // The rate bounds keep the frame time finite and at least 1 ms.
    if (!ReadU32(*m_file, rate) || rate == 0 || rate > kMaxRate) return true;
    if (BuildIndex()) return true;
    if (DecodeFrame(0)) return true;
    // For example, a rate of 25 gives 40 ms per frame.
    m_frameTime = 1000.0f / float(rate);
    return false;
}

// Every size is checked against the bytes that are really left, so a lying
// record fails here and no later read runs past the index.
bool CMja::BuildIndex() {
    const int64_t fileSize = m_file->GetSize();
    // Capping the size at UINT32_MAX lets every position fit the 32-bit record offset.
    if (fileSize < 0 || fileSize > int64_t(UINT32_MAX)) return true;
    uint32_t largestColor = 0;
    uint32_t largestAlpha = 0;
    // Records start after the 4-byte magic and flags and the 4-byte rate.
    int64_t position = 8;
    while (position < fileSize) {
        if (m_file->Seek(position, CFile::kSeekSet) != 0) return true;
        SFrameRecord record;
        if (!ReadU32(*m_file, record.colorSize)) return true;  // a torn size field
        position += 4;
        // The test compares the size with the bytes left instead of adding it to the position, so
        // it cannot overflow. For example, with a 100-byte file and a position of 96, a size of 5
        // fails.
        if (record.colorSize == 0 || record.colorSize > kMaxFrameBytes || record.colorSize > fileSize - position) {
            return true;
        }
        record.offset = uint32_t(position);
        position += record.colorSize;
        if (HasAlpha()) {
            if (m_file->Seek(position, CFile::kSeekSet) != 0 || !ReadU32(*m_file, record.alphaSize)) return true;
            position += 4;
            if (record.alphaSize == 0 || record.alphaSize > kMaxFrameBytes || record.alphaSize > fileSize - position) {
                return true;
            }
            position += record.alphaSize;
        }
        largestColor = std::max(largestColor, record.colorSize);
        largestAlpha = std::max(largestAlpha, record.alphaSize);
        m_frames.push_back(record);
    }
    // A header without frames has nothing to show.
    if (m_frames.empty()) return true;
    // The buffers are sized to the largest record once, so DecodeFrame can read any frame without
    // growing them.
    m_color.assign(largestColor, 0);
    m_alpha.assign(largestAlpha, 0);
    return false;
}

bool CMja::DecodeFrame(size_t index) {
    const SFrameRecord& record = m_frames[index];
    if (m_file->Seek(record.offset, CFile::kSeekSet) != 0 ||
        m_file->Read(m_color.data(), record.colorSize) != record.colorSize) {
        return true;
    }
    const uint8_t* alpha = nullptr;
    if (HasAlpha()) {
        // The alpha bytes follow the colour bytes and the 4-byte alpha size field.
        if (m_file->Seek(record.offset + int64_t(record.colorSize) + 4, CFile::kSeekSet) != 0 ||
            m_file->Read(m_alpha.data(), record.alphaSize) != record.alphaSize) {
            return true;
        }
        alpha = m_alpha.data();
    }
    if (m_jpeg.LoadFromMemory(*m_surface, m_color.data(), record.colorSize, alpha, record.alphaSize)) return true;
    // This is updated only on success, so a frame that failed to decode is tried again on a later
    // Advance.
    m_shownFrame = index;
    return false;
}

void CMja::Advance() {
    if (m_frameTime == 0.0f) return;
    const uint32_t now = CAnimationClock::Now();
    if (!m_started) {
        m_started = true;
        m_startTime = now;  // frame 0 is already on the surface
        return;
    }
    // The unsigned subtraction keeps the elapsed time right across a clock wrap. For example, 130
    // ms at 40 ms per frame gives index 3.
    const double elapsed = double(uint32_t(now - m_startTime));
    size_t index = size_t(std::floor(elapsed / double(m_frameTime)));
    const size_t last = m_frames.size() - 1;
    // The last frame is held. A loop restarts the clock, so the next Advance computes index 0. A
    // play-once movie sets the frame time to 0, which makes IsPlaying false.
    if (index >= last) {
        if (m_loop) {
            m_startTime = now;
        } else {
            m_frameTime = 0.0f;
        }
        index = last;
    }
    // The picture on the surface is kept when the frame has not changed or
    // does not decode.
    if (index != m_shownFrame) DecodeFrame(index);
}

}  // namespace korvane
