// CTheora: an Ogg Theora layer movie decoded on a thread of its own, in
// lock-step with the main thread, with an optional alpha companion.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include "media/video/video_layer.h"

namespace korvane {

// The decode thread takes packets and decodes the one the main thread asked
// for (the target); Advance shows a decoded picture, then asks for the frame
// due now. A decoder that falls behind by more than the delay margin skips
// ahead by up to one second of frames, decoding only key frames meanwhile.
//
// The alpha companion: beside movie.ogv, a Theora file movie_m.ogv whose
// luma becomes the movie's alpha; it decodes on its own thread, kept at the
// same target.
class CTheora final : public IVideoLayer {
public:
    // Bytes Open reads at most while looking for the three headers: a comment
    // header can be large, but not larger than this.
    static constexpr int64_t kMaxHeaderBytes = 16 << 20;
    // Frame rates above this are treated as this many frames a second (the
    // skip limit only; the frame time stays exact).
    static constexpr int kMaxSkipLimit = 1000;

    CTheora();
    ~CTheora() override;
    CTheora(const CTheora&) = delete;
    CTheora& operator=(const CTheora&) = delete;

    // `surface` null: an alpha companion (no picture of its own, no
    // companion). Fails on no Theora stream, a rejected header, the end of
    // the file inside the headers, a picture larger than the engine's
    // surface limit, or a zero frame rate.
    bool Open(std::shared_ptr<ISurface> surface, std::shared_ptr<CFile> file, bool loop) override;
    void Advance() override;
    bool IsPlaying() const override;
    void SetDelayMargin(int32_t milliseconds) override { m_delayMargin = milliseconds; }
    // Ends playback and frees the decoder; the surface keeps the last picture.
    void Stop();

    bool HasCompanion() const { return m_companion != nullptr; }
    float FrameTime() const { return m_frameTime; }
    int SkipLimit() const { return m_skipLimit; }
    // Counters, for tests: packets consumed as frames, and frames asked for.
    int DecodedCount() const;
    int Target() const;

private:
    bool ReadHeaders(th_info& info, th_setup_info*& setup);
    // Feeds the sync state with up to `bytes` bytes of the file; the count read.
    size_t FeedSync(size_t bytes);
    void StartCompanion(bool loop);
    void DecodeThread();
    // The next packet of the Theora stream, reading on and, when looping,
    // starting over; false at the end or when told to stop.
    bool NextPacket(ogg_packet& packet, bool& countedThisPass);
    // One packet through the decoder (or past it while skipping).
    void DecodePacket(ogg_packet& packet, bool skipping);
    // Writes the decoded picture into the surface (main thread; the decode
    // thread is waiting).
    void ShowPicture();
    // Waits until the decode thread has consumed `target` frames or stopped.
    void WaitForTarget(int target);
    // Joins the decode thread (it has ended or is told to end).
    void JoinThread();

    std::shared_ptr<ISurface> m_surface;
    std::shared_ptr<CFile> m_file;
    bool m_loop = false;
    ogg_sync_state m_sync{};
    ogg_stream_state m_stream{};
    bool m_streamReady = false;  // m_stream holds the Theora stream
    th_info m_info{};
    float m_frameTime = 0.0f;
    int32_t m_delayMargin = -1;
    int m_skipLimit = 0;
    th_dec_ctx* m_decoder = nullptr;
    std::thread m_thread;
    bool m_stop = false;
    bool m_frameReady = false;
    bool m_started = false;  // the first Advance starts the clock
    uint32_t m_startTime = 0;
    int m_decoded = -1;
    int m_target = 0;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_wake;
    std::shared_ptr<CTheora> m_companion;
};

}  // namespace korvane
