// CPng: the PNG image loader (libpng).
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/image_loader.h"

namespace korvane {

// How many of the `size` bytes of a PNG file the decoder is given: all of
// them, or up to the first chunk other than image data whose declared length
// runs past the end of the file (the file counts as cut there).
size_t PngTrustedLength(const uint8_t* data, size_t size);

// Greyscale → 8-bit surface; RGB and palette without transparency → kind 1
// (alpha 255); palette with a transparency chunk, greyscale with alpha and
// RGBA → kind 2. 16-bit channels keep their high byte. Text chunks go to
// the metadata map.
class CPng final : public IImageLoader {
public:
    const std::vector<std::string>& GetExtensions() const override;
    // Reads the whole rest of the file, then decodes it from memory.
    bool Load(ISurface& surface, CFile& file, CImageMetadata& metadata) override;
    // Decodes `size` bytes at `data`. Returns true on failure.
    bool LoadFromMemory(ISurface& surface, const uint8_t* data, size_t size, CImageMetadata& metadata);
};

}  // namespace korvane
