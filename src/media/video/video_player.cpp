// CVideo: FFmpeg demuxing and decoding on a thread; pictures and sound are
// handed to the main thread through queues under one mutex.
#include "media/video/video_player.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "gfx/layer_draw.h"
#include "media/audio_mixer.h"
#include "media/video/video_layer.h"
#include "platform/audio_device.h"

namespace korvane {
namespace {

// Size of the buffer the AVIO context reads through. It comes from av_malloc because the context
// takes it over, and the destructor frees io->buffer rather than this allocation.
constexpr int kIoBufferBytes = 32768;
// Movie containers only: no playlists or other formats that name further
// files, and nested opens are refused anyway (OpenNothing).
constexpr const char* kFormats = "matroska,webm,mov,mp4,m4a,3gp,3g2,mj2,ogg,avi,mpeg,mpegts,flv,asf,h264,hevc,ivf";

// Read callback of the AVIO context, where `opaque` is the CFile given to avio_alloc_context. A
// read of zero bytes is reported as AVERROR_EOF so the demuxer sees the end of the file; any other
// count is passed through.
int ReadFile(void* opaque, uint8_t* buffer, int size) {
    const size_t read = static_cast<CFile*>(opaque)->Read(buffer, size_t(size));
    return read == 0 ? AVERROR_EOF : int(read);
}

// Seek callback. AVSEEK_SIZE asks only for the file's size, AVSEEK_FORCE is a hint and is masked
// off, and only SEEK_SET, SEEK_CUR and SEEK_END reach CFile::Seek. The new position comes from
// Tell, and -1 reports any failure.
int64_t SeekFile(void* opaque, int64_t offset, int whence) {
    auto* file = static_cast<CFile*>(opaque);
    if (whence & AVSEEK_SIZE) return file->GetSize();
    whence &= ~AVSEEK_FORCE;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
    if (file->Seek(offset, whence) != 0) return -1;
    return file->Tell();
}

// Installed as io_open, so a demuxer that tries to open any further file or URL gets EPERM.
// Together with the protocol whitelist "none", the movie is read only through its CFile.
int OpenNothing(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

// A picture already converted to the display format and waiting in the queue. `ms` is its time
// from the stream's start, compared against the elapsed engine time in Update.
struct SPicture {
    int64_t ms = 0;
    std::vector<uint8_t> pixels;  // B, G, R, A rows of the fitted size
};

}  // namespace

// Everything of one playing movie. Once Run starts, the FFmpeg contexts, scaler, resampler and
// nextPts belong to the decode thread. stopping, ended, pictures, spare and sound are shared and
// touched only under `mutex`, and the block below them is the main thread's. frameMs and fitted
// are set in Open and only read afterwards.
struct CVideo::SPlayback {
    std::unique_ptr<CFile> file;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    int videoStream = -1;
    int audioStream = -1;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    // Stays 33 when no frame rate can be guessed; otherwise Open sets it to 1000 × den ÷ num, so
    // 25 fps gives 40.
    int64_t frameMs = 33;    // the nominal picture duration
    // Milliseconds: the last picture's ms plus frameMs, so unstamped pictures after one at 1000 ms
    // with frameMs 40 get 1040, 1080 and so on.
    int64_t nextPts = 0;     // for pictures without a time stamp
    TRect<int> fitted{};     // where pictures go in the window
    int windowWidth = 0;
    int windowHeight = 0;

    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    bool ended = false;  // the decode thread has finished the file
    std::deque<SPicture> pictures;
    std::vector<std::vector<uint8_t>> spare;  // picture buffers to reuse
    std::deque<int16_t> sound;                // interleaved stereo at the device rate

    // Main thread.
    std::shared_ptr<CSurface> display;
    // Set by the first Update, whose `now` becomes startTime, the movie's zero.
    bool started = false;
    uint32_t startTime = 0;
    // Stays -1 until a picture is shown, so the end test in Update then needs only elapsed ≥
    // frameMs − 1.
    int64_t lastPictureMs = -1;
    uint64_t shown = 0;
    uint64_t dropped = 0;
    // Present only when a mixer was given and an audio decoder opened.
    std::shared_ptr<CAudioMixer::CVoice> voice;
    // Sound is copied out of `sound` under the lock and written to the voice after the lock is
    // released; keeping this buffer as a member reuses its storage.
    std::vector<int16_t> soundChunk;

    ~SPlayback();
    bool Open(int width, int height);
    bool OpenDecoder(int stream, AVCodecContext*& context);
    void Run();
    void Decode(AVCodecContext* context, const AVPacket* packet, AVFrame* frame);
    void EmitPicture(AVFrame* frame);
    void EmitSound(AVFrame* frame);
};

// Raising `stopping` under the lock and notifying wakes a decode thread blocked in EmitPicture's
// queue wait, and Run leaves at its next packet. The join must come before the frees because Run
// uses every context. io goes last, because with AVFMT_FLAG_CUSTOM_IO closing the input leaves pb
// to its owner.
CVideo::SPlayback::~SPlayback() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
    sws_freeContext(scaler);
    swr_free(&resampler);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    if (format) avformat_close_input(&format);
    if (io) {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
}

// Finds and opens the decoder for one stream and returns true on failure. A context allocated
// before a failure stays in `context` for the destructor to free.
bool CVideo::SPlayback::OpenDecoder(int stream, AVCodecContext*& context) {
    const AVCodecParameters* parameters = format->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) return true;
    context = avcodec_alloc_context3(codec);
    if (!context || avcodec_parameters_to_context(context, parameters) < 0) return true;
    // Asks the decoder for two worker threads of its own.
    context->thread_count = 2;
    return avcodec_open2(context, codec, nullptr) < 0;
}

// Returns true on failure. Everything allocated before a failure is left in the members and
// released by the destructor when Play drops the playback.
bool CVideo::SPlayback::Open(int width, int height) {
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
    if (!buffer) return true;
    io = avio_alloc_context(buffer, kIoBufferBytes, 0, file.get(), ReadFile, nullptr, SeekFile);
    // The context did not take the buffer, so it is freed here.
    if (!io) {
        av_free(buffer);
        return true;
    }
    format = avformat_alloc_context();
    if (!format) return true;
    format->pb = io;
    // Tells libavformat that pb belongs to the caller, so avformat_close_input leaves it for the
    // destructor.
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->io_open = OpenNothing;
    format->format_whitelist = av_strdup(kFormats);
    format->protocol_whitelist = av_strdup("none");
    // There is no URL: input comes only through pb, and only in the whitelisted formats.
    if (avformat_open_input(&format, nullptr, nullptr, nullptr) < 0) {
        format = nullptr;  // freed by the failed open
        return true;
    }
    if (avformat_find_stream_info(format, nullptr) < 0) return true;
    videoStream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // A file with no picture stream is refused even if it has sound.
    if (videoStream < 0) return true;
    const AVCodecParameters* picture = format->streams[videoStream]->codecpar;
    // The size is checked before the decoder opens, so an oversized picture costs no decoder
    // memory.
    if (picture->width <= 0 || picture->height <= 0 || picture->width > kMaxMovieSide ||
        picture->height > kMaxMovieSide || OpenDecoder(videoStream, video)) {
        return true;
    }
    const AVRational rate = av_guess_frame_rate(format, format->streams[videoStream], nullptr);
    // For example, 30000/1001 gives 1000 × 1001 ÷ 30000 ≈ 33.4, rounded to 33. A rate of 5000 fps
    // gives 0.2, which rounds to 0 and is held at 1 ms.
    if (rate.num > 0 && rate.den > 0) frameMs = std::max<int64_t>(1, av_rescale(1000, rate.den, rate.num));
    // Passing videoStream as the related stream prefers sound that belongs with the chosen
    // pictures.
    audioStream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, videoStream, nullptr, 0);
    if (audioStream >= 0 && OpenDecoder(audioStream, audio)) {
        avcodec_free_context(&audio);  // a sound that cannot be decoded: the movie plays silently
        audioStream = -1;
    }
    windowWidth = width;
    windowHeight = height;
    fitted = LetterBox(picture->width, picture->height, width, height);
    // Fails when the window or the fitted picture has no area. For example, a 4000 × 1 picture in
    // 640 × 480 fits to int(640 ÷ 4000) = 0 rows.
    return fitted.width <= 0 || fitted.height <= 0;
}

// Body of the decode thread. If the packet or frame cannot be allocated, the loop is skipped and
// the movie is marked ended at once. `stopping` is checked once per packet; a stop that arrives
// while EmitPicture waits is caught there.
void CVideo::SPlayback::Run() {
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    while (packet && frame) {
        {
            std::lock_guard lock(mutex);
            if (stopping) break;
        }
        if (av_read_frame(format, packet) < 0) {
            // The end (or an unreadable rest): what the decoders hold comes out.
            Decode(video, nullptr, frame);
            if (audio) Decode(audio, nullptr, frame);
            break;
        }
        // Packets of other streams are dropped, and so are audio packets once EmitSound has set
        // audioStream to -1.
        if (packet->stream_index == videoStream) {
            Decode(video, packet, frame);
        } else if (packet->stream_index == audioStream) {
            Decode(audio, packet, frame);
        }
        av_packet_unref(packet);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    // ended is set and announced under the lock so an Update waiting for a picture wakes and sees
    // the end.
    std::lock_guard lock(mutex);
    ended = true;
    wake.notify_all();
}

// A null packet makes the decoder drain. A failed send is ignored only in that case, so the frames
// it still holds come out in the loop.
void CVideo::SPlayback::Decode(AVCodecContext* context, const AVPacket* packet, AVFrame* frame) {
    // A packet the decoder refuses is passed over.
    if (avcodec_send_packet(context, packet) < 0 && packet) return;
    // Takes every frame the packet completed. The loop ends when the decoder needs more input, is
    // drained, or fails.
    while (avcodec_receive_frame(context, frame) == 0) {
        if (context == video) {
            EmitPicture(frame);
        } else {
            EmitSound(frame);
        }
        av_frame_unref(frame);
    }
}

void CVideo::SPlayback::EmitPicture(AVFrame* frame) {
    // Each frame is checked, since the picture size can change within a stream.
    if (frame->width <= 0 || frame->height <= 0 || frame->width > kMaxMovieSide || frame->height > kMaxMovieSide) {
        return;
    }
    const AVStream* stream = format->streams[videoStream];
    // For example, time_base 1/90000 and a pts 180000 past start_time give 2000 ms. A picture
    // without a time stamp gets nextPts instead.
    int64_t pts = frame->best_effort_timestamp;
    int64_t ms;
    if (pts == AV_NOPTS_VALUE) {
        ms = nextPts;
    } else {
        if (stream->start_time != AV_NOPTS_VALUE) pts -= stream->start_time;
        ms = av_rescale_q(pts, stream->time_base, AVRational{1, 1000});
    }
    nextPts = ms + frameMs;
    // The cached context is reused while the source size and pixel format stay the same and
    // rebuilt when they change. Its output is always the fitted size in BGRA, so scaling into the
    // letter box happens here.
    scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format), fitted.width,
                                  fitted.height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler) return;
    SPicture picture;
    picture.ms = ms;
    {
        // A buffer Update has finished with is reused, so in steady state the resize below
        // allocates nothing.
        std::lock_guard lock(mutex);
        if (!spare.empty()) {
            picture.pixels = std::move(spare.back());
            spare.pop_back();
        }
    }
    picture.pixels.resize(size_t(fitted.width) * size_t(fitted.height) * 4);
    uint8_t* planes[4] = {picture.pixels.data(), nullptr, nullptr, nullptr};
    int strides[4] = {fitted.width * 4, 0, 0, 0};
    // Scaling runs outside the lock so Update is not held behind it.
    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
    std::unique_lock lock(mutex);
    // Back-pressure: with kQueuedPictures pictures queued, the thread waits until Update takes
    // one. On stop, the converted picture is discarded.
    wake.wait(lock, [this] { return pictures.size() < kQueuedPictures || stopping; });
    if (stopping) return;
    pictures.push_back(std::move(picture));
    wake.notify_all();
}

void CVideo::SPlayback::EmitSound(AVFrame* frame) {
    // The resampler is built from the first decoded sound frame, converting its layout, sample
    // format and rate to interleaved 16-bit stereo at the device rate.
    if (!resampler) {
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, IAudioDevice::kSampleRate, &frame->ch_layout,
                                AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr) < 0 ||
            swr_init(resampler) < 0) {
            swr_free(&resampler);
            audioStream = -1;  // the movie goes on silently
            return;
        }
    }
    // An upper bound on output frames for this input, including what the resampler still buffers;
    // each frame is two int16 samples.
    const int capacity = swr_get_out_samples(resampler, frame->nb_samples);
    if (capacity <= 0) return;
    std::vector<int16_t> converted(size_t(capacity) * 2);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(converted.data())};
    const int frames = swr_convert(resampler, out, capacity, const_cast<const uint8_t**>(frame->extended_data),
                                   frame->nb_samples);
    if (frames <= 0) return;
    std::lock_guard lock(mutex);
    // sound.size() / 2 is the number of queued frames. A chunk that would pass kMaxQueuedSound is
    // dropped whole, not trimmed.
    if (sound.size() / 2 + size_t(frames) > kMaxQueuedSound) return;
    sound.insert(sound.end(), converted.begin(), converted.begin() + ptrdiff_t(frames) * 2);
}

CVideo::CVideo(std::shared_ptr<CAudioMixer> mixer) : m_mixer(std::move(mixer)) {}

CVideo::~CVideo() { Stop(); }

// Returns true on failure. Stop comes first so the previous movie's thread is joined before a new
// one starts. The thread is started last, once every field it reads is set.
bool CVideo::Play(std::unique_ptr<CFile> file, int volume, int width, int height) {
    Stop();
    if (!file) return true;
    // A file that is not a movie is reported by the engine once, not by the
    // library line by line on stderr.
    av_log_set_level(AV_LOG_QUIET);
    auto playback = std::make_unique<SPlayback>();
    playback->file = std::move(file);
    if (playback->Open(width, height)) return true;
    playback->display = std::make_shared<CSurface>();
    if (playback->display->Create(playback->fitted.width, playback->fitted.height, ISurface::kPixelBits32Opaque, 0)) {
        return true;
    }
    // The surface stays opaque black until the first picture arrives.
    playback->display->Fill(0xFF000000);
    if (m_mixer && playback->audio) {
        playback->voice = m_mixer->AddVoice();
        const int centibels = VolumeCentibels(volume);
        // Centibels become linear gain as 10^(cb ÷ 2000). For example, volume 500 gives −602 and a
        // gain of about 0.5; −10000 and below mutes outright.
        const float gain = centibels <= -10000 ? 0.0f : float(std::pow(10.0, centibels / 2000.0));
        playback->voice->SetGains(gain, gain);
    }
    SPlayback* running = playback.get();
    // The thread holds a raw pointer. m_playback owns the object, and its destructor joins the
    // thread before anything is freed.
    playback->thread = std::thread([running] { running->Run(); });
    m_playback = std::move(playback);
    return false;
}

void CVideo::Stop() {
    if (!m_playback) return;
    // The voice is taken out of the mixer before the playback, and with it the decode thread, is
    // destroyed.
    if (m_playback->voice && m_mixer) m_mixer->RemoveVoice(m_playback->voice);
    m_playback.reset();
}

// True from a successful Play until Stop, which Update also calls at the end of the movie.
bool CVideo::IsPlaying() const { return m_playback != nullptr; }

uint64_t CVideo::ShownPictures() const { return m_playback ? m_playback->shown : 0; }
uint64_t CVideo::DroppedPictures() const { return m_playback ? m_playback->dropped : 0; }

// All queue work happens in one locked block; the sound is written to the voice after it, outside
// the lock.
void CVideo::Update(uint32_t now) {
    if (!m_playback) return;
    SPlayback& play = *m_playback;
    if (!play.started) {
        play.started = true;
        play.startTime = now;
    }
    // Unsigned subtraction keeps a wrap of the 32-bit clock right: a start of 0xFFFFFF00 and a now
    // of 0x100 give 512 ms.
    const int64_t elapsed = int64_t(uint32_t(now - play.startTime));
    int taken = 0;
    bool finished = false;
    {
        std::unique_lock lock(play.mutex);
        for (;;) {
            // Every due picture is copied in turn, so the display ends on the latest, and each one
            // after the first in a call counts as dropped. Its buffer goes to spare and the
            // decoder is woken, since the queue now has room.
            while (!play.pictures.empty() && play.pictures.front().ms <= elapsed) {
                SPicture& picture = play.pictures.front();
                if (taken > 0) ++play.dropped;
                ++taken;
                play.lastPictureMs = picture.ms;
                // Rows of the fitted size, copied into the picture shown.
                const size_t pitch = size_t(play.fitted.width) * 4;
                for (int y = 0; y < play.fitted.height; ++y) {
                    std::memcpy(play.display->GetRow(y), picture.pixels.data() + pitch * size_t(y), pitch);
                }
                play.spare.push_back(std::move(picture.pixels));
                play.pictures.pop_front();
                play.wake.notify_all();
            }
            // The next picture is known to lie ahead, or there is none.
            if (!play.pictures.empty() || play.ended) break;
            // With nothing queued and the decoder still running, the main thread blocks until a
            // picture or the end arrives, so slow decoding does not make a due picture get passed
            // by.
            play.wake.wait(lock);
        }
        if (play.voice) {
            // Only as many frames as the voice has room for are taken; the rest waits for a later
            // Update.
            const size_t frames = std::min<size_t>(play.voice->Free(), play.sound.size() / 2);
            play.soundChunk.assign(play.sound.begin(), play.sound.begin() + ptrdiff_t(frames) * 2);
            play.sound.erase(play.sound.begin(), play.sound.begin() + ptrdiff_t(frames) * 2);
        }
        const bool soundLeft = play.voice && (!play.sound.empty() || play.voice->Played() < play.voice->Written());
        // The movie ends when the decoder is done, the queue is empty, the last picture has had
        // its frameMs, and no sound is queued or unplayed. For example, a last picture at 9960 ms
        // with frameMs 40 ends at elapsed 10000.
        finished = play.ended && play.pictures.empty() && elapsed >= play.lastPictureMs + play.frameMs && !soundLeft;
    }
    // shown counts the Updates that changed the picture; the extra pictures taken in one call are
    // already counted in dropped.
    if (taken > 0) ++play.shown;
    if (play.voice && !play.soundChunk.empty()) {
        play.voice->Write(play.soundChunk.data(), uint32_t(play.soundChunk.size() / 2));
        play.soundChunk.clear();
    }
    // Stop destroys `play`, so nothing may use it after this line.
    if (finished) Stop();
}

// BeginFrame, Clear and Present run even with no movie, so the window is still cleared after Stop.
// The bars around the fitted rectangle show the cleared background.
void CVideo::Render(IGraphicsRenderer& renderer) {
    renderer.BeginFrame();
    renderer.Clear();
    if (m_playback) {
        const TRect<int>& at = m_playback->fitted;
        DrawLayerImage(renderer, PlacedImage(m_playback->display, at.left, at.top), 1.0, ELayerMode::Normal, 0);
    }
    renderer.Present();
}

// For example, 2000 × 1000 in 800 × 600 has aspect 2 ≥ 1.33, so the height is 800 ÷ 2 = 400 and
// the top is (600 − 400) ÷ 2 = 100. 640 × 480 in 1920 × 1080 has 1.33 < 1.78, so the width is 1440
// and the left is 240. Any side ≤ 0 gives an empty rectangle.
TRect<int> CVideo::LetterBox(int pictureWidth, int pictureHeight, int width, int height) {
    if (pictureWidth <= 0 || pictureHeight <= 0 || width <= 0 || height <= 0) return TRect<int>::FromSize(0, 0, 0, 0);
    const float aspect = float(pictureWidth) / float(pictureHeight);
    if (aspect >= float(width) / float(height)) {
        const int fittedHeight = int(float(width) / aspect);
        return TRect<int>::FromSize(0, (height - fittedHeight) / 2, width, fittedHeight);
    }
    const int fittedWidth = int(float(height) * aspect);
    return TRect<int>::FromSize((width - fittedWidth) / 2, 0, fittedWidth, height);
}

int CVideo::VolumeCentibels(int volume) {
    if (volume >= 1000) return 0;
    if (volume <= 0) return -10000;
    // For example, 500 gives 2000 × log10(0.5) = −602.06, plus 0.5 is −601.56, floored to −602.
    return int(std::floor(2000.0 * std::log10(double(volume) / 1000.0) + 0.5));
}

}  // namespace korvane
