// Test images made in memory: PNG and JPEG through the libraries' encoders, PSD byte by byte.
#pragma once

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "gfx/surface.h"

namespace korvane::fixtures {

// A CPU surface that records what the loader asked of it.
class CRecordingSurface : public CSurface {
public:
    bool Create(int width, int height, int pixelBits, int tag) override {
        ++m_creates;
        return CSurface::Create(width, height, pixelBits, tag);
    }
    void ExtendEdges() override { ++m_extends; }
    int m_creates = 0;
    int m_extends = 0;
};

// A PNG to encode: `rows` hold the image bytes in the file's own layout
// (packed samples, 16-bit samples big-endian), height rows of equal length.
struct SPngImage {
    int width = 0;
    int height = 0;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<std::vector<uint8_t>> rows;
    std::vector<png_color> palette;
    std::vector<uint8_t> transparency;  // tRNS alphas for the palette entries
    // Keyword, text, chunk kind (PNG_TEXT_COMPRESSION_NONE, _zTXt, PNG_ITXT_COMPRESSION_NONE).
    std::vector<std::pair<std::string, std::string>> texts;
    std::vector<int> textKinds;
};

inline void AppendBytes(png_structp png, png_bytep data, size_t n) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}
inline void NoFlush(png_structp) {}

// The setjmp frame holds nothing with a destructor: `out` lives in the caller.
inline bool EncodePngInto(const SPngImage& image, std::string* out, png_textp texts, int textCount,
                          std::vector<png_bytep>* rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, AppendBytes, NoFlush);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), image.bitDepth, image.colorType,
                 image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!image.palette.empty()) {
        png_set_PLTE(png, info, image.palette.data(), int(image.palette.size()));
    }
    if (!image.transparency.empty()) {
        png_set_tRNS(png, info, image.transparency.data(), int(image.transparency.size()), nullptr);
    }
    if (textCount > 0) {
        png_set_text(png, info, texts, textCount);
    }
    png_write_info(png, info);
    png_write_image(png, rows->data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

inline std::string EncodePng(const SPngImage& image) {
    std::vector<png_bytep> rows;
    for (const std::vector<uint8_t>& row : image.rows) {
        rows.push_back(const_cast<png_bytep>(row.data()));
    }
    std::vector<png_text> texts(image.texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        texts[i] = png_text{};
        texts[i].compression = i < image.textKinds.size() ? image.textKinds[i] : PNG_TEXT_COMPRESSION_NONE;
        texts[i].key = const_cast<char*>(image.texts[i].first.c_str());
        texts[i].text = const_cast<char*>(image.texts[i].second.c_str());
        texts[i].text_length = image.texts[i].second.size();
    }
    std::string out;
    return EncodePngInto(image, &out, texts.data(), int(texts.size()), &rows) ? out : std::string();
}

// An 8-bit RGBA PNG of `width` × `height` whose pixels come from `pixel(x, y)`
// as 0xAARRGGBB.
template <typename F>
std::string EncodeRgbaPng(int width, int height, F pixel) {
    SPngImage image;
    image.width = width;
    image.height = height;
    image.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    for (int y = 0; y < height; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < width; ++x) {
            const uint32_t argb = pixel(x, y);
            row.insert(row.end(), {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)});
        }
        image.rows.push_back(std::move(row));
    }
    return EncodePng(image);
}

// A JPEG of `components` (1 grey, 3 RGB, 4 CMYK) interleaved samples.
struct SJpegImage {
    int width = 0;
    int height = 0;
    int components = 3;
    std::vector<uint8_t> samples;  // width × height × components
    int quality = 100;
    bool progressive = false;
};

struct SJpegEncodeErrors {
    jpeg_error_mgr base;
    jmp_buf jump;
};
inline void JpegEncodeFailed(j_common_ptr info) {
    longjmp(reinterpret_cast<SJpegEncodeErrors*>(info->err)->jump, 1);
}

// Returns the malloc'ed output of jpeg_mem_dest (caller frees), or null.
inline unsigned char* EncodeJpegRaw(const SJpegImage& image, unsigned long* size) {
    jpeg_compress_struct info;
    SJpegEncodeErrors errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = JpegEncodeFailed;
    unsigned char* volatile out = nullptr;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        std::free(out);
        return nullptr;
    }
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    jpeg_mem_dest(&info, &buffer, size);
    info.image_width = JDIMENSION(image.width);
    info.image_height = JDIMENSION(image.height);
    info.input_components = image.components;
    info.in_color_space = image.components == 1 ? JCS_GRAYSCALE : image.components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, image.quality, TRUE);
    for (int c = 0; c < info.num_components; ++c) {  // full-resolution colour: small, predictable errors
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    if (image.progressive) {
        jpeg_simple_progression(&info);
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.samples.data() +
                                            size_t(info.next_scanline) * size_t(image.width * image.components));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    out = buffer;
    jpeg_destroy_compress(&info);
    return out;
}

inline std::string EncodeJpeg(const SJpegImage& image) {
    unsigned long size = 0;
    unsigned char* raw = EncodeJpegRaw(image, &size);
    std::string bytes = raw ? std::string(reinterpret_cast<const char*>(raw), size) : std::string();
    std::free(raw);
    return bytes;
}

// Big-endian byte building for PSD documents.
class CBytes {
public:
    CBytes& U8(uint32_t v) { m_bytes += char(v); return *this; }
    CBytes& U16(uint32_t v) { return U8(v >> 8).U8(v); }
    CBytes& U32(uint32_t v) { return U16(v >> 16).U16(v); }
    CBytes& Text(const std::string& text) { m_bytes += text; return *this; }
    CBytes& Raw(const std::vector<uint8_t>& bytes) { m_bytes.append(bytes.begin(), bytes.end()); return *this; }
    // A block led by its 32-bit length.
    CBytes& Block(const std::string& body) { return U32(uint32_t(body.size())).Text(body); }
    const std::string& Str() const { return m_bytes; }

private:
    std::string m_bytes;
};

// The PSD header of an 8-bit document, with empty colour mode data and
// image resources: signature, version 1, reserved, channels, height, width,
// depth, colour mode.
inline CBytes PsdHeader(int channels, int width, int height, int depth = 8, int mode = 3) {
    CBytes out;
    out.Text("8BPS").U16(1).Text(std::string(6, '\0')).U16(uint32_t(channels)).U32(uint32_t(height));
    out.U32(uint32_t(width)).U16(uint32_t(depth)).U16(uint32_t(mode)).U32(0).U32(0);
    return out;
}

// A PackBits encoding of `row` using literal packets only (up to 128 bytes each).
inline std::vector<uint8_t> PackLiteral(const std::vector<uint8_t>& row) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < row.size(); i += 128) {
        const size_t n = std::min<size_t>(128, row.size() - i);
        out.push_back(uint8_t(n - 1));
        out.insert(out.end(), row.begin() + long(i), row.begin() + long(i + n));
    }
    return out;
}

}  // namespace korvane::fixtures
