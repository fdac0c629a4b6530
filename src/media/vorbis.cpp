// CVorbis: the Ogg Vorbis file interface over a block of memory.
#include "media/vorbis.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

#include "fs/file.h"
#include "media/wave.h"

namespace korvane {

namespace {

// The compressed file and the decoder's read position in it.
struct SMemory {
    std::string bytes;
    size_t position = 0;
};

// fread-style callback that copies only whole items, as many as remain, and returns their count,
// or 0 at the end. For example, size 1 and count 4096 with 100 bytes left returns 100.
size_t ReadMemory(void* out, size_t size, size_t count, void* source) {
    auto* memory = static_cast<SMemory*>(source);
    if (size == 0) return 0;
    const size_t left = memory->bytes.size() - memory->position;
    const size_t items = std::min(count, left / size);
    std::memcpy(out, memory->bytes.data() + memory->position, items * size);
    memory->position += items * size;
    return items;
}

// Accepts only a resulting position from 0 to the size inclusive, then returns 0. Any other origin
// or position returns -1 and leaves the position unchanged.
int SeekMemory(void* source, ogg_int64_t offset, int whence) {
    auto* memory = static_cast<SMemory*>(source);
    int64_t base = 0;
    if (whence == SEEK_CUR) base = int64_t(memory->position);
    else if (whence == SEEK_END) base = int64_t(memory->bytes.size());
    else if (whence != SEEK_SET) return -1;
    if (offset < -base || offset > int64_t(memory->bytes.size()) - base) return -1;
    memory->position = size_t(base + offset);
    return 0;
}

long TellMemory(void* source) { return long(static_cast<SMemory*>(source)->position); }

}  // namespace

// Held on the heap so the address given to ov_open_callbacks stays fixed while the decoder lives;
// the bytes it reads live in the same object.
struct CVorbis::SState {
    SMemory memory;
    OggVorbis_File file{};
};

CVorbis::CVorbis() = default;

CVorbis::~CVorbis() { CloseDecoder(); }

// ov_clear runs only after a successful open, which m_open records.
void CVorbis::CloseDecoder() {
    if (m_open) ov_clear(&m_state->file);
    m_open = false;
    m_state.reset();
}

bool CVorbis::Open(CFile& file) {
    CloseDecoder();
    const int64_t size = file.GetSize();
    // The size is checked before any memory is taken, and a short read also fails.
    if (size <= 0 || size > kMaxFileBytes || file.Seek(0, CFile::kSeekSet) != 0) return true;
    std::string bytes;
    if (!ReadWholeFile(file, bytes) || int64_t(bytes.size()) != size) return true;
    return OpenMemory(std::move(bytes));
}

bool CVorbis::OpenMemory(std::string bytes) {
    CloseDecoder();
    if (bytes.empty() || int64_t(bytes.size()) > kMaxFileBytes) return true;
    m_state = std::make_unique<SState>();
    m_state->memory.bytes = std::move(bytes);
    // There is no close callback, because the bytes are freed with the state.
    const ov_callbacks callbacks = {ReadMemory, SeekMemory, nullptr, TellMemory};
    if (ov_open_callbacks(&m_state->memory, &m_state->file, nullptr, 0, callbacks) != 0) {
        m_state.reset();  // a failed open leaves nothing to clear
        return true;
    }
    m_open = true;
    // A link of -1 asks for the current link's info.
    const vorbis_info* info = ov_info(&m_state->file, -1);
    if (!info || (info->channels != 1 && info->channels != 2) || info->rate < CWave::kMinSampleRate ||
        info->rate > CWave::kMaxSampleRate) {
        CloseDecoder();
        return true;
    }
    m_channels = info->channels;
    m_rate = int(info->rate);
    const ogg_int64_t frames = ov_pcm_total(&m_state->file, -1);
    // For example, 44100 stereo frames give 176400 bytes. The size is 0 when the total is not
    // known.
    m_dataSize = frames > 0 ? uint64_t(frames) * uint64_t(m_channels) * 2 : 0;
    m_ended = false;
    return false;
}

size_t CVorbis::Read(void* buffer, size_t bytes) {
    if (!m_open || m_ended) return 0;
    const size_t block = size_t(m_channels) * 2;
    // Only whole frames are requested, which is 4 bytes each in stereo.
    bytes -= bytes % block;
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < bytes) {
        int link = 0;
        const int request = int(std::min<size_t>(bytes - done, 1 << 20));
        // Requests little-endian, 2-byte, signed samples. Each request is capped at 1 MiB because
        // ov_read takes an int length.
        const long got = ov_read(&m_state->file, out + done, request, 0, 2, 1, &link);
        if (got == OV_HOLE) continue;  // a gap in the data: decoding goes on after it
        if (got <= 0) {
            m_ended = true;  // the end, or damage the decoder cannot pass
            break;
        }
        const vorbis_info* info = ov_info(&m_state->file, link);
        // A link that changes the channels or the rate ends the sound.
        if (!info || info->channels != m_channels || info->rate != m_rate) {
            m_ended = true;
            break;
        }
        done += size_t(got);
    }
    return done - done % block;
}

bool CVorbis::Rewind() {
    if (!m_open) return true;
    m_ended = false;
    // Returns false on success. m_ended is cleared first so a finished sound plays again.
    return ov_raw_seek(&m_state->file, 0) != 0;
}

}  // namespace korvane
