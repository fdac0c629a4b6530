// Our own generator of test and demo sounds.
#include "sound_gen.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace korvane::soundgen {

namespace {

// Writes the low `bytes` bytes of value, least significant first, as RIFF fields are stored.
void PutLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(char(uint8_t(value >> (8 * i))));
}

void AppendPage(std::string& out, const ogg_page& page) {
    out.append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
}

}  // namespace

std::vector<int16_t> TonePcm(const STone& tone) {
    std::vector<int16_t> samples;
    samples.reserve(size_t(tone.frames * tone.channels));
    for (int64_t frame = 0; frame < tone.frames; ++frame) {
        double value = tone.amplitude;
        // With frequency 0 the sine is skipped and every sample equals the amplitude. At rate
        // 44100 and 441 Hz one period is 100 frames.
        if (tone.frequency > 0) value *= std::sin(2.0 * std::numbers::pi * tone.frequency * double(frame) / tone.rate);
        const auto sample = int16_t(std::lround(value));
        // Each frame repeats the same rounded sample once per channel, giving interleaved frames
        // whose channels are identical.
        for (int channel = 0; channel < tone.channels; ++channel) samples.push_back(sample);
    }
    return samples;
}

std::vector<int16_t> Concatenate(const std::vector<std::vector<int16_t>>& parts) {
    std::vector<int16_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::string WaveBytes(const std::vector<int16_t>& samples, int rate, int channels, int bits) {
    const uint32_t bytesPerSample = bits == 8 ? 1 : 2;
    const uint32_t dataBytes = uint32_t(samples.size()) * bytesPerSample;
    const uint32_t blockAlign = uint32_t(channels) * bytesPerSample;
    std::string out = "RIFF";
    // The RIFF size counts everything after its own field: 4 bytes of "WAVE", 24 of the fmt chunk,
    // 8 of the data header, then the data and its pad byte. For example, 3 mono 8-bit samples give
    // 36 + 3 + 1 = 40.
    PutLe(out, 36 + dataBytes + (dataBytes & 1), 4);
    out += "WAVEfmt ";
    PutLe(out, 16, 4);
    // Format tag 1 is integer PCM. The byte rate below is rate times block align: 44100 * 4 =
    // 176400 for 16-bit stereo.
    PutLe(out, 1, 2);
    PutLe(out, uint32_t(channels), 2);
    PutLe(out, uint32_t(rate), 4);
    PutLe(out, uint32_t(rate) * blockAlign, 4);
    PutLe(out, blockAlign, 2);
    PutLe(out, uint32_t(bits), 2);
    out += "data";
    PutLe(out, dataBytes, 4);
    for (int16_t sample : samples) {
        // 8-bit WAVE is unsigned. Flipping the sign bit of the high byte maps -32768 to 0, 0 to
        // 128 and 32767 to 255.
        if (bits == 8) out.push_back(char(uint8_t((uint16_t(sample) >> 8) ^ 0x80)));
        else PutLe(out, uint16_t(sample), 2);
    }
    if (dataBytes & 1) out.push_back('\0');  // the pad byte of an odd-sized chunk
    return out;
}

std::string VorbisBytes(const std::vector<int16_t>& samples, int rate, int channels, float quality) {
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        return {};
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "korvane-soundgen");
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x4b56);  // any serial: one stream per file

    std::string out;
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    // All three header packets are flushed before any audio, so the audio starts on a page of its
    // own.
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);

    // A trailing partial frame, left when samples is not a multiple of channels, is dropped.
    const int64_t frames = int64_t(samples.size()) / channels;
    constexpr int64_t kBlock = 1024;
    bool done = false;
    for (int64_t start = 0; !done;) {
        // Samples go in as blocks of up to 1024 frames. Once all are in, a zero-length write marks
        // the end; with no samples at all, that happens on the first pass.
        const int64_t count = std::min(kBlock, frames - start);
        if (count <= 0) {
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, int(count));
            for (int64_t i = 0; i < count; ++i) {
                for (int channel = 0; channel < channels; ++channel) {
                    buffer[channel][i] = samples[size_t((start + i) * channels + channel)] / 32768.0f;
                }
            }
            vorbis_analysis_wrote(&dsp, int(count));
            start += count;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                // pageout emits only filled pages, so audio pages come out as they fill. The loop
                // ends once the end-of-stream page appears or the end has been signalled and
                // drained.
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    AppendPage(out, page);
                    if (ogg_page_eos(&page)) done = true;
                }
            }
        }
        if (count <= 0) done = true;
    }
    while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

}  // namespace korvane::soundgen
