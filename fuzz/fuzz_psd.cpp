// Fuzz target: Photoshop documents, the merged image and the layer records.
#include <cstddef>
#include <cstdint>

#include "gfx/psd_loader.h"
#include "gfx/software_renderer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    korvane::CPsdLoader loader;
    korvane::CSurface surface;
    loader.LoadFromMemory(surface, data, size);
    korvane::CSoftwareRenderer renderer;
    korvane::CPsdLoader::CLayerList layers;
    int width = 0, height = 0;
    loader.LoadLayersFromMemory(data, size, renderer, width, height, layers);
    return 0;
}
