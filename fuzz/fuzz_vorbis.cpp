// Fuzz target: the Ogg Vorbis wrapper decoding a file held in memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "media/vorbis.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    korvane::CVorbis vorbis;
    if (vorbis.OpenMemory(std::string(reinterpret_cast<const char*>(data), size))) return 0;
    std::vector<uint8_t> buffer(4099);
    // Two passes: decoding, a rewind, and decoding again. The output is
    // bounded so that a stream claiming hours of audio stays quick.
    for (int pass = 0; pass < 2; ++pass) {
        size_t total = 0;
        for (size_t got; total < (8u << 20) && (got = vorbis.Read(buffer.data(), buffer.size())) > 0;) total += got;
        if (vorbis.Rewind()) break;
    }
    return 0;
}
