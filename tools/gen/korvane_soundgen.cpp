// korvane-soundgen: writes the tones of tests and the demo as WAVE or Ogg Vorbis files.
//
// usage: korvane-soundgen OUT.(wav|ogg) [rate=44100] [channels=2] [ms=1000]
//        [freq=441] [amp=16000] [bits=16] [quality=0.4] [then freq=... ms=... (more parts)]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "sound_gen.h"

using namespace korvane::soundgen;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: korvane-soundgen OUT.(wav|ogg) [rate=N channels=N ms=N freq=HZ amp=N bits=8|16 quality=Q] [then ...]\n");
        return 2;
    }
    const std::string out = argv[1];
    STone tone;
    int bits = 16;
    double ms = 1000;
    float quality = 0.4f;
    std::vector<std::vector<int16_t>> parts;
    // Turns the settings in effect into one part, rounding ms to the nearest frame count: ms=250
    // at rate 44100 gives 11025 frames. The tone is never reset, so each part starts from the
    // settings of the part before it.
    auto flush = [&] {
        tone.frames = int64_t(ms * tone.rate / 1000.0 + 0.5);
        parts.push_back(TonePcm(tone));
    };
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // A "then" closes the part described so far. The last part is always closed after the
        // loop, whatever the final argument is.
        if (arg == "then") {
            flush();
            continue;
        }
        const size_t equals = arg.find('=');
        if (equals == std::string::npos) {
            std::fprintf(stderr, "korvane-soundgen: expected name=value, got %s\n", arg.c_str());
            return 2;
        }
        const std::string name = arg.substr(0, equals);
        const double value = std::atof(arg.c_str() + equals + 1);
        // Each value is parsed as a double and truncated where an int is stored. A value that is
        // not a number reads as 0.
        if (name == "rate") tone.rate = int(value);
        else if (name == "channels") tone.channels = int(value);
        else if (name == "ms") ms = value;
        else if (name == "freq") tone.frequency = value;
        else if (name == "amp") tone.amplitude = int(value);
        else if (name == "bits") bits = int(value);
        else if (name == "quality") quality = float(value);
        else {
            std::fprintf(stderr, "korvane-soundgen: unknown setting %s\n", name.c_str());
            return 2;
        }
    }
    flush();
    const std::vector<int16_t> samples = Concatenate(parts);
    // Only a lowercase ".ogg" ending selects Vorbis; any other name gets WAVE. The whole file
    // takes the rate and channel count in effect after the last argument, whatever earlier parts
    // used.
    const bool vorbis = out.size() > 4 && out.compare(out.size() - 4, 4, ".ogg") == 0;
    const std::string bytes =
        vorbis ? VorbisBytes(samples, tone.rate, tone.channels, quality) : WaveBytes(samples, tone.rate, tone.channels, bits);
    if (bytes.empty()) {
        std::fprintf(stderr, "korvane-soundgen: the encoder refused these settings\n");
        return 1;
    }
    std::ofstream file(out, std::ios::binary);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    return file ? 0 : 1;
}
