// The FFmpeg functions the movie player calls, loaded from the libraries on
// their first call instead of at program start.
//
// FFmpeg's libraries need about 130 further shared libraries (codecs,
// network and container libraries); linked to the program they cost every
// start a tenth of a second and some 28 MB before the first picture, though
// most games never play a movie FFmpeg has to decode. Each function below
// has the signature of its declaration in the FFmpeg headers (the compiler
// refuses a C function declared twice with other parameters), looks up the
// real one once (thread-safe: movies decode on their own threads) and calls
// it. Where the libraries cannot be loaded every call fails the way the
// library reports failure (null, a negative error code, nothing done), so
// the player refuses the movie as it refuses a broken file.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace korvane {
namespace {

// The libraries by the major version of the headers built against, in an
// order where each one's own FFmpeg dependencies come first.
class CFfmpegLibraries {
public:
    CFfmpegLibraries() {
        const std::string names[] = {
            "libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR),
            "libswresample.so." + std::to_string(LIBSWRESAMPLE_VERSION_MAJOR),
            "libswscale.so." + std::to_string(LIBSWSCALE_VERSION_MAJOR),
            "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR),
            "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR),
        };
        for (size_t i = 0; i < kCount; ++i) {
            m_handles[i] = dlopen(names[i].c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!m_handles[i]) {
                const char* reason = dlerror();
                std::fprintf(stderr, "korvane: %s cannot be loaded (%s): only Theora movies can play\n",
                             names[i].c_str(), reason ? reason : "unknown reason");
            }
        }
    }
    CFfmpegLibraries(const CFfmpegLibraries&) = delete;
    CFfmpegLibraries& operator=(const CFfmpegLibraries&) = delete;
    // The libraries stay loaded to the end of the process: decoder threads
    // may still be inside them while static objects are destroyed.

    void* Find(const char* name) const {
        for (void* handle : m_handles) {
            if (!handle) continue;
            if (void* symbol = dlsym(handle, name)) return symbol;
        }
        return nullptr;
    }

private:
    static constexpr size_t kCount = 5;
    void* m_handles[kCount] = {};
};

const CFfmpegLibraries& Libraries() {
    static const CFfmpegLibraries libraries;
    return libraries;
}

template <class FFunction>
FFunction Resolve(const char* name) {
    void* symbol = Libraries().Find(name);
    if (!symbol && Libraries().Find("av_version_info")) {
        std::fprintf(stderr, "korvane: the FFmpeg libraries have no %s\n", name);
    }
    return reinterpret_cast<FFunction>(symbol);
}

constexpr int kUnavailable = AVERROR(ENOSYS);

}  // namespace
}  // namespace korvane

// One function with a result: `failed` is returned when it cannot be found.
#define KORVANE_ON_DEMAND(result, name, parameters, arguments, failed)                               \
    extern "C" result name parameters {                                                              \
        static const auto real = korvane::Resolve<decltype(&::name)>(#name);                         \
        return real ? real arguments : failed;                                                       \
    }
// One function without a result: nothing happens when it cannot be found.
#define KORVANE_ON_DEMAND_VOID(name, parameters, arguments)                                          \
    extern "C" void name parameters {                                                                \
        static const auto real = korvane::Resolve<decltype(&::name)>(#name);                         \
        if (real) real arguments;                                                                    \
    }

using korvane::kUnavailable;

// libavutil
KORVANE_ON_DEMAND(AVFrame*, av_frame_alloc, (void), (), nullptr)
KORVANE_ON_DEMAND_VOID(av_frame_free, (AVFrame** frame), (frame))
KORVANE_ON_DEMAND_VOID(av_frame_unref, (AVFrame* frame), (frame))
KORVANE_ON_DEMAND_VOID(av_free, (void* ptr), (ptr))
KORVANE_ON_DEMAND_VOID(av_freep, (void* ptr), (ptr))
KORVANE_ON_DEMAND(void*, av_malloc, (size_t size), (size), nullptr)
KORVANE_ON_DEMAND(char*, av_strdup, (const char* s), (s), nullptr)
KORVANE_ON_DEMAND_VOID(av_log_set_level, (int level), (level))
KORVANE_ON_DEMAND(int64_t, av_rescale, (int64_t a, int64_t b, int64_t c), (a, b, c), 0)
KORVANE_ON_DEMAND(int64_t, av_rescale_q, (int64_t a, AVRational bq, AVRational cq), (a, bq, cq), 0)

// libavcodec
KORVANE_ON_DEMAND(AVPacket*, av_packet_alloc, (void), (), nullptr)
KORVANE_ON_DEMAND_VOID(av_packet_free, (AVPacket** pkt), (pkt))
KORVANE_ON_DEMAND_VOID(av_packet_unref, (AVPacket* pkt), (pkt))
KORVANE_ON_DEMAND(AVCodecContext*, avcodec_alloc_context3, (const AVCodec* codec), (codec), nullptr)
KORVANE_ON_DEMAND(const AVCodec*, avcodec_find_decoder, (enum AVCodecID id), (id), nullptr)
KORVANE_ON_DEMAND_VOID(avcodec_free_context, (AVCodecContext** avctx), (avctx))
KORVANE_ON_DEMAND(int, avcodec_open2, (AVCodecContext* avctx, const AVCodec* codec, AVDictionary** options),
                  (avctx, codec, options), kUnavailable)
KORVANE_ON_DEMAND(int, avcodec_parameters_to_context, (AVCodecContext* codec, const AVCodecParameters* par),
                  (codec, par), kUnavailable)
KORVANE_ON_DEMAND(int, avcodec_receive_frame, (AVCodecContext* avctx, AVFrame* frame), (avctx, frame),
                  kUnavailable)
KORVANE_ON_DEMAND(int, avcodec_send_packet, (AVCodecContext* avctx, const AVPacket* avpkt), (avctx, avpkt),
                  kUnavailable)

// libavformat
KORVANE_ON_DEMAND(int, av_find_best_stream,
                  (AVFormatContext* ic, enum AVMediaType type, int wanted_stream_nb, int related_stream,
                   const AVCodec** decoder_ret, int flags),
                  (ic, type, wanted_stream_nb, related_stream, decoder_ret, flags), kUnavailable)
KORVANE_ON_DEMAND(AVRational, av_guess_frame_rate, (AVFormatContext* ctx, AVStream* stream, AVFrame* frame),
                  (ctx, stream, frame), (AVRational{0, 1}))
KORVANE_ON_DEMAND(int, av_read_frame, (AVFormatContext* s, AVPacket* pkt), (s, pkt), kUnavailable)
KORVANE_ON_DEMAND(AVFormatContext*, avformat_alloc_context, (void), (), nullptr)
KORVANE_ON_DEMAND_VOID(avformat_close_input, (AVFormatContext** s), (s))
KORVANE_ON_DEMAND(int, avformat_find_stream_info, (AVFormatContext* ic, AVDictionary** options), (ic, options),
                  kUnavailable)
KORVANE_ON_DEMAND(int, avformat_open_input,
                  (AVFormatContext** ps, const char* url, const AVInputFormat* fmt, AVDictionary** options),
                  (ps, url, fmt, options), kUnavailable)
KORVANE_ON_DEMAND(AVIOContext*, avio_alloc_context,
                  (unsigned char* buffer, int buffer_size, int write_flag, void* opaque,
                   int (*read_packet)(void* opaque, uint8_t* buf, int buf_size),
                   int (*write_packet)(void* opaque, uint8_t* buf, int buf_size),
                   int64_t (*seek)(void* opaque, int64_t offset, int whence)),
                  (buffer, buffer_size, write_flag, opaque, read_packet, write_packet, seek), nullptr)
KORVANE_ON_DEMAND_VOID(avio_context_free, (AVIOContext** s), (s))

// libswresample
KORVANE_ON_DEMAND(int, swr_alloc_set_opts2,
                  (struct SwrContext** ps, AVChannelLayout* out_ch_layout, enum AVSampleFormat out_sample_fmt,
                   int out_sample_rate, AVChannelLayout* in_ch_layout, enum AVSampleFormat in_sample_fmt,
                   int in_sample_rate, int log_offset, void* log_ctx),
                  (ps, out_ch_layout, out_sample_fmt, out_sample_rate, in_ch_layout, in_sample_fmt, in_sample_rate,
                   log_offset, log_ctx),
                  kUnavailable)
KORVANE_ON_DEMAND(int, swr_convert,
                  (struct SwrContext* s, uint8_t** out, int out_count, const uint8_t** in, int in_count),
                  (s, out, out_count, in, in_count), kUnavailable)
KORVANE_ON_DEMAND_VOID(swr_free, (struct SwrContext** s), (s))
KORVANE_ON_DEMAND(int, swr_get_out_samples, (struct SwrContext* s, int in_samples), (s, in_samples), kUnavailable)
KORVANE_ON_DEMAND(int, swr_init, (struct SwrContext* s), (s), kUnavailable)

// libswscale
KORVANE_ON_DEMAND_VOID(sws_freeContext, (struct SwsContext* swsContext), (swsContext))
KORVANE_ON_DEMAND(struct SwsContext*, sws_getCachedContext,
                  (struct SwsContext* context, int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH,
                   enum AVPixelFormat dstFormat, int flags, SwsFilter* srcFilter, SwsFilter* dstFilter,
                   const double* param),
                  (context, srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param), nullptr)
KORVANE_ON_DEMAND(int, sws_scale,
                  (struct SwsContext* c, const uint8_t* const srcSlice[], const int srcStride[], int srcSliceY,
                   int srcSliceH, uint8_t* const dst[], const int dstStride[]),
                  (c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride), kUnavailable)
