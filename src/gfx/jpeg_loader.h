// CJpg: the JPEG image loader (libjpeg), with an optional alpha plane.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/image_loader.h"

namespace korvane {

// Three components → kind 1 (alpha 255); one component → 8-bit surface.
// Other component counts (CMYK) fail, as does data that ends early.
class CJpg final : public IImageLoader {
public:
    const std::vector<std::string>& GetExtensions() const override;
    // Reads the whole rest of the file, then decodes it from memory.
    bool Load(ISurface& surface, CFile& file, CImageMetadata& metadata) override;
    // Decodes the JPEG at `data`. With `alpha` (a second JPEG of the same
    // size, read as greyscale) the surface is kind 2 and each pixel's alpha
    // byte comes from that plane; a one-component image with an alpha plane
    // fails. Returns true on failure.
    bool LoadFromMemory(ISurface& surface, const uint8_t* data, size_t size, const uint8_t* alpha = nullptr,
                        size_t alphaSize = 0);
};

}  // namespace korvane
