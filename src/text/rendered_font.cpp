// Reading ".rft" files: the code-range table, glyph views and metadata.
#include "text/rendered_font.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <span>

#include "fs/ini.h"
#include "fs/korvane_pack_file.h"

namespace korvane {
namespace {

// Both ends of a range are inclusive.
struct SCodeRange {
    uint16_t first;
    uint16_t last;
};

// Every value inside a range has an entry, encodable or not.
constexpr SCodeRange kRanges0[] = {{0x21, 0x7E}, {0xA1, 0xDF}, {0x8141, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
// This table differs from kRanges0 only in that its third range starts at 0x8140.
constexpr SCodeRange kRanges1[] = {{0x21, 0x7E}, {0xA1, 0xDF}, {0x8140, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
// The leading {0, 0} range gives code 0 its own entry; ReadMetadata reads the metadata text from
// it. Code 0 comes first in both version 3 tables, so its entry sits at offset 4 whichever table
// is chosen.
constexpr SCodeRange kRanges3[] = {{0, 0},         {0x21, 0x7E},     {0xA1, 0xDF},
                                   {0x8140, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
constexpr SCodeRange kRanges3Utf8[] = {{0, 0}, {0x21, 0x7E}, {0x80, 0xD7FF}, {0xE000, 0xFFFF}};

// A file starts with a 4-byte tag, followed by 8-byte entries: the image's offset, then its
// length.
constexpr size_t kTagBytes = 4;
constexpr size_t kEntryBytes = 8;

// Reads a little-endian value.
uint32_t GetU32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// The character set each ".rft" file's metadata named, by file name: a file
// is asked once per process.
std::map<std::string, bool>& LearntUtf8() {
    // Once a path is in the map, later reads of that file reuse its recorded value until
    // ClearLearntCharsets empties the map.
    static std::map<std::string, bool> learnt;
    return learnt;
}

// Writes the decoded image into `out` as 1 byte (coverage) or 4 bytes
// (B,G,R,A) per pixel, whatever kind the image file had.
void ConvertPixels(const ISurface& image, int bytesPerPixel, std::vector<uint8_t>* out) {
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    const int kind = image.GetPixelBits();
    // The buffer starts zeroed, so any row whose GetRow returns null stays fully transparent.
    out->assign(size_t(width) * size_t(height) * size_t(bytesPerPixel), 0);
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = image.GetRow(y);
        uint8_t* dst = out->data() + size_t(y) * size_t(width) * size_t(bytesPerPixel);
        for (int x = 0; x < width && src; ++x) {
            if (bytesPerPixel == 1) {
                // Coverage: the grey byte, the alpha of a coloured image
                // with alpha, the red channel of an opaque grey-as-colour one.
                dst[x] = kind == ISurface::kPixelBits8 ? src[x]
                         : kind == ISurface::kPixelBits32Alpha ? src[x * 4 + 3]
                                                               : src[x * 4 + 2];
            } else if (kind == ISurface::kPixelBits8) {
                // A grey image becomes white pixels whose alpha is the grey value.
                std::memset(dst + x * 4, 255, 3);
                dst[x * 4 + 3] = src[x];
            } else {
                std::memcpy(dst + x * 4, src + x * 4, 4);
                // An opaque image has its alpha byte forced to 255.
                if (kind == ISurface::kPixelBits32Opaque) dst[x * 4 + 3] = 255;
            }
        }
    }
}

}  // namespace

CRenderedFontFile::CRenderedFontFile(std::shared_ptr<const CFileFactory> files)
    : m_files(files ? std::move(files) : std::make_shared<CKorvanePackFileFactory>()) {}

// Without copyState, or when nothing is open, the copy starts closed and keeps only the file
// factory.
std::unique_ptr<CFile> CRenderedFontFile::Clone(bool copyState) const {
    auto copy = std::make_unique<CRenderedFontFile>(m_files);
    if (copyState && m_file) {
        // The copy shares the stream but keeps its own view position.
        copy->m_file = m_file->Clone(true);
        copy->m_fileSize = m_fileSize;
        copy->m_version = m_version;
        copy->m_utf8Ranges = m_utf8Ranges;
        copy->m_viewStart = m_viewStart;
        copy->m_viewLength = m_viewLength;
        copy->m_viewPosition = m_viewPosition;
    }
    return copy;
}

bool CRenderedFontFile::Open(std::string_view path) {
    // Open returns true on failure. Closing first means a failed Open leaves this object closed.
    Close();
    std::unique_ptr<CFile> file = m_files->Create();
    if (file->Open(path)) {
        return true;
    }
    char tag[kTagBytes] = {};
    const int64_t size = file->GetSize();
    // The tag must be "rft" followed by a digit from 0 to 3. That digit picks the range table.
    if (size < int64_t(kTagBytes) || file->Read(tag, kTagBytes) != kTagBytes || std::memcmp(tag, "rft", 3) != 0 ||
        tag[3] < '0' || tag[3] > '3') {
        return true;
    }
    m_version = EVersion(tag[3] - '0');
    // The version 3 table choice is reset here; ReadHeader sets it after reading the metadata.
    m_utf8Ranges = false;
    m_file = std::move(file);
    m_fileSize = size;
    ViewWholeFile();
    return false;
}

void CRenderedFontFile::ViewWholeFile() {
    m_viewStart = 0;
    m_viewLength = m_fileSize;
    m_viewPosition = 0;
}

size_t CRenderedFontFile::Read(void* buffer, size_t n) {
    if (!m_file || m_viewPosition >= m_viewLength) {
        return 0;
    }
    // Reads are clipped to the view. With a view length of 100 and position 90, a request for 50
    // bytes reads 10.
    const size_t wanted = size_t(std::min<int64_t>(int64_t(n), m_viewLength - m_viewPosition));
    // The read seeks to its absolute position every time, so a clone sharing the stream cannot
    // move this object's reads.
    if (m_file->Seek(m_viewStart + m_viewPosition, kSeekSet) != 0) {
        return 0;
    }
    const size_t got = m_file->Read(buffer, wanted);
    m_viewPosition += int64_t(got);
    return got;
}

int CRenderedFontFile::Seek(int64_t offset, int origin) {
    if (!m_file) {
        return -1;
    }
    int64_t base = 0;
    switch (origin) {
    case kSeekSet: base = 0; break;
    case kSeekCurrent: base = m_viewPosition; break;
    case kSeekEnd: base = m_viewLength; break;
    default: return -1;
    }
    // Positions stay inside the view; the sum cannot overflow for offsets a
    // caller could mean, and wilder ones fail here.
    if (offset < -m_viewLength - 1 || offset > m_viewLength + 1) {
        return -1;
    }
    const int64_t target = base + offset;
    if (target < 0 || target > m_viewLength) {
        return -1;
    }
    m_viewPosition = target;
    return 0;
}

int64_t CRenderedFontFile::Tell() { return m_file ? m_viewPosition : -1; }

int64_t CRenderedFontFile::GetSize() { return m_file ? m_viewLength : -1; }

int CRenderedFontFile::Close() {
    if (!m_file) {
        return -1;
    }
    m_file.reset();
    m_fileSize = 0;
    ViewWholeFile();
    return 0;
}

const std::string& CRenderedFontFile::GetPath() const {
    static const std::string kNone;
    return m_file ? m_file->GetPath() : kNone;
}

// Entries are numbered in range order. In version 1, code 0xA1 follows the 94 codes of 0x21–0x7E,
// so its entry is at 4 + 8 × 94 = 756. Code 0x8140 follows those 94 and the 63 codes of 0xA1–0xDF,
// so its entry is at 4 + 8 × 157 = 1260.
int64_t CRenderedFontFile::EntryOffset(uint16_t code) const {
    std::span<const SCodeRange> ranges;
    switch (m_version) {
    case kRft0: ranges = kRanges0; break;
    case kRft1:
    case kRft2: ranges = kRanges1; break;
    case kRft3: ranges = m_utf8Ranges ? std::span<const SCodeRange>(kRanges3Utf8) : kRanges3; break;
    }
    int64_t before = 0;  // entries of the earlier ranges
    for (const SCodeRange& range : ranges) {
        if (code >= range.first && code <= range.last) {
            return int64_t(kTagBytes) + int64_t(kEntryBytes) * (before + code - range.first);
        }
        before += range.last - range.first + 1;
    }
    return -1;
}

bool CRenderedFontFile::OpenGlyph(uint16_t code) {
    // The view is reset first, so any failure below leaves the whole file in view. Like Open, this
    // returns true on failure.
    ViewWholeFile();
    const int64_t entry = m_file ? EntryOffset(code) : -1;
    uint8_t bytes[kEntryBytes];
    if (entry < 0 || entry + int64_t(kEntryBytes) > m_fileSize || m_file->Seek(entry, kSeekSet) != 0 ||
        m_file->Read(bytes, kEntryBytes) != kEntryBytes) {
        return true;
    }
    const uint32_t offset = GetU32(bytes);
    const uint32_t length = GetU32(bytes + 4);
    // A length of 0 means the file holds no image for this code.
    if (length == 0 || length > kMaxImageBytes || int64_t(offset) + length > m_fileSize) {
        return true;
    }
    // From here on, Read, Seek, Tell and GetSize work inside this glyph's image, with the position
    // at 0.
    m_viewStart = offset;
    m_viewLength = length;
    return false;
}

bool CRenderedFontFile::ReadMetadata(std::string* text) {
    // Only version 3 files have metadata, and it is held in entry 0. Every path restores the
    // whole-file view before returning.
    if (m_version != kRft3 || OpenGlyph(0) || m_viewLength > int64_t(kMaxMetadataBytes)) {
        ViewWholeFile();
        return false;
    }
    text->assign(size_t(m_viewLength), '\0');
    const bool complete = Read(text->data(), text->size()) == text->size();
    ViewWholeFile();
    return complete;
}

CRenderedFont::CRenderedFont(std::shared_ptr<const CFileFactory> files)
    : m_files(files ? std::move(files) : std::make_shared<CKorvanePackFileFactory>()),
      m_loaders(std::make_shared<CImageLoaders>(m_files)) {}

void CRenderedFont::ClearLearntCharsets() { LearntUtf8().clear(); }

void CRenderedFont::ReadHeader(CRenderedFontFile& file) {
    m_strikeoutSize = m_strikeoutPosition = m_underscoreSize = m_underscorePosition = 0;
    // A version 2 file means 32-bit glyphs. Only version 3 files carry metadata, and for those
    // COLOR_32 decides.
    m_color32 = file.GetVersion() == CRenderedFontFile::kRft2;
    std::string text;
    if (file.GetVersion() != CRenderedFontFile::kRft3 || !file.ReadMetadata(&text)) {
        return;  // no metadata: the defaults above
    }
    CIni ini(ECharset::ShiftJis);
    ini.Parse(text);
    auto learnt = LearntUtf8().find(file.GetPath());
    if (learnt == LearntUtf8().end()) {
        learnt = LearntUtf8().emplace(file.GetPath(), ini.GetString("FONT", "CHARSET") == "UTF-8").first;
    }
    // This must happen before any glyph is looked up, because the table changes where each entry
    // sits. Entry 0 has the same offset under both tables, so reading the metadata first works.
    file.SetUtf8Ranges(learnt->second);
    m_strikeoutSize = ini.GetInt("FONT", "STRIKEOUT_SIZE", 0);
    m_strikeoutPosition = ini.GetInt("FONT", "STRIKEOUT_POSITION", 0);
    m_underscoreSize = ini.GetInt("FONT", "UNDERSCORE_SIZE", 0);
    m_underscorePosition = ini.GetInt("FONT", "UNDERSCORE_POSITION", 0);
    m_color32 = ini.GetInt("FONT", "COLOR_32", 0) != 0;
}

bool CRenderedFont::Select(const std::string& face, int, int size, bool, bool, int) {
    // For example, face "gothic" at size 24 names the file "gothic_24.rft". Select returns false
    // when that file is already current.
    const std::string name = face + "_" + std::to_string(size) + ".rft";
    if (m_file && name == m_fileName && size == m_size) {
        return false;
    }
    // Sizes are limited to 1–255 because m_size is a uint8_t.
    if (face.empty() || size <= 0 || size > 255) {
        return true;
    }
    auto file = std::make_unique<CRenderedFontFile>(m_files);
    if (file->Open(name)) {
        return true;
    }
    ReadHeader(*file);
    m_file = std::move(file);
    m_fileName = name;
    m_size = uint8_t(size);
    SGlyph probe;
    // The probe asks for code 65. If that glyph cannot be loaded, the whole font is refused.
    if (GetGlyph(65, &probe)) {
        // Nothing stays current, so the next Select opens its file afresh.
        m_file.reset();
        m_fileName.clear();
        return true;
    }
    return false;
}

bool CRenderedFont::GetGlyph(uint16_t code, SGlyph* glyph) {
    if (!m_file) {
        return true;
    }
    *glyph = SGlyph();
    if (m_file->OpenGlyph(code)) {
        if (!IsSpaceCode(code)) {
            return true;
        }
        // A missing space glyph still takes room. Code 32 gets half the size, rounded up (24 gives
        // 12, 25 gives 13); other space codes get the full size.
        glyph->advance = code == 32 ? (m_size + 1) / 2 : m_size;
        glyph->cellHeight = m_size;
        return false;
    }
    CSurface image;
    CImageMetadata metadata;
    // The loaders read through m_file, whose view now covers only this glyph's image.
    if (m_loaders->Load(image, *m_file, metadata) || image.GetWidth() <= 0 || image.GetHeight() <= 0 ||
        image.GetWidth() > kMaxImageSide || image.GetHeight() > kMaxImageSide) {
        return true;
    }
    glyph->bytesPerPixel = m_color32 ? 4 : 1;
    ConvertPixels(image, glyph->bytesPerPixel, &m_pixels);
    // bits points into m_pixels, so it stays valid only until the next GetGlyph on this object.
    glyph->bits = m_pixels.data();
    // The advance and cell height are the image's own width and height; the image carries no
    // separate bearings.
    glyph->width = glyph->advance = image.GetWidth();
    glyph->height = glyph->cellHeight = image.GetHeight();
    glyph->pitch = image.GetWidth() * glyph->bytesPerPixel;
    return false;
}

}  // namespace korvane
