// The music and effects of the starter game, from our sound generator:
// two looping tunes (a melody over a bass line) and three short effects.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "sound_gen.h"
#include "tool_new_template.h"

namespace korvane {

namespace {

constexpr int kRate = 44100;

// One note: a MIDI key (0: a rest), its start and length in beats.
struct SNote {
    int key;
    double start;
    double beats;
};

double KeyFrequency(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

// Adds the notes into `mix` (mono) at `tempo` beats a minute: a soft tone
// with its octave, a short attack and a decay, so that notes do not click.
void AddNotes(std::vector<double>& mix, const std::vector<SNote>& notes, double tempo, double level) {
    const double secondsPerBeat = 60.0 / tempo;
    for (const SNote& note : notes) {
        if (note.key == 0) continue;
        const double frequency = KeyFrequency(note.key);
        const auto first = size_t(note.start * secondsPerBeat * kRate);
        const auto length = size_t(note.beats * secondsPerBeat * kRate);
        for (size_t i = 0; i < length && first + i < mix.size(); ++i) {
            const double t = double(i) / kRate;
            const double attack = std::min(t / 0.01, 1.0);
            const double release = std::min(double(length - i) / (0.03 * kRate), 1.0);
            const double envelope = attack * release * std::exp(-2.2 * t);
            const double phase = 2.0 * std::numbers::pi * frequency * t;
            mix[first + i] += level * envelope * (std::sin(phase) + 0.25 * std::sin(2 * phase));
        }
    }
}

std::vector<int16_t> ToPcm(const std::vector<double>& mix) {
    std::vector<int16_t> pcm(mix.size());
    std::transform(mix.begin(), mix.end(), pcm.begin(),
                   [](double v) { return int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32000)); });
    return pcm;
}

// A tune of `bars` bars of four beats: the melody, one note per entry of
// `melody` (a beat each, 0 a rest), over the bass notes, one per bar.
std::vector<int16_t> Tune(const std::vector<int>& melody, const std::vector<int>& bass, double tempo) {
    const double beats = double(std::max(melody.size(), bass.size() * 4));
    std::vector<double> mix(size_t(beats * 60.0 / tempo * kRate), 0.0);
    std::vector<SNote> lead;
    for (size_t i = 0; i < melody.size(); ++i) lead.push_back({melody[i], double(i), 1.0});
    std::vector<SNote> low;
    for (size_t i = 0; i < bass.size(); ++i) {
        for (int beat = 0; beat < 4; beat += 2) low.push_back({bass[i], double(i * 4 + size_t(beat)), 2.0});
    }
    AddNotes(mix, lead, tempo, 0.32);
    AddNotes(mix, low, tempo, 0.22);
    return ToPcm(mix);
}

std::vector<int16_t> Effect(const std::vector<SNote>& notes, double seconds) {
    std::vector<double> mix(size_t(seconds * kRate), 0.0);
    AddNotes(mix, notes, 60.0, 0.5);
    return ToPcm(mix);
}

}  // namespace

std::string WriteTemplateSounds(const std::filesystem::path& soundFolder) {
    struct SSound {
        const char* name;
        std::vector<int16_t> pcm;
    };
    const SSound sounds[] = {
        // C major, I–vi–IV–V, calm: the title.
        {"bgm_title.ogg", Tune({72, 76, 79, 76, 72, 0, 74, 76, 69, 72, 76, 72, 69, 0, 71, 72,
                                65, 69, 72, 69, 77, 76, 74, 72, 67, 71, 74, 71, 79, 77, 76, 74},
                               {48, 45, 41, 43}, 96)},
        // F major, brighter: the story.
        {"bgm_story.ogg", Tune({77, 0, 81, 79, 77, 76, 74, 0, 74, 77, 81, 84, 82, 81, 79, 0,
                                79, 0, 82, 81, 79, 77, 76, 74, 72, 76, 79, 77, 76, 74, 77, 0},
                               {41, 50, 46, 48}, 108)},
        {"se_click.ogg", Effect({{88, 0.0, 0.06}}, 0.12)},
        {"se_select.ogg", Effect({{84, 0.0, 0.12}, {91, 0.08, 0.3}}, 0.45)},
        {"se_save.ogg", Effect({{79, 0.0, 0.1}, {84, 0.09, 0.1}, {88, 0.18, 0.3}}, 0.55)},
    };
    for (const SSound& sound : sounds) {
        const std::string bytes = soundgen::VorbisBytes(sound.pcm, kRate, 1, 0.2f);
        const std::filesystem::path path = soundFolder / sound.name;
        if (bytes.empty()) return path.string() + ": the encoder refused the sound";
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        out.close();
        if (!out) return path.string() + ": cannot be written";
    }
    return {};
}

}  // namespace korvane
