// Screenshots read back as 8-bit RGBA rows, for the end-to-end tests.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

struct SImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    // Packs one pixel as 0xRRGGBB and drops alpha. In an image 2 pixels wide, pixel (1,0) starts
    // at byte 4.
    uint32_t Rgb(int x, int y) const {
        const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

inline bool ReadPng(const std::string& path, SImage& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    // The format has to be set first, because PNG_IMAGE_SIZE sizes the buffer from it: width times
    // height times 4 bytes.
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means packed rows. On failure the width and height of out are left
    // unchanged.
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    out.width = int(image.width);
    out.height = int(image.height);
    return true;
}

}  // namespace korvane
