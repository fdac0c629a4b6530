// PNG writer on libpng's simplified interface.
#include "gfx/png_writer.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace korvane {

bool WritePng(const std::string& path, const ISurface& surface) {
    const int width = surface.GetWidth(), height = surface.GetHeight();
    if (width <= 0 || height <= 0 || !surface.GetRow(0)) {
        return true;
    }
    const int kind = surface.GetPixelBits();
    // Our bytes are B, G, R, A: libpng's BGR formats take them as they are;
    // opaque surfaces drop the alpha byte into a packed BGR copy.
    const int channels = kind == ISurface::kPixelBits8 ? 1 : kind == ISurface::kPixelBits32Opaque ? 3 : 4;
    std::vector<uint8_t> packed(size_t(width) * size_t(height) * size_t(channels));
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = surface.GetRow(y);
        uint8_t* out = packed.data() + size_t(y) * size_t(width) * size_t(channels);
        if (channels != 3) {
            std::memcpy(out, row, size_t(width) * size_t(channels));
            continue;
        }
        for (int x = 0; x < width; ++x) {
            std::memcpy(out + size_t(x) * 3, row + size_t(x) * 4, 3);
        }
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = channels == 1 ? PNG_FORMAT_GRAY : channels == 3 ? PNG_FORMAT_BGR : PNG_FORMAT_BGRA;
    const int failed = !png_image_write_to_file(&image, path.c_str(), 0, packed.data(), 0, nullptr);
    if (failed) {
        std::fprintf(stderr, "png: %s: %s\n", path.c_str(), image.message);
    }
    png_image_free(&image);
    return failed != 0;
}

}  // namespace korvane
