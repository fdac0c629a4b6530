// CRenderedFontFile and CRenderedFont on ".rft" files built by the tests.
#include "text/rendered_font.h"

#include <gtest/gtest.h>

#include "fs/temp_dir.h"
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gfx/png_writer.h"
#include "gfx/surface.h"

namespace korvane {
namespace {


// The code ranges of each table layout, as the format lists them.
using CRanges = std::vector<std::pair<uint32_t, uint32_t>>;
// The rft0 layout starts its double-byte range at 0x8141, so 0x8140 has no entry there; kSjis1
// starts the same range at 0x8140 and is otherwise the same.
const CRanges kSjis0 = {{0x21, 0x7E}, {0xA1, 0xDF}, {0x8141, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
const CRanges kSjis1 = {{0x21, 0x7E}, {0xA1, 0xDF}, {0x8140, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
// The version 3 layouts begin with a single entry for code 0, which the tests fill with the
// metadata text instead of an image.
const CRanges kSjis3 = {{0, 0}, {0x21, 0x7E}, {0xA1, 0xDF}, {0x8140, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
// The UTF layout jumps from 0xD7FF to 0xE000, so codes 0xD800 to 0xDFFF have no entry.
const CRanges kUtf3 = {{0, 0}, {0x21, 0x7E}, {0x80, 0xD7FF}, {0xE000, 0xFFFF}};

// Writes the value as four little-endian bytes over bytes already in the string; the caller keeps
// at + 4 within its size.
void PutU32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char((value >> (8 * i)) & 0xFF);
}

// A ".rft" file: the tag, a table over `ranges` and the given images.
std::string BuildRft(const std::string& tag, const CRanges& ranges, const std::map<uint32_t, std::string>& images) {
    // One table entry per code in every range, 8 bytes each (offset, then length); for example
    // 0x21–0x7E alone gives 94 entries, or 752 bytes.
    size_t entries = 0;
    for (const auto& [first, last] : ranges) entries += last - first + 1;
    // The entry offsets below assume a 4-byte tag, since every entry is placed at 4 + index × 8.
    std::string bytes = tag + std::string(entries * 8, '\0');
    // The map runs in ascending code order, so the images follow the table in that order.
    for (const auto& [code, image] : images) {
        size_t index = 0;
        bool found = false;
        // The index counts the whole size of each earlier range plus the offset inside the
        // matching one; in kSjis1, 0x41 gives 0x41 − 0x21 = 32 and 0xA1 gives 94 + 0 = 94.
        for (const auto& [first, last] : ranges) {
            if (code >= first && code <= last) {
                index += code - first;
                found = true;
                break;
            }
            index += last - first + 1;
        }
        if (!found) continue;  // a code the layout cannot hold
        // The offset is counted from the start of the file: it is where this image is about to be
        // appended.
        PutU32(bytes, 4 + index * 8, uint32_t(bytes.size()));
        PutU32(bytes, 4 + index * 8 + 4, uint32_t(image.size()));
        bytes += image;
    }
    return bytes;
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A PNG of `width` × `height` pixels: grey `value` (8-bit), or the 32-bit
// pixel 0xAARRGGBB when `bits32`.
std::string Png(const CTempDir& folder, int width, int height, uint32_t value, bool bits32 = false) {
    // Create and WritePng report failure as true, hence EXPECT_FALSE.
    CSurface surface;
    EXPECT_FALSE(surface.Create(width, height, bits32 ? ISurface::kPixelBits32Alpha : ISurface::kPixelBits8, 0));
    surface.Fill(value);
    // Every call writes to the same image.png and reads it back, so only the returned bytes keep
    // each image.
    const std::string path = folder.Native("image.png");
    EXPECT_FALSE(WritePng(path, surface));
    return ReadFile(path);
}

// The size is passed to Select and is also part of the file name; the space advances are derived
// from it.
constexpr int kSize = 24;

// Writes face_24.rft and selects it; returns the face name.
std::string WriteFont(const CTempDir& folder, const std::string& bytes) {
    // Select is given this path without a suffix; only the written file name gets "_24.rft"
    // appended.
    const std::string face = folder.Native("font");
    WriteFile(face + "_" + std::to_string(kSize) + ".rft", bytes);
    return face;
}

// The tag picks the version, the ranges are the layout BuildRft fills, and hasEntry tells whether
// the code has an image in that layout.
struct SRangeCase {
    const char* tag;
    const CRanges* ranges;
    uint16_t code;
    bool hasEntry;
};

TEST(CRenderedFont, EachVersionFindsTheCodesOfItsRanges) {
    // rft2 shares the kSjis1 layout; the false cases are codes just outside a range (0x8140 in
    // rft0, 0x20, 0xA0, 0xEAA5, 0xFA40).
    const SRangeCase cases[] = {
        {"rft0", &kSjis0, 0x21, true},    {"rft0", &kSjis0, 0xDF, true},    {"rft0", &kSjis0, 0x8141, true},
        {"rft0", &kSjis0, 0x8140, false}, {"rft0", &kSjis0, 0xF9FC, true},  {"rft0", &kSjis0, 0xEAA5, false},
        {"rft1", &kSjis1, 0x8140, true},  {"rft1", &kSjis1, 0x9FFC, true},  {"rft1", &kSjis1, 0xE040, true},
        {"rft1", &kSjis1, 0x20, false},   {"rft1", &kSjis1, 0xA0, false},   {"rft2", &kSjis1, 0xF040, true},
        {"rft3", &kSjis3, 0x8140, true},  {"rft3", &kSjis3, 0xFA40, false},
    };
    for (const SRangeCase& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " code " + std::to_string(c.code));
        CTempDir folder;
        // 'A' is 3 wide and the code under test 7 wide, so a wrong entry shows.
        std::map<uint32_t, std::string> images = {{0x41, Png(folder, 3, 5, 0xFF)}};
        // A code outside the layout is dropped by BuildRft, so its font holds only 'A'.
        images[c.code] = Png(folder, 7, 9, 0xFF);
        CRenderedFont font;
        // Select returns true on failure; every font here must hold an 'A' image, or Select fails
        // (see the "no A" case below).
        ASSERT_FALSE(font.Select(WriteFont(folder, BuildRft(c.tag, *c.ranges, images)), 128, kSize, false, false, 0));
        SGlyph glyph;
        // GetGlyph returns true when the glyph is missing.
        const bool missing = font.GetGlyph(c.code, &glyph);
        if (c.hasEntry) {
            ASSERT_FALSE(missing);
            // Width and advance both come from the image width, and the cell height from its
            // height (7 × 9).
            EXPECT_EQ(glyph.width, 7);
            EXPECT_EQ(glyph.advance, 7);
            EXPECT_EQ(glyph.cellHeight, 9);
        } else if (c.code == 0x8140 || c.code == 0x20) {
            ASSERT_FALSE(missing);  // a space without an entry is blank, not missing
            EXPECT_EQ(glyph.bits, nullptr);
        } else {
            EXPECT_TRUE(missing);
        }
    }
}

TEST(CRenderedFont, MissingSpacesAreBlankWithTheSpaceAdvance) {
    CTempDir folder;
    CRenderedFont font;
    ASSERT_FALSE(font.Select(WriteFont(folder, BuildRft("rft0", kSjis0, {{0x41, Png(folder, 3, 5, 0xFF)}})), 128,
                             kSize, false, false, 0));
    // The half-width space gets (24 + 1) / 2 = 12, rounding up for odd sizes; 0x8140 and 0x3000
    // get the full 24.
    const std::pair<uint16_t, int> cases[] = {{0x20, (kSize + 1) / 2}, {0x8140, kSize}, {0x3000, kSize}};
    for (const auto& [code, advance] : cases) {
        SGlyph glyph;
        ASSERT_FALSE(font.GetGlyph(code, &glyph)) << code;
        EXPECT_EQ(glyph.bits, nullptr);
        EXPECT_EQ(glyph.advance, advance) << code;
        EXPECT_EQ(glyph.cellHeight, kSize) << code;
    }
    SGlyph glyph;
    // 0x42 has no entry and is not a space, so GetGlyph reports it missing.
    EXPECT_TRUE(font.GetGlyph(0x42, &glyph)) << "other missing glyphs fail";
}

TEST(CRenderedFont, Version3MetadataSetsRangesMetricsAndColour) {
    CTempDir folder;
    // A comment line and CRLF line ends, which the metadata reader has to accept.
    const std::string metadata =
        "; written by a test\r\n[FONT]\r\nCHARSET=UTF-8\r\nSTRIKEOUT_SIZE=2\r\nSTRIKEOUT_POSITION=11\r\n"
        "UNDERSCORE_SIZE=3\r\nUNDERSCORE_POSITION=20\r\nCOLOR_32=1\r\n";
    // Alpha 0x80 and full red, no green or blue.
    const std::string red = Png(folder, 4, 6, 0x80FF0000u, true);
    const std::string bytes =
        BuildRft("rft3", kUtf3, {{0, metadata}, {0x41, Png(folder, 3, 5, 0xFF000000u, true)}, {0x3042, red}});
    CRenderedFont font;
    // The charset is set before Select; with CHARSET=UTF-8 the file is read with the UTF ranges,
    // so 0x3042 is found.
    font.SetCharset(kFontUtf8);
    ASSERT_FALSE(font.Select(WriteFont(folder, bytes), 128, kSize, false, false, 0));
    // COLOR_32=1 in the metadata is what makes this version 3 font 32-bit.
    EXPECT_TRUE(font.Is32Bit());
    EXPECT_EQ(font.GetStrikeoutSize(), 2);
    EXPECT_EQ(font.GetStrikeoutPosition(), 11);
    EXPECT_EQ(font.GetUnderscoreSize(), 3);
    EXPECT_EQ(font.GetUnderscorePosition(), 20);
    SGlyph glyph;
    ASSERT_FALSE(font.GetGlyph(0x3042, &glyph));
    EXPECT_EQ(glyph.width, 4);
    ASSERT_EQ(glyph.bytesPerPixel, 4);
    // In memory the pixel is stored blue, green, red, alpha.
    EXPECT_EQ(glyph.bits[0], 0x00);  // B
    EXPECT_EQ(glyph.bits[2], 0xFF);  // R
    EXPECT_EQ(glyph.bits[3], 0x80);  // A
}

TEST(CRenderedFont, ShiftJisMetadataKeepsShiftJisRanges) {
    CTempDir folder;
    // LF line ends and no underscore keys: the underscore size stays 0 and the glyph stays one
    // byte per pixel.
    const std::string bytes = BuildRft("rft3", kSjis3,
                                       {{0, "[FONT]\nCHARSET=SJIS\n"}, {0x41, Png(folder, 3, 5, 0xFF)},
                                        {0x82A0, Png(folder, 8, 8, 0xFF)}});
    CRenderedFont font;
    ASSERT_FALSE(font.Select(WriteFont(folder, bytes), 128, kSize, false, false, 0));
    EXPECT_FALSE(font.Is32Bit());
    EXPECT_EQ(font.GetUnderscoreSize(), 0);
    SGlyph glyph;
    ASSERT_FALSE(font.GetGlyph(0x82A0, &glyph));
    EXPECT_EQ(glyph.width, 8);
    EXPECT_EQ(glyph.bytesPerPixel, 1);
}

TEST(CRenderedFont, VersionTwoIs32BitAndOthersAreCoverage) {
    // Only rft2 is 32-bit, even though every image here is an 8-bit PNG.
    const std::pair<const char*, bool> cases[] = {{"rft0", false}, {"rft1", false}, {"rft2", true}};
    for (const auto& [tag, bits32] : cases) {
        CTempDir folder;
        CRenderedFont font;
        // Only rft0 uses the layout without 0x8140.
        const CRanges& ranges = std::string(tag) == "rft0" ? kSjis0 : kSjis1;
        ASSERT_FALSE(font.Select(WriteFont(folder, BuildRft(tag, ranges, {{0x41, Png(folder, 3, 5, 0xFF)}})), 128,
                                 kSize, false, false, 0));
        EXPECT_EQ(font.Is32Bit(), bits32) << tag;
        SGlyph glyph;
        ASSERT_FALSE(font.GetGlyph(0x41, &glyph));
        EXPECT_EQ(glyph.bytesPerPixel, bits32 ? 4 : 1) << tag;
    }
}

TEST(CRenderedFont, BrokenFilesFailCleanly) {
    CTempDir folder;
    const std::string good = BuildRft("rft1", kSjis1, {{0x41, Png(folder, 3, 5, 0xFF)}});
    // The offset field of 'A' in the rft1 table: 4 + 32 × 8 = 260.
    const size_t entryA = 4 + (0x41 - 0x21) * 8;
    std::string pastEnd = good;
    // The offset is 10 bytes before the end, so the image length runs past the end of the file.
    PutU32(pastEnd, entryA, uint32_t(good.size() - 10));  // image runs past the end
    std::string hugeLength = good;
    PutU32(hugeLength, entryA + 4, 0xFFFFFFF0u);
    std::string garbageImage = good;
    // 'A' is the last image appended, so the last 40 bytes are the end of its PNG.
    for (size_t i = good.size() - 40; i < good.size(); ++i) garbageImage[i] = char(0xA5);
    std::string wrapped = good;
    // An offset of 0xFFFFFFFF plus a length of 2 wraps past 2³² in 32-bit arithmetic.
    PutU32(wrapped, entryA, 0xFFFFFFFFu);
    PutU32(wrapped, entryA + 4, 2);
    // "table cut short" ends inside the offset field of 'A'; "too wide for a page" is 513 pixels
    // wide.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"tag only", "rft1"},
        {"unknown version", "rft4" + good.substr(4)},
        {"other tag", "RFT1" + good.substr(4)},
        {"table cut short", good.substr(0, entryA + 3)},
        {"image past the end", pastEnd},
        {"huge length", hugeLength},
        {"offset wraps", wrapped},
        {"garbage image", garbageImage},
        {"too wide for a page", BuildRft("rft1", kSjis1, {{0x41, Png(folder, 513, 1, 0xFF)}})},
        {"no A", BuildRft("rft1", kSjis1, {{0x42, Png(folder, 3, 5, 0xFF)}})},
    };
    for (const auto& [name, bytes] : cases) {
        CRenderedFont font;
        // Select returns true for every broken file, and no glyph is served afterwards.
        EXPECT_TRUE(font.Select(WriteFont(folder, bytes), 128, kSize, false, false, 0)) << name;
        SGlyph glyph;
        EXPECT_TRUE(font.GetGlyph(0x41, &glyph)) << name;
    }
    CRenderedFont font;
    // No font file exists for this face at all.
    EXPECT_TRUE(font.Select(folder.Native("absent"), 128, kSize, false, false, 0));
}

TEST(CRenderedFontFile, GlyphViewReadsOnlyTheImage) {
    CTempDir folder;
    // The file reader does not decode images, so plain text is enough here.
    const std::string bytes = BuildRft("rft1", kSjis1, {{0x41, "hello"}, {0x42, "world!"}});
    const std::string path = folder.Native("view.rft");
    WriteFile(path, bytes);
    CRenderedFontFile file;
    ASSERT_FALSE(file.Open(path));
    EXPECT_EQ(file.GetVersion(), CRenderedFontFile::kRft1);
    // Before OpenGlyph the view covers the whole file.
    EXPECT_EQ(file.GetSize(), int64_t(bytes.size()));
    // OpenGlyph narrows size, reads and seeks to the bytes of that one entry: here the six bytes
    // of "world!".
    ASSERT_FALSE(file.OpenGlyph(0x42));
    EXPECT_EQ(file.GetSize(), 6);
    // The buffer is zeroed, so the six bytes read form a terminated string.
    char text[16] = {};
    EXPECT_EQ(file.Read(text, sizeof text), 6u);
    EXPECT_EQ(std::string(text), "world!");
    EXPECT_EQ(file.Read(text, sizeof text), 0u);
    // Seeks are relative to the glyph view: 2 before its end is position 4, and success returns 0.
    EXPECT_EQ(file.Seek(-2, CFile::kSeekEnd), 0);
    EXPECT_EQ(file.Tell(), 4);
    // Positions past the end of the view or before its start fail with −1.
    EXPECT_EQ(file.Seek(1, CFile::kSeekEnd), -1);
    EXPECT_EQ(file.Seek(-1, CFile::kSeekSet), -1);
    // 0x43 has no image, so its entry is all zero and OpenGlyph reports failure.
    EXPECT_TRUE(file.OpenGlyph(0x43)) << "an empty entry has no glyph";
}

}  // namespace
}  // namespace korvane
