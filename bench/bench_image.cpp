// Image decoding through our loaders beside the bare libraries on the same bytes; loader-thread throughput.
#include <benchmark/benchmark.h>

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <png.h>
#include <stdlib.h>
#include <unistd.h>

#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fs/file_factory.h"
#include "gfx/jpeg_loader.h"
#include "gfx/png_loader.h"
#include "gfx/software_renderer.h"
#include "gfx/surface_manager.h"

namespace korvane {
namespace {

// Every full-size benchmark decodes a picture of this size, and each SetBytesProcessed call counts
// four bytes a pixel of it: 1920 × 1080 × 4 = 8,294,400 bytes an iteration.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A picture that compresses like artwork: smooth gradients with some grain.
std::vector<uint8_t> Picture(int width, int height, int channels) {
    // One byte a channel, with rows packed and no padding; the size_t casts keep the product out
    // of int arithmetic.
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * size_t(channels));
    // A fixed seed makes the grain, and so the encoded bytes, the same on every run.
    uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // A linear congruential step in unsigned 32-bit arithmetic, wrapping modulo 2^32; bits
            // 16 to 18 of it then give a grain of 0 to 7.
            noise = noise * 1103515245u + 12345u;
            uint8_t* p = pixels.data() + (size_t(y) * size_t(width) + size_t(x)) * size_t(channels);
            const uint8_t grain = uint8_t((noise >> 16) & 7);
            // The channels are a horizontal gradient, a vertical gradient, a diagonal band, and a
            // fourth byte that is 255 on the left half and y's low byte on the right. For example,
            // at x = 960 of 1920 the first value is 244800 / 1920 = 127, plus grain. uint8_t wraps
            // sums above 255, and memcpy takes only the first `channels` values, so a 3-channel
            // picture drops the fourth.
            const uint8_t values[4] = {uint8_t(x * 255 / width + grain), uint8_t(y * 255 / height + grain),
                                       uint8_t((x + y) / 12 + grain), uint8_t(x < width / 2 ? 255 : y & 255)};
            std::memcpy(p, values, size_t(channels));
        }
    }
    return pixels;
}

std::string MakePng(int width, int height) {
    // PNG_FORMAT_RGBA reads four bytes a pixel, so the picture is built with 4 channels.
    std::vector<uint8_t> pixels = Picture(width, height, 4);
    png_image image;
    // The simplified libpng API expects a zeroed struct with only version, size and format filled
    // in.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // This first call has a null buffer, so it only measures and stores the needed size; the
    // second call writes into a buffer of that size, and resize trims it to the bytes written. A
    // row stride of 0 means tightly packed rows.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::string bytes(size, '\0');
    png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr);
    bytes.resize(size);
    return bytes;
}

std::string MakeJpeg(int width, int height) {
    std::vector<uint8_t> pixels = Picture(width, height, 3);
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer, jpeg_mem_dest has libjpeg allocate the output and report its pointer and
    // length when compression finishes; the copy into bytes is followed by std::free of that
    // buffer.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so the input fields must be set before it is called.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // Rows are fed one at a time at an offset of scanline × width × 3; for example, row 2 of a
        // 1920-wide picture starts at byte 11,520.
        JSAMPROW row = pixels.data() + size_t(info.next_scanline) * size_t(width) * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

const std::string& PngBytes() {
    // The function-local static encodes each picture once, on first use, which happens before any
    // timed loop.
    static const std::string bytes = MakePng(kWidth, kHeight);
    return bytes;
}
const std::string& JpegBytes() {
    static const std::string bytes = MakeJpeg(kWidth, kHeight);
    return bytes;
}

// The bare libpng decode: the same transforms into one freshly allocated
// BGRA buffer, without our checks or surface.
struct SPngInput {
    // A cursor over the in-memory PNG; position counts the bytes already handed to libpng.
    const uint8_t* data;
    size_t size;
    size_t position;
};
// The read callback registered with png_set_read_fn: it copies the next n bytes from the cursor
// and advances it.
void ReadPngInput(png_structp png, png_bytep out, size_t n) {
    auto* input = static_cast<SPngInput*>(png_get_io_ptr(png));
    std::memcpy(out, input->data + input->position, n);
    input->position += n;
}
bool BarePngInto(png_structp png, png_infop info, uint8_t* (*allocate)(size_t)) {
    // libpng reports errors by longjmp to this buffer, so setjmp then returns nonzero and the
    // function returns false. The buffer is set in this frame, before any read that could jump to
    // it.
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_read_info(png, info);
    png_set_bgr(png);
    // The transforms must be requested before png_read_update_info so that rowbytes reflects them;
    // for the 1920-wide RGBA picture the pitch is 7,680.
    png_read_update_info(png, info);
    const size_t pitch = png_get_rowbytes(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // The caller's allocator owns the buffer; AllocateBare puts it in g_barePixels, which outlives
    // the png structs destroyed afterwards.
    uint8_t* pixels = allocate(pitch * height);
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, pixels + y * pitch, nullptr);
    }
    png_read_end(png, info);
    return true;
}
std::vector<uint8_t> g_barePixels;
uint8_t* AllocateBare(size_t size) {
    // Assigning a new vector on every call means each decode pays for a fresh allocation.
    g_barePixels = std::vector<uint8_t>(size);
    return g_barePixels.data();
}

void BM_PngOurs(benchmark::State& state) {
    const std::string& bytes = PngBytes();
    for (auto _ : state) {
        CSurface surface;
        CImageMetadata metadata;
        if (CPng().LoadFromMemory(surface, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), metadata)) {
            state.SkipWithError("decode failed");
        }
        // Passing the first row to DoNotOptimize keeps the decoded surface from being optimised
        // away.
        benchmark::DoNotOptimize(surface.GetRow(0));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_PngOurs)->Unit(benchmark::kMillisecond);

void BM_PngBareLibpng(benchmark::State& state) {
    const std::string& bytes = PngBytes();
    for (auto _ : state) {
        // The read structures are created and destroyed inside the loop, so their setup and
        // teardown are part of every measured decode.
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        SPngInput input{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0};
        png_set_read_fn(png, &input, ReadPngInput);
        if (!BarePngInto(png, info, AllocateBare)) {
            state.SkipWithError("decode failed");
        }
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(g_barePixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_PngBareLibpng)->Unit(benchmark::kMillisecond);

void BM_JpegOurs(benchmark::State& state) {
    const std::string& bytes = JpegBytes();
    for (auto _ : state) {
        CSurface surface;
        if (CJpg().LoadFromMemory(surface, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) {
            state.SkipWithError("decode failed");
        }
        benchmark::DoNotOptimize(surface.GetRow(0));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_JpegOurs)->Unit(benchmark::kMillisecond);

void BM_JpegBareLibjpeg(benchmark::State& state) {
    const std::string& bytes = JpegBytes();
    for (auto _ : state) {
        jpeg_decompress_struct info;
        jpeg_error_mgr errors;
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&info, TRUE);
        // JCS_EXT_BGRA is a libjpeg-turbo output space. It is set after the header is read and
        // before start_decompress, which then fixes output_width, output_height and the four-byte
        // layout.
        info.out_color_space = JCS_EXT_BGRA;
        jpeg_start_decompress(&info);
        std::vector<uint8_t> pixels(size_t(info.output_width) * info.output_height * 4);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = pixels.data() + size_t(info.output_scanline) * info.output_width * 4;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_JpegBareLibjpeg)->Unit(benchmark::kMillisecond);

// 200 PNG files of 256 × 256 in a fresh folder, removed at exit.
class CImageFolder {
public:
    // kCount is also the item count reported by both 200-image benchmarks.
    static constexpr int kCount = 200;
    CImageFolder() {
        // mkdtemp replaces the trailing X's in place, so the pattern must be a writable string.
        std::string pattern = std::filesystem::temp_directory_path().string() + "/korvane_bench_image_XXXXXX";
        m_path = mkdtemp(pattern.data());
        const std::string png = MakePng(256, 256);
        for (int i = 0; i < kCount; ++i) {
            // The same encoded 256×256 PNG is written under every file name.
            std::ofstream(m_path / ("img" + std::to_string(i) + ".png"), std::ios::binary) << png;
            // The names kept for loading have no extension, and every '/' is turned into '\\'; for
            // example, a/b/img7 becomes a\\b\\img7.
            std::string name = (m_path / ("img" + std::to_string(i))).string();
            for (char& c : name) c = c == '/' ? '\\' : c;
            m_names.push_back(name);
        }
    }
    // Because the folder is a function-local static, this destructor runs at program exit and
    // removes the folder and all its files.
    ~CImageFolder() { std::filesystem::remove_all(m_path); }
    const std::vector<std::string>& Names() const { return m_names; }

private:
    std::filesystem::path m_path;
    std::vector<std::string> m_names;
};

const CImageFolder& Folder() {
    static const CImageFolder folder;
    return folder;
}

// All 200 names bound asynchronously, then waited for: the loader thread's throughput.
void BM_LoaderThread200(benchmark::State& state) {
    // The loader set is shared by all iterations, while each iteration builds a fresh manager, so
    // no surface stays bound from the last one.
    const auto loaders = std::make_shared<CImageLoaders>(std::make_shared<CKorvanePackFileFactory>());
    for (auto _ : state) {
        CSurfaceManager manager(std::make_shared<CSoftwareRenderer>(), loaders, 0);
        for (const std::string& name : Folder().Names()) {
            manager.Bind(name, true);
        }
        // WaitIdle blocks until the queued binds are finished; the size check then confirms that
        // all 200 images ended up bound.
        manager.WaitIdle();
        if (manager.GetBoundMap().size() != Folder().Names().size()) {
            state.SkipWithError("not every image was bound");
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * CImageFolder::kCount);
}
// The decoding runs on another thread, so real time is reported instead of this thread's CPU time.
BENCHMARK(BM_LoaderThread200)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the same 200 files decoded one after another on this thread,
// each kept until all are loaded, as the manager keeps its bound surfaces.
void BM_SynchronousLoads200(benchmark::State& state) {
    const CImageLoaders loaders(std::make_shared<CKorvanePackFileFactory>());
    for (auto _ : state) {
        // kept holds every surface until the iteration ends, so memory use grows as it does with
        // the manager's bound set.
        std::vector<std::unique_ptr<CSurface>> kept;
        for (const std::string& name : Folder().Names()) {
            kept.push_back(std::make_unique<CSurface>());
            CImageMetadata metadata;
            if (loaders.Load(*kept.back(), name, metadata)) {
                state.SkipWithError("decode failed");
            }
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * CImageFolder::kCount);
}
BENCHMARK(BM_SynchronousLoads200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace korvane

// BENCHMARK_MAIN supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
