// WritePng: files read back with libpng give the surface's pixels.
#include "gfx/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

namespace korvane {
namespace {

// Makes a fresh directory under the test temp directory and removes it with all its files on
// destruction. mkdtemp fills in the XXXXXX in place, so the pattern's writable buffer is passed.
struct STempDir {
    std::filesystem::path path;
    STempDir() {
        std::string pattern = testing::TempDir() + "korvane_png_XXXXXX";
        path = mkdtemp(pattern.data());
    }
    ~STempDir() { std::filesystem::remove_all(path); }
};

struct SDecoded {
    int width = 0, height = 0;
    // format is the file's own format as libpng reports it before conversion, while rgba always
    // holds four bytes per pixel.
    png_uint_32 format = 0;
    std::vector<uint8_t> rgba;
};

// Decodes with libpng's simplified API. On any failure width and height stay 0, so the caller's
// size assertions fail.
SDecoded ReadRgba(const std::string& file) {
    SDecoded out;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) {
        return out;
    }
    out.format = image.format;
    // The stored format is saved first. RGBA is then requested, so any file decodes to four bytes
    // per pixel and PNG_IMAGE_SIZE sizes the buffer for that.
    image.format = PNG_FORMAT_RGBA;
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        out.rgba.clear();
        return out;
    }
    out.width = int(image.width);
    out.height = int(image.height);
    return out;
}

TEST(WritePng, RoundTripsThroughLibpng) {
    STempDir dir;
    for (int kind = 0; kind <= 2; ++kind) {
        SCOPED_TRACE(kind);
        CSurface surface;
        ASSERT_FALSE(surface.Create(7, 5, kind, 0));
        std::mt19937 random(42 + kind);
        for (int y = 0; y < 5; ++y) {
            // Every byte of each row up to the pitch is random and seeded per kind, so the run
            // repeats exactly.
            for (int i = 0; i < surface.GetPitch(); ++i) {
                surface.GetRow(y)[i] = uint8_t(random());
            }
        }
        const std::string file = (dir.path / ("k" + std::to_string(kind) + ".png")).string();
        ASSERT_FALSE(WritePng(file, surface));
        const SDecoded decoded = ReadRgba(file);
        ASSERT_EQ(decoded.width, 7);
        ASSERT_EQ(decoded.height, 5);
        EXPECT_EQ((decoded.format & PNG_FORMAT_FLAG_ALPHA) != 0, kind == 2);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) {
                const uint8_t* got = decoded.rgba.data() + (y * 7 + x) * 4;
                const uint8_t* p = surface.GetRow(y) + x * surface.GetBytesPerPixel();
                // Kind 0 holds one byte per pixel, repeated into R, G and B. The others store B,
                // G, R, so R comes from p[2] and B from p[0]. Alpha is 255 except for kind 2.
                const uint8_t want[4] = {kind == 0 ? p[0] : p[2], kind == 0 ? p[0] : p[1], p[0],
                                         uint8_t(kind == 2 ? p[3] : 255)};
                ASSERT_EQ(std::memcmp(got, want, 4), 0) << x << "," << y;
            }
        }
    }
}

TEST(WritePng, FailsWithoutPixelsOrWritableFile) {
    STempDir dir;
    CSurface empty;
    EXPECT_TRUE(WritePng((dir.path / "empty.png").string(), empty));
    CSurface surface;
    ASSERT_FALSE(surface.Create(2, 2, 2, 0));
    EXPECT_TRUE(WritePng((dir.path / "missing" / "x.png").string(), surface));
}

}  // namespace
}  // namespace korvane
