// CJpg: colour and grey images, the alpha plane, hostile files.
#include "gfx/jpeg_loader.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "gfx/data/image_fixtures.h"

namespace korvane {
namespace {

using fixtures::CRecordingSurface;
using fixtures::SJpegImage;

// Smooth gradients: quality 100 keeps every sample within a few steps.
SJpegImage Gradient(int width, int height, int components) {
    // Builds a smooth gradient for each pixel. Channel 0 ramps with x, channel 1 ramps with y,
    // channel 2 is the inverse of channel 0, and a fourth value stays at 40 for CMYK. At quality
    // 100 with full-resolution colour, the decoded samples stay close to these source values.
    SJpegImage image;
    image.width = width;
    image.height = height;
    image.components = components;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // With width 37, x = 18 gives 18 * 255 / 36 = 127 in channel 0 and 255 - 127 = 128 in
            // channel 2; the last column, x = 36, gives exactly 255 and 0.
            const uint8_t values[4] = {uint8_t(x * 255 / (width - 1)), uint8_t(y * 255 / (height - 1)),
                                       uint8_t(255 - x * 255 / (width - 1)), 40};
            // Only the first `components` values are kept, so a grey image carries the horizontal
            // ramp alone.
            image.samples.insert(image.samples.end(), values, values + components);
        }
    }
    return image;
}

// Decodes through a fresh CJpg. The tests treat false as success. With no plane, the alpha pointer
// is null and its size is 0.
bool Decode(const std::string& bytes, ISurface& surface, const std::string* alpha = nullptr) {
    return CJpg().LoadFromMemory(surface, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                 alpha ? reinterpret_cast<const uint8_t*>(alpha->data()) : nullptr,
                                 alpha ? alpha->size() : 0);
}

// The largest difference, in sample steps, allowed between a decoded value and its source sample.
constexpr int kTolerance = 6;

TEST(CJpg, DecodesColourAsOpaqueAndGreyAsEightBit) {
    // Both scan layouts must decode to the same result.
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        SJpegImage color = Gradient(37, 21, 3);
        color.progressive = progressive;
        CRecordingSurface surface;
        ASSERT_FALSE(Decode(fixtures::EncodeJpeg(color), surface));
        ASSERT_EQ(surface.GetPixelBits(), ISurface::kPixelBits32Opaque);
        ASSERT_EQ(surface.GetWidth(), 37);
        ASSERT_EQ(surface.GetHeight(), 21);
        // The loader must call ExtendEdges exactly once per successful decode.
        EXPECT_EQ(surface.m_extends, 1);
        for (int y = 0; y < 21; ++y) {
            for (int x = 0; x < 37; ++x) {
                // Surface pixels are four bytes in blue, green, red, alpha order, so the source's
                // RGB order is reversed in the comparisons below.
                const uint8_t* p = surface.GetRow(y) + x * 4;
                const uint8_t* s = color.samples.data() + (y * 37 + x) * 3;
                EXPECT_NEAR(p[0], s[2], kTolerance);  // B
                EXPECT_NEAR(p[1], s[1], kTolerance);  // G
                EXPECT_NEAR(p[2], s[0], kTolerance);  // R
                // Without an alpha plane, every pixel is fully opaque.
                ASSERT_EQ(p[3], 255);
            }
        }

        SJpegImage grey = Gradient(19, 8, 1);
        grey.progressive = progressive;
        CSurface greySurface;
        ASSERT_FALSE(Decode(fixtures::EncodeJpeg(grey), greySurface));
        // A grey JPEG decodes to one byte per pixel, compared directly with the source samples.
        ASSERT_EQ(greySurface.GetPixelBits(), ISurface::kPixelBits8);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 19; ++x) {
                EXPECT_NEAR(greySurface.GetRow(y)[x], grey.samples[size_t(y * 19 + x)], kTolerance);
            }
        }
    }
}

TEST(CJpg, TakesAlphaFromTheSecondImage) {
    const SJpegImage color = Gradient(24, 16, 3);
    SJpegImage plane = Gradient(24, 16, 1);
    const std::string colorBytes = fixtures::EncodeJpeg(color);
    const std::string planeBytes = fixtures::EncodeJpeg(plane);
    CSurface surface;
    ASSERT_FALSE(Decode(colorBytes, surface, &planeBytes));
    // With a plane supplied, the surface switches to the 32-bit format that carries alpha.
    ASSERT_EQ(surface.GetPixelBits(), ISurface::kPixelBits32Alpha);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 24; ++x) {
            const uint8_t* p = surface.GetRow(y) + x * 4;
            EXPECT_NEAR(p[3], plane.samples[size_t(y * 24 + x)], kTolerance);
            // Colour still comes from the first image: red lands in byte 2.
            EXPECT_NEAR(p[2], color.samples[size_t(y * 24 + x) * 3], kTolerance);
        }
    }
    // A colour JPEG can serve as the plane too: its brightness is the alpha.
    const std::string whiteBytes = fixtures::EncodeJpeg(SJpegImage{24, 16, 3, std::vector<uint8_t>(24 * 16 * 3, 255)});
    // The same surface is decoded into again; a plane of white makes every pixel's alpha 255.
    ASSERT_FALSE(Decode(colorBytes, surface, &whiteBytes));
    EXPECT_EQ(surface.GetRow(7)[11 * 4 + 3], 255);
}

// Every case must make the load report failure (true).
TEST(CJpg, RejectsWhatItCannotShow) {
    const std::string color = fixtures::EncodeJpeg(Gradient(24, 16, 3));
    const std::string grey = fixtures::EncodeJpeg(Gradient(24, 16, 1));
    const std::string otherSize = fixtures::EncodeJpeg(Gradient(24, 17, 1));
    const std::string cmyk = fixtures::EncodeJpeg(Gradient(16, 16, 4));
    ASSERT_FALSE(cmyk.empty());
    std::string noStart = color;
    // The second byte of the SOI marker (FF D8) becomes D9, so the file no longer opens with a
    // start-of-image marker.
    noStart[1] = char(0xD9);
    std::string garbledTables = color;
    // Overwrites the marker segments that follow SOI with 0xFF fill bytes.
    for (size_t i = 2; i < 40; ++i) garbledTables[i] = char(0xFF);
    struct SCase {
        const char* what;
        std::string bytes;
        const std::string* alpha;
    };
    const SCase cases[] = {
        {"empty", "", nullptr},
        {"start marker only", color.substr(0, 2), nullptr},
        {"no start marker", noStart, nullptr},
        {"garbled tables", garbledTables, nullptr},
        {"header cut", color.substr(0, 100), nullptr},
        {"scan cut", color.substr(0, color.size() - 200), nullptr},
        {"four components", cmyk, nullptr},
        {"grey with an alpha plane", grey, &grey},
        {"alpha plane of another size", color, &otherSize},
        {"alpha plane without start marker", color, &noStart},
    };
    for (const SCase& c : cases) {
        CSurface surface;
        EXPECT_TRUE(Decode(c.bytes, surface, c.alpha)) << c.what;
    }
    // A plane truncated by 100 bytes must fail the whole load, even though the colour image is
    // intact.
    const std::string cutPlane = grey.substr(0, grey.size() - 100);
    CSurface surface;
    EXPECT_TRUE(Decode(color, surface, &cutPlane)) << "alpha plane cut";
}

// The frame header (SOF) of a small JPEG rewritten to claim another size.
std::string WithSize(std::string bytes, int width, int height) {
    // Looks for a baseline (C0) or progressive (C2) frame header. The i + 9 bound keeps offsets i
    // + 5 through i + 8 inside the buffer. After the marker come a two-byte length and a one-byte
    // precision, then the big-endian height and width. If no frame header is found, the result is
    // an empty string.
    for (size_t i = 2; i + 9 < bytes.size(); ++i) {
        const uint8_t marker = uint8_t(bytes[i + 1]);
        if (uint8_t(bytes[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
            bytes[i + 5] = char(height >> 8);
            bytes[i + 6] = char(height);
            bytes[i + 7] = char(width >> 8);
            bytes[i + 8] = char(width);
            return bytes;
        }
    }
    return {};
}

// Each claimed size must fail, and Create must never be called. This shows the size in the header
// is refused before any surface memory is made. Even 16384 × 16384 is rejected.
TEST(CJpg, RefusesAbsurdSizesBeforeAllocating) {
    const std::string small = fixtures::EncodeJpeg(Gradient(16, 16, 3));
    const struct {
        int width, height;
    } cases[] = {{16385, 8}, {8, 16385}, {16384, 16384}, {65000, 65000}};
    for (const auto& c : cases) {
        CRecordingSurface surface;
        EXPECT_TRUE(Decode(WithSize(small, c.width, c.height), surface)) << c.width << "x" << c.height;
        EXPECT_EQ(surface.m_creates, 0) << c.width << "x" << c.height;
    }
}

}  // namespace
}  // namespace korvane
