// PNG decoding with libpng's sequential reader, straight into surface rows.
#include "gfx/png_loader.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace korvane {
namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// Deflate cannot expand one input byte into more than 1032 output bytes, so
// a file whose rows need more than that many times its size is truncated
// whatever its header says; refusing it avoids allocating for a lie.
constexpr uint64_t kMaxInflateRatio = 1032;
// Ancillary chunks (text, profiles) larger than this are refused by libpng.
constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;

struct SMemoryInput {
    const uint8_t* data;
    size_t size;
    size_t position;
};

void ReadFromMemory(png_structp png, png_bytep out, size_t n) {
    auto* input = static_cast<SMemoryInput*>(png_get_io_ptr(png));
    if (n > input->size - input->position) {
        png_error(png, "truncated");
    }
    std::memcpy(out, input->data + input->position, n);
    input->position += n;
}

// libpng's default handler prints; ours only unwinds to the setjmp.
void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

bool HasSignatureAndHeader(const uint8_t* data, size_t size) {
    // Signature, then the first chunk: 4-byte length and the type "IHDR".
    return size >= 16 && std::memcmp(data, kSignature, 8) == 0 && std::memcmp(data + 12, "IHDR", 4) == 0;
}

// Sets the libpng transforms for the colour type; returns the surface kind,
// or -1 for a combination we do not take.
int ChooseTransforms(png_structp png, png_infop info) {
    const int colorType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    if (depth == 16) {
        png_set_strip_16(png);
    }
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
        if (depth < 8) {
            png_set_expand_gray_1_2_4_to_8(png);
        }
        return ISurface::kPixelBits8;
    case PNG_COLOR_TYPE_RGB:
        png_set_bgr(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        return ISurface::kPixelBits32Opaque;
    case PNG_COLOR_TYPE_PALETTE:
        png_set_palette_to_rgb(png);
        png_set_bgr(png);
        if (png_get_valid(png, info, PNG_INFO_tRNS)) {
            png_set_tRNS_to_alpha(png);
            return ISurface::kPixelBits32Alpha;
        }
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        return ISurface::kPixelBits32Opaque;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        png_set_gray_to_rgb(png);
        png_set_bgr(png);
        return ISurface::kPixelBits32Alpha;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        png_set_bgr(png);
        return ISurface::kPixelBits32Alpha;
    default:
        return -1;
    }
}

bool RowsFitInput(png_structp png, png_infop info, size_t fileSize) {
    const uint64_t width = png_get_image_width(png, info);
    const uint64_t height = png_get_image_height(png, info);
    const uint64_t bitsPerPixel = uint64_t(png_get_channels(png, info)) * png_get_bit_depth(png, info);
    const uint64_t rawBytes = height * ((width * bitsPerPixel + 7) / 8 + 1);  // +1: filter byte per row
    return rawBytes <= kMaxInflateRatio * uint64_t(fileSize) + 4096;
}

// Called inside the setjmp frame of DecodeRows: an error anywhere in here
// unwinds straight to it, so nothing with a destructor may live here either.
void ReadImage(png_structp png, png_infop info, ISurface& surface, size_t fileSize, volatile bool* failed,
               volatile bool* rowsDone) {
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_read_info(png, info);
    const int width = int(png_get_image_width(png, info));
    const int height = int(png_get_image_height(png, info));
    if (!RowsFitInput(png, info, fileSize)) {
        return;
    }
    const int kind = ChooseTransforms(png, info);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (kind < 0 || surface.Create(width, height, kind, 0) ||
        png_get_rowbytes(png, info) != size_t(surface.GetPitch())) {
        return;
    }
    // Interlaced images: every pass refines the rows read by the previous
    // one, which is why libpng reads into the surface rows themselves.
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y) {
            png_read_row(png, surface.GetRow(y), nullptr);
        }
    }
    *rowsDone = true;
    *failed = false;
    png_read_end(png, info);
}

// The setjmp frame holds only volatile flags. Returns true on failure.
bool DecodeRows(png_structp png, png_infop info, ISurface& surface, size_t fileSize) {
    volatile bool failed = true;
    volatile bool rowsDone = false;
    if (setjmp(png_jmpbuf(png))) {
        // An error after the last row (a broken chunk behind the image data,
        // a missing end chunk) costs only the trailing text chunks.
        return !rowsDone;
    }
    ReadImage(png, info, surface, fileSize, &failed, &rowsDone);
    return failed;
}

void CopyText(png_structp png, png_infop info, CImageMetadata& metadata) {
    png_textp texts = nullptr;
    const int count = png_get_text(png, info, &texts, nullptr);
    for (int i = 0; i < count; ++i) {
        // libpng ends every key and text with NUL, whatever the chunk kind.
        metadata[texts[i].key] = texts[i].text ? texts[i].text : "";
    }
}

}  // namespace

// The bytes libpng may read: up to the first chunk, IDAT excepted, whose
// declared length runs past the end of the file. libpng allocates a text or
// other ancillary chunk whole before reading it, so a 100-byte file claiming
// a 500 MB comment would cost that much memory; a chunk that lies about its
// length is where the file really ends, as if it were cut there. Image data
// is read in pieces and keeps libpng's own checks.
size_t PngTrustedLength(const uint8_t* data, size_t size) {
    constexpr size_t kSignatureBytes = 8;
    constexpr size_t kChunkOverhead = 12;  // length, type, CRC
    size_t at = kSignatureBytes;
    while (at + kChunkOverhead <= size) {
        const uint32_t length = uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 |
                                uint32_t(data[at + 2]) << 8 | uint32_t(data[at + 3]);
        const bool imageData = std::memcmp(data + at + 4, "IDAT", 4) == 0;
        if (length > size - at - kChunkOverhead) return imageData ? size : at;
        at += kChunkOverhead + length;
    }
    return size;
}

const std::vector<std::string>& CPng::GetExtensions() const {
    static const std::vector<std::string> kExtensions = {"png", "PNG"};
    return kExtensions;
}

bool CPng::Load(ISurface& surface, CFile& file, CImageMetadata& metadata) {
    std::string bytes;
    if (!ReadWholeFile(file, bytes)) {
        return true;
    }
    return LoadFromMemory(surface, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), metadata);
}

bool CPng::LoadFromMemory(ISurface& surface, const uint8_t* data, size_t size, CImageMetadata& metadata) {
    if (!data || !HasSignatureAndHeader(data, size)) {
        return true;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png) {
        return true;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return true;
    }
    size = PngTrustedLength(data, size);
    SMemoryInput input{data, size, 0};
    png_set_read_fn(png, &input, ReadFromMemory);
    const bool failed = DecodeRows(png, info, surface, size);
    if (!failed) {
        CopyText(png, info, metadata);
        surface.ExtendEdges();
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return failed;
}

}  // namespace korvane
