// Fuzz target: PNG decoding from memory.
#include <cstddef>
#include <cstdint>

#include "gfx/png_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    korvane::CSurface surface;
    korvane::CImageMetadata metadata;
    korvane::CPng().LoadFromMemory(surface, data, size, metadata);
    return 0;
}
