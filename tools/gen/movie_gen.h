// Our own generator of test and demo movies: frames of known colours as MJA
// files (JPEG frames, optional alpha planes) and Ogg Theora files, with an
// optional Vorbis sound track for the full-window player.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::moviegen {

struct SColor {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    bool operator==(const SColor&) const = default;
};

// One frame: the left half in `left`, the right half in `right` (so a
// mirrored or shifted picture shows), and an alpha level for the formats
// that carry one.
struct SFrame {
    SColor left;
    SColor right;
    uint8_t alpha = 255;
};

struct SMovie {
    int width = 64;
    int height = 48;
    int rate = 30;  // frames per second
    std::vector<SFrame> frames;
    // A moving pattern over the colours, so that a codec has detail to code
    // (benchmarks); tests keep flat halves.
    bool textured = false;
};

// `count` frames of distinct, well separated colours (frame k differs from
// k − 1 and k + 1 in every half); alpha steps down from 255.
std::vector<SFrame> DistinctFrames(int count);
// The colour frame `index` shows at column x (flat halves).
SColor ColorAt(const SMovie& movie, int index, int x);
// The colour at (x, y) with the pattern of a textured movie.
SColor PixelAt(const SMovie& movie, int index, int x, int y);

// A baseline JPEG of packed RGB (components 3) or grey (components 1) rows.
std::string JpegBytes(const std::vector<uint8_t>& pixels, int width, int height, int components, int quality = 95);
// An MJA file; with `alpha` every frame carries a grey plane of its alpha.
std::string MjaBytes(const SMovie& movie, bool alpha);

struct STheoraOptions {
    int keyframeInterval = 64;  // frames between forced key frames
    bool alphaAsLuma = false;   // encode each frame's alpha as grey (a companion file)
    // Interleaved 16-bit stereo at `soundRate` to add as a Vorbis stream; empty: none.
    std::vector<int16_t> sound;
    int soundRate = 44100;
};
// An Ogg Theora file of the frames (4:2:0, the picture at the top-left of
// the coded frame); empty when the encoder refuses the parameters.
std::string TheoraBytes(const SMovie& movie, const STheoraOptions& options = {});

}  // namespace korvane::moviegen
