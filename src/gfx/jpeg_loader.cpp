// JPEG decoding with libjpeg from memory, straight into surface rows.
#include "gfx/jpeg_loader.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <cstring>

namespace korvane {
namespace {

// libjpeg's own buffers (progressive coefficients, row groups) stop here;
// beyond it the decoder fails instead of growing without bound.
constexpr long kMaxDecoderMemory = 256L << 20;
// A cheap refusal of tiny files with huge headers: a Huffman-coded scan
// spends at least one bit per 8×8 block of its component, and a component
// block covers at most 32×32 pixels (sampling factors stop at 4), so a real
// image carries a byte per 8192 pixels or more. Arithmetic coding has no
// such floor and is exempt; the side limit stays the hard bound.
constexpr uint64_t kMaxPixelsPerByte = 8192;

struct SErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
    bool truncated;
};

void OnError(j_common_ptr info) {
    longjmp(reinterpret_cast<SErrorManager*>(info->err)->jump, 1);
}

// Warnings are silent; the one that says the data ended early fails the
// image once decoding returns (libjpeg has padded it with grey).
void OnMessage(j_common_ptr info, int level) {
    auto* errors = reinterpret_cast<SErrorManager*>(info->err);
    if (level < 0 && errors->base.msg_code == JWRN_JPEG_EOF) {
        errors->truncated = true;
    }
}

struct SJpegInput {
    const uint8_t* data;
    size_t size;
};

struct SJpegJob {
    SJpegInput color;
    SJpegInput alpha;  // data null: no alpha plane
    ISurface* surface;
};

bool HasStartMarker(const SJpegInput& input) {
    return input.data && input.size >= 2 && input.data[0] == 0xFF && input.data[1] == 0xD8;
}

bool IsAbsurd(const jpeg_decompress_struct& info, size_t fileSize) {
    if (info.image_width > unsigned(kMaxImageSide) || info.image_height > unsigned(kMaxImageSide)) {
        return true;
    }
    const uint64_t pixels = uint64_t(info.image_width) * info.image_height;
    return !info.arith_code && pixels > kMaxPixelsPerByte * uint64_t(fileSize) + 65536;
}

// Reads the colour image into the surface; false when the header is not
// one we take. Runs inside the setjmp frame of Decode.
bool ReadColor(jpeg_decompress_struct& info, const SJpegJob& job) {
    jpeg_mem_src(&info, job.color.data, static_cast<unsigned long>(job.color.size));
    jpeg_read_header(&info, TRUE);
    if (IsAbsurd(info, job.color.size)) {
        return false;
    }
    int kind;
    if (info.num_components == 3) {
        info.out_color_space = JCS_EXT_BGRA;  // alpha byte written as 255
        kind = job.alpha.data ? ISurface::kPixelBits32Alpha : ISurface::kPixelBits32Opaque;
    } else if (info.num_components == 1 && !job.alpha.data) {
        info.out_color_space = JCS_GRAYSCALE;
        kind = ISurface::kPixelBits8;
    } else {
        return false;
    }
    jpeg_start_decompress(&info);
    ISurface& surface = *job.surface;
    if (surface.Create(int(info.output_width), int(info.output_height), kind, 0) ||
        int(info.output_components) != surface.GetBytesPerPixel()) {
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = surface.GetRow(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

// Reads the alpha plane, as grey whatever its components, into byte 3 of
// every pixel; false when its size differs from the surface.
bool ReadAlpha(jpeg_decompress_struct& info, const SJpegJob& job) {
    jpeg_mem_src(&info, job.alpha.data, static_cast<unsigned long>(job.alpha.size));
    jpeg_read_header(&info, TRUE);
    ISurface& surface = *job.surface;
    if (int(info.image_width) != surface.GetWidth() || int(info.image_height) != surface.GetHeight()) {
        return false;
    }
    info.out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(&info);
    // The row buffer belongs to libjpeg's pool, freed with the decoder even
    // when an error unwinds past us.
    JSAMPARRAY rows = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                info.output_width, 1);
    while (info.output_scanline < info.output_height) {
        uint8_t* out = surface.GetRow(int(info.output_scanline)) + 3;
        jpeg_read_scanlines(&info, rows, 1);
        for (JDIMENSION x = 0; x < info.output_width; ++x, out += 4) {
            *out = rows[0][x];
        }
    }
    jpeg_finish_decompress(&info);
    return true;
}

// The setjmp frame: libjpeg structures and volatile flags only. Returns
// true on failure.
bool Decode(const SJpegJob& job) {
    jpeg_decompress_struct info;
    SErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnError;
    errors.base.emit_message = OnMessage;
    errors.truncated = false;
    volatile bool ok = false;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return true;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = kMaxDecoderMemory;
    ok = ReadColor(info, job) && !errors.truncated;
    if (ok && job.alpha.data) {
        jpeg_abort_decompress(&info);
        ok = ReadAlpha(info, job) && !errors.truncated;
    }
    jpeg_destroy_decompress(&info);
    return !ok;
}

}  // namespace

const std::vector<std::string>& CJpg::GetExtensions() const {
    static const std::vector<std::string> kExtensions = {"jpg", "jpeg", "JPG", "JPEG"};
    return kExtensions;
}

bool CJpg::Load(ISurface& surface, CFile& file, CImageMetadata&) {
    std::string bytes;
    if (!ReadWholeFile(file, bytes)) {
        return true;
    }
    return LoadFromMemory(surface, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

bool CJpg::LoadFromMemory(ISurface& surface, const uint8_t* data, size_t size, const uint8_t* alpha,
                          size_t alphaSize) {
    const SJpegJob job{{data, size}, {alpha, alpha ? alphaSize : 0}, &surface};
    if (!HasStartMarker(job.color) || (alpha && !HasStartMarker(job.alpha))) {
        return true;
    }
    if (Decode(job)) {
        return true;
    }
    surface.ExtendEdges();
    return false;
}

}  // namespace korvane
