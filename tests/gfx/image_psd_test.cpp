// CPsdLoader: merged images raw and PackBits, alpha rules, layer records, hostile documents.
#include "gfx/psd_loader.h"

#include <gtest/gtest.h>

#include "gfx/data/image_fixtures.h"
#include "gfx/software_renderer.h"

namespace korvane {
namespace {

using fixtures::CRecordingSurface;
using fixtures::CBytes;
using fixtures::PsdHeader;

// Returns true on failure. Un-matting is on by default; tests that compare raw colours pass false.
bool Decode(const std::string& bytes, ISurface& surface, bool unmatte = true) {
    CPsdLoader loader;
    loader.SetUnmatte(unmatte);
    return loader.LoadFromMemory(surface, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Channel c, pixel (x, y) of a test plane: distinct per channel and place.
uint8_t PlaneValue(int c, int x, int y) { return uint8_t(c * 60 + x * 7 + y * 3 + 1); }

// Builds one row of channel c. Values wrap modulo 256 through the uint8_t cast: channel 3, x 129,
// y 2 gives 1090, which becomes 66.
std::vector<uint8_t> PlaneRow(int c, int y, int width) {
    std::vector<uint8_t> row;
    for (int x = 0; x < width; ++x) row.push_back(PlaneValue(c, x, y));
    return row;
}

// A document whose merged image holds PlaneValue in every channel.
std::string MergedDocument(int channels, int width, int height, bool packBits) {
    // After the header, a four-byte zero marks an empty layer and mask block. The next 16-bit word
    // is the compression code: 0 for raw, 1 for PackBits.
    CBytes out = PsdHeader(channels, width, height);
    out.U32(0);  // no layer and mask information
    out.U16(packBits ? 1 : 0);
    if (!packBits) {
        // Raw data is planar: every row of channel 0, then every row of channel 1, and so on.
        for (int c = 0; c < channels; ++c)
            for (int y = 0; y < height; ++y) out.Raw(PlaneRow(c, y, width));
        return out.Str();
    }
    // PackBits data first lists the 16-bit byte count of every packed row, channel by channel,
    // then gives the packed rows in the same order.
    for (int c = 0; c < channels; ++c)
        for (int y = 0; y < height; ++y) out.U16(uint32_t(fixtures::PackLiteral(PlaneRow(c, y, width)).size()));
    for (int c = 0; c < channels; ++c)
        for (int y = 0; y < height; ++y) out.Raw(fixtures::PackLiteral(PlaneRow(c, y, width)));
    return out.Str();
}

TEST(CPsdLoader, PutsPlanarChannelsIntoBgraPixels) {
    for (int channels : {3, 4}) {
        for (bool packBits : {false, true}) {
            SCOPED_TRACE(testing::Message() << channels << " channels, packbits " << packBits);
            // 130 columns: PackBits rows need two literal packets.
            CRecordingSurface surface;
            ASSERT_FALSE(Decode(MergedDocument(channels, 130, 3, packBits), surface, false));
            // Three channels give an opaque surface of kind 1 with alpha 255; four give kind 2.
            // Both encodings must produce the same pixels.
            ASSERT_EQ(surface.GetPixelBits(), channels == 3 ? 1 : 2);
            ASSERT_EQ(surface.GetWidth(), 130);
            ASSERT_EQ(surface.GetHeight(), 3);
            EXPECT_EQ(surface.m_extends, 1);
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < 130; ++x) {
                    // Each pixel takes four bytes in B, G, R, A order.
                    const uint8_t* p = surface.GetRow(y) + x * 4;
                    ASSERT_EQ(p[2], PlaneValue(0, x, y));  // R
                    ASSERT_EQ(p[1], PlaneValue(1, x, y));  // G
                    ASSERT_EQ(p[0], PlaneValue(2, x, y));  // B
                    ASSERT_EQ(p[3], channels == 3 ? 255 : PlaneValue(3, x, y));
                }
            }
        }
    }
}

TEST(CPsdLoader, UnpacksRepeatPackets) {
    // One row of 4 channels, 131 pixels: 128 repeats from header 129 (257 − 129),
    // then 3 from header 254, per channel with its own value.
    CBytes out = PsdHeader(4, 131, 1);
    out.U32(0).U16(1);
    // Each channel's single row packs into 4 bytes: two packets, each a header plus one value.
    for (int c = 0; c < 4; ++c) out.U16(4);
    for (int c = 0; c < 4; ++c) out.U8(129).U8(uint32_t(10 + c)).U8(254).U8(uint32_t(200 + c));
    CSurface surface;
    ASSERT_FALSE(Decode(out.Str(), surface, false));
    for (int x = 0; x < 131; ++x) {
        const uint8_t* p = surface.GetRow(0) + x * 4;
        const int base = x < 128 ? 10 : 200;
        ASSERT_EQ(p[2], base + 0) << x;
        ASSERT_EQ(p[1], base + 1) << x;
        ASSERT_EQ(p[0], base + 2) << x;
        ASSERT_EQ(p[3], base + 3) << x;
    }
}

// The header byte 0x80 is no packet: it is stepped over wherever it stands
// (first, between packets, last), and a row may be padded with it.
TEST(CPsdLoader, StepsOverTheNoOperationHeader) {
    struct SCase {
        const char* what;
        std::vector<uint8_t> row;  // packets for a row of 5 pixels 1, 2, 7, 7, 7
    } cases[] = {
        {"first", {0x80, 1, 1, 2, 254, 7}},
        {"between packets", {1, 1, 2, 0x80, 254, 7}},
        {"last", {1, 1, 2, 254, 7, 0x80}},
        {"several", {0x80, 0x80, 1, 1, 2, 0x80, 0x80, 254, 7, 0x80}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // All three channels get the same packed row, and its byte count includes any 0x80
        // padding.
        CBytes out = PsdHeader(3, 5, 1);
        out.U32(0).U16(1);
        for (int channel = 0; channel < 3; ++channel) out.U16(uint32_t(c.row.size()));
        for (int channel = 0; channel < 3; ++channel) out.Raw(c.row);
        CSurface surface;
        ASSERT_FALSE(Decode(out.Str(), surface, false));
        // Header 1 is a literal of two bytes (1, 2). Header 254 repeats 7 three times, since 257 −
        // 254 = 3.
        const uint8_t expected[] = {1, 2, 7, 7, 7};
        for (int x = 0; x < 5; ++x) {
            const uint8_t* p = surface.GetRow(0) + x * 4;
            EXPECT_EQ(p[0], expected[x]) << x;
            EXPECT_EQ(p[1], expected[x]) << x;
            EXPECT_EQ(p[2], expected[x]) << x;
        }
    }
    // A row of nothing but 0x80 yields no pixels: the row is short.
    CBytes empty = PsdHeader(3, 5, 1);
    empty.U32(0).U16(1);
    // Each row claims two bytes, both 0x80, so it yields no pixels and decoding must fail.
    for (int channel = 0; channel < 3; ++channel) empty.U16(2);
    for (int channel = 0; channel < 3; ++channel) empty.U8(0x80).U8(0x80);
    CSurface surface;
    EXPECT_TRUE(Decode(empty.Str(), surface, false));
}

// A 4-channel raw document of one row with the given pixels (R, G, B, A each).
std::string OneRow(const std::vector<std::array<uint8_t, 4>>& pixels) {
    // The data is raw and planar: every pixel's R, then every G, B and A.
    CBytes out = PsdHeader(4, int(pixels.size()), 1);
    out.U32(0).U16(0);
    for (int c = 0; c < 4; ++c)
        for (const auto& p : pixels) out.U8(p[size_t(c)]);
    return out.Str();
}

TEST(CPsdLoader, AllZeroAlphaMeansOpaque) {
    CSurface surface;
    ASSERT_FALSE(Decode(OneRow({{10, 20, 30, 0}, {40, 50, 60, 0}}), surface));
    // GetPixel packs 0xAARRGGBB, so 0x0A, 0x14 and 0x1E are 10, 20 and 30. Because every alpha
    // byte is zero, alpha reads as 255.
    EXPECT_EQ(surface.GetPixel({0, 0}), 0xFF0A141E);
    EXPECT_EQ(surface.GetPixel({1, 0}), 0xFF28323C);
}

TEST(CPsdLoader, RemovesTheWhiteMatteOfSemiTransparentPixels) {
    // colour c at alpha a becomes clamp((c − 255) · 256 / a + 255), truncated
    // toward zero; worked by hand.
    struct SCase {
        uint8_t c, a, want;
    };
    const SCase cases[] = {
        {255, 128, 255},  // white stays white
        {0, 128, 0},      // −510 + 255 clamps to 0
        {192, 128, 129},  // −63 · 2 = −126
        {200, 100, 115},  // −14080 / 100 = −140.8 → −140
        {254, 1, 0},      // −256 clamps
        {250, 254, 250},  // −1280 / 254 = −5.04 → −5
        {77, 0, 77},      // fully transparent: untouched
        {77, 255, 77},    // opaque: untouched
    };
    std::vector<std::array<uint8_t, 4>> pixels;
    // The pixels are grey, so all three colour bytes must get the same un-matted value.
    for (const SCase& c : cases) pixels.push_back({c.c, c.c, c.c, c.a});
    CSurface unmatted, kept;
    ASSERT_FALSE(Decode(OneRow(pixels), unmatted, true));
    ASSERT_FALSE(Decode(OneRow(pixels), kept, false));
    // Here alpha 0 sits beside nonzero alphas, so the all-zero rule does not apply and alpha stays
    // 0.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const uint8_t* p = unmatted.GetRow(0) + i * 4;
        EXPECT_EQ(p[0], cases[i].want) << i;
        EXPECT_EQ(p[2], cases[i].want) << i;
        EXPECT_EQ(p[3], cases[i].a) << i;
        EXPECT_EQ(kept.GetRow(0)[i * 4 + 1], cases[i].c) << "un-matting off keeps colours, " << i;
    }
}

TEST(CPsdLoader, RejectsDocumentsItCannotRead) {
    const std::string good = MergedDocument(3, 4, 2, true);
    std::string badSignature = good;
    badSignature[3] = 'X';
    std::string compression2 = MergedDocument(3, 4, 2, false);
    compression2[26 + 12 + 1] = 2;  // header 26, three empty blocks, then the compression code
    // A run longer than the row: 4 columns, header 252 repeats 5 times.
    CBytes overrun = PsdHeader(3, 4, 1);
    // Header 252 means 257 − 252 = 5 repeats, one more than the 4 columns.
    overrun.U32(0).U16(1).U16(2).U16(2).U16(2).U8(252).U8(1).U8(252).U8(1).U8(252).U8(1);
    // Row byte counts smaller than the row needs.
    CBytes shortRow = PsdHeader(3, 4, 1);
    // Header 3 asks for a literal of 4 bytes, but the row's 2 bytes hold only one.
    shortRow.U32(0).U16(1).U16(2).U16(2).U16(2).U8(3).U8(1).U8(3).U8(1).U8(3).U8(1);
    struct SCase {
        const char* what;
        std::string bytes;
    };
    // PsdHeader's fourth argument is the depth and its fifth the colour mode, 4 being CMYK.
    // Cutting raw data at 50 bytes leaves 10 of the 24 planar bytes. The row-count cut stops 5
    // bytes into the 12-byte table. A first block length of 0xFFFFFFF0 runs past the end.
    const SCase cases[] = {
        {"empty", ""},
        {"bad signature", badSignature},
        {"two channels", MergedDocument(2, 4, 2, false)},
        {"five channels", MergedDocument(5, 4, 2, false)},
        {"16-bit depth", PsdHeader(3, 4, 2, 16).U32(0).U16(0).Str() + std::string(48, '\0')},
        {"CMYK mode", PsdHeader(4, 4, 2, 8, 4).U32(0).U16(0).Str() + std::string(32, '\0')},
        {"compression 2", compression2},
        {"raw data cut", MergedDocument(3, 4, 2, false).substr(0, 50)},
        {"row count table cut", good.substr(0, 26 + 12 + 2 + 5)},
        {"packed data cut", good.substr(0, good.size() - 1)},
        {"run past the row", overrun.Str()},
        {"row shorter than the width", shortRow.Str()},
        {"zero width", MergedDocument(3, 0, 2, false)},
        {"block length past the end", PsdHeader(3, 4, 2).Str() + "\xFF\xFF\xFF\xF0"},
    };
    for (const SCase& c : cases) {
        CSurface surface;
        EXPECT_TRUE(Decode(c.bytes, surface)) << c.what;
    }
}

TEST(CPsdLoader, RefusesAbsurdSizesBeforeAllocating) {
    struct SCase {
        const char* what;
        std::string bytes;
    };
    // 16384 × 16384 with PackBits rows of 2 bytes each could expand to
    // 129 bytes per row at most, far from 16384.
    CBytes packed = PsdHeader(3, 16384, 16384);
    packed.U32(0).U16(1);
    // The file declares 3 × 16384 rows of 2 bytes each, which cannot fill the image, so it must be
    // refused without any surface being created.
    for (int i = 0; i < 3 * 16384; ++i) packed.U16(2);
    const SCase cases[] = {
        {"side above the limit", PsdHeader(3, 16385, 1).U32(0).U16(0).Str() + std::string(3 * 16385, 'x')},
        {"raw data far too short", PsdHeader(3, 16384, 16384).U32(0).U16(0).Str() + std::string(1000, 'x')},
        {"packed rows far too short", packed.Str() + std::string(3 * 16384 * 2, '\x01')},
    };
    for (const SCase& c : cases) {
        CRecordingSurface surface;
        EXPECT_TRUE(Decode(c.bytes, surface)) << c.what;
        EXPECT_EQ(surface.m_creates, 0) << c.what;
    }
}

// Layer documents ----------------------------------------------------------

struct SLayerChannel {
    // Channel ids 0, 1 and 2 are colour and −1 is alpha. Id −2 is refused in
    // RejectsBrokenLayerDocuments.
    int16_t id;
    std::vector<uint8_t> plane;  // width × height bytes
    bool packBits = false;
    // Lets a test declare a length that disagrees with the data actually written.
    int lengthDelta = 0;  // added to the length the record declares
};

struct SLayerDraft {
    // Width is right − left and height bottom − top; top may be negative.
    int top, left, bottom, right;
    std::string blendKey;
    // Ranges 0..255 and comes back as m_alpha = opacity/255.
    uint8_t opacity;
    std::string name;
    std::vector<SLayerChannel> channels;
};

// Builds channel data as it follows the records: a 16-bit compression code, then the plane raw, or
// for PackBits a byte count per row followed by the packed rows.
std::string ChannelData(const SLayerDraft& layer, const SLayerChannel& channel) {
    const int width = layer.right - layer.left, height = layer.bottom - layer.top;
    CBytes out;
    out.U16(channel.packBits ? 1 : 0);
    if (!channel.packBits) {
        out.Raw(channel.plane);
        return out.Str();
    }
    std::vector<std::vector<uint8_t>> rows;
    for (int y = 0; y < height; ++y) {
        rows.push_back(fixtures::PackLiteral(std::vector<uint8_t>(channel.plane.begin() + y * width,
                                                                  channel.plane.begin() + (y + 1) * width)));
        out.U16(uint32_t(rows.back().size()));
    }
    for (const auto& row : rows) out.Raw(row);
    return out.Str();
}

std::string LayerDocument(const std::vector<SLayerDraft>& layers, int16_t count) {
    CBytes records;
    // Writes the layer count as signed 16-bit. ReadsLayerRecords passes 4 and −4 and expects the
    // same four layers either way.
    records.U16(uint16_t(count));
    for (const SLayerDraft& layer : layers) {
        // Each record holds top, left, bottom, right and the channel count, then an id and data
        // length per channel, the length shifted by lengthDelta.
        records.U32(uint32_t(layer.top)).U32(uint32_t(layer.left)).U32(uint32_t(layer.bottom));
        records.U32(uint32_t(layer.right)).U16(uint32_t(layer.channels.size()));
        for (const SLayerChannel& channel : layer.channels) {
            records.U16(uint16_t(channel.id))
                .U32(uint32_t(int(ChannelData(layer, channel).size()) + channel.lengthDelta));
        }
        // Writes the blend signature, blend key and opacity, then three zero bytes.
        records.Text("8BIM").Text(layer.blendKey).U8(layer.opacity).U8(0).U8(0).U8(0);
        CBytes extra;
        // The extra data starts with a zero-length mask block and an 8-byte blending-ranges block.
        extra.U32(0).Block("ranges!!");  // no mask, 8 bytes of blending ranges
        std::string name(1, char(layer.name.size()));
        name += layer.name;
        // Writes a Pascal name: a length byte plus the text, zero-padded to a multiple of 4.
        // "glow" takes 1 + 4 = 5 bytes, padded to 8.
        name.resize((name.size() + 3) / 4 * 4, '\0');
        // A trailing "luni" tagged block with arbitrary content, which the loader has to step
        // over.
        extra.Text(name).Text("8BIMluni").Block("ignored block");
        records.Block(extra.Str());
    }
    // Channel data follows all the records, in record order and then channel order, matching the
    // declared lengths.
    for (const SLayerDraft& layer : layers)
        for (const SLayerChannel& channel : layer.channels) records.Text(ChannelData(layer, channel));
    CBytes section;
    section.Block(records.Str()).U32(0);  // layer info, then an empty global mask block
    CBytes out = PsdHeader(3, 64, 48);
    // The merged image is 64 × 48, three channels raw, all 0x7F. The layer loader must report this
    // size.
    out.Block(section.Str()).U16(0).Text(std::string(3 * 64 * 48, '\x7F'));
    return out.Str();
}

std::vector<uint8_t> Plane(int width, int height, int seed) {
    std::vector<uint8_t> plane;
    // Each value is i·5 + seed, wrapped to a byte.
    for (int i = 0; i < width * height; ++i) plane.push_back(uint8_t(i * 5 + seed));
    return plane;
}

bool DecodeLayers(const std::string& bytes, int& width, int& height, CPsdLoader::CLayerList& layers) {
    // The software renderer supplies the surfaces the layers are decoded into.
    CSoftwareRenderer renderer;
    return CPsdLoader().LoadLayersFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), renderer,
                                             width, height, layers);
}

TEST(CPsdLoader, ReadsLayerRecordsAndTheirPixels) {
    const std::vector<SLayerDraft> layers = {
        {-2, 5, 3, 8, "scrn", 128, "glow",
         {{-1, Plane(3, 5, 1), true}, {0, Plane(3, 5, 2)}, {1, Plane(3, 5, 3), true}, {2, Plane(3, 5, 4)}}},
        {10, 20, 12, 24, "mul ", 255, "shade", {{0, Plane(4, 2, 9)}, {1, Plane(4, 2, 8)}, {2, Plane(4, 2, 7)}}},
        {0, 0, 1, 1, "diss", 0, "", {{0, {1}}, {1, {2}}, {2, {3}}, {-1, {4}}}},
        {0, 0, 0, 0, "norm", 255, "group end", {}},
    };
    for (int16_t count : {int16_t(4), int16_t(-4)}) {
        SCOPED_TRACE(count);
        int width = 0, height = 0;
        CPsdLoader::CLayerList got;
        ASSERT_FALSE(DecodeLayers(LayerDocument(layers, count), width, height, got));
        EXPECT_EQ(width, 64);
        EXPECT_EQ(height, 48);
        ASSERT_EQ(got.size(), 4u);
        // Blend keys scrn, "mul ", diss and norm are expected as modes 4, 2, 0 and 0. Layers with
        // a −1 channel get kind 2, "shade" without alpha gets kind 1, and the channel-less 0×0
        // layer gets kind 2.
        const struct {
            const char* name;
            int left, top, mode, kind, width, height;
            float alpha;
        } want[] = {{"glow", 5, -2, 4, 2, 3, 5, 128 / 255.0f},
                    {"shade", 20, 10, 2, 1, 4, 2, 1.0f},
                    {"", 0, 0, 0, 2, 1, 1, 0.0f},
                    {"group end", 0, 0, 0, 2, 0, 0, 1.0f}};
        for (size_t i = 0; i < 4; ++i) {
            const CPsdLoader::CLayerRecord& layer = got[i].second;
            EXPECT_EQ(got[i].first, want[i].name);
            EXPECT_EQ(layer.m_left, want[i].left) << i;
            EXPECT_EQ(layer.m_top, want[i].top) << i;
            EXPECT_EQ(layer.m_mode, want[i].mode) << i;
            EXPECT_FLOAT_EQ(layer.m_alpha, want[i].alpha) << i;
            ASSERT_NE(layer.m_surface, nullptr);
            EXPECT_EQ(layer.m_surface->GetPixelBits(), want[i].kind) << i;
            EXPECT_EQ(layer.m_surface->GetWidth(), want[i].width) << i;
            EXPECT_EQ(layer.m_surface->GetHeight(), want[i].height) << i;
        }
        // Channel ids 0, 1, 2, −1 are R, G, B, A: bytes 2, 1, 0, 3.
        const ISurface& glow = *got[0].second.m_surface;
        for (int i = 0; i < 15; ++i) {
            // Glow is 3 pixels wide, so plane index i is row i/3, column i%3.
            const uint8_t* p = glow.GetRow(i / 3) + (i % 3) * 4;
            ASSERT_EQ(p[3], Plane(3, 5, 1)[size_t(i)]);
            ASSERT_EQ(p[2], Plane(3, 5, 2)[size_t(i)]);
            ASSERT_EQ(p[1], Plane(3, 5, 3)[size_t(i)]);
            ASSERT_EQ(p[0], Plane(3, 5, 4)[size_t(i)]);
        }
        // In the 4-wide "shade" layer, plane index 7 is pixel (3, 1). With no alpha channel, its
        // alpha is 0xFF.
        EXPECT_EQ(got[1].second.m_surface->GetPixel({3, 1}), 0xFF000000u | uint32_t(Plane(4, 2, 9)[7]) << 16 |
                                                                  uint32_t(Plane(4, 2, 8)[7]) << 8 | Plane(4, 2, 7)[7]);
        // Opacity 0 only sets m_alpha to 0. The pixel keeps alpha 4 from its −1 channel, with R 1,
        // G 2, B 3.
        EXPECT_EQ(got[2].second.m_surface->GetPixel({0, 0}), 0x04010203);
    }
}

TEST(CPsdLoader, LayerDocumentsWithoutLayersGiveAnEmptyList) {
    int width = 0, height = 0;
    CPsdLoader::CLayerList layers;
    // A merged document with an empty layer block still reports its size and gives an empty list.
    ASSERT_FALSE(DecodeLayers(MergedDocument(3, 7, 5, false), width, height, layers));
    EXPECT_EQ(width, 7);
    EXPECT_EQ(height, 5);
    EXPECT_TRUE(layers.empty());
}

TEST(CPsdLoader, RejectsBrokenLayerDocuments) {
    // A 2×2 three-channel raw layer; each variant below changes one thing from it.
    const SLayerDraft plain = {0, 0, 2, 2, "norm", 255, "a", {{0, Plane(2, 2, 1)}, {1, Plane(2, 2, 2)}, {2, Plane(2, 2, 3)}}};
    SLayerDraft userMask = plain;
    userMask.channels.push_back({-2, Plane(2, 2, 4)});
    SLayerDraft upsideDown = plain;
    upsideDown.bottom = -1;
    SLayerDraft shortChannel = plain;
    shortChannel.channels[1].lengthDelta = -1;
    SLayerDraft huge = plain;
    // A right edge of 20000 makes the width exceed the 16384 limit.
    huge.right = 20000;
    const std::string good = LayerDocument({plain, plain}, 2);
    std::string badSignature = good;
    // The header uses a different signature, so the first "8BIM" found is the first record's blend
    // signature.
    badSignature.replace(good.find("8BIM"), 4, "8BIX");
    struct SCase {
        const char* what;
        std::string bytes;
    };
    // The last case drops the merged image (3·64·48 bytes), its compression word, the 4-byte
    // global mask block and 3 more bytes, ending the file inside the last channel's data.
    const SCase cases[] = {
        {"user mask channel", LayerDocument({plain, userMask}, 2)},
        {"bottom above top", LayerDocument({upsideDown}, 1)},
        {"side above the limit", LayerDocument({huge}, 1)},
        {"more layers than records", LayerDocument({plain}, 2)},
        {"blend signature", badSignature},
        {"cut in the records", good.substr(0, 26 + 8 + 2 + 40)},
        {"channel shorter than its plane", LayerDocument({plain, shortChannel}, 2)},
        {"cut in the channel data", good.substr(0, good.size() - 3 * 64 * 48 - 2 - 4 - 3)},
    };
    for (const SCase& c : cases) {
        int width = 0, height = 0;
        CPsdLoader::CLayerList layers;
        EXPECT_TRUE(DecodeLayers(c.bytes, width, height, layers)) << c.what;
        // A failure must also leave the layer list empty.
        EXPECT_TRUE(layers.empty()) << c.what;
    }
}

}  // namespace
}  // namespace korvane
