// The save-file container: header checks, deflate into zlib's bound, strict inflate.
#include "save/save_container.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

namespace korvane {

namespace {

// The three bytes every file starts with: EncodeSaveContainer copies them to offset 0 and
// DecodeSaveContainer compares them with memcmp.
constexpr uint8_t kMagic[3] = {'B', 'O', 'W'};
// The only version read in the raw layout; every other accepted version gets the save-file layout.
constexpr uint32_t kRawVersion = 1000;
// Versions below this carry the payload uncompressed from offset 8, so 1000 and 1001 have no
// length field and skip Inflate.
constexpr uint32_t kFirstCompressedVersion = 1002;
// The zlib level files are written with; readers accept any. Level 9 makes
// a large game save under 0.5% smaller than 6 and takes about four times
// as long, most of a save's time.
constexpr int kSaveCompressionLevel = 6;
// Inflated bytes are appended in steps of this size, so memory follows the
// bytes the stream really holds rather than the length it claims.
constexpr size_t kInflateStep = 64 * 1024;

// Lowest byte first: 1002 becomes EA 03 00 00. The caller must leave four bytes of room at `out`.
void PutU32(uint8_t* out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) *out++ = uint8_t(value >> shift);
}

// The span's operator[] does no bounds check, so callers check the file length first: 8 bytes
// before reading offset 4, 12 before offset 8.
uint32_t GetU32(std::span<const uint8_t> bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// Only the three ESaveKind letters pass, so DecodeSaveContainer casts a byte to ESaveKind only
// when it names an enumerator.
bool IsKnownKind(uint8_t letter) {
    return letter == uint8_t(ESaveKind::Game) || letter == uint8_t(ESaveKind::Global) ||
           letter == uint8_t(ESaveKind::System);
}

// zlib's own message when it set one, else the numeric code, as in "zlib error -3".
std::string ZlibReason(const z_stream& stream, int code) {
    return stream.msg ? std::string(stream.msg) : "zlib error " + std::to_string(code);
}

// Inflates `compressed` into exactly `length` bytes; true on failure.
bool Inflate(std::span<const uint8_t> compressed, uint32_t length, std::vector<uint8_t>& out, std::string& error) {
    // Zero-initialised, so zalloc, zfree and opaque are null and inflateInit uses zlib's default
    // allocator.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        error = "cannot start inflating";
        return true;
    }
    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.avail_in = uInt(compressed.size());  // the file size is capped far below 4 GiB
    std::vector<uint8_t> inflated;
    int code = Z_OK;
    // Any code other than Z_OK ends the loop: Z_STREAM_END, a data or memory error, or a buffer
    // error.
    while (code == Z_OK) {
        // One byte of room beyond the stated length tells a longer stream.
        const size_t room = std::min(kInflateStep, size_t(length) + 1 - inflated.size());
        // With a stated length of 100000, the first pass offers 65536 bytes and the second at most
        // 34465, which is the rest of the length plus the spare byte.
        const size_t before = inflated.size();
        inflated.resize(before + room);
        stream.next_out = inflated.data() + before;
        stream.avail_out = uInt(room);
        code = inflate(&stream, Z_NO_FLUSH);
        // avail_out is the part of this step that inflate left unwritten, so the vector keeps only
        // the bytes produced.
        inflated.resize(before + room - stream.avail_out);
        // A byte past the stated length fails here at once; this also keeps `room` from wrapping
        // below zero on the next pass.
        if (inflated.size() > length) {
            error = "the compressed payload holds more than its stated length of " + std::to_string(length) +
                    " bytes";
            inflateEnd(&stream);
            return true;
        }
        // Out of input before the stream's end is reported below as a payload cut short.
        if (code == Z_BUF_ERROR && stream.avail_in == 0) break;  // input ran out
    }
    const bool ended = code == Z_STREAM_END;
    const uInt unused = stream.avail_in;
    // Data, memory and other zlib errors are reported as damage; a buffer error falls through to
    // the cut-short check.
    if (!ended && code != Z_BUF_ERROR && code != Z_OK) error = "the compressed payload is damaged: " + ZlibReason(stream, code);
    inflateEnd(&stream);
    if (!error.empty()) return true;
    if (!ended) {
        error = "the compressed payload is cut short after " + std::to_string(inflated.size()) + " of " +
                std::to_string(length) + " bytes";
        return true;
    }
    if (inflated.size() != length) {
        error = "the compressed payload holds " + std::to_string(inflated.size()) + " bytes, not its stated " +
                std::to_string(length);
        return true;
    }
    // Unread input is left over after the stream ended, so the stream did not end exactly at the
    // end of the file.
    if (unused != 0) {
        error = std::to_string(unused) + " bytes follow the compressed payload";
        return true;
    }
    // `out` is written only here, on success.
    out = std::move(inflated);
    return false;
}

}  // namespace

// A value outside the enumerators, reached by a cast, gives "unknown".
const char* SaveKindName(ESaveKind kind) {
    switch (kind) {
    case ESaveKind::Game: return "game";
    case ESaveKind::Global: return "global";
    case ESaveKind::System: return "system";
    }
    return "unknown";
}

bool EncodeSaveContainer(ESaveKind kind, std::span<const uint8_t> payload, std::vector<uint8_t>& file,
                         std::string& error) {
    // The limit also keeps the size inside the 32-bit length field written below.
    if (payload.size() > kMaxSavePayload) {
        error = "the payload of " + std::to_string(payload.size()) + " bytes is larger than the limit of " +
                std::to_string(kMaxSavePayload);
        file.clear();
        return true;
    }
    z_stream stream{};
    // Window bits 15 and memory level 8 are the header's documented parameters; the reader's
    // inflateInit accepts that window.
    if (deflateInit2(&stream, kSaveCompressionLevel, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        error = "cannot start compressing";
        file.clear();
        return true;
    }
    // zlib's bound for this stream: room for any payload, even one that
    // does not compress at all. Resizing keeps the buffer's capacity, so a
    // caller that writes often reuses one allocation.
    const uLong bound = deflateBound(&stream, uLong(payload.size()));
    // Sized for the worst case, so one deflate call with Z_FINISH can end the stream; it is cut to
    // the written size afterwards.
    file.resize(kSaveHeaderSize + bound);
    std::copy(kMagic, kMagic + 3, file.begin());
    file[3] = uint8_t(kind);
    PutU32(file.data() + 4, kSaveVersion);
    PutU32(file.data() + 8, uint32_t(payload.size()));
    stream.next_in = const_cast<Bytef*>(payload.data());
    stream.avail_in = uInt(payload.size());
    stream.next_out = file.data() + kSaveHeaderSize;
    stream.avail_out = uInt(bound);
    // Called once with all input and output room, so anything but Z_STREAM_END is a failure.
    const int code = deflate(&stream, Z_FINISH);
    // total_out and the reason are read before deflateEnd frees the stream's state.
    const uLong written = stream.total_out;
    const std::string reason = code == Z_STREAM_END ? std::string() : ZlibReason(stream, code);
    deflateEnd(&stream);
    if (code != Z_STREAM_END) {
        file.clear();
        error = "compressing the payload did not finish: " + reason;
        return true;
    }
    // A 10000-byte payload that compresses to 1200 bytes leaves a 1212-byte file.
    file.resize(kSaveHeaderSize + written);
    return false;
}

bool DecodeSaveContainer(std::span<const uint8_t> file, SSaveContents& out, std::string& error) {
    // Eight bytes hold the magic, letter and version, enough for the uncompressed versions;
    // compressed ones are checked for 12 below.
    if (file.size() < 8) {
        error = "the file is " + std::to_string(file.size()) + " bytes long, shorter than the 8 bytes of a header";
        return true;
    }
    if (file.size() > kMaxSaveFileSize) {
        error = "the file is " + std::to_string(file.size()) + " bytes long, larger than the limit of " +
                std::to_string(kMaxSaveFileSize);
        return true;
    }
    if (std::memcmp(file.data(), kMagic, 3) != 0) {
        error = "the file does not begin with \"BOW\"";
        return true;
    }
    if (!IsKnownKind(file[3])) {
        // The byte as two lowercase hex digits, high nibble first, e.g. "0x7a".
        error = "unknown type letter 0x" + std::string(1, "0123456789abcdef"[file[3] >> 4]) +
                std::string(1, "0123456789abcdef"[file[3] & 15]);
        return true;
    }
    const uint32_t version = GetU32(file, 4);
    // Integer division keeps 1000 to 1099: 1099 / 100 is 10, 1100 / 100 is 11.
    if (version / 100 != 10) {
        error = "version " + std::to_string(version) + " is not one of 1000 to 1099";
        return true;
    }
    SSaveContents contents;
    contents.kind = ESaveKind(file[3]);
    contents.version = version;
    contents.layout = version == kRawVersion ? ESerialLayout::Raw : ESerialLayout::SaveFile;
    if (version < kFirstCompressedVersion) {
        // The size is at least 8 here, so the subtraction cannot wrap.
        if (file.size() - 8 > kMaxSavePayload) {
            error = "the payload of " + std::to_string(file.size() - 8) + " bytes is larger than the limit of " +
                    std::to_string(kMaxSavePayload);
            return true;
        }
        contents.payload.assign(file.begin() + 8, file.end());
    } else {
        if (file.size() < kSaveHeaderSize) {
            error = "the file is " + std::to_string(file.size()) + " bytes long, shorter than its 12-byte header";
            return true;
        }
        const uint32_t length = GetU32(file, 8);
        if (length > kMaxSavePayload) {
            error = "the stated payload length " + std::to_string(length) + " is larger than the limit of " +
                    std::to_string(kMaxSavePayload);
            return true;
        }
        // Inflate fills the local contents only on success, so a failure leaves `out` as it was.
        if (Inflate(file.subspan(kSaveHeaderSize), length, contents.payload, error)) return true;
    }
    out = std::move(contents);
    return false;
}

}  // namespace korvane
