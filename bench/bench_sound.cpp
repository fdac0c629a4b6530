// Sound: mixing 32 voices (as a multiple of real time), the per-frame refill
// of 32 voices, one frame's rate conversion of 16 voices by our resampler
// beside the library's stream converter, and Vorbis decoding through our
// source beside bare vorbisfile on the same file.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "display/tween_table.h"
#include "fs/file_factory.h"
#include "media/audio_mixer.h"
#include "media/resampler.h"
#include "media/sound_manager.h"
#include "media/vorbis.h"
#include "platform/headless/headless_audio_device.h"
#include "sound_gen.h"

namespace korvane {
namespace {

constexpr int kVoices = 32;
constexpr int kFrame = 44100 / 60;

// 32 looping sounds (a 2 s tone each, `resampled` of them at 22050 Hz and
// converted to the device rate, the others at 44100 Hz) playing through a
// headless device.
struct SVoiceRig {
    std::string folder = std::filesystem::temp_directory_path() / "korvane_bench_sound";
    CHeadlessAudioDevice device;
    std::shared_ptr<CAudioMixer> mixer = std::make_shared<CAudioMixer>(&device);
    std::unique_ptr<CSoundManager> manager;

    explicit SVoiceRig(int resampled) {
        std::filesystem::create_directories(folder);
        for (int rate : {44100, 22050}) {
            soundgen::STone tone;
            tone.rate = rate;
            tone.frames = rate * 2;
            const std::string bytes = soundgen::WaveBytes(soundgen::TonePcm(tone), rate, 2);
            std::ofstream(folder + "/tone" + std::to_string(rate) + ".wav", std::ios::binary) << bytes;
        }
        manager = std::make_unique<CSoundManager>(mixer, std::make_shared<CSoundLoaders>(std::make_shared<CFileFactory>()));
        for (int i = 0; i < kVoices; ++i) {
            const int handle = manager->Load(folder + "/tone" + (i < resampled ? "22050" : "44100") + ".wav");
            manager->SetGain(handle, CSoundManager::kGainTag, 100, 0);
            manager->Play(handle, 0, true);
        }
    }
    ~SVoiceRig() {
        manager.reset();
        std::filesystem::remove_all(folder);
    }
};

// One frame of sound work: refill 32 voices, then mix 1/60 s. The argument
// is how many of them are resampled.
void BM_Mix32Voices(benchmark::State& state) {
    SVoiceRig rig(int(state.range(0)));
    uint32_t now = 0;
    for (auto _ : state) {
        rig.manager->Update(now += 16);
        rig.device.MixFrames(kFrame);
    }
    // Seconds of sound produced per second of work.
    state.counters["realtime_x"] = benchmark::Counter(double(kFrame) / 44100.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Mix32Voices)->Arg(16)->Arg(0)->Unit(benchmark::kMicrosecond);

// The mix alone: the voices are topped up (not timed), then 1/60 s is mixed.
void BM_MixOnly32Voices(benchmark::State& state) {
    SVoiceRig rig(16);
    uint32_t now = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rig.manager->Update(now += 16);
        state.ResumeTiming();
        rig.device.MixFrames(kFrame);
    }
    state.counters["realtime_x"] = benchmark::Counter(double(kFrame) / 44100.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MixOnly32Voices)->Unit(benchmark::kMicrosecond);

// The refill alone: the device plays a frame (not timed), then 32 voices are topped up.
void BM_Refill32Voices(benchmark::State& state) {
    SVoiceRig rig(int(state.range(0)));
    uint32_t now = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rig.device.MixFrames(kFrame);
        state.ResumeTiming();
        rig.manager->Update(now += 16);
    }
}
BENCHMARK(BM_Refill32Voices)->Arg(16)->Arg(0)->Unit(benchmark::kMicrosecond);

// One frame's rate conversion of 16 voices of 22050 Hz stereo: 367 or 368
// source frames in, 735 frames at 44100 Hz out, per voice. Our resampler
// beside the library's stream converter it replaces, on the same input.
constexpr int kResampledVoices = 16;

const std::vector<int16_t>& HalfRateTone() {
    static const std::vector<int16_t> samples = [] {
        soundgen::STone tone;
        tone.rate = 22050;
        tone.frames = 22050;
        return soundgen::TonePcm(tone);
    }();
    return samples;
}

// Source frames of 22050 Hz that frame `frame` of 60 per second takes.
int SourceFramesOf(uint64_t frame) { return int((frame + 1) * 22050 / 60 - frame * 22050 / 60); }

void BM_ResampleFrameOurs(benchmark::State& state) {
    std::vector<std::unique_ptr<CResampler>> voices;
    for (int i = 0; i < kResampledVoices; ++i) voices.push_back(std::make_unique<CResampler>(2, 16, 22050, 44100));
    const auto& tone = HalfRateTone();
    std::vector<int16_t> out(size_t(kFrame) * 2 * 2);
    uint64_t frame = 0;
    size_t offset = 0;
    for (auto _ : state) {
        const int source = SourceFramesOf(frame++);
        if (offset + size_t(source) * 2 > tone.size()) offset = 0;
        for (auto& voice : voices) {
            voice->Put(reinterpret_cast<const uint8_t*>(tone.data() + offset), size_t(source) * 4);
            benchmark::DoNotOptimize(voice->Get(out.data(), uint32_t(kFrame * 2)));
        }
        offset += size_t(source) * 2;
    }
}
BENCHMARK(BM_ResampleFrameOurs)->Unit(benchmark::kMicrosecond);

void BM_ResampleFrameLibraryStream(benchmark::State& state) {
    std::vector<SDL_AudioStream*> voices;
    for (int i = 0; i < kResampledVoices; ++i) {
        voices.push_back(SDL_NewAudioStream(AUDIO_S16LSB, 2, 22050, AUDIO_S16SYS, 2, 44100));
    }
    const auto& tone = HalfRateTone();
    std::vector<int16_t> out(size_t(kFrame) * 2 * 2);
    uint64_t frame = 0;
    size_t offset = 0;
    for (auto _ : state) {
        const int source = SourceFramesOf(frame++);
        if (offset + size_t(source) * 2 > tone.size()) offset = 0;
        for (SDL_AudioStream* voice : voices) {
            SDL_AudioStreamPut(voice, tone.data() + offset, source * 4);
            benchmark::DoNotOptimize(SDL_AudioStreamGet(voice, out.data(), int(out.size() * sizeof(int16_t))));
        }
        offset += size_t(source) * 2;
    }
    for (SDL_AudioStream* voice : voices) SDL_FreeAudioStream(voice);
}
BENCHMARK(BM_ResampleFrameLibraryStream)->Unit(benchmark::kMicrosecond);

const std::string& TenSecondsOfVorbis() {
    static const std::string bytes = [] {
        soundgen::STone tone;
        tone.frames = 44100 * 10;
        return soundgen::VorbisBytes(soundgen::TonePcm(tone), 44100, 2);
    }();
    return bytes;
}

void BM_VorbisThroughOurSource(benchmark::State& state) {
    std::vector<char> buffer(16384);
    TenSecondsOfVorbis();  // encoded once, outside the timing
    for (auto _ : state) {
        CVorbis vorbis;
        vorbis.OpenMemory(TenSecondsOfVorbis());
        while (vorbis.Read(buffer.data(), buffer.size()) > 0) {}
    }
}
BENCHMARK(BM_VorbisThroughOurSource)->Unit(benchmark::kMillisecond);

struct SBareMemory {
    const std::string* bytes;
    size_t position = 0;
};

void BM_VorbisBareVorbisfile(benchmark::State& state) {
    std::vector<char> buffer(16384);
    const ov_callbacks callbacks = {
        [](void* out, size_t size, size_t count, void* source) -> size_t {
            auto* memory = static_cast<SBareMemory*>(source);
            const size_t n = std::min(size * count, memory->bytes->size() - memory->position);
            std::memcpy(out, memory->bytes->data() + memory->position, n);
            memory->position += n;
            return size ? n / size : 0;
        },
        [](void* source, ogg_int64_t offset, int whence) -> int {
            auto* memory = static_cast<SBareMemory*>(source);
            const int64_t base = whence == SEEK_CUR ? int64_t(memory->position)
                                 : whence == SEEK_END ? int64_t(memory->bytes->size()) : 0;
            memory->position = size_t(base + offset);
            return 0;
        },
        nullptr,
        [](void* source) -> long { return long(static_cast<SBareMemory*>(source)->position); }};
    for (auto _ : state) {
        // Copying the file mirrors what our source does when it opens.
        std::string copy = TenSecondsOfVorbis();
        SBareMemory memory{&copy};
        OggVorbis_File file;
        ov_open_callbacks(&memory, &file, nullptr, 0, callbacks);
        int link = 0;
        while (ov_read(&file, buffer.data(), int(buffer.size()), 0, 2, 1, &link) > 0) {}
        ov_clear(&file);
    }
}
BENCHMARK(BM_VorbisBareVorbisfile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvane

BENCHMARK_MAIN();
