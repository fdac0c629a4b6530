// Photoshop documents: header, planar raw or PackBits channels, un-matting, layer records.
#include "gfx/psd_loader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace korvane {
namespace {

// Every field of the format is big-endian.
class CBigEndianReader {
public:
    CBigEndianReader(const uint8_t* data, size_t size) : m_data(data), m_size(data ? size : 0) {}

    bool Failed() const { return m_failed; }
    size_t Remaining() const { return m_size - m_position; }
    // The next `n` bytes, or null (and failed) when fewer remain.
    const uint8_t* Take(size_t n) {
        if (m_failed || n > Remaining()) {
            m_failed = true;
            return nullptr;
        }
        const uint8_t* bytes = m_data + m_position;
        m_position += n;
        return bytes;
    }
    uint32_t Number(size_t bytes) {
        const uint8_t* p = Take(bytes);
        uint32_t value = 0;
        for (size_t i = 0; p && i < bytes; ++i) {
            value = value << 8 | p[i];
        }
        return value;
    }
    uint8_t U8() { return uint8_t(Number(1)); }
    uint16_t U16() { return uint16_t(Number(2)); }
    uint32_t U32() { return Number(4); }
    int16_t I16() { return int16_t(U16()); }
    int32_t I32() { return int32_t(U32()); }
    // Skips a block led by its 32-bit length.
    void SkipBlock() { Take(U32()); }
    // A reader over the next `n` bytes, which this one steps over.
    CBigEndianReader Sub(size_t n) {
        const uint8_t* p = Take(n);
        CBigEndianReader sub(p, p ? n : 0);
        sub.m_failed = !p;
        return sub;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
    bool m_failed = false;
};

constexpr int kCompressionRaw = 0;
constexpr int kCompressionPackBits = 1;
// One PackBits packet of 2 bytes yields at most 129 bytes.
constexpr uint64_t kMaxPackBitsRatio = 65;
constexpr int16_t kChannelAlpha = -1;
constexpr int16_t kChannelUserMask = -2;

struct SHeader {
    int channels = 0;
    int width = 0;
    int height = 0;
};

// Signature "8BPS", version, reserved, channels, height, width, depth, mode;
// then the colour mode data and image resources are skipped.
bool ReadHeader(CBigEndianReader& in, SHeader& header) {
    const uint8_t* signature = in.Take(4);
    if (!signature || std::memcmp(signature, "8BPS", 4) != 0) {
        return true;
    }
    in.Take(2 + 6);
    header.channels = in.U16();
    const uint32_t height = in.U32();
    const uint32_t width = in.U32();
    const int depth = in.U16();
    const int mode = in.U16();
    in.SkipBlock();
    in.SkipBlock();
    if (in.Failed() || (header.channels != 3 && header.channels != 4) || depth != 8 || mode != 3 ||
        width == 0 || height == 0 || width > uint32_t(kMaxImageSide) || height > uint32_t(kMaxImageSide)) {
        return true;
    }
    header.width = int(width);
    header.height = int(height);
    return false;
}

// Pixel byte a channel lands in: R, G, B, A become B, G, R, A in memory.
int ChannelByte(int channel) { return channel == 3 ? 3 : 2 - channel; }

// PackBits header byte that is no packet at all: writers may put it
// anywhere and readers step over it.
constexpr uint8_t kPackBitsNoOperation = 0x80;

// Unpacks one PackBits row of exactly `count` bytes into every `stride`-th
// byte at `out`. A header h < 128 copies the next h + 1 bytes, h > 128
// repeats the next byte 257 − h times, 128 does nothing. Fails when the
// input ends early or a packet runs past the row.
bool UnpackRow(CBigEndianReader in, uint8_t* out, size_t stride, size_t count) {
    size_t written = 0;
    while (written < count) {
        const uint8_t header = in.U8();
        if (!in.Failed() && header == kPackBitsNoOperation) {
            continue;
        }
        const size_t run = header < 128 ? size_t(header) + 1 : 257 - size_t(header);
        if (in.Failed() || run > count - written) {
            return true;
        }
        if (header < 128) {
            const uint8_t* literal = in.Take(run);
            for (size_t i = 0; literal && i < run; ++i) {
                out[(written + i) * stride] = literal[i];
            }
        } else {
            const uint8_t value = in.U8();
            for (size_t i = 0; i < run; ++i) {
                out[(written + i) * stride] = value;
            }
        }
        if (in.Failed()) {
            return true;
        }
        written += run;
    }
    return false;
}

// One channel plane of `surface` from raw rows.
bool ReadRawPlane(CBigEndianReader& in, ISurface& surface, int byteIndex) {
    const size_t stride = size_t(surface.GetBytesPerPixel());
    for (int y = 0; y < surface.GetHeight(); ++y) {
        const uint8_t* row = in.Take(size_t(surface.GetWidth()));
        if (!row) {
            return true;
        }
        uint8_t* out = surface.GetRow(y) + byteIndex;
        for (int x = 0; x < surface.GetWidth(); ++x) {
            out[size_t(x) * stride] = row[x];
        }
    }
    return false;
}

// One channel plane from PackBits rows whose byte counts are the 16-bit
// numbers at `counts`.
bool ReadPackedPlane(CBigEndianReader& in, CBigEndianReader counts, ISurface& surface, int byteIndex) {
    const size_t stride = size_t(surface.GetBytesPerPixel());
    for (int y = 0; y < surface.GetHeight(); ++y) {
        const uint16_t count = counts.U16();
        CBigEndianReader row = in.Sub(count);
        if (counts.Failed() || row.Failed() ||
            UnpackRow(row, surface.GetRow(y) + byteIndex, stride, size_t(surface.GetWidth()))) {
            return true;
        }
    }
    return false;
}

// Whether `planes` planes of width × height can come out of the bytes that
// follow: raw data must be all there; PackBits data cannot expand more than
// its packets allow. Checked before a surface is allocated.
bool DataCanFill(CBigEndianReader counts, size_t dataBytes, int compression, uint64_t planes, int width,
                 int height) {
    const uint64_t needed = planes * uint64_t(width) * uint64_t(height);
    if (compression == kCompressionRaw) {
        return needed <= dataBytes;
    }
    uint64_t total = 0;
    for (uint64_t i = 0; i < planes * uint64_t(height); ++i) {
        total += counts.U16();
    }
    return !counts.Failed() && total <= dataBytes && needed <= kMaxPackBitsRatio * total;
}

// Every alpha 0 means the document has no real transparency: opaque.
// Otherwise semi-transparent pixels lose the white matte when asked.
void FixAlpha(ISurface& surface, bool unmatte) {
    bool anyAlpha = false;
    for (int y = 0; y < surface.GetHeight() && !anyAlpha; ++y) {
        const uint8_t* row = surface.GetRow(y);
        for (int x = 0; x < surface.GetWidth() && !anyAlpha; ++x) {
            anyAlpha = row[size_t(x) * 4 + 3] != 0;
        }
    }
    for (int y = 0; y < surface.GetHeight(); ++y) {
        uint8_t* p = surface.GetRow(y);
        for (int x = 0; x < surface.GetWidth(); ++x, p += 4) {
            if (!anyAlpha) {
                p[3] = 255;
                continue;
            }
            const int a = p[3];
            if (!unmatte || a == 0 || a == 255) {
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                // Division truncates toward zero; the numerator is never positive.
                p[c] = uint8_t(std::clamp((p[c] - 255) * 256 / a + 255, 0, 255));
            }
        }
    }
}

bool ReadMergedImage(CBigEndianReader& in, const SHeader& header, ISurface& surface, bool unmatte) {
    const int compression = in.U16();
    if (in.Failed() || (compression != kCompressionRaw && compression != kCompressionPackBits)) {
        return true;
    }
    const uint64_t planes = uint64_t(header.channels);
    const size_t tableBytes = compression == kCompressionPackBits ? size_t(planes) * size_t(header.height) * 2 : 0;
    CBigEndianReader counts = in.Sub(tableBytes);
    if (counts.Failed() ||
        !DataCanFill(counts, in.Remaining(), compression, planes, header.width, header.height)) {
        return true;
    }
    const int kind = header.channels == 3 ? ISurface::kPixelBits32Opaque : ISurface::kPixelBits32Alpha;
    if (surface.Create(header.width, header.height, kind, 0)) {
        return true;
    }
    surface.Fill(0xFF000000);
    const size_t planeTableBytes = size_t(header.height) * 2;
    for (int c = 0; c < header.channels; ++c) {
        const int byteIndex = ChannelByte(c);
        const bool failed = compression == kCompressionRaw
                                ? ReadRawPlane(in, surface, byteIndex)
                                : ReadPackedPlane(in, counts.Sub(planeTableBytes), surface, byteIndex);
        if (failed) {
            return true;
        }
    }
    if (header.channels == 4) {
        FixAlpha(surface, unmatte);
    }
    surface.ExtendEdges();
    return false;
}


// What a layer record says before its channel data is read.
struct SRecord {
    struct SChannel {
        int16_t id;
        uint32_t length;  // bytes of its data, compression code included
    };
    std::string name;
    CPsdLoader::CLayerRecord layer;
    int width = 0;
    int height = 0;
    int kind = ISurface::kPixelBits32Alpha;
    std::vector<SChannel> channels;
};

int BlendMode(const uint8_t* key) {
    if (std::memcmp(key, "scrn", 4) == 0) return 4;
    if (std::memcmp(key, "mul ", 4) == 0) return 2;
    return 0;  // "norm" and every mode we do not draw
}

// The mask and blending-range blocks, then the name: a length byte and its
// bytes, padded with the length byte to a multiple of 4. Further tagged
// blocks up to the end of the extra data are skipped with it.
void ReadExtraData(CBigEndianReader extra, SRecord& record) {
    extra.SkipBlock();
    extra.SkipBlock();
    const uint8_t length = extra.U8();
    const uint8_t* name = extra.Take(length);
    if (name) {
        record.name.assign(reinterpret_cast<const char*>(name), length);
    }
}

// One layer record; true on failure (truncated, bad signature, user mask,
// absurd size).
bool ReadRecord(CBigEndianReader& in, SRecord& record) {
    const int64_t top = in.I32(), left = in.I32(), bottom = in.I32(), right = in.I32();
    const int channelCount = in.U16();
    for (int i = 0; i < channelCount && !in.Failed(); ++i) {
        const int16_t id = in.I16();
        const uint32_t length = in.U32();
        if (id == kChannelUserMask) {
            return true;
        }
        record.channels.push_back({id, length});
    }
    const uint8_t* signature = in.Take(4);
    const uint8_t* key = in.Take(4);
    if (!signature || !key || std::memcmp(signature, "8BIM", 4) != 0) {
        return true;
    }
    const uint8_t opacity = in.U8();
    in.Take(3);  // clipping, flags, filler
    ReadExtraData(in.Sub(in.U32()), record);
    const int64_t width = right - left, height = bottom - top;
    if (in.Failed() || width < 0 || height < 0 || width > kMaxImageSide || height > kMaxImageSide) {
        return true;
    }
    record.layer.m_left = int(left);
    record.layer.m_top = int(top);
    record.layer.m_mode = BlendMode(key);
    record.layer.m_alpha = float(opacity) / 255.0f;
    record.width = int(width);
    record.height = int(height);
    record.kind = channelCount == 3 ? ISurface::kPixelBits32Opaque : ISurface::kPixelBits32Alpha;
    return false;
}

// Byte of the pixel a layer channel fills; -1 for channels we do not keep.
int LayerChannelByte(int16_t id) {
    if (id == kChannelAlpha) return 3;
    return id >= 0 && id <= 2 ? ChannelByte(id) : -1;
}

// One channel: its own compression code, then raw rows or a row byte count
// table and PackBits rows.
bool ReadLayerChannel(CBigEndianReader data, ISurface& surface, int byteIndex) {
    const int compression = data.U16();
    if (data.Failed()) {
        return true;
    }
    if (compression == kCompressionRaw) {
        return ReadRawPlane(data, surface, byteIndex);
    }
    if (compression != kCompressionPackBits) {
        return true;
    }
    CBigEndianReader counts = data.Sub(size_t(surface.GetHeight()) * 2);
    return ReadPackedPlane(data, counts, surface, byteIndex);
}

// Whether a channel's bytes can fill a plane of the layer's size; checked
// for every channel before the layer's surface is allocated.
bool ChannelCanFill(CBigEndianReader data, const SRecord& record) {
    if (record.width == 0 || record.height == 0) {
        return true;
    }
    const int compression = data.U16();
    if (compression != kCompressionRaw && compression != kCompressionPackBits) {
        return false;
    }
    CBigEndianReader counts = data.Sub(compression == kCompressionPackBits ? size_t(record.height) * 2 : 0);
    return !counts.Failed() &&
           DataCanFill(counts, data.Remaining(), compression, 1, record.width, record.height);
}

bool ReadLayerPixels(CBigEndianReader& in, const SRecord& record, IGraphicsRenderer& renderer,
                     std::shared_ptr<ISurface>& surface) {
    std::vector<CBigEndianReader> channelData;
    for (const SRecord::SChannel& channel : record.channels) {
        channelData.push_back(in.Sub(channel.length));
        if (in.Failed() || (LayerChannelByte(channel.id) >= 0 && !ChannelCanFill(channelData.back(), record))) {
            return true;
        }
    }
    surface = renderer.CreateSurface();
    if (!surface || surface->Create(record.width, record.height, record.kind, 0)) {
        return true;
    }
    surface->Fill(0xFF000000);  // opaque black until the channels say otherwise
    for (size_t i = 0; i < record.channels.size(); ++i) {
        const int byteIndex = LayerChannelByte(record.channels[i].id);
        if (byteIndex >= 0 && record.width > 0 && record.height > 0 &&
            ReadLayerChannel(channelData[i], *surface, byteIndex)) {
            return true;
        }
    }
    surface->ExtendEdges();
    return false;
}

// The layer information: its length, a 16-bit layer count (negative when
// the first alpha channel holds the merged transparency), the records, then
// the channel data of every layer in record order.
bool ReadLayers(CBigEndianReader in, IGraphicsRenderer& renderer, CPsdLoader::CLayerList& layers) {
    if (!in.Failed() && in.Remaining() == 0) {
        return false;  // an empty layer and mask section: no layers
    }
    CBigEndianReader info = in.Sub(in.U32());
    if (in.Failed() || info.Remaining() == 0) {
        return in.Failed();
    }
    const int count = std::abs(int(info.I16()));
    std::vector<SRecord> records;
    for (int i = 0; i < count; ++i) {
        records.emplace_back();
        if (ReadRecord(info, records.back())) {
            return true;
        }
    }
    for (SRecord& record : records) {
        if (ReadLayerPixels(info, record, renderer, record.layer.m_surface)) {
            return true;
        }
        layers.emplace_back(std::move(record.name), std::move(record.layer));
    }
    return false;
}

}  // namespace

const std::vector<std::string>& CPsdLoader::GetExtensions() const {
    static const std::vector<std::string> kExtensions = {"psd", "PSD"};
    return kExtensions;
}

bool CPsdLoader::Load(ISurface& surface, CFile& file, CImageMetadata&) {
    std::string bytes;
    if (!ReadWholeFile(file, bytes)) {
        return true;
    }
    return LoadFromMemory(surface, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

bool CPsdLoader::LoadFromMemory(ISurface& surface, const uint8_t* data, size_t size) const {
    CBigEndianReader in(data, size);
    SHeader header;
    if (ReadHeader(in, header)) {
        return true;
    }
    in.SkipBlock();  // layer and mask information
    return in.Failed() || ReadMergedImage(in, header, surface, m_unmatte);
}

bool CPsdLoader::LoadLayers(CFile& file, IGraphicsRenderer& renderer, int& width, int& height,
                            CLayerList& layers) const {
    std::string bytes;
    if (!ReadWholeFile(file, bytes)) {
        return true;
    }
    return LoadLayersFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), renderer, width,
                                height, layers);
}

bool CPsdLoader::LoadLayersFromMemory(const uint8_t* data, size_t size, IGraphicsRenderer& renderer, int& width,
                                      int& height, CLayerList& layers) const {
    layers.clear();
    CBigEndianReader in(data, size);
    SHeader header;
    if (ReadHeader(in, header)) {
        return true;
    }
    width = header.width;
    height = header.height;
    if (ReadLayers(in.Sub(in.U32()), renderer, layers)) {
        layers.clear();
        return true;
    }
    return false;
}

}  // namespace korvane
