// Game saves of a large state, in the same run:
//  (a) Save: the game save with the system data (the 10,000-entry
//      already-read record goes to "saveg.dat"), into a folder on the disk
//      and into one in memory (/dev/shm), so the disk's flushes show apart;
//      once with the global files unchanged since the last save (only the
//      game save is written) and once with a global variable changed
//      before every save (all three files are written);
//  (b) Load: decoding the game save and rebuilding the game from it (the
//      restart, 50 layers, 3 message layers replayed page by page, 2,000
//      variables);
//  (c) the reference: compressing the same payload with gzip -6 (zlib,
//      level 6, gzip wrapper), whose size is reported beside the file's.
// Run: build/<release>/bench/bench_save
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/expr/korvane_variables.h"
#include "engine/korvane.h"
#include "fs/charset.h"
#include "fs/pack_file.h"
#include "gfx/software_renderer.h"
#include "platform/headless/headless_presenter.h"
#include "save/save_container.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// The script of the state: 50 layers with properties, 3 message layers
// with 15 lines of 20 characters each, 2,000 variables.
std::string StateScript() {
    std::string script;
    for (int i = 0; i < 50; ++i) {
        const std::string id = "layer" + std::to_string(i);
        script += "[lyc id=" + id + " width=64 height=64 color=80ff8040]\n";
        script += "[lyprop id=" + id + " left=" + std::to_string(i * 10) + " top=" + std::to_string(i * 5) +
                  " alpha=200]\n";
    }
    script += "[flip]\n";
    for (int layer = 0; layer < 3; ++layer) {
        script += "[chgmsg id=message" + std::to_string(layer) + "]\n[font size=20]\n";
        for (int line = 0; line < 15; ++line) script += "あいうえおかきくけこさしすせそたちつてと[rt]\n";
    }
    for (int i = 0; i < 2000; ++i) script += "[var name=v" + std::to_string(i) + " data=value" + std::to_string(i) + "]\n";
    script += "[stop]\n";
    return script;
}

class CSavedGame {
public:
    explicit CSavedGame(const fs::path& saveFolder) {
        m_game = fs::temp_directory_path() / ("korvane-bench-save-" + std::to_string(::getpid()));
        fs::create_directories(m_game);
        fs::create_directories(saveFolder);
        std::ofstream(m_game / "main.iet", std::ios::binary) << StateScript();
        fs::current_path(m_game);
        ClearFileCaches();
        m_renderer->Initialise(std::make_shared<CHeadlessPresenter>(), 1280, 720);
        SEngineConfig config;
        config.gameDataPath = m_game.string();
        config.saveDataPath = saveFolder.string();
        config.noSave = false;
        m_engine = std::make_unique<CKorvane>(config);
        m_engine->SetLogOutput([](const std::string&) {});
        m_engine->SetRenderer(m_renderer);
        m_engine->Boot(false);
        for (int frame = 0; frame < 5 && m_engine->GetState() != EState::Stopped; ++frame) {
            m_engine->Update(uint32_t(frame * 16));
        }
        CAlreadyReadSets read;
        for (int file = 0; file < 10; ++file) {
            for (int index = 0; index < 1000; ++index) read["scene" + std::to_string(file) + ".iet"].insert(index);
        }
        m_engine->SetAlreadyReadSets(std::move(read));
        m_saveFolder = saveFolder;
    }
    ~CSavedGame() {
        m_engine.reset();
        std::error_code ignored;
        fs::remove_all(m_game, ignored);
        fs::remove_all(m_saveFolder, ignored);
    }
    CKorvane& Engine() { return *m_engine; }
    std::vector<uint8_t> File(const std::string& name) const {
        std::ifstream in(m_saveFolder / name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    CEngineCharsetScope m_charset{ECharset::Utf8};
    fs::path m_game;
    fs::path m_saveFolder;
    std::shared_ptr<CSoftwareRenderer> m_renderer = std::make_shared<CSoftwareRenderer>();
    std::unique_ptr<CKorvane> m_engine;
};

size_t Gzip6Size(const std::vector<uint8_t>& payload) {
    z_stream stream{};
    deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> out(deflateBound(&stream, uLong(payload.size())) + 32);
    stream.next_in = const_cast<Bytef*>(payload.data());
    stream.avail_in = uInt(payload.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    const size_t size = stream.total_out;
    deflateEnd(&stream);
    return size;
}

// `changeGlobals`: a "g." variable changes before every save, so
// "saveg.dat" and "system.dat" are written each time; otherwise only the
// first save writes them and later ones find them unchanged.
void SaveInto(benchmark::State& state, const fs::path& folder, bool changeGlobals = false) {
    CSavedGame game(folder);
    int counter = 0;
    for (auto _ : state) {
        if (changeGlobals) game.Engine().Variables().SetString("g.counter", std::to_string(++counter));
        if (game.Engine().Save(true, true, "bench.dat")) state.SkipWithError("the save failed");
    }
    const std::vector<uint8_t> file = game.File("bench.dat");
    SSaveContents contents;
    std::string error;
    if (DecodeSaveContainer(file, contents, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    state.counters["file_bytes"] = double(file.size());
    state.counters["payload_bytes"] = double(contents.payload.size());
    state.counters["gzip6_bytes"] = double(Gzip6Size(contents.payload));
    state.counters["saveg_bytes"] = double(game.File("saveg.dat").size());
}

void BM_SaveToDisk(benchmark::State& state) { SaveInto(state, fs::temp_directory_path() / "korvane-bench-saves"); }
BENCHMARK(BM_SaveToDisk)->Unit(benchmark::kMillisecond);

void BM_SaveToMemory(benchmark::State& state) { SaveInto(state, "/dev/shm/korvane-bench-saves"); }
BENCHMARK(BM_SaveToMemory)->Unit(benchmark::kMillisecond);

void BM_SaveChangedGlobalsToDisk(benchmark::State& state) {
    SaveInto(state, fs::temp_directory_path() / "korvane-bench-saves", true);
}
BENCHMARK(BM_SaveChangedGlobalsToDisk)->Unit(benchmark::kMillisecond);

void BM_SaveChangedGlobalsToMemory(benchmark::State& state) {
    SaveInto(state, "/dev/shm/korvane-bench-saves", true);
}
BENCHMARK(BM_SaveChangedGlobalsToMemory)->Unit(benchmark::kMillisecond);

void BM_LoadAndReplay(benchmark::State& state) {
    CSavedGame game("/dev/shm/korvane-bench-saves");
    game.Engine().Save(true, false, "bench.dat");
    for (auto _ : state) {
        std::string error;
        if (game.Engine().Load(false, "bench.dat", error)) state.SkipWithError(error.c_str());
    }
}
BENCHMARK(BM_LoadAndReplay)->Unit(benchmark::kMillisecond);

void BM_Gzip6Reference(benchmark::State& state) {
    CSavedGame game("/dev/shm/korvane-bench-saves");
    game.Engine().Save(true, false, "bench.dat");
    SSaveContents contents;
    std::string error;
    DecodeSaveContainer(game.File("bench.dat"), contents, error);
    for (auto _ : state) benchmark::DoNotOptimize(Gzip6Size(contents.payload));
}
BENCHMARK(BM_Gzip6Reference)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvane

BENCHMARK_MAIN();
