// Fuzz target: RIFF WAVE parsing and reading, through a file as the engine reads it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fs/file.h"
#include "media/wave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One scratch file per process: the reader takes a file, not memory.
    static const std::string path = "/tmp/korvane_fuzz_wave_" + std::to_string(getpid()) + ".wav";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return 0;
    if (size > 0) std::fwrite(data, 1, size, out);
    std::fclose(out);
    korvane::CFile file;
    if (file.Open(path)) return 0;
    korvane::CWave wave;
    if (!wave.Open(file)) {
        std::vector<uint8_t> buffer(4099);
        for (int pass = 0; pass < 2; ++pass) {
            while (wave.Read(buffer.data(), buffer.size()) > 0) {}
            wave.Rewind();
            if (wave.LoadAll()) break;
        }
    }
    file.Close();
    std::remove(path.c_str());
    return 0;
}
