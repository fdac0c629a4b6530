// Fuzz target: JPEG decoding from memory, alone and with itself as the alpha plane.
#include <cstddef>
#include <cstdint>

#include "gfx/jpeg_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    korvane::CJpg loader;
    korvane::CSurface surface;
    loader.LoadFromMemory(surface, data, size);
    loader.LoadFromMemory(surface, data, size, data, size);
    return 0;
}
