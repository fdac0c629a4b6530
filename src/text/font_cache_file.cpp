// Writing and reading the glyph-cache dump.
#include "text/font_cache_file.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <span>
#include <vector>

#include "fs/charset.h"
#include "fs/file_write.h"
#include "fs/korvane_pack_file.h"
#include "fs/os_path.h"
#include "gfx/image_loaders.h"
#include "gfx/png_writer.h"
#include "save/serializer.h"

namespace korvane {
namespace {

// Loading stops here whatever the folder holds: a page is 1 MiB of memory.
constexpr uint32_t kMaxPages = 1024;
// An index entry is at least 36 bytes; this allows millions of glyphs.
constexpr int64_t kMaxIndexBytes = 256 * 1024 * 1024;

std::string PagePath(const std::string& folder, uint32_t number) {
    return folder + "\\" + std::to_string(number) + ".png";
}

bool WritePage(const std::string& path, const ISurface& page, ECharset charset) {
    // Creating the file first also creates the folder.
    if (CreateForWrite(path, charset)) {
        return true;
    }
    const std::optional<std::filesystem::path> osPath = ToOsPath(path, charset);
    return !osPath || WritePng(osPath->string(), page);
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes, ECharset charset) {
    CFileHandle handle;
    if (CreateForWrite(path, charset, &handle)) {
        return true;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), handle.get()) == bytes.size();
    return std::fclose(handle.release()) != 0 || !written;
}

// A page of the renderer's kind holding the loaded image's pixels.
std::shared_ptr<ISurface> MakePage(const CSurface& image, IGraphicsRenderer* renderer) {
    if (image.GetPixelBits() == ISurface::kPixelBits8) {
        return nullptr;
    }
    std::shared_ptr<ISurface> page = renderer ? renderer->CreateSurface() : std::make_shared<CSurface>();
    if (!page || page->Create(image.GetWidth(), image.GetHeight(), ISurface::kPixelBits32Alpha, 0)) {
        return nullptr;
    }
    for (int y = 0; y < image.GetHeight(); ++y) {
        uint8_t* to = page->GetRow(y);
        const uint8_t* from = image.GetRow(y);
        if (!to || !from) return nullptr;
        std::memcpy(to, from, size_t(image.GetWidth()) * 4);
    }
    return page;
}

// Glyphs drawn with style bits (bold, underline, shadow, outline …) are
// other pictures than the plain glyph of the same face, colours and code;
// their entries carry the bits after a NUL byte behind the face name, which
// no face name contains. Plain entries keep the bare name.
std::string DumpedFace(const CFontRenderer::SGlyphKey& key) {
    if (key.flags == 0) return key.face;
    return key.face + '\0' + char(key.flags);
}

void SplitDumpedFace(CFontRenderer::SGlyphKey& key) {
    const size_t size = key.face.size();
    if (size >= 2 && key.face[size - 2] == '\0') {
        key.flags = uint8_t(key.face[size - 1]);
        key.face.resize(size - 2);
    }
}

struct SIndexEntry {
    CFontRenderer::SGlyphKey key;
    uint32_t page = 0;
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
};

// Whether the inclusive rectangle lies on whole pixels inside `page`.
bool FitsPage(const SIndexEntry& entry, const ISurface& page) {
    const float values[] = {entry.left, entry.top, entry.right, entry.bottom};
    for (float value : values) {
        if (!std::isfinite(value) || value != std::floor(value)) return false;
    }
    return entry.left >= 0 && entry.top >= 0 && entry.left <= entry.right && entry.top <= entry.bottom &&
           entry.right < float(page.GetWidth()) && entry.bottom < float(page.GetHeight());
}

}  // namespace

bool SaveFontCache(const std::string& folder, const CFontRenderer::CGlyphCache& cache) {
    const ECharset charset = GetEngineCharset();
    std::map<const ISurface*, uint32_t> numbers;
    std::vector<const ISurface*> pages;
    uint32_t count = 0;
    for (const auto& [key, cell] : cache) {
        if (!cell.HasPixels()) continue;
        ++count;
        if (numbers.emplace(cell.surface.get(), uint32_t(pages.size())).second) {
            pages.push_back(cell.surface.get());
        }
    }
    for (uint32_t i = 0; i < pages.size(); ++i) {
        if (WritePage(PagePath(folder, i), *pages[i], charset)) return true;
    }
    CSerializer writer(ESerialLayout::SaveFile, 64 + size_t(count) * 48);
    writer.Write(count);
    for (const auto& [key, cell] : cache) {
        if (!cell.HasPixels()) continue;
        writer.Write(DumpedFace(key));
        writer.Write(key.color);
        writer.Write(key.shadowColor);
        writer.Write(key.outlineColor);
        writer.Write(key.sizeCode);
        writer.Write(numbers[cell.surface.get()]);
        writer.Write(cell.rect.left);
        writer.Write(cell.rect.top);
        writer.Write(cell.rect.right);
        writer.Write(cell.rect.bottom);
    }
    const std::vector<uint8_t> payload = writer.Finish();
    return writer.Failed() || WriteBytes(folder + "\\index.dat", payload, charset);
}

bool LoadFontCache(const std::string& folder, IGraphicsRenderer* renderer, CFontRenderer::CGlyphCache* cache,
                   int64_t* memoryBytes) {
    const CImageLoaders loaders(std::make_shared<CKorvanePackFileFactory>());
    std::vector<std::shared_ptr<ISurface>> pages;
    for (uint32_t number = 0; number < kMaxPages; ++number) {
        CSurface image;
        CImageMetadata metadata;
        if (loaders.Load(image, PagePath(folder, number), metadata)) break;
        std::shared_ptr<ISurface> page = MakePage(image, renderer);
        if (!page) break;
        *memoryBytes += page->GetByteSize();
        pages.push_back(std::move(page));
    }
    CKorvanePackFile file;
    std::string bytes;
    if (file.Open(folder + "\\index.dat") || file.GetSize() > kMaxIndexBytes || !ReadWholeFile(file, bytes)) {
        return true;
    }
    CSerializer reader(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                       ESerialLayout::SaveFile);
    uint32_t count = 0;
    reader.Read(count);
    // Entries are gathered first so a malformed index changes nothing; the
    // count is only trusted as far as the payload goes.
    std::vector<SIndexEntry> entries;
    for (uint32_t i = 0; i < count && !reader.Failed(); ++i) {
        SIndexEntry entry;
        reader.Read(entry.key.face);
        SplitDumpedFace(entry.key);
        reader.Read(entry.key.color);
        reader.Read(entry.key.shadowColor);
        reader.Read(entry.key.outlineColor);
        reader.Read(entry.key.sizeCode);
        reader.Read(entry.page);
        reader.Read(entry.left);
        reader.Read(entry.top);
        reader.Read(entry.right);
        reader.Read(entry.bottom);
        if (!reader.Failed()) entries.push_back(std::move(entry));
    }
    if (reader.Failed()) {
        return true;
    }
    for (SIndexEntry& entry : entries) {
        if (entry.page >= pages.size() || !FitsPage(entry, *pages[entry.page])) continue;
        CFontRenderer::CClippedSurface cell;
        cell.surface = pages[entry.page];
        cell.rect = TRect<float>::FromSize(entry.left, entry.top, entry.right - entry.left + 1,
                                           entry.bottom - entry.top + 1);
        (*cache)[std::move(entry.key)] = std::move(cell);
    }
    return false;
}

}  // namespace korvane
