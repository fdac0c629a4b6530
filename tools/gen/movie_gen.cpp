// The movie generator: libjpeg for MJA frames, libtheora's encoder and
// libvorbis for Ogg files.
#include "movie_gen.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

namespace korvane::moviegen {
namespace {

// Little-endian, low byte first: 30 is written as 1E 00 00 00.
void AppendU32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(char((value >> (8 * i)) & 0xFF));
}

// An Ogg page is its header bytes followed by its body, and pages appended in order make up the
// file.
void AppendPage(std::string& out, const ogg_page& page) {
    out.append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
}

// Rounds to the nearest integer before clamping, so 255.4 gives 255 and -3.2 gives 0.
uint8_t Clamp(double value) { return uint8_t(std::clamp(std::lround(value), 0L, 255L)); }

// Full-range (JFIF) YCbCr, the inverse of what the player uses.
void ToYCbCr(SColor c, uint8_t& y, uint8_t& cb, uint8_t& cr) {
    // White (255, 255, 255) gives Y 255 and Cb and Cr of 128, because each chroma row's three
    // coefficients sum to zero.
    y = Clamp(0.299 * c.r + 0.587 * c.g + 0.114 * c.b);
    cb = Clamp(128.0 - 0.168736 * c.r - 0.331264 * c.g + 0.5 * c.b);
    cr = Clamp(128.0 + 0.5 * c.r - 0.418688 * c.g - 0.081312 * c.b);
}

// Packs the frame as top-down RGB rows of three bytes a pixel, which is the layout JpegBytes reads
// with 3 components.
std::vector<uint8_t> FramePixels(const SMovie& movie, int index) {
    std::vector<uint8_t> pixels(size_t(movie.width) * size_t(movie.height) * 3);
    for (int y = 0; y < movie.height; ++y) {
        for (int x = 0; x < movie.width; ++x) {
            const SColor c = PixelAt(movie, index, x, y);
            uint8_t* p = &pixels[(size_t(y) * size_t(movie.width) + size_t(x)) * 3];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    }
    return pixels;
}

// The Vorbis side of a multiplexed file.
class CVorbisTrack {
public:
    // The encoder is always stereo at VBR quality 0.4. When its setup fails, Ok is false and the
    // analysis and block states are never initialised, so the destructor clears them only when
    // m_ok is set.
    CVorbisTrack(int rate, int serial) {
        vorbis_info_init(&m_info);
        m_ok = vorbis_encode_init_vbr(&m_info, 2, rate, 0.4f) == 0;
        vorbis_comment_init(&m_comment);
        if (m_ok) {
            vorbis_analysis_init(&m_dsp, &m_info);
            vorbis_block_init(&m_dsp, &m_block);
        }
        ogg_stream_init(&m_stream, serial);
    }
    ~CVorbisTrack() {
        ogg_stream_clear(&m_stream);
        if (m_ok) {
            vorbis_block_clear(&m_block);
            vorbis_dsp_clear(&m_dsp);
        }
        vorbis_comment_clear(&m_comment);
        vorbis_info_clear(&m_info);
    }
    bool Ok() const { return m_ok; }
    // The identification page, then the other headers.
    void Headers(std::string& first, std::string& rest) {
        ogg_packet header, comment, code;
        // The identification packet is flushed on its own, so it alone fills the page that goes to
        // first. The comment and codebook packets share the pages that go to rest.
        vorbis_analysis_headerout(&m_dsp, &m_comment, &header, &comment, &code);
        ogg_page page;
        ogg_stream_packetin(&m_stream, &header);
        while (ogg_stream_flush(&m_stream, &page) != 0) AppendPage(first, page);
        ogg_stream_packetin(&m_stream, &comment);
        ogg_stream_packetin(&m_stream, &code);
        while (ogg_stream_flush(&m_stream, &page) != 0) AppendPage(rest, page);
    }
    // Encodes frames [from, to) of the interleaved stereo samples (none: the end).
    void Write(const std::vector<int16_t>& samples, size_t from, size_t to, std::string& out) {
        if (to > from) {
            // The input is interleaved stereo: frame i takes samples 2i and 2i+1, scaled from
            // 16-bit values to the -1..1 floats the encoder expects.
            float** buffer = vorbis_analysis_buffer(&m_dsp, int(to - from));
            for (size_t i = from; i < to; ++i) {
                buffer[0][i - from] = samples[i * 2] / 32768.0f;
                buffer[1][i - from] = samples[i * 2 + 1] / 32768.0f;
            }
            vorbis_analysis_wrote(&m_dsp, int(to - from));
        } else {
            // Writing zero frames tells the encoder the input has ended, so its remaining blocks
            // and the end-of-stream packet come out in the loop below.
            vorbis_analysis_wrote(&m_dsp, 0);
        }
        while (vorbis_analysis_blockout(&m_dsp, &m_block) == 1) {
            vorbis_analysis(&m_block, nullptr);
            vorbis_bitrate_addblock(&m_block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&m_dsp, &packet) != 0) ogg_stream_packetin(&m_stream, &packet);
        }
        // Flushing rather than waiting for full pages ends a page on every call. The audio of each
        // call therefore lands in out right after the video appended before it.
        ogg_page page;
        while (ogg_stream_flush(&m_stream, &page) != 0) AppendPage(out, page);
    }

private:
    bool m_ok = false;
    vorbis_info m_info;
    vorbis_comment m_comment;
    vorbis_dsp_state m_dsp;
    vorbis_block m_block;
    ogg_stream_state m_stream;
};

}  // namespace

std::vector<SFrame> DistinctFrames(int count) {
    // Saturated colours far apart; the right half takes the next one on.
    static const SColor kColors[] = {{230, 30, 30},  {30, 200, 40},  {40, 60, 230},  {240, 220, 40},
                                     {200, 40, 210}, {40, 210, 220}, {250, 140, 20}, {120, 120, 120}};
    constexpr int kCount = int(sizeof kColors / sizeof kColors[0]);
    std::vector<SFrame> frames;
    // The right half takes the colour three places on, which with eight colours never equals the
    // left. Alpha runs 255, 215, 175, 135, 95, 55, and returns to 255 at frame 6 because 6*40 mod
    // 240 is 0.
    for (int i = 0; i < count; ++i) {
        SFrame frame;
        frame.left = kColors[i % kCount];
        frame.right = kColors[(i + 3) % kCount];
        frame.alpha = uint8_t(255 - (i * 40) % 240);
        frames.push_back(frame);
    }
    return frames;
}

SColor ColorAt(const SMovie& movie, int index, int x) {
    const SFrame& frame = movie.frames[size_t(index)];
    // Columns below width/2 belong to the left half. With width 5 the split falls at 2, so the
    // right half is one column wider.
    return x < movie.width / 2 ? frame.left : frame.right;
}

SColor PixelAt(const SMovie& movie, int index, int x, int y) {
    SColor c = ColorAt(movie, index, x);
    if (!movie.textured) return c;
    // Diagonal waves drifting two pixels a frame, and a little fixed grain.
    const int wave = int(40.0 * std::sin((x + y + 2 * index) * 0.07) + 20.0 * std::sin((x - y) * 0.031));
    // The grain keeps the top four bits of a per-pixel hash (0..15), shifted to -8..7. Unlike the
    // wave, it does not change from frame to frame.
    const int grain = int((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 28) - 8;
    // The same offset goes to all three channels before clamping to 0..255.
    auto shade = [&](uint8_t v) { return uint8_t(std::clamp(int(v) + wave + grain, 0, 255)); };
    return {shade(c.r), shade(c.g), shade(c.b)};
}

std::string JpegBytes(const std::vector<uint8_t>& pixels, int width, int height, int components, int quality) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows the output buffer itself. It is copied into the string and
    // released with free once the compressor is destroyed.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // Rows are read straight out of pixels, so pixels must hold width*height*components bytes
        // in top-down order.
        JSAMPROW row = const_cast<uint8_t*>(&pixels[size_t(info.next_scanline) * size_t(width) * size_t(components)]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

std::string MjaBytes(const SMovie& movie, bool alpha) {
    // Layout: "MJA", one alpha flag byte, and the frame rate as a 32-bit little-endian number.
    // Then, for each frame, a 32-bit length and its JPEG, followed by the length and JPEG of its
    // alpha plane when the flag is set.
    std::string out = "MJA";
    out.push_back(alpha ? 1 : 0);
    AppendU32(out, uint32_t(movie.rate));
    for (int i = 0; i < int(movie.frames.size()); ++i) {
        const std::string color = JpegBytes(FramePixels(movie, i), movie.width, movie.height, 3);
        AppendU32(out, uint32_t(color.size()));
        out += color;
        if (alpha) {
            // The alpha plane is a uniform grey at the frame's alpha level, coded as a
            // one-component JPEG.
            std::vector<uint8_t> grey(size_t(movie.width) * size_t(movie.height), movie.frames[size_t(i)].alpha);
            const std::string plane = JpegBytes(grey, movie.width, movie.height, 1);
            AppendU32(out, uint32_t(plane.size()));
            out += plane;
        }
    }
    return out;
}

std::string TheoraBytes(const SMovie& movie, const STheoraOptions& options) {
    th_info info;
    th_info_init(&info);
    // The coded frame rounds up to a multiple of 16: width 70 gives (70+15)&~15 = 80, while 64
    // stays 64. The pic fields keep the real size at the top-left of the coded frame.
    info.frame_width = uint32_t((movie.width + 15) & ~15);
    info.frame_height = uint32_t((movie.height + 15) & ~15);
    info.pic_width = uint32_t(movie.width);
    info.pic_height = uint32_t(movie.height);
    info.pic_x = 0;
    info.pic_y = 0;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = TH_PF_420;
    info.target_bitrate = 0;
    info.quality = 56;
    info.fps_numerator = uint32_t(movie.rate);
    info.fps_denominator = 1;
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    // The low 6 bits of a granule position count frames since the last key frame (0..63). The
    // forced key frame interval below is raised to at least 1.
    info.keyframe_granule_shift = 6;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    th_info_clear(&info);
    if (!encoder) return {};
    ogg_uint32_t keyframes = ogg_uint32_t(std::max(1, options.keyframeInterval));
    th_encode_ctl(encoder, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &keyframes, sizeof keyframes);

    const bool withSound = !options.sound.empty();
    CVorbisTrack sound(options.soundRate, 0x5644);
    // A failed Vorbis setup only matters when there is sound to write. The track is built either
    // way and cleaned up by its destructor on every return.
    if (withSound && !sound.Ok()) {
        th_encode_free(encoder);
        return {};
    }
    ogg_stream_state stream;
    // Video and audio get two different serial numbers so that a reader can tell the streams
    // apart.
    ogg_stream_init(&stream, 0x5454);
    std::string out;
    std::string laterHeaders;
    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;
    ogg_page page;
    // Beginning-of-stream pages first (Theora's, then Vorbis'), then the
    // remaining headers of both.
    bool first = true;
    // Ogg wants every stream's beginning-of-stream page before any other page. So only the first
    // Theora header page goes straight to out, and the later header pages wait in laterHeaders
    // until the Vorbis first page is in.
    while (th_encode_flushheader(encoder, &comment, &packet) > 0) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_flush(&stream, &page) != 0) AppendPage(first ? out : laterHeaders, page);
        first = false;
    }
    th_comment_clear(&comment);
    if (withSound) sound.Headers(out, laterHeaders);
    out += laterHeaders;

    const int frameWidth = (movie.width + 15) & ~15;
    const int frameHeight = (movie.height + 15) & ~15;
    std::vector<uint8_t> planes[3] = {std::vector<uint8_t>(size_t(frameWidth) * size_t(frameHeight)),
                                      std::vector<uint8_t>(size_t(frameWidth / 2) * size_t(frameHeight / 2)),
                                      std::vector<uint8_t>(size_t(frameWidth / 2) * size_t(frameHeight / 2))};
    const size_t soundFrames = options.sound.size() / 2;
    size_t soundDone = 0;
    const int count = int(movie.frames.size());
    for (int i = 0; i < count; ++i) {
        for (int y = 0; y < frameHeight; ++y) {
            for (int x = 0; x < frameWidth; ++x) {
                // Pixels in the padding past the picture repeat the nearest edge pixel of the
                // picture.
                const SColor c = PixelAt(movie, i, std::min(x, movie.width - 1), std::min(y, movie.height - 1));
                uint8_t luma, cb, cr;
                ToYCbCr(c, luma, cb, cr);
                if (options.alphaAsLuma) luma = movie.frames[size_t(i)].alpha;
                planes[0][size_t(y) * size_t(frameWidth) + size_t(x)] = luma;
                // In 4:2:0, each 2x2 block keeps one chroma sample, taken from its top-left pixel
                // without averaging.
                if ((x & 1) == 0 && (y & 1) == 0) {
                    const size_t at = size_t(y / 2) * size_t(frameWidth / 2) + size_t(x / 2);
                    // With alphaAsLuma, the chroma is held at the neutral 128, so the frame
                    // decodes as plain grey at its alpha level.
                    planes[1][at] = options.alphaAsLuma ? 128 : cb;
                    planes[2][at] = options.alphaAsLuma ? 128 : cr;
                }
            }
        }
        th_ycbcr_buffer buffer;
        buffer[0] = {frameWidth, frameHeight, frameWidth, planes[0].data()};
        buffer[1] = {frameWidth / 2, frameHeight / 2, frameWidth / 2, planes[1].data()};
        buffer[2] = {frameWidth / 2, frameHeight / 2, frameWidth / 2, planes[2].data()};
        // In the packet loop that follows, the last-frame flag of the final frame ends the Theora
        // stream.
        th_encode_ycbcr_in(encoder, buffer);
        while (th_encode_packetout(encoder, i == count - 1, &packet) > 0) ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);
        // The sound of this frame's time goes right after it.
        if (withSound) {
            // Sound up to the end of frame i, capped at the sound's length: at 30 frames a second
            // and 44100 Hz, frame 0 ends at sample frame 1470 and frame 1 at 2940.
            const size_t until = std::min(soundFrames, size_t(int64_t(i + 1) * options.soundRate / movie.rate));
            if (until > soundDone) sound.Write(options.sound, soundDone, until, out);
            soundDone = std::max(soundDone, until);
        }
    }
    if (withSound) {
        // Sound that outlasts the video is written after the last frame. The empty write after it
        // ends the Vorbis stream.
        if (soundFrames > soundDone) sound.Write(options.sound, soundDone, soundFrames, out);
        sound.Write(options.sound, 0, 0, out);
    }
    ogg_stream_clear(&stream);
    th_encode_free(encoder);
    return out;
}

}  // namespace korvane::moviegen
