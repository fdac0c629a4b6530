// Our own generator of test and demo sounds: tones as PCM, WAVE and Ogg Vorbis bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::soundgen {

// One tone: `frames` sample frames of a sine at `frequency` Hz with peak
// `amplitude` (0..32767), the same in every channel, no fades at the ends
// (tests measure exact lengths). `frequency` 0 gives a constant level of
// `amplitude`, useful to measure gains sample by sample.
struct STone {
    int rate = 44100;
    int channels = 2;
    int64_t frames = 44100;
    double frequency = 441.0;
    int amplitude = 16000;
};

// Interleaved 16-bit samples of the tone.
std::vector<int16_t> TonePcm(const STone& tone);
// Several parts one after another (a melody for the demo).
std::vector<int16_t> Concatenate(const std::vector<std::vector<int16_t>>& parts);

// A RIFF WAVE file of 16-bit PCM (or 8-bit unsigned when `bits` is 8, each
// sample taken from the high byte).
std::string WaveBytes(const std::vector<int16_t>& samples, int rate, int channels, int bits = 16);
// An Ogg Vorbis file of the samples at VBR `quality` (-0.1..1.0); empty when
// the encoder refuses the parameters.
std::string VorbisBytes(const std::vector<int16_t>& samples, int rate, int channels, float quality = 0.4f);

}  // namespace korvane::soundgen
