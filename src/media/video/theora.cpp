// CTheora: header reading, the decode thread, and the picture conversion.
#include "media/video/theora.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "display/animation_clock.h"
#include "fs/file_name.h"
#include "media/video/ycbcr_tables.h"

namespace korvane {
namespace {

constexpr size_t kHeaderReadBytes = 4096;
constexpr size_t kPlayReadBytes = 65536;

// Header packets have bit 7 of the first byte set; key frames bit 6 clear.
bool IsHeaderPacket(const ogg_packet& packet) { return packet.bytes > 0 && (packet.packet[0] & 0x80) != 0; }
bool IsKeyFrame(const ogg_packet& packet) { return packet.bytes > 0 && (packet.packet[0] & 0x40) == 0; }

}  // namespace

CTheora::CTheora() {
    CYCbCrTables::Get();  // built here once, not on the first picture
    th_info_init(&m_info);
    ogg_sync_init(&m_sync);
    m_stop = true;  // nothing plays before Open
}

CTheora::~CTheora() {
    Stop();
    if (m_streamReady) ogg_stream_clear(&m_stream);
    ogg_sync_clear(&m_sync);
    th_info_clear(&m_info);
}

size_t CTheora::FeedSync(size_t bytes) {
    char* buffer = ogg_sync_buffer(&m_sync, long(bytes));
    if (!buffer) return 0;
    const size_t read = m_file->Read(buffer, bytes);
    ogg_sync_wrote(&m_sync, long(read));
    return read;
}

bool CTheora::Open(std::shared_ptr<ISurface> surface, std::shared_ptr<CFile> file, bool loop) {
    Stop();
    if (m_streamReady) ogg_stream_clear(&m_stream);
    m_streamReady = false;
    ogg_sync_reset(&m_sync);
    th_info_clear(&m_info);
    th_info_init(&m_info);
    m_surface = std::move(surface);
    m_file = std::move(file);
    m_loop = loop;
    if (!m_file || m_file->Seek(0, CFile::kSeekSet) != 0) return true;
    th_setup_info* setup = nullptr;
    const bool failed = ReadHeaders(m_info, setup);
    // The picture must lie in the coded frame, and the frame within the
    // engine's surface limit, before the decoder allocates a byte for it.
    const th_info& info = m_info;
    const bool unusable = failed || info.frame_width > unsigned(kMaxMovieSide) ||
                          info.frame_height > unsigned(kMaxMovieSide) || info.pic_width == 0 ||
                          info.pic_height == 0 || info.pic_x + info.pic_width > info.frame_width ||
                          info.pic_y + info.pic_height > info.frame_height || info.fps_numerator == 0 ||
                          info.fps_denominator == 0 || info.pixel_fmt == TH_PF_RSVD;
    if (unusable || (m_surface && m_surface->Create(int(info.pic_width), int(info.pic_height),
                                                    ISurface::kPixelBits32Alpha, 0))) {
        th_setup_free(setup);
        return true;
    }
    const double rate = double(info.fps_numerator) / double(info.fps_denominator);
    m_frameTime = float(1000.0 / rate);
    m_skipLimit = int(std::min(std::ceil(rate), double(kMaxSkipLimit)));
    m_decoder = th_decode_alloc(&m_info, setup);
    th_setup_free(setup);
    if (!m_decoder) return true;
    if (m_surface) {
        m_surface->Fill(0xFF000000);  // black until the first picture
        StartCompanion(loop);
    }
    m_stop = false;
    m_frameReady = false;
    m_started = false;
    m_startTime = 0;
    m_decoded = -1;
    m_target = 0;
    m_thread = std::thread(&CTheora::DecodeThread, this);
    return false;
}

// The first beginning-of-stream page whose first packet the Theora header
// decoder accepts starts the Theora stream; other streams are passed over.
bool CTheora::ReadHeaders(th_info& info, th_setup_info*& setup) {
    th_comment comment;
    th_comment_init(&comment);
    int headers = 0;
    int64_t readTotal = 0;
    bool failed = true;
    ogg_page page;
    for (;;) {
        const int paged = ogg_sync_pageout(&m_sync, &page);
        if (paged < 0) continue;  // bytes before a page were skipped
        if (paged == 0) {
            const size_t read = FeedSync(kHeaderReadBytes);
            readTotal += int64_t(read);
            if (read == 0 || readTotal > kMaxHeaderBytes) break;
            continue;
        }
        if (ogg_page_bos(&page)) {
            if (m_streamReady) continue;
            ogg_stream_state candidate;
            ogg_stream_init(&candidate, ogg_page_serialno(&page));
            ogg_stream_pagein(&candidate, &page);
            ogg_packet packet;
            if (ogg_stream_packetout(&candidate, &packet) == 1 &&
                th_decode_headerin(&info, &comment, &setup, &packet) > 0) {
                m_stream = candidate;  // the stream state moves here with its buffers
                m_streamReady = true;
                headers = 1;
            } else {
                ogg_stream_clear(&candidate);
            }
            continue;
        }
        if (!m_streamReady) break;
        ogg_stream_pagein(&m_stream, &page);  // pages of other streams are refused
        bool rejected = false;
        while (headers < 3) {
            ogg_packet packet;
            const int got = ogg_stream_packetout(&m_stream, &packet);
            if (got == 0) break;
            if (got < 0 || th_decode_headerin(&info, &comment, &setup, &packet) <= 0) {
                rejected = true;
                break;
            }
            ++headers;
        }
        if (rejected) break;
        if (headers == 3) {
            failed = false;
            break;
        }
    }
    th_comment_clear(&comment);
    return failed;
}

void CTheora::StartCompanion(bool loop) {
    const CFileName name(m_file->GetPath());
    std::shared_ptr<CFile> file = m_file->Clone(false);
    if (file->Open(name.GetPathWithoutExtension() + "_m." + name.GetExtension())) return;
    auto companion = std::make_shared<CTheora>();
    if (companion->Open(nullptr, std::move(file), loop)) return;  // unusable: the movie stays opaque
    m_companion = std::move(companion);
}

bool CTheora::NextPacket(ogg_packet& packet, bool& countedThisPass) {
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stop) return false;
        }
        const int got = ogg_stream_packetout(&m_stream, &packet);
        if (got > 0) return true;
        if (got < 0) continue;  // a gap in the stream: the next packet
        // Pages already in the sync buffer first (Open may have read the
        // whole of a small file), then more of the file.
        ogg_page page;
        int paged = 0;
        while (ogg_sync_pageout(&m_sync, &page) == 1) {
            ogg_stream_pagein(&m_stream, &page);
            ++paged;
        }
        if (paged > 0 || FeedSync(kPlayReadBytes) != 0) continue;
        // The end. A looping file that gave no frame in a whole pass would
        // spin for ever: it ends too.
        if (!m_loop || !countedThisPass || m_file->Seek(0, CFile::kSeekSet) != 0) return false;
        // From the start again: the header packets met again are rejected
        // by the decoder and not counted.
        ogg_sync_reset(&m_sync);
        ogg_stream_reset(&m_stream);
        countedThisPass = false;
    }
}

// The next packet is taken before the one decoded is counted, so the end of
// a movie is known (the stop flag set) by the time its last frame counts:
// a check on the main thread that waits for the target sees it exactly then.
void CTheora::DecodeThread() {
    // Every way out stops playback and wakes whoever waits for a frame.
    struct SExit {
        CTheora& movie;
        ~SExit() {
            std::lock_guard lock(movie.m_mutex);
            movie.m_stop = true;
            movie.m_wake.notify_all();
        }
    } exit{*this};
    bool skipping = false;
    bool countedThisPass = false;
    ogg_packet packet;
    if (!NextPacket(packet, countedThisPass)) return;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_decoded != m_target || m_stop; });
            if (m_stop) return;
            if (m_target - m_decoded > 1) skipping = true;
        }
        bool counted = true;
        bool picture = false;
        if (!skipping || IsHeaderPacket(packet) || IsKeyFrame(packet)) {
            const int result = th_decode_packetin(m_decoder, &packet, nullptr);
            // A duplicate frame (an empty packet) repeats the last picture
            // but still takes its frame's time.
            picture = result == 0;
            counted = result == 0 || result == TH_DUPFRAME;
            if (picture) skipping = false;
        }
        if (counted) countedThisPass = true;
        const bool more = NextPacket(packet, countedThisPass);
        std::lock_guard lock(m_mutex);
        if (picture) m_frameReady = true;
        if (counted) ++m_decoded;
        if (!more) m_stop = true;
        m_wake.notify_all();
        if (!more) return;
    }
}

void CTheora::WaitForTarget(int target) {
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this, target] { return m_decoded >= target || m_stop; });
}

void CTheora::JoinThread() {
    if (m_thread.joinable()) m_thread.join();
}

void CTheora::Advance() {
    if (!m_decoder) return;
    bool stopped;
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_decoded >= m_target || m_stop; });
        stopped = m_stop;
    }
    if (stopped) {
        // The thread has ended: a picture it decoded last is still shown,
        // so a movie that plays once ends on its last frame.
        JoinThread();
        if (m_frameReady) ShowPicture();
        Stop();
        return;
    }
    const uint32_t now = CAnimationClock::Now();
    if (!m_started) {
        m_started = true;
        m_startTime = now;
    }
    if (m_frameReady) ShowPicture();
    std::lock_guard lock(m_mutex);
    const double due = std::floor(double(uint32_t(now - m_startTime)) / double(m_frameTime));
    const int64_t index = int64_t(std::min(due, double(INT_MAX / 2)));
    const int64_t behind = index - m_decoded;
    if (behind >= 0) {
        m_target += 1;
        if (behind > 0 && m_delayMargin >= 0 && double(behind) * m_frameTime > double(m_delayMargin)) {
            m_target += int(std::min<int64_t>(m_skipLimit, behind));
        }
    }
    m_wake.notify_all();
    if (m_companion) {
        std::lock_guard companionLock(m_companion->m_mutex);
        m_companion->m_target = m_target;
        m_companion->m_wake.notify_all();
    }
}

void CTheora::ShowPicture() {
    m_frameReady = false;
    th_ycbcr_buffer picture;
    if (!m_surface || th_decode_ycbcr_out(m_decoder, picture) != 0) return;
    // The companion's luma at the same frame; none when it has no picture.
    const th_img_plane* alpha = nullptr;
    th_ycbcr_buffer alphaPicture;
    int alphaLeft = 0;
    int alphaTop = 0;
    int alphaWidth = 0;
    int alphaHeight = 0;
    if (m_companion) {
        m_companion->WaitForTarget(m_target);
        if (m_companion->m_decoder && m_companion->DecodedCount() >= 0 &&
            th_decode_ycbcr_out(m_companion->m_decoder, alphaPicture) == 0) {
            alpha = &alphaPicture[0];
            alphaLeft = int(m_companion->m_info.pic_x);
            alphaTop = int(m_companion->m_info.pic_y);
            alphaWidth = int(m_companion->m_info.pic_width);
            alphaHeight = int(m_companion->m_info.pic_height);
        }
    }
    const CYCbCrTables& tables = CYCbCrTables::Get();
    // Chroma planes are half size in 4:2:0, full size in 4:4:4.
    const int shiftX = picture[1].width < picture[0].width ? 1 : 0;
    const int shiftY = picture[1].height < picture[0].height ? 1 : 0;
    const int left = int(m_info.pic_x);
    const int top = int(m_info.pic_y);
    const int width = std::min(m_surface->GetWidth(), picture[0].width - left);
    const int height = std::min(m_surface->GetHeight(), picture[0].height - top);
    m_surface->Lock();
    for (int y = 0; y < height; ++y) {
        uint8_t* out = m_surface->GetRow(y);
        if (!out) break;
        const int row = y + top;
        const uint8_t* luma = picture[0].data + ptrdiff_t(row) * picture[0].stride + left;
        const uint8_t* cb = picture[1].data + ptrdiff_t(row >> shiftY) * picture[1].stride;
        const uint8_t* cr = picture[2].data + ptrdiff_t(row >> shiftY) * picture[2].stride;
        // Outside the companion's picture the movie is opaque.
        const uint8_t* a = alpha && y < alphaHeight ? alpha->data + ptrdiff_t(y + alphaTop) * alpha->stride + alphaLeft
                                                    : nullptr;
        const int alphaColumns = a ? alphaWidth : 0;
        for (int x = 0; x < width; ++x) {
            const int column = (x + left) >> shiftX;
            tables.Convert(luma[x], cb[column], cr[column], x < alphaColumns ? a[x] : 255, out + x * 4);
        }
    }
    m_surface->ExtendEdges();
}

void CTheora::Stop() {
    if (!m_decoder) {
        JoinThread();
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    JoinThread();
    th_decode_free(m_decoder);
    m_decoder = nullptr;
    if (m_streamReady) ogg_stream_clear(&m_stream);
    m_streamReady = false;
    ogg_sync_reset(&m_sync);
    m_companion.reset();
}

bool CTheora::IsPlaying() const {
    // Waits like Advance, so the answer does not depend on how far the
    // thread has got: the end is known when the frame asked for is decoded.
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return m_decoded >= m_target || m_stop; });
    return !m_stop;
}

int CTheora::DecodedCount() const {
    std::lock_guard lock(m_mutex);
    return m_decoded;
}

int CTheora::Target() const {
    std::lock_guard lock(m_mutex);
    return m_target;
}

}  // namespace korvane
