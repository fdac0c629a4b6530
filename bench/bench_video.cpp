// Video: a 1280×720 Theora movie in a layer (decode on its thread, colour
// conversion into the surface, drawn by the software renderer) per frame,
// beside bare libtheora decoding of the same bytes; and a 1080p full-window
// movie played for 30 s on the real clock, counting the pictures dropped.
#include <benchmark/benchmark.h>

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "display/animation_clock.h"
#include "gfx/layer_draw.h"
#include "gfx/software_renderer.h"
#include "media/video/theora.h"
#include "media/video/video_player.h"
#include "movie_gen.h"
#include "platform/headless/headless_presenter.h"

namespace korvane {
namespace {

const std::string kFolder = std::filesystem::temp_directory_path() / "korvane_bench_video";

// A textured movie of `frames` frames at 30 a second, made once per size.
const std::string& Movie(int width, int height, int frames) {
    static std::map<std::string, std::string> paths;
    const std::string name = std::to_string(width) + "x" + std::to_string(height) + "_" + std::to_string(frames);
    auto found = paths.find(name);
    if (found != paths.end()) return found->second;
    std::filesystem::create_directories(kFolder);
    const std::string path = kFolder + "/" + name + ".ogv";
    if (!std::filesystem::exists(path)) {
        moviegen::SMovie movie;
        movie.width = width;
        movie.height = height;
        movie.rate = 30;
        movie.textured = true;
        movie.frames = moviegen::DistinctFrames(frames);
        const std::string bytes = moviegen::TheoraBytes(movie, {.keyframeInterval = 30});
        std::ofstream(path, std::ios::binary) << bytes;
    }
    return paths[name] = path;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One movie frame per iteration: Advance with the clock one frame on shows
// the picture decoded meanwhile and asks for the next; then the layer's
// surface is drawn into a 1280×720 frame and presented.
void BM_TheoraLayerFrame(benchmark::State& state) {
    auto file = std::make_shared<CFile>();
    if (file->Open(Movie(1280, 720, 60))) {
        state.SkipWithError("no movie");
        return;
    }
    auto surface = std::make_shared<CSurface>();
    CTheora theora;
    if (theora.Open(surface, file, true)) {
        state.SkipWithError("open failed");
        return;
    }
    CSoftwareRenderer renderer;
    renderer.Initialise(std::make_shared<CHeadlessPresenter>(), 1280, 720);
    double now = 0;
    for (auto _ : state) {
        CAnimationClockScope clock{uint32_t(now)};
        theora.Advance();
        renderer.BeginFrame();
        DrawLayerImage(renderer, PlacedImage(surface, 0, 0), 1.0, ELayerMode::Normal, 0);
        renderer.Present();
        now += 1000.0 / 30.0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TheoraLayerFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes through ogg and libtheora alone: one packet decoded and its
// picture taken per iteration, starting over at the end.
void BM_BareTheoraDecode(benchmark::State& state) {
    const std::string bytes = ReadAll(Movie(1280, 720, 60));
    for (auto _ : state) {
        state.PauseTiming();
        ogg_sync_state sync;
        ogg_sync_init(&sync);
        char* buffer = ogg_sync_buffer(&sync, long(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), buffer);
        ogg_sync_wrote(&sync, long(bytes.size()));
        ogg_stream_state stream;
        bool streamReady = false;
        th_info info;
        th_info_init(&info);
        th_comment comment;
        th_comment_init(&comment);
        th_setup_info* setup = nullptr;
        th_dec_ctx* decoder = nullptr;
        ogg_page page;
        int64_t frames = 0;
        state.ResumeTiming();
        while (ogg_sync_pageout(&sync, &page) == 1) {
            if (!streamReady) {
                ogg_stream_init(&stream, ogg_page_serialno(&page));
                streamReady = true;
            }
            ogg_stream_pagein(&stream, &page);
            ogg_packet packet;
            while (ogg_stream_packetout(&stream, &packet) == 1) {
                if (!decoder) {
                    if (th_decode_headerin(&info, &comment, &setup, &packet) > 0) continue;
                    decoder = th_decode_alloc(&info, setup);
                }
                if (th_decode_packetin(decoder, &packet, nullptr) == 0) {
                    th_ycbcr_buffer picture;
                    th_decode_ycbcr_out(decoder, picture);
                    benchmark::DoNotOptimize(picture[0].data);
                    ++frames;
                }
            }
        }
        state.PauseTiming();
        state.counters["frames"] = double(frames);
        th_decode_free(decoder);
        th_setup_free(setup);
        th_comment_clear(&comment);
        th_info_clear(&info);
        if (streamReady) ogg_stream_clear(&stream);
        ogg_sync_clear(&sync);
        state.ResumeTiming();
    }
    // Items are frames: 60 a pass.
    state.SetItemsProcessed(state.iterations() * 60);
}
BENCHMARK(BM_BareTheoraDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 1080p movie (KORVANE_BENCH_FULL_MOVIE names one, else a generated
// 30 s Theora at 30 a second) played on the real clock with 60 updates a
// second, each followed by drawing it into a 1920×1080 frame.
void BM_FullWindow1080p(benchmark::State& state) {
    const char* given = std::getenv("KORVANE_BENCH_FULL_MOVIE");
    const std::string path = given ? std::string(given) : Movie(1920, 1080, 900);
    CSoftwareRenderer renderer;
    renderer.Initialise(std::make_shared<CHeadlessPresenter>(), 1920, 1080);
    for (auto _ : state) {
        auto file = std::make_unique<CFile>();
        CVideo video(nullptr);
        if (file->Open(path) || video.Play(std::move(file), 1000, 1920, 1080)) {
            state.SkipWithError("cannot play the movie");
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        int64_t frame = 0;
        while (video.IsPlaying()) {
            const auto due = start + std::chrono::microseconds(frame * 1000000 / 60);
            std::this_thread::sleep_until(due);
            const auto now = std::chrono::steady_clock::now();
            video.Update(uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count()));
            // The counts go with the playback at its end: kept while it lasts.
            if (video.IsPlaying()) {
                state.counters["shown"] = double(video.ShownPictures());
                state.counters["dropped"] = double(video.DroppedPictures());
            }
            video.Render(renderer);
            ++frame;
        }
        state.counters["seconds"] =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
}
BENCHMARK(BM_FullWindow1080p)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace korvane

BENCHMARK_MAIN();
