// Fuzz target: selecting a ".rft" font made of arbitrary bytes and reading glyphs from it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fs/file_factory.h"
#include "text/rendered_font.h"

namespace {

// Serves the fuzz input as every file it is asked for.
class CInputFile final : public korvane::CFile {
public:
    // The bytes are shared with the factory and with every file it creates, so each open reuses
    // one buffer.
    explicit CInputFile(std::shared_ptr<const std::string> bytes) : m_bytes(std::move(bytes)) {}
    // Accepts any path, records it and rewinds; false is this interface's success value, so the
    // font finds whatever name it asks for.
    bool Open(std::string_view path) override {
        m_path = std::string(path);
        m_open = true;
        m_position = 0;
        return false;
    }
    size_t Read(void* buffer, size_t n) override {
        // A closed file, or a position at the end, reads nothing.
        if (!m_open || m_position >= m_bytes->size()) return 0;
        const size_t count = std::min(n, m_bytes->size() - m_position);
        std::memcpy(buffer, m_bytes->data() + m_position, count);
        m_position += count;
        return count;
    }
    int Seek(int64_t offset, int origin) override {
        const int64_t base = origin == kSeekSet ? 0 : origin == kSeekCurrent ? int64_t(m_position)
                                                                              : int64_t(m_bytes->size());
        // Offsets larger in size than the data are refused before the addition, which keeps base
        // plus offset far from int64 overflow.
        if (!m_open || offset > int64_t(m_bytes->size()) || offset < -int64_t(m_bytes->size())) return -1;
        const int64_t target = base + offset;
        // The target must land inside 0 to size: with 100 bytes, Seek(-20, kSeekEnd) gives 80,
        // while Seek(1, kSeekEnd) fails.
        if (target < 0 || target > int64_t(m_bytes->size())) return -1;
        m_position = size_t(target);
        return 0;
    }
    // Tell and GetSize report -1 while the file is closed.
    int64_t Tell() override { return m_open ? int64_t(m_position) : -1; }
    int64_t GetSize() override { return m_open ? int64_t(m_bytes->size()) : -1; }
    int Close() override {
        m_open = false;
        return 0;
    }

private:
    std::shared_ptr<const std::string> m_bytes;
    size_t m_position = 0;
    bool m_open = false;
};

class CInputFactory final : public korvane::CFileFactory {
public:
    explicit CInputFactory(std::shared_ptr<const std::string> bytes) : m_bytes(std::move(bytes)) {}
    // Each created file starts closed at position 0 over the same shared bytes.
    std::unique_ptr<korvane::CFile> Create() const override { return std::make_unique<CInputFile>(m_bytes); }

private:
    std::shared_ptr<const std::string> m_bytes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto bytes = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
    // Cleared before each input, so nothing a previous input left in this static state affects the
    // run.
    korvane::CRenderedFont::ClearLearntCharsets();
    // Each character set gets a fresh font over the same bytes.
    for (int charset : {korvane::kFontShiftJis, korvane::kFontUtf8}) {
        korvane::CRenderedFont font(std::make_shared<CInputFactory>(bytes));
        font.SetCharset(charset);
        // A nonzero result means the selection failed, so no glyphs are read for that character
        // set.
        if (font.Select("font", 128, 24, false, false, 0)) continue;
        korvane::SGlyph glyph;
        // The same code values are looked up under both character sets.
        for (uint16_t code : {0x0, 0x20, 0x41, 0x7E, 0xDF, 0x8140, 0x82A0, 0x3042, 0xF9FC, 0xFFFF}) {
            // Zero means the glyph was found; a null bits pointer is skipped. The byte touched is
            // at (height - 1) * pitch + width * bytesPerPixel - 1, e.g. height 24, pitch 32, width
            // 12, 2 bytes per pixel gives 23 * 32 + 23 = 759.
            if (!font.GetGlyph(code, &glyph) && glyph.bits) {
                // Touch the last byte the glyph claims, so a short buffer shows.
                volatile uint8_t last = glyph.bits[size_t(glyph.height - 1) * size_t(glyph.pitch) +
                                                   size_t(glyph.width * glyph.bytesPerPixel - 1)];
                (void)last;
            }
        }
    }
    // The target reports 0 for every input.
    return 0;
}
