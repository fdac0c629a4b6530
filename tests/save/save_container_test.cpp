// The save container: its bytes against a hand-built file, round trips and hostile files.
#include "save/save_container.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace korvane {
namespace {

// Copies each character of the text as one byte, with no terminating zero, so a payload built from
// a literal is exactly its visible characters.
std::vector<uint8_t> Bytes(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    // Appends the value least significant byte first; for example, 1002 (0x3EA) becomes EA 03 00
    // 00.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(value >> shift));
}

// A header as the file layout describes it, built byte by byte.
std::vector<uint8_t> Header(char letter, uint32_t version) {
    // Eight bytes: the three magic letters, the kind letter, then the version as four
    // little-endian bytes.
    std::vector<uint8_t> out = {'B', 'O', 'W', uint8_t(letter)};
    PutU32(out, version);
    return out;
}

// zlib's one-call compressor at level 6 uses window bits 15, memory level 8
// and the default strategy: the stream the container must hold.
std::vector<uint8_t> ZlibStream(const std::vector<uint8_t>& payload) {
    // compressBound gives the worst-case stream size, so the buffer can hold a stream longer than
    // the payload; compress2 then lowers length to the real size, which the resize keeps.
    uLongf length = compressBound(uLong(payload.size()));
    std::vector<uint8_t> out(length);
    // EXPECT rather than ASSERT because gtest's fatal assertions can only be used in functions
    // returning void.
    EXPECT_EQ(compress2(out.data(), &length, payload.data(), uLong(payload.size()), 6), Z_OK);
    out.resize(length);
    return out;
}

// The stated length is a separate argument so tests can state a wrong one; the stream always
// starts at byte 12, after the 8-byte header and the 4-byte length.
std::vector<uint8_t> CompressedFile(char letter, uint32_t statedLength, const std::vector<uint8_t>& stream) {
    std::vector<uint8_t> file = Header(letter, 1002);
    PutU32(file, statedLength);
    file.insert(file.end(), stream.begin(), stream.end());
    return file;
}

// Bytes that deflate cannot shrink (a fixed linear congruential sequence).
std::vector<uint8_t> Incompressible(size_t size) {
    // A fixed seed makes every run produce the same bytes, so a size-dependent failure reproduces.
    std::vector<uint8_t> out(size);
    uint32_t state = 12345;
    for (uint8_t& byte : out) {
        state = state * 1103515245u + 12345u;
        // Only the top byte of the state is kept, since the low bits of a power-of-two-modulus
        // congruential generator repeat with short periods and would compress.
        byte = uint8_t(state >> 24);
    }
    return out;
}

// The expected file is built without the encoder, so the equality below pins the encoder to
// compress2's level-6 settings byte for byte.
TEST(SaveContainer, BytesAreTheHeaderAndOneLevelSixZlibStream) {
    const std::vector<uint8_t> payload = Bytes("g.visits=1; g.visits=1; g.visits=1");
    std::vector<uint8_t> expected = CompressedFile('G', uint32_t(payload.size()), ZlibStream(payload));
    // Bytes 12 and 13 are the zlib stream's first two bytes; these checks confirm the hand-built
    // reference is the stream the test means before the encoder is compared with it.
    ASSERT_EQ(expected[12], 0x78);  // deflate, 32 KiB window
    ASSERT_EQ(expected[13], 0x9C);  // the default compression

    std::vector<uint8_t> file;
    std::string error;
    // EncodeSaveContainer returns false on success and fills error otherwise, so success is
    // asserted with ASSERT_FALSE and the error is printed.
    ASSERT_FALSE(EncodeSaveContainer(ESaveKind::Global, payload, file, error)) << error;
    EXPECT_EQ(file, expected);
}

TEST(SaveContainer, EveryKindAndSizeRoundTrips) {
    struct SCase {
        const char* name;
        ESaveKind kind;
        char letter;
        std::vector<uint8_t> payload;
    };
    // Each kind is paired with its expected type letter: System with 'X', Global with 'G', Game
    // with 'S'.
    const SCase cases[] = {
        {"empty", ESaveKind::System, 'X', {}},
        {"one byte", ESaveKind::Global, 'G', {0x2A}},
        // Larger once compressed than as written: a buffer the size of the
        // payload would cut the stream short.
        {"small incompressible", ESaveKind::Game, 'S', Incompressible(40)},
        {"large incompressible", ESaveKind::Game, 'S', Incompressible(300000)},
        {"repetitive", ESaveKind::System, 'X', std::vector<uint8_t>(100000, 'a')},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_FALSE(EncodeSaveContainer(c.kind, c.payload, file, error)) << error;
        EXPECT_EQ(file[3], uint8_t(c.letter));
        // One byte more than the payload: if the stream held extra bytes, the inflated length
        // would exceed the payload and the comparison would fail; for the empty case it also
        // avoids a zero-sized buffer.
        std::vector<uint8_t> inflated(c.payload.size() + 1);
        uLongf length = uLongf(inflated.size());
        // The stream is inflated straight from byte 12 with zlib itself, independent of
        // DecodeSaveContainer.
        ASSERT_EQ(uncompress(inflated.data(), &length, file.data() + 12, uLong(file.size() - 12)), Z_OK);
        inflated.resize(length);
        EXPECT_EQ(inflated, c.payload) << "the stream itself holds the whole payload";

        SSaveContents contents;
        ASSERT_FALSE(DecodeSaveContainer(file, contents, error)) << error;
        EXPECT_EQ(contents.kind, c.kind);
        // The encoder writes version 1002, which decodes to the SaveFile layout.
        EXPECT_EQ(contents.version, 1002u);
        EXPECT_EQ(contents.layout, ESerialLayout::SaveFile);
        EXPECT_EQ(contents.payload, c.payload);
    }
}

TEST(SaveContainer, OlderVersionsCarryThePayloadUncompressed) {
    struct SCase {
        uint32_t version;
        ESerialLayout layout;
    };
    for (SCase c : {SCase{1000, ESerialLayout::Raw}, SCase{1001, ESerialLayout::SaveFile}}) {
        SCOPED_TRACE(c.version);
        // No stated length is appended: for versions 1000 and 1001 the payload follows the 8-byte
        // header directly and uncompressed, with 1000 read as Raw and 1001 as SaveFile.
        std::vector<uint8_t> file = Header('X', c.version);
        const std::vector<uint8_t> payload = {1, 2, 3, 4, 5};
        file.insert(file.end(), payload.begin(), payload.end());
        SSaveContents contents;
        std::string error;
        ASSERT_FALSE(DecodeSaveContainer(file, contents, error)) << error;
        EXPECT_EQ(contents.version, c.version);
        EXPECT_EQ(contents.layout, c.layout);
        EXPECT_EQ(contents.payload, payload);
    }
    // Version 1099 is the last of the range and compressed.
    const std::vector<uint8_t> payload = Bytes("abc");
    std::vector<uint8_t> file = Header('S', 1099);
    // The stated length is 3, the size of "abc"; unlike the older versions, 1099 needs it.
    PutU32(file, 3);
    std::vector<uint8_t> stream = ZlibStream(payload);
    file.insert(file.end(), stream.begin(), stream.end());
    SSaveContents contents;
    std::string error;
    ASSERT_FALSE(DecodeSaveContainer(file, contents, error)) << error;
    EXPECT_EQ(contents.payload, payload);
}

// The file is taken by value, so each case alters its own copy and the good file stays intact.
std::vector<uint8_t> With(std::vector<uint8_t> file, size_t at, uint8_t byte) {
    file[at] = byte;
    return file;
}

TEST(SaveContainer, RejectsDamagedFilesWithTheirCause) {
    const std::vector<uint8_t> payload = Bytes("the payload of a global file, long enough to compress");
    const std::vector<uint8_t> stream = ZlibStream(payload);
    const uint32_t length = uint32_t(payload.size());
    const std::vector<uint8_t> good = CompressedFile('G', length, stream);

    std::vector<uint8_t> flipped = good;
    // Flips one bit in the middle of the deflate data; either inflate rejects it or the checksum
    // no longer matches, and both are reported as damage.
    flipped[12 + stream.size() / 2] ^= 0x10;
    std::vector<uint8_t> badChecksum = good;
    // The last byte of a zlib stream is the low byte of its big-endian Adler-32 trailer, so this
    // breaks only the checksum and leaves the deflate data untouched.
    badChecksum.back() ^= 0x01;
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    // Dropping 5 bytes removes the 4-byte checksum and at least one byte of deflate data.
    std::vector<uint8_t> truncated(good.begin(), good.end() - 5);
    // A full 12-byte header with a length but no stream at all, which should be reported as cut
    // short after 0 bytes.
    std::vector<uint8_t> noStream = Header('G', 1002);
    PutU32(noStream, length);

    struct SCase {
        const char* name;
        std::vector<uint8_t> file;
        const char* error;  // part of the expected error
    };
    // Byte 4 is the low version byte, with 0x03 above it: 0xE7 gives 0x03E7 = 999, and 0x4C with
    // byte 5 set to 0x04 gives 0x044C = 1100, one past 1099; 'Q' appears as 0x51.
    const SCase cases[] = {
        {"empty", {}, "0 bytes long"},
        {"seven bytes", {'B', 'O', 'W', 'G', 0xEA, 0x03, 0}, "7 bytes long"},
        {"wrong magic", With(good, 1, 'X'), "\"BOW\""},
        {"unknown type letter", CompressedFile('Q', length, stream), "type letter 0x51"},
        {"version below range", With(good, 4, 0xE7), "version 999"},
        {"version above range", With(With(good, 4, 0x4C), 5, 0x04), "version 1100"},
        {"compressed version without a length", Header('G', 1002), "12-byte header"},
        {"length over the limit", CompressedFile('G', kMaxSavePayload + 1, stream), "larger than the limit"},
        {"length larger than the stream", CompressedFile('G', length + 1, stream), "not its stated"},
        {"length smaller than the stream", CompressedFile('G', length - 1, stream), "more than its stated"},
        {"no stream", noStream, "cut short after 0"},
        {"truncated stream", truncated, "cut short"},
        {"flipped bit", flipped, "damaged"},
        {"wrong checksum", badChecksum, "damaged"},
        {"bytes after the stream", trailing, "1 bytes follow"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SSaveContents contents;
        // 77 is a sentinel: any decoder that wrote part of its result before failing would change
        // it.
        contents.version = 77;
        std::string error;
        EXPECT_TRUE(DecodeSaveContainer(c.file, contents, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(contents.version, 77u) << "nothing is written on failure";
        EXPECT_TRUE(contents.payload.empty());
    }
    SSaveContents contents;
    std::string error;
    // The unaltered file must load, so each failure above comes from its single alteration.
    EXPECT_FALSE(DecodeSaveContainer(good, contents, error)) << "the unaltered file loads: " << error;
}

}  // namespace
}  // namespace korvane
