// korvane-moviegen: writes the movies of tests and the demo as MJA or Ogg
// Theora files, frames of distinct colours (left and right halves differ).
//
// usage: korvane-moviegen OUT.(mja|ogv) [width=64] [height=48] [rate=30]
//        [frames=8] [alpha=0|1 (MJA alpha planes)] [luma=0|1 (Theora: the
//        alpha levels as grey, a companion file)] [keyframes=64]
//        [sound_ms=0 (Theora: a Vorbis tone of this length)] [freq=441] [amp=12000]
//        [textured=0|1 (a moving pattern over the colours)]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "movie_gen.h"

using namespace korvane::moviegen;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: korvane-moviegen OUT.(mja|ogv) [width=N height=N rate=N frames=N alpha=0|1 "
                             "luma=0|1 keyframes=N sound_ms=N freq=HZ amp=N]\n");
        return 2;
    }
    const std::string out = argv[1];
    SMovie movie;
    int frames = 8;
    bool alpha = false;
    STheoraOptions options;
    double soundMs = 0;
    double frequency = 441;
    int amplitude = 12000;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t equals = arg.find('=');
        if (equals == std::string::npos) {
            std::fprintf(stderr, "korvane-moviegen: expected name=value, got %s\n", arg.c_str());
            return 2;
        }
        const std::string name = arg.substr(0, equals);
        const int value = std::atoi(arg.c_str() + equals + 1);
        if (name == "width") movie.width = value;
        else if (name == "height") movie.height = value;
        else if (name == "rate") movie.rate = value;
        else if (name == "frames") frames = value;
        else if (name == "alpha") alpha = value != 0;
        else if (name == "luma") options.alphaAsLuma = value != 0;
        else if (name == "keyframes") options.keyframeInterval = value;
        else if (name == "sound_ms") soundMs = value;
        else if (name == "freq") frequency = value;
        else if (name == "amp") amplitude = value;
        else if (name == "textured") movie.textured = value != 0;
        else {
            std::fprintf(stderr, "korvane-moviegen: unknown setting %s\n", name.c_str());
            return 2;
        }
    }
    if (movie.width <= 0 || movie.height <= 0 || movie.rate <= 0 || frames <= 0) {
        std::fprintf(stderr, "korvane-moviegen: width, height, rate and frames must be positive\n");
        return 2;
    }
    movie.frames = DistinctFrames(frames);
    const int64_t soundFrames = int64_t(soundMs * options.soundRate / 1000.0);
    for (int64_t i = 0; i < soundFrames; ++i) {
        const auto sample = int16_t(amplitude * std::sin(2.0 * M_PI * frequency * double(i) / options.soundRate));
        options.sound.push_back(sample);
        options.sound.push_back(sample);
    }
    const bool mja = out.size() >= 4 && out.compare(out.size() - 4, 4, ".mja") == 0;
    const std::string bytes = mja ? MjaBytes(movie, alpha) : TheoraBytes(movie, options);
    if (bytes.empty()) {
        std::fprintf(stderr, "korvane-moviegen: the encoder refused these settings\n");
        return 1;
    }
    std::ofstream file(out, std::ios::binary);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    if (!file) {
        std::fprintf(stderr, "korvane-moviegen: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
