// Pack archives beside plain files, in the same run:
//  (a) opening and reading every entry of a 200 MB version-8 (scrambled)
//      archive of 10,000 entries, against the same bytes in 10,000 plain
//      files, both through CKorvanePackFile as the loaders open them;
//  (b) loading an index of 100,000 entries (versions 1, 2, 6, 8; alone and
//      with the 1000-name patch scan), beside reading its raw index bytes.
// Run: build/<release>/bench/bench_pack  (the data is generated in a
// temporary folder at start-up and removed at the end).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fs/korvane_pack_file.h"
#include "fs/pack_file.h"
#include "fs/pack_index.h"
#include "fs/pack_writer.h"
#include "fs/root_pack.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

constexpr int kEntries = 10000;
constexpr size_t kEntryBytes = 20000;  // 10,000 × 20,000 = 200 MB
constexpr int kIndexEntries = 100000;

struct SBenchData {
    fs::path root;         // the temporary folder
    fs::path packGame;     // holds root.pfs only
    fs::path plainGame;    // holds data/NNNNN.bin
    std::vector<std::string> names;  // "data\NNNNN.bin"
    std::string indexArchive[10];    // index-only archives by version
    uint32_t indexLength[10] = {};
};

SBenchData g_data;

std::string EntryName(int i) {
    char name[32];
    std::snprintf(name, sizeof(name), "data\\%05d.bin", i);
    return name;
}

std::string EntryBytes(int i) {
    std::string bytes(kEntryBytes, '\0');
    uint32_t x = uint32_t(i) * 2654435761u + 1;
    for (size_t j = 0; j < bytes.size(); ++j) {
        x = x * 1664525u + 1013904223u;
        bytes[j] = char(x >> 24);
    }
    return bytes;
}

bool WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return out.good();
}

bool Prepare() {
    std::string pattern = (fs::temp_directory_path() / "korvane-bench-pack-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return false;
    g_data.root = pattern;
    g_data.packGame = g_data.root / "packed";
    g_data.plainGame = g_data.root / "plain";
    std::vector<SPackWriterEntry> entries;
    entries.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i) {
        g_data.names.push_back(EntryName(i));
        entries.push_back({g_data.names.back(), EntryBytes(i)});
        char plain[32];
        std::snprintf(plain, sizeof(plain), "data/%05d.bin", i);
        if (!WriteFile(g_data.plainGame / plain, entries.back().bytes)) return false;
    }
    fs::create_directories(g_data.packGame);
    {
        std::ofstream out(g_data.packGame / "root.pfs", std::ios::binary | std::ios::trunc);
        std::string error;
        if (WritePack(out, entries, 8, 0, &error)) {
            std::fprintf(stderr, "bench_pack: %s\n", error.c_str());
            return false;
        }
    }
    // A game is read long after it was installed: folders changed moments
    // ago have their listings re-read, which would measure the install.
    const auto installed = fs::file_time_type::clock::now() - std::chrono::minutes(1);
    for (const fs::path& folder : {g_data.packGame, g_data.plainGame, g_data.plainGame / "data"}) {
        fs::last_write_time(folder, installed);
    }
    // Index-only archives: 100,000 names of the shape games use, no data.
    std::vector<SPackWriterEntry> names;
    names.reserve(kIndexEntries);
    for (int i = 0; i < kIndexEntries; ++i) {
        char name[40];
        std::snprintf(name, sizeof(name), "image\\cg\\ev%06d_%02d.png", i / 100, i % 100);
        names.push_back({name, {}});
    }
    for (int version : {1, 2, 6, 8}) {
        std::string archive;
        std::string error;
        if (BuildPack(names, version, 0, &archive, &error)) return false;
        g_data.indexLength[version] = uint32_t(archive.size() - 7);
        std::string path = (g_data.root / ("index" + std::to_string(version) + ".pfs")).string();
        if (!WriteFile(path, archive)) return false;
        g_data.indexArchive[version] = path;
    }
    return true;
}

// Opens and reads every name whole, as a loader does.
void ReadEverything(benchmark::State& state, const fs::path& game) {
    fs::current_path(game);
    SetRootPackPath((game / "root.pfs").string());
    ClearFileCaches();
    std::vector<char> buffer(kEntryBytes);
    uint64_t total = 0;
    for (auto _ : state) {
        for (const std::string& name : g_data.names) {
            CKorvanePackFile file;
            if (file.Open(name)) {
                state.SkipWithError(("cannot open " + name).c_str());
                return;
            }
            size_t size = size_t(file.GetSize());
            total += file.Read(buffer.data(), size);
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.SetBytesProcessed(int64_t(total));
}

void BM_ReadArchiveEntries(benchmark::State& state) { ReadEverything(state, g_data.packGame); }
void BM_ReadPlainFiles(benchmark::State& state) { ReadEverything(state, g_data.plainGame); }
BENCHMARK(BM_ReadArchiveEntries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPlainFiles)->Unit(benchmark::kMillisecond);

// The reference for (b): reading the index bytes and nothing else.
void BM_ReadRawIndexBytes(benchmark::State& state) {
    const int version = int(state.range(0));
    std::vector<char> buffer(g_data.indexLength[version]);
    for (auto _ : state) {
        std::FILE* file = std::fopen(g_data.indexArchive[version].c_str(), "rb");
        if (!file) {
            state.SkipWithError("cannot open the index archive");
            return;
        }
        std::fseek(file, 7, SEEK_SET);
        size_t read = std::fread(buffer.data(), 1, buffer.size(), file);
        std::fclose(file);
        benchmark::DoNotOptimize(read);
    }
    state.SetLabel(std::to_string(buffer.size()) + " bytes");
}

// LoadIndex(path, true): the index alone, as for a patch.
void BM_LoadIndex(benchmark::State& state) {
    const int version = int(state.range(0));
    fs::current_path(g_data.root);
    CPackFile loader;
    for (auto _ : state) {
        state.PauseTiming();  // dropping the previous index is not loading
        ClearFileCaches();
        state.ResumeTiming();
        auto archive = loader.LoadIndex(g_data.indexArchive[version], true);
        if (!archive || archive->m_entries.size() != size_t(kIndexEntries)) {
            state.SkipWithError("the index did not load");
            return;
        }
        benchmark::DoNotOptimize(archive.get());
    }
    ClearFileCaches();
}

// LoadIndex(path): the index and the scan of path.000 to path.999.
void BM_LoadIndexWithPatchScan(benchmark::State& state) {
    const int version = int(state.range(0));
    fs::current_path(g_data.root);
    CPackFile loader;
    for (auto _ : state) {
        state.PauseTiming();
        ClearFileCaches();
        state.ResumeTiming();
        auto archive = loader.LoadIndex(g_data.indexArchive[version]);
        if (!archive) {
            state.SkipWithError("the index did not load");
            return;
        }
        benchmark::DoNotOptimize(archive.get());
    }
    ClearFileCaches();
}

BENCHMARK(BM_ReadRawIndexBytes)->Arg(1)->Arg(2)->Arg(6)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadIndex)->Arg(1)->Arg(2)->Arg(6)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadIndexWithPatchScan)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvane

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const auto start = std::filesystem::current_path();
    bool prepared = korvane::Prepare();
    if (prepared) benchmark::RunSpecifiedBenchmarks();
    std::error_code ignored;
    std::filesystem::current_path(start, ignored);
    if (!korvane::g_data.root.empty()) std::filesystem::remove_all(korvane::g_data.root, ignored);
    benchmark::Shutdown();
    if (!prepared) std::fprintf(stderr, "bench_pack: cannot prepare the data\n");
    return prepared ? 0 : 1;
}
