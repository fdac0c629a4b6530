// CFontProperty: attribute conversions, stream fields and the text form of a text style record.
#include "text/font_property.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fs/charset.h"
#include "save/serializer.h"
#include "save/serializer_test_types.h"

namespace korvane {
namespace {

using serializer_test::CBytes;
using FEdit = std::function<void(STextStyle&)>;
using FPairs = std::vector<std::pair<std::string, std::string>>;

// Map-backed lookup for SetFromAttributes. The lambda holds the map by reference, so the map must
// outlive every call, and a name not in the map answers nullopt; std::less<> lets find take the
// string_view directly.
FAttributeLookup Lookup(const std::map<std::string, std::string, std::less<>>& attributes) {
    return [&attributes](std::string_view name) -> std::optional<std::string> {
        auto it = attributes.find(name);
        if (it == attributes.end()) return std::nullopt;
        return it->second;
    };
}

// Lookup over ParseText output: a linear scan where the first pair with the name wins, so a
// repeated key keeps its earliest value; the vector is held by reference.
FAttributeLookup Lookup(const FPairs& pairs) {
    return [&pairs](std::string_view name) -> std::optional<std::string> {
        for (const auto& [key, value] : pairs) {
            if (key == name) return value;
        }
        return std::nullopt;
    };
}


// Serializes one property in the given layout, fails the test on a writer error and returns the
// finished bytes.
std::vector<uint8_t> Write(const CFontProperty& property, ESerialLayout layout) {
    CSerializer writer(layout, 64);
    property.Serialize(writer);
    EXPECT_FALSE(writer.Failed()) << writer.Error();
    return writer.Finish();
}

// A record unlike the defaults in every field.
STextStyle OddStyle() {
    STextStyle s;
    s.left = 0.1f;
    s.top = -3.75f;
    // Extreme magnitudes, a tiny value and one near the largest float, which every form must keep
    // exactly.
    s.width = 1e-8f;
    s.height = 3.4e38f;
    s.entireAnchorX = 1.0f / 3.0f;
    // Negative zero equals positive zero under ==, so the round-trip test checks its sign bit
    // separately.
    s.entireAnchorY = -0.0f;
    s.anchorCenter = false;
    s.entireAlpha = 128.0f / 255.0f;
    s.entireXScale = 0.333f;
    s.entireYScale = 12345.678f;
    s.entireRotate = -90.5f;
    s.layerMode = 4;
    s.visible = false;
    s.alpha = 0.3f;
    s.xScale = 1.5f;
    s.yScale = 1e-30f;
    s.rotate = 7.25e-3f;
    s.face = "Noto Sans CJK JP";
    s.rubyFace = "\x95\x5c\x8e\xa6";  // two CP932 characters; the first trail byte is a backslash
    s.size = 255;
    s.rubySize = 0;
    s.spaceTop = 2;
    s.spaceMiddle = -1;
    s.spaceBottom = 0.5f;
    // 16777217 is 2^24 + 1, which a float cannot hold, so the literal becomes 16777216, a whole
    // number at the edge of float precision.
    s.kerning = 16777217.0f;
    s.rubyKerning = -2.5f;
    s.color = 0x80FF0000;
    s.shadowColor = 0x123456;
    s.outlineColor = 0xFFFFFFFF;
    s.align = kAlignEqualize;
    s.styleFlags = kStyleShadow | kStyleBold | kStyleStrikeout;
    s.vertical = true;
    s.hung = false;
    return s;
}

TEST(CFontProperty, ConvertsEachAttributeKind) {
    // Start from a record with a non-default layer mode and align, so that
    // "unchanged" differs from "reset to the default".
    STextStyle base;
    // Non-default values let a case that leaves a field alone be told apart from one that resets
    // it; styleFlags 0x7F sets all seven named flags, so a style value that replaces rather than
    // adds shows.
    base.layerMode = 2;
    base.align = kAlignRight;
    base.styleFlags = 0x7F;

    // expect edits a copy of base into the awaited record; an empty edit means the attribute must
    // change nothing.
    struct SCase {
        const char* name;
        const char* value;
        FEdit expect;
    };
    // Worked: alpha-type values are divided by 255, so 127.5 gives 0.5 and 51 gives 0.2; scales
    // are percent, so 150 gives 1.5; size clamps to 0..255, so 256 gives 255 and -1 gives 0; an
    // overflowing real saturates to the largest float; colours parse as hex with an optional 0x or
    // 0X, saturate above 32 bits and wrap a negative, so -2 gives 0xFFFFFFFE; text that does not
    // parse gives 0.
    const SCase cases[] = {
        {"left", "12.5", [](STextStyle& s) { s.left = 12.5f; }},
        {"width", "1e2", [](STextStyle& s) { s.width = 100; }},
        {"top", " -7.25px", [](STextStyle& s) { s.top = -7.25f; }},
        {"height", "abc", [](STextStyle& s) { s.height = 0; }},
        {"height", "1e300", [](STextStyle& s) { s.height = 3.40282347e38f; }},
        {"entirerotate", "-90", [](STextStyle& s) { s.entireRotate = -90; }},
        {"kerning", "0.1", [](STextStyle& s) { s.kerning = 0.1f; }},
        {"entirealpha", "51", [](STextStyle& s) { s.entireAlpha = 0.2f; }},
        {"alpha", "127.5", [](STextStyle& s) { s.alpha = 0.5f; }},
        {"alpha", "0", [](STextStyle& s) { s.alpha = 0; }},
        {"xscale", "150", [](STextStyle& s) { s.xScale = 1.5f; }},
        {"entireyscale", "50", [](STextStyle& s) { s.entireYScale = 0.5f; }},
        {"size", "30", [](STextStyle& s) { s.size = 30; }},
        {"rubysize", "12px", [](STextStyle& s) { s.rubySize = 12; }},
        {"size", "255", [](STextStyle& s) { s.size = 255; }},
        {"size", "256", [](STextStyle& s) { s.size = 255; }},
        {"size", "-1", [](STextStyle& s) { s.size = 0; }},
        {"size", "0x20", [](STextStyle& s) { s.size = 0; }},  // base 10: the digits stop at "x"
        {"color", "FF8000", [](STextStyle& s) { s.color = 0xFF8000; }},
        {"color", "0x80ff8000", [](STextStyle& s) { s.color = 0x80FF8000; }},
        {"shadowcolor", "0X12", [](STextStyle& s) { s.shadowColor = 0x12; }},
        {"outlinecolor", "zz", [](STextStyle& s) { s.outlineColor = 0; }},
        {"color", "1FFFFFFFF", [](STextStyle& s) { s.color = 0xFFFFFFFF; }},
        {"color", "-2", [](STextStyle& s) { s.color = 0xFFFFFFFE; }},
        {"face", "Foo, Bar", [](STextStyle& s) { s.face = "Foo, Bar"; }},
        {"rubyface", "", [](STextStyle& s) { s.rubyFace = ""; }},
        {"anchorcenter", "0", [](STextStyle& s) { s.anchorCenter = false; }},
        {"visible", "abc", [](STextStyle& s) { s.visible = false; }},
        {"vertical", "7", [](STextStyle& s) { s.vertical = true; }},
        {"vertical", "-1", [](STextStyle& s) { s.vertical = true; }},
        {"hung", "0", [](STextStyle& s) { s.hung = false; }},
        {"layermode", "screen", [](STextStyle& s) { s.layerMode = 4; }},
        {"layermode", "normal", [](STextStyle& s) { s.layerMode = 0; }},
        {"layermode", "overlay", [](STextStyle&) {}},
        {"layermode", "Screen", [](STextStyle&) {}},
        {"layermode", "3", [](STextStyle&) {}},
        {"align", "equalize", [](STextStyle& s) { s.align = kAlignEqualize; }},
        {"align", "left", [](STextStyle& s) { s.align = kAlignLeft; }},
        {"align", "middle", [](STextStyle&) {}},
        {"style", "outline_shadow,bold", [](STextStyle& s) { s.styleFlags = 14; }},
        {"style", "italic", [](STextStyle& s) { s.styleFlags = kStyleItalic; }},
        {"style", "", [](STextStyle& s) { s.styleFlags = 0; }},
        {"style", "bold,blink,,underline", [](STextStyle& s) { s.styleFlags = kStyleBold | kStyleUnderline; }},
        {"style", "shadow\\,single", [](STextStyle& s) { s.styleFlags = kStyleShadow | kStyleSingle; }},
        {"style", "single,shadow,outline,bold,italic,underline,strikeout",
         [](STextStyle& s) { s.styleFlags = 0x7F; }},
        {"stack", "0", [](STextStyle&) {}},  // not a record attribute
    };
    // Each case starts from a fresh copy of base and compares the whole record, so an attribute
    // that touched another field would fail. For booleans, any non-zero number is true and
    // unparsable text is false. Layer mode and align take only their lower-case names and leave
    // the field alone on anything else. Style splits on commas, escaped or not, and drops empty
    // and unknown items.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        CFontProperty property(base);
        std::map<std::string, std::string, std::less<>> attributes{{c.name, c.value}};
        property.SetFromAttributes(Lookup(attributes));
        STextStyle expected = base;
        c.expect(expected);
        EXPECT_EQ(property.style, expected);
    }
}

// Each record attribute is requested exactly once: the size check and the per-name count of 1
// together rule out repeats and extra names, and with every answer nullopt the record keeps its
// defaults.
TEST(CFontProperty, AsksForEveryRecordAttribute) {
    std::vector<std::string> asked;
    CFontProperty property;
    property.SetFromAttributes([&asked](std::string_view name) -> std::optional<std::string> {
        asked.emplace_back(name);
        return std::nullopt;
    });
    EXPECT_EQ(property.style, STextStyle{});
    const char* names[] = {"left", "top", "width", "height", "entireanchorx", "entireanchory",
                           "anchorcenter", "entirealpha", "entirexscale", "entireyscale", "entirerotate",
                           "layermode", "visible", "alpha", "xscale", "yscale", "rotate", "face",
                           "rubyface", "size", "rubysize", "spacetop", "spacemiddle", "spacebottom",
                           "kerning", "rubykerning", "color", "shadowcolor", "outlinecolor", "align",
                           "style", "vertical", "hung"};
    EXPECT_EQ(asked.size(), std::size(names));
    for (const char* name : names) {
        EXPECT_EQ(std::count(asked.begin(), asked.end(), name), 1) << name;
    }
}

TEST(CFontProperty, RoundTripsThroughEveryLayout) {
    const ESerialLayout layouts[] = {ESerialLayout::SaveFile, ESerialLayout::Inline, ESerialLayout::Raw};
    // Each layout writes OddStyle and reads it into a default property, which must equal the
    // written record with no reader error.
    for (ESerialLayout layout : layouts) {
        SCOPED_TRACE(int(layout));
        CFontProperty written(OddStyle());
        std::vector<uint8_t> payload = Write(written, layout);
        CFontProperty read;
        CSerializer reader(payload, layout);
        read.Deserialize(reader);
        EXPECT_FALSE(reader.Failed()) << reader.Error();
        EXPECT_EQ(read.style, written.style);
        EXPECT_TRUE(std::signbit(read.style.entireAnchorY));
    }
}

// In the raw layout a payload is the values alone, in writing order, so
// the bytes show every field's width; the save-file table gives the numbers.
TEST(CFontProperty, WritesEachFieldWithItsNumberAndWidth) {
    const std::string face = kDefaultFaceCp932;
    CBytes raw;
    // Expected raw bytes of a default record: 4 bytes for the version and for each float, colour
    // and code; 1 byte for each flag and each size; each face as a 4-byte count and its bytes. The
    // writing order is not field-number order.
    raw.U32(1)                                   // 35: record version
        .F32(0).F32(0).F32(640).F32(480)         // 3-6: text area
        .F32(1)                                  // 10: entire alpha
        .F32(0).F32(0)                           // 7, 8: entire anchor
        .U8(1)                                   // 9: anchorcenter, one byte
        .F32(1).F32(1).F32(0)                    // 11-13: entire scales, rotation
        .U32(0)                                  // 14: layer mode
        .U8(1)                                   // 15: visible, one byte
        .F32(1).F32(1).F32(1).F32(0)             // 16-19: alpha, scales, rotation
        .Text(face).Text(face)                   // 1, 2: faces
        .U8(24).U8(8)                            // 20, 21: sizes, one byte each
        .F32(0).F32(0).F32(0)                    // 22-24: spaces
        .F32(0).F32(0)                           // 33, 34: kernings
        .U32(0xFFFFFF).U32(0).U32(0)             // 25-27: colours
        .U32(0).U32(0)                           // 28, 29: align, style flags
        .U8(0).U8(1);                            // 30, 31: vertical, hung
    EXPECT_EQ(Write(CFontProperty(), ESerialLayout::Raw), raw.Get());

    std::vector<uint8_t> payload = Write(CFontProperty(), ESerialLayout::SaveFile);
    CSerializer reader(payload, ESerialLayout::SaveFile);
    // The save-file layout tags each value with its number; this list follows the writing order of
    // the raw bytes above.
    const std::vector<uint32_t> numbers = {35, 3,  4,  5,  6,  10, 7,  8,  9,  11, 12, 13, 14, 15, 16, 17, 18,
                                           19, 1,  2,  20, 21, 22, 23, 24, 33, 34, 25, 26, 27, 28, 29, 30, 31};
    EXPECT_EQ(reader.FieldNumbersByPosition(), numbers);
    // The values lead the payload in the same order: field 9 is the byte
    // after the version and seven floats.
    ASSERT_GT(payload.size(), 32u);
    EXPECT_EQ(payload[32], 1);
    // The version 1 leads as a little-endian 32-bit value.
    EXPECT_EQ(std::vector<uint8_t>(payload.begin(), payload.begin() + 4), (std::vector<uint8_t>{1, 0, 0, 0}));
}

// A writer of an older record with only some of the fields.
struct COlderRecord : ISerializable {
    // Writes only four numbered fields: version 35, size 20, face 1 and style flags 29.
    void Serialize(CSerializer& s) const override {
        s.WriteField(35, uint32_t(1));
        s.WriteField(20, uint8_t(40));
        s.WriteField(1, std::string("Old Face"));
        s.WriteField(29, uint32_t(kStyleItalic));
    }
    void Deserialize(CSerializer&) override {}
};

// Fields absent from the payload keep their defaults: the expected record is the default with only
// size, face and style flags replaced.
TEST(CFontProperty, KeepsFieldsMissingFromThePayload) {
    std::vector<uint8_t> payload;
    {
        CSerializer writer(ESerialLayout::SaveFile, 64);
        COlderRecord().Serialize(writer);
        payload = writer.Finish();
    }
    CFontProperty read;
    CSerializer reader(payload, ESerialLayout::SaveFile);
    read.Deserialize(reader);
    EXPECT_FALSE(reader.Failed()) << reader.Error();
    STextStyle expected;
    expected.size = 40;
    expected.face = "Old Face";
    expected.styleFlags = kStyleItalic;
    EXPECT_EQ(read.style, expected);
}

TEST(CFontProperty, TruncatedPayloadFailsAndKeepsTheRest) {
    // OddStyle makes fields read before the cut differ from the defaults, while fields after it
    // show the reader's defaults.
    std::vector<uint8_t> payload = Write(CFontProperty(OddStyle()), ESerialLayout::Raw);
    // Cut inside the ruby face: everything before it is read, the rest keeps
    // the reader's defaults.
    // version, 7 floats, anchorcenter, 3 floats, layer mode, visible,
    // 4 floats, the face's count and bytes
    const size_t faceEnd = 4 + 4 * 7 + 1 + 4 * 3 + 4 + 1 + 4 * 4 + 4 + std::strlen("Noto Sans CJK JP");
    // Keeping 92 bytes leaves the ruby face's 4-byte count and only 2 of its bytes, so that read
    // fails.
    payload.resize(faceEnd + 4 + 2);
    CFontProperty read;
    CSerializer reader(payload, ESerialLayout::Raw);
    read.Deserialize(reader);
    EXPECT_TRUE(reader.Failed());
    EXPECT_EQ(read.style.face, "Noto Sans CJK JP");
    EXPECT_EQ(read.style.layerMode, 4);
    // Ruby face, size and hung come after the cut and keep the default record's values; hung
    // defaults to true, while OddStyle's is false.
    EXPECT_EQ(read.style.rubyFace, kDefaultFaceCp932);
    EXPECT_EQ(read.style.size, 24);
    EXPECT_TRUE(read.style.hung);
}

// The text form starts with font and lists key,value pairs in its own order, not field order.
// Alphas are scaled to 255, scales to percent, colours are written as 0x hex and booleans as 0 or
// 1, followed by names for layer mode, align and style.
TEST(CFontProperty, WritesTheDefaultRecordAsText) {
    const std::string face = kDefaultFaceCp932;
    const std::string expected =
        "font,left,0,top,0,width,640,height,480,entirealpha,255,entireanchorx,0,entireanchory,0,"
        "entirerotate,0,alpha,255,rotate,0,size,24,rubysize,8,spacetop,0,spacemiddle,0,spacebottom,0,"
        "kerning,0,rubykerning,0,entirexscale,100,entireyscale,100,xscale,100,yscale,100,"
        "color,0xFFFFFF,shadowcolor,0x0,outlinecolor,0x0,face," +
        face + ",rubyface," + face +
        ",anchorcenter,1,visible,1,vertical,0,hung,1,layermode,normal,align,left,style,";
    EXPECT_EQ(CFontProperty().ToText(), expected);
}

TEST(CFontProperty, WritesShortestRealsColoursAndFlagNames) {
    STextStyle s;
    s.left = 0.1f;                   // the float nearest 0.1
    s.entireAlpha = 128.0f / 255.0f;  // × 255 is 128.0000076, but "128" reads back the same float
    s.xScale = 1.5f;
    s.kerning = -2.5f;
    s.size = 9;
    s.color = 0x80FF0000;
    s.layerMode = 1;
    s.align = kAlignCenter;
    s.styleFlags = kStyleStrikeout | kStyleSingle | kStyleOutline;
    // Worked: the 1.5 scale prints as 150 percent, kerning -2.5 as it stands, and 0.1f as 0.1
    // because that is the shortest text that reads back to the same float.
    const std::string text = CFontProperty(s).ToText();
    EXPECT_NE(text.find(",left,0.1,"), std::string::npos) << text;
    EXPECT_NE(text.find(",entirealpha,128,"), std::string::npos) << text;
    EXPECT_NE(text.find(",xscale,150,"), std::string::npos) << text;
    EXPECT_NE(text.find(",kerning,-2.5,"), std::string::npos) << text;
    EXPECT_NE(text.find(",size,9,"), std::string::npos) << text;
    EXPECT_NE(text.find(",color,0x80FF0000,"), std::string::npos) << text;
    // Style flags are named in a fixed order, here single, outline and strikeout, whatever order
    // they were set in. The commas between them are escaped with a backslash so the pair parser
    // keeps them in one value; layer mode 1 is named add.
    EXPECT_TRUE(text.ends_with(",layermode,add,align,center,style,single\\,outline\\,strikeout")) << text;

    // Codes without a name are written as the first name.
    s.layerMode = 3;
    s.align = 9;
    EXPECT_TRUE(CFontProperty(s).ToText().ends_with(",layermode,normal,align,left,style,single\\,outline\\,strikeout"));
}

// ParseText accepts only text whose first item is exactly font, case-sensitive, and pairs the
// following items as key and value, dropping a final key without a value. A backslash takes the
// next byte literally and a trailing lone backslash vanishes. Under Shift JIS, a backslash byte
// that trails a lead byte stays inside its character.
TEST(CFontProperty, ParsesTheTextFormIntoPairs) {
    CEngineCharsetScope charset(ECharset::ShiftJis);
    struct SCase {
        std::string text;
        FPairs expected;
    };
    const SCase cases[] = {
        {"font,size,30,align,center", {{"size", "30"}, {"align", "center"}}},
        {"font,size,30,", {{"size", "30"}}},
        {"font,size,30,align", {{"size", "30"}}},
        {"font,style,", {{"style", ""}}},
        {"font,style,shadow\\,bold,size,9", {{"style", "shadow,bold"}, {"size", "9"}}},
        {"font,face,a\\\\b", {{"face", "a\\b"}}},
        {"font,face,a\\\nb,size,1", {{"face", "a\nb"}, {"size", "1"}}},
        {"font,face,ab\\", {{"face", "ab"}}},
        {"font,face,\x95\x5c\x8e\xa6,size,1", {{"face", "\x95\x5c\x8e\xa6"}, {"size", "1"}}},
        {"font", {}},
        {"font,", {}},
        {"", {}},
        {"fontx,size,30", {}},
        {"size,30,font,1", {}},
        {"Font,size,30", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CFontProperty::ParseText(c.text), c.expected);
    }
}

// Each record goes to text, back to 33 pairs and onto a different start record, so equality proves
// that every field survives, flags, layer mode and align included.
TEST(CFontProperty, TextFormRestoresTheRecord) {
    CEngineCharsetScope charset(ECharset::ShiftJis);
    const STextStyle odd = OddStyle();
    STextStyle defaults;
    STextStyle allFlags = odd;
    allFlags.styleFlags = 0x7F;
    allFlags.layerMode = 2;
    allFlags.align = kAlignCenter;
    for (const STextStyle& original : {odd, defaults, allFlags}) {
        const std::string text = CFontProperty(original).ToText();
        SCOPED_TRACE(text);
        FPairs pairs = CFontProperty::ParseText(text);
        EXPECT_EQ(pairs.size(), 33u);
        // Read back onto a record that differs everywhere, so that a field
        // the text forgot would show.
        STextStyle start = original == defaults ? odd : defaults;
        // Layer mode 1 and right align differ from all three originals, so both fields must come
        // from the text.
        start.layerMode = 1;
        start.align = kAlignRight;
        CFontProperty read(start);
        read.SetFromAttributes(Lookup(pairs));
        EXPECT_EQ(read.style, original);
    }
}

// Reals of every magnitude come back bit for bit, scaled (alpha, percent)
// or not: a stride through all float bit patterns.
TEST(CFontProperty, TextFormKeepsEveryFloatExactly) {
    // Stepping by 4294967 visits 1001 bit patterns from 0 to 4294967000, covering zero, subnormals
    // and both signs. NaN is skipped because it never compares equal, and the final count would
    // show if most samples were skipped.
    int checked = 0;
    for (uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 4294967u) {
        const float value = std::bit_cast<float>(uint32_t(bits));
        if (std::isnan(value)) continue;
        STextStyle s;
        s.left = value;
        s.alpha = value;
        s.yScale = value;
        CFontProperty read;
        // Full cycle per value: ToText, ParseText, then SetFromAttributes on a default property.
        // left is a plain real, alpha goes through the 255 scale and yScale through the percent
        // scale, and each must still give the same bits.
        read.SetFromAttributes(Lookup(CFontProperty::ParseText(CFontProperty(s).ToText())));
        ASSERT_EQ(std::bit_cast<uint32_t>(read.style.left), uint32_t(bits)) << CFontProperty(s).ToText();
        ASSERT_EQ(std::bit_cast<uint32_t>(read.style.alpha), uint32_t(bits)) << CFontProperty(s).ToText();
        ASSERT_EQ(std::bit_cast<uint32_t>(read.style.yScale), uint32_t(bits)) << CFontProperty(s).ToText();
        ++checked;
    }
    EXPECT_GT(checked, 950);
}

}  // namespace
}  // namespace korvane
