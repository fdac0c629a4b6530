// The image loader interface: one decoder per image format.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "fs/file.h"
#include "gfx/surface.h"

namespace korvane {

// Text metadata a decoder found in an image (PNG text chunks): key → text.
using CImageMetadata = std::map<std::string, std::string>;

class IImageLoader {
public:
    virtual ~IImageLoader() = default;
    // File extensions without the dot, in the order name resolution tries them.
    virtual const std::vector<std::string>& GetExtensions() const = 0;
    // Decodes the open `file` from its current position into `surface`
    // (created by the loader). Returns true on failure: bad signature,
    // unsupported kind, truncated or corrupt data, absurd size. On failure
    // the surface content is unspecified.
    virtual bool Load(ISurface& surface, CFile& file, CImageMetadata& metadata) = 0;
};

// Bounds shared by the decoders. A side above kMaxImageSide is refused
// before anything is allocated (CSurface refuses it too).
constexpr int kMaxImageSide = CSurface::kMaxSide;

}  // namespace korvane
