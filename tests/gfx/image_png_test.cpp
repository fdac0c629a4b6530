// CPng: every colour type to its surface kind, text chunks, hostile files.
#include "gfx/png_loader.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <random>

#include "gfx/data/image_fixtures.h"

namespace korvane {
namespace {

using fixtures::CRecordingSurface;
using fixtures::SPngImage;

// Returns what LoadFromMemory returns, which these tests read as false on success and true on
// failure. When the caller passes no metadata, the text chunks go into a local that is then
// dropped.
bool Decode(const std::string& bytes, ISurface& surface, CImageMetadata* metadata = nullptr) {
    CImageMetadata ignored;
    return CPng().LoadFromMemory(surface, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                 metadata ? *metadata : ignored);
}

// Gives the samples per pixel for each PNG colour type. Grey and palette both fall through to the
// default of one sample.
int Channels(int colorType) {
    switch (colorType) {
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
    }
}

// Sample `index` of a row in the file's layout, scaled to 8 bits the way the
// loader must: low depths of grey stretched over 0..255, 16 bits cut to the
// high byte, palette indexes left as they are.
int Sample(const SPngImage& image, const std::vector<uint8_t>& row, int index) {
    const int depth = image.bitDepth;
    if (depth == 16) {
        // Sixteen-bit samples are stored as big-endian pairs, so byte index·2 is the high byte,
        // which is the one kept.
        return row[size_t(index) * 2];
    }
    if (depth == 8) {
        return row[size_t(index)];
    }
    // Worked example at depth 2, index 5: perByte is 4 and shift is 8 − 2·(1 + 1) = 4, so the
    // value is bits 5..4 of row[1]. A grey value of 2 then scales to 2·255/3 = 170.
    const int perByte = 8 / depth;
    const int shift = 8 - depth * (index % perByte + 1);
    const int value = (row[size_t(index / perByte)] >> shift) & ((1 << depth) - 1);
    // Palette indexes are not scaled, because they select a palette entry.
    return image.colorType == PNG_COLOR_TYPE_PALETTE ? value : value * 255 / ((1 << depth) - 1);
}

// The surface bytes the loader must produce for pixel (x, y).
std::vector<uint8_t> Expected(const SPngImage& image, int x, int y) {
    const std::vector<uint8_t>& row = image.rows[size_t(y)];
    // With n samples per pixel, channel c of pixel x is sample x·n + c of the row.
    const int n = Channels(image.colorType);
    auto s = [&](int c) { return uint8_t(Sample(image, row, x * n + c)); };
    // Colour surfaces are compared as B, G, R, A bytes, so RGB sources are listed in reverse with
    // alpha 255. Grey with alpha repeats the grey in all three colour bytes. Plain grey stays at
    // one byte per pixel.
    switch (image.colorType) {
    case PNG_COLOR_TYPE_GRAY: return {s(0)};
    case PNG_COLOR_TYPE_RGB: return {s(2), s(1), s(0), 255};
    case PNG_COLOR_TYPE_GRAY_ALPHA: return {s(0), s(0), s(0), s(1)};
    case PNG_COLOR_TYPE_RGB_ALPHA: return {s(2), s(1), s(0), s(3)};
    default: {
        // The first sample is the palette index. Entries at or past the end of the transparency
        // list are opaque: with {0, 128, 200}, index 3 gets 255.
        const png_color& c = image.palette[s(0)];
        const size_t i = s(0);
        return {c.blue, c.green, c.red, uint8_t(i < image.transparency.size() ? image.transparency[i] : 255)};
    }
    }
}

SPngImage RandomImage(int colorType, int depth, bool withTransparency, int seed) {
    SPngImage image;
    image.width = 13;  // odd widths exercise partial bytes of low depths
    image.height = 9;
    image.colorType = colorType;
    image.bitDepth = depth;
    std::mt19937 random{uint32_t(seed)};
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        // Writes 2^depth entries, so any index the random rows can hold names a palette entry.
        for (int i = 0; i < (1 << depth); ++i) {
            image.palette.push_back({uint8_t(random()), uint8_t(random()), uint8_t(random())});
        }
        if (withTransparency) {
            image.transparency = {0, 128, 200};  // the other entries stay opaque
        }
    }
    // Rounds row bytes up to whole bytes: 13 grey pixels at 1 bit need (13 + 7)/8 = 2 bytes, and
    // 13 RGB pixels at 8 bits need 39.
    const size_t rowBytes = (size_t(image.width) * size_t(Channels(colorType)) * size_t(depth) + 7) / 8;
    for (int y = 0; y < image.height; ++y) {
        std::vector<uint8_t> row(rowBytes);
        // The spare low bits of a last partial byte are random too. Expected reads only the first
        // width·n samples, so those bits are never compared.
        for (uint8_t& b : row) b = uint8_t(random());
        image.rows.push_back(row);
    }
    return image;
}

// Kind codes as this test expects them: 0 for grey, 1 for opaque colour, and 2 for any source with
// alpha or palette transparency. Each case is decoded both plain and interlaced.
TEST(CPng, DecodesEveryColourTypeToItsKind) {
    struct SCase {
        int colorType;
        int depth;
        bool transparency;
        int kind;
    };
    const SCase cases[] = {
        {PNG_COLOR_TYPE_GRAY, 1, false, 0},       {PNG_COLOR_TYPE_GRAY, 2, false, 0},
        {PNG_COLOR_TYPE_GRAY, 4, false, 0},       {PNG_COLOR_TYPE_GRAY, 8, false, 0},
        {PNG_COLOR_TYPE_GRAY, 16, false, 0},      {PNG_COLOR_TYPE_RGB, 8, false, 1},
        {PNG_COLOR_TYPE_RGB, 16, false, 1},       {PNG_COLOR_TYPE_PALETTE, 1, false, 1},
        {PNG_COLOR_TYPE_PALETTE, 4, false, 1},    {PNG_COLOR_TYPE_PALETTE, 8, false, 1},
        {PNG_COLOR_TYPE_PALETTE, 2, true, 2},     {PNG_COLOR_TYPE_PALETTE, 8, true, 2},
        {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, 2}, {PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, 2},
        {PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 2},  {PNG_COLOR_TYPE_RGB_ALPHA, 16, false, 2},
    };
    for (const SCase& c : cases) {
        for (bool interlaced : {false, true}) {
            SCOPED_TRACE(testing::Message() << "type " << c.colorType << " depth " << c.depth << " trns "
                                            << c.transparency << " interlaced " << interlaced);
            // A seed built from type and depth gives each case its own repeatable pixels.
            SPngImage image = RandomImage(c.colorType, c.depth, c.transparency, c.colorType * 100 + c.depth);
            image.interlaced = interlaced;
            const std::string bytes = fixtures::EncodePng(image);
            ASSERT_FALSE(bytes.empty());
            CRecordingSurface surface;
            ASSERT_FALSE(Decode(bytes, surface));
            ASSERT_EQ(surface.GetPixelBits(), c.kind);
            ASSERT_EQ(surface.GetWidth(), image.width);
            ASSERT_EQ(surface.GetHeight(), image.height);
            EXPECT_EQ(surface.m_extends, 1);
            for (int y = 0; y < image.height; ++y) {
                for (int x = 0; x < image.width; ++x) {
                    const std::vector<uint8_t> want = Expected(image, x, y);
                    // Grey surfaces hold one byte per pixel and the others four, so the pixel
                    // offset is x times the length of the expected bytes.
                    const uint8_t* got = surface.GetRow(y) + size_t(x) * want.size();
                    ASSERT_EQ(std::vector<uint8_t>(got, got + want.size()), want) << x << "," << y;
                }
            }
        }
    }
}

TEST(CPng, CopiesTextChunksIntoTheMetadata) {
    SPngImage image = RandomImage(PNG_COLOR_TYPE_RGB, 8, false, 1);
    // Holds one chunk of each kind: tEXt, zTXt carrying a 300-byte value, and iTXt with a value
    // made of bytes above 0x7F. The metadata must list all three in file order with their values
    // unchanged.
    image.texts = {{"Title", "plain"}, {"Comment", std::string(300, 'z')}, {"Author", "\xE6\x97\xA5\xE6\x9C\xAC"}};
    image.textKinds = {PNG_TEXT_COMPRESSION_NONE, PNG_TEXT_COMPRESSION_zTXt, PNG_ITXT_COMPRESSION_NONE};
    CSurface surface;
    CImageMetadata metadata;
    ASSERT_FALSE(Decode(fixtures::EncodePng(image), surface, &metadata));
    const CImageMetadata want = {{"Title", "plain"}, {"Comment", std::string(300, 'z')},
                                 {"Author", "\xE6\x97\xA5\xE6\x9C\xAC"}};
    EXPECT_EQ(metadata, want);
}

// Offset of the first chunk of `type` in a PNG file.
size_t FindChunk(const std::string& bytes, const char* type) {
    // Chunks start after the 8-byte signature. Each is a 4-byte big-endian length, a 4-byte type,
    // the data and a 4-byte CRC, hence the step of 12 + length. The scan stops once fewer than 8
    // bytes remain for a header, and a type that is never found yields npos.
    for (size_t at = 8; at + 8 <= bytes.size();) {
        const size_t length = size_t(uint8_t(bytes[at])) << 24 | size_t(uint8_t(bytes[at + 1])) << 16 |
                              size_t(uint8_t(bytes[at + 2])) << 8 | uint8_t(bytes[at + 3]);
        if (bytes.compare(at + 4, 4, type) == 0) return at;
        at += 12 + length;
    }
    return std::string::npos;
}

TEST(CPng, RejectsBrokenFiles) {
    // Every case is a damaged copy of one valid RGBA file, and each must be reported as a failure.
    const std::string good = fixtures::EncodePng(RandomImage(PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 7));
    const size_t idat = FindChunk(good, "IDAT");
    ASSERT_NE(idat, std::string::npos);
    struct SCase {
        const char* what;
        std::string bytes;
    };
    std::string badSignature = good;
    badSignature[1] = 'Q';
    std::string notHeaderFirst = good;
    // The IHDR type sits at bytes 12..15, right after the signature and the header's length field.
    notHeaderFirst.replace(12, 4, "IHDX");
    std::string badDataCrc = good;
    // Byte idat + 8 is the first data byte. Two bytes further passes the zlib stream header, so
    // the damage lands in the compressed rows and the chunk CRC no longer matches.
    badDataCrc[idat + 10] ^= 0x55;  // inside the compressed rows
    std::string wrongDepth = good;
    // Byte 24 is the IHDR bit depth: signature 8, length 4, type 4, width 4, height 4.
    wrongDepth[24] = 3;  // RGBA at 3 bits per sample does not exist
    const SCase cases[] = {
        {"empty", ""},
        {"signature only", good.substr(0, 8)},
        {"bad signature", badSignature},
        {"first chunk not IHDR", notHeaderFirst},
        {"header cut", good.substr(0, 20)},
        {"no image data", good.substr(0, idat)},
        {"image data cut", good.substr(0, idat + 20)},
        {"image data crc", badDataCrc},
        {"depth the colour type forbids", wrongDepth},
    };
    for (const SCase& c : cases) {
        CSurface surface;
        EXPECT_TRUE(Decode(c.bytes, surface)) << c.what;
    }
}

TEST(CPng, EveryCutBeforeTheLastRowFailsAndACutEndChunkIsForgiven) {
    const std::string good = fixtures::EncodePng(RandomImage(PNG_COLOR_TYPE_RGB, 8, false, 3));
    const size_t end = FindChunk(good, "IEND");
    ASSERT_NE(end, std::string::npos);
    // Every cut from the empty string up to four bytes before IEND must fail.
    for (size_t cut = 0; cut < end; ++cut) {
        CSurface surface;
        // The last 4 bytes before IEND are the CRC of the last IDAT.
        if (cut + 4 <= end) {
            ASSERT_TRUE(Decode(good.substr(0, cut), surface)) << cut;
        }
    }
    CSurface surface;
    // With every row present and only IEND missing, decoding succeeds and the size is still set.
    EXPECT_FALSE(Decode(good.substr(0, end), surface)) << "all rows present, only the end chunk missing";
    EXPECT_EQ(surface.GetWidth(), 13);
}

// IHDR of width × height, 8-bit RGB, with a valid CRC, then a tiny IDAT.
std::string HugeHeader(uint32_t width, uint32_t height) {
    // Starts from a valid small file and patches only its header, so the declared size alone
    // decides refusal.
    SPngImage small = RandomImage(PNG_COLOR_TYPE_RGB, 8, false, 5);
    std::string bytes = fixtures::EncodePng(small);
    for (int i = 0; i < 4; ++i) {
        // Writes the width big-endian at bytes 16..19 and the height at 20..23.
        bytes[size_t(16 + i)] = char(width >> (24 - 8 * i));
        bytes[size_t(20 + i)] = char(height >> (24 - 8 * i));
    }
    // The CRC covers the IHDR type and its 13 data bytes, 17 bytes from offset 12, and sits right
    // after them at 29..32. The patched header therefore still passes its check.
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + 12), 17));
    for (int i = 0; i < 4; ++i) bytes[size_t(29 + i)] = char(crc >> (24 - 8 * i));
    return bytes;
}

TEST(CPng, RefusesAbsurdSizesBeforeAllocating) {
    // A side of 16385 is refused, and so is 16384 × 16384 even though neither side exceeds 16384.
    // An m_creates of 0 shows that refusal comes before any surface is created.
    const struct {
        uint32_t width, height;
    } cases[] = {{16385, 1}, {1, 16385}, {16384, 16384}, {0x7FFFFFFF, 2}};
    for (const auto& c : cases) {
        CRecordingSurface surface;
        EXPECT_TRUE(Decode(HugeHeader(c.width, c.height), surface)) << c.width << "x" << c.height;
        EXPECT_EQ(surface.m_creates, 0) << c.width << "x" << c.height;
    }
}

// A chunk whose declared length runs past the end of the file: a 104-byte
// file claiming a 512 MB comment made the decoder allocate all of it.
TEST(CPng, AChunkLongerThanTheFileEndsTheFileThere) {
    const std::string good = fixtures::EncodePng(RandomImage(PNG_COLOR_TYPE_RGB, 8, false, 9));
    const size_t idat = FindChunk(good, "IDAT");
    const size_t end = FindChunk(good, "IEND");
    ASSERT_NE(idat, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    // A text chunk of 5 bytes whose length field says 0x2000000C.
    const std::string lyingText = std::string("\x20\x00\x00\x0C", 4) + "tEXtComment" + std::string(4, '\0');
    std::string idatLies = good;
    // Puts 0x7F in the high byte of the IDAT length field.
    idatLies[idat] = '\x7F';  // image data that claims to run past the end is left to the decoder
    const struct {
        const char* what;
        std::string bytes;
        size_t trusted;
        bool decodes;
    } cases[] = {
        {"a good file", good, good.size(), true},
        {"before the image data", good.substr(0, idat) + lyingText + good.substr(idat), idat, false},
        {"after the image data", good.substr(0, end) + lyingText + good.substr(end), end, true},
        {"image data", idatLies, idatLies.size(), false},
        {"a length field cut short", good.substr(0, idat + 6), idat + 6, false},
    };
    // PngTrustedLength stops at a non-IDAT chunk whose length runs past the end and returns that
    // chunk's offset. Placed before IDAT, it leaves no image data, so decoding fails. Placed
    // before IEND, it leaves all rows before it, so decoding succeeds. An oversized IDAT length,
    // or a length field cut to two bytes, leaves the whole size trusted, and decoding still fails.
    for (const auto& c : cases) {
        const auto* data = reinterpret_cast<const uint8_t*>(c.bytes.data());
        EXPECT_EQ(PngTrustedLength(data, c.bytes.size()), c.trusted) << c.what;
        CSurface surface;
        EXPECT_EQ(!Decode(c.bytes, surface), c.decodes) << c.what;
    }
}

}  // namespace
}  // namespace korvane
