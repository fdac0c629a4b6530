// CRenderedFont: the font back end for pre-rendered ".rft" glyph files, and their reader.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fs/file.h"
#include "fs/file_factory.h"
#include "gfx/image_loaders.h"
#include "text/font.h"

namespace korvane {

// A ".rft" file: a version tag, a table of (offset, length) per code of the
// version's code ranges (32-bit little-endian each, offsets from the file
// start) and the glyph images. Read and Seek work inside a view: the whole
// file after Open, one glyph image after OpenGlyph, so the image loaders
// read a glyph as if it were a file of its own. Every table value is
// checked against the file size before use.
class CRenderedFontFile final : public CFile {
public:
    enum EVersion : int { kRft0 = 0, kRft1 = 1, kRft2 = 2, kRft3 = 3 };
    // A glyph image longer than this is refused unread: a 512 × 512 page of
    // 32-bit pixels is 1 MiB unpacked, and images are packed.
    static constexpr uint32_t kMaxImageBytes = 4 * 1024 * 1024;
    // The metadata text is a handful of ini lines.
    static constexpr uint32_t kMaxMetadataBytes = 64 * 1024;

    // Opens files through `files` (the game's virtual file system by default).
    explicit CRenderedFontFile(std::shared_ptr<const CFileFactory> files = nullptr);

    std::unique_ptr<CFile> Clone(bool copyState) const override;
    // Opens `path` and reads its version tag; true on failure (missing file,
    // unknown tag). Files of version 3 use the Shift-JIS ranges until
    // SetUtf8Ranges says otherwise.
    bool Open(std::string_view path) override;
    size_t Read(void* buffer, size_t n) override;
    int Seek(int64_t offset, int origin) override;
    int64_t Tell() override;
    int64_t GetSize() override;
    int Close() override;
    const std::string& GetPath() const override;

    EVersion GetVersion() const { return m_version; }
    // Version 3 only: whether the table follows the UTF-16 ranges.
    void SetUtf8Ranges(bool utf8) { m_utf8Ranges = utf8; }
    // Where the table entry of `code` lies in the file; -1 when the code is
    // outside the version's ranges.
    int64_t EntryOffset(uint16_t code) const;
    // Narrows the view to the image of `code`. True when the code has no
    // entry, its entry is empty, points past the end of the file or is
    // longer than kMaxImageBytes; the view is then the whole file.
    bool OpenGlyph(uint16_t code);
    // Version 3: the metadata text (the image of code 0). False when absent.
    bool ReadMetadata(std::string* text);

private:
    void ViewWholeFile();

    std::shared_ptr<const CFileFactory> m_files;
    std::unique_ptr<CFile> m_file;
    int64_t m_fileSize = 0;
    EVersion m_version = kRft0;
    bool m_utf8Ranges = false;
    int64_t m_viewStart = 0;
    int64_t m_viewLength = 0;
    int64_t m_viewPosition = 0;
};

class CRenderedFont : public CFont {
public:
    // Glyph images larger than a glyph page cannot be placed.
    static constexpr int kMaxImageSide = 512;

    explicit CRenderedFont(std::shared_ptr<const CFileFactory> files = nullptr);

    // Opens face + "_" + size + ".rft" (size in decimal).
    bool Select(const std::string& face, int charsetNumber, int size, bool bold, bool italic, int flag) override;
    bool GetGlyph(uint16_t code, SGlyph* glyph) override;
    bool Is32Bit() const { return m_color32; }

    // Process-wide: forgets the character sets learnt from metadata.
    static void ClearLearntCharsets();

private:
    // Metrics, 32-bit flag and code ranges from the version and metadata.
    void ReadHeader(CRenderedFontFile& file);

    std::shared_ptr<const CFileFactory> m_files;
    std::shared_ptr<CImageLoaders> m_loaders;
    std::unique_ptr<CRenderedFontFile> m_file;
    std::string m_fileName;
    bool m_color32 = false;
    std::vector<uint8_t> m_pixels;
};

}  // namespace korvane
