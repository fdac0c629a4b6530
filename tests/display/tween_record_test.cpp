// Tests of CTweenRecord and its serializer extension: round trips and bytes.
#include "display/tween_record.h"

#include <gtest/gtest.h>

#include <any>
#include <cstring>
#include <vector>

namespace korvane {
namespace {

// A root object holding type-erased values, as save data holds tween lists.
struct CHolder : ISerializable {
    // Elements are read and written as field 1 in both directions, so the two must keep the same
    // number for a round trip to find them. Each element is a std::any, and writing a CTweenRecord
    // inside one needs the extension set on the serializer.
    std::vector<std::any> values;
    void Serialize(CSerializer& s) const override { s.WriteField(1, values); }
    void Deserialize(CSerializer& s) override { s.ReadField(1, values); }
};

// Sets each field that the raw-bytes test spells out, so one record serves both the round trip and
// the byte-by-byte comparison.
CTweenRecord Sample() {
    CTweenRecord record;
    record.property = CTweenRecord::kAlpha;
    record.entire = 1;
    record.ease = 26;
    record.difference = -0.75f;
    record.duration = 400;
    record.delayStep = 33;
    record.randomOrder = 1;
    record.unit = 1;
    record.leave = 1;
    return record;
}

// The extension is attached before Serialize so the std::any elements holding a CTweenRecord can
// be written. It is local and lives until Finish returns the bytes. A failed write is reported
// here but does not stop the calling test.
std::vector<uint8_t> WriteHolder(const CHolder& holder, ESerialLayout layout) {
    CTweenRecordExtension extension;
    CSerializer writer(layout, 64);
    writer.SetExtension(&extension);
    holder.Serialize(writer);
    EXPECT_FALSE(writer.Failed()) << writer.Error();
    return writer.Finish();
}

// Both records are checked in each of the three layouts. The reader needs its own extension
// attached before Deserialize to rebuild the records.
TEST(CTweenRecord, RoundTripsInEveryLayout) {
    CTweenRecord other;
    other.property = CTweenRecord::kRotate;
    other.ease = 3;
    other.difference = 90.0f;
    other.duration = 1000;
    for (ESerialLayout layout : {ESerialLayout::SaveFile, ESerialLayout::Inline, ESerialLayout::Raw}) {
        CHolder holder;
        holder.values = {Sample(), other};
        std::vector<uint8_t> payload = WriteHolder(holder, layout);

        CTweenRecordExtension extension;
        CSerializer reader(payload, layout);
        reader.SetExtension(&extension);
        CHolder loaded;
        loaded.Deserialize(reader);
        ASSERT_FALSE(reader.Failed()) << reader.Error();
        ASSERT_EQ(loaded.values.size(), 2u);
        // any_cast on a pointer yields nullptr when the value holds another type, so each pointer
        // is asserted non-null before it is dereferenced.
        const auto* first = std::any_cast<CTweenRecord>(&loaded.values[0]);
        const auto* second = std::any_cast<CTweenRecord>(&loaded.values[1]);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(*first, Sample());
        EXPECT_EQ(*second, other);
    }
}

// Appends the word low byte first. For example, 400 becomes 0x90 0x01 0x00 0x00.
void PutWord(std::vector<uint8_t>& out, uint32_t word) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(word >> (8 * i)));
}

TEST(CTweenRecord, RawBytesFollowTheFieldOrderAndWidths) {
    // Without tables the bytes show the order and width of every field:
    // type code, then 8, 4, 3, 7, 6, 9, 2, 1 and the trailing leave byte.
    CHolder holder;
    holder.values = {Sample()};
    std::vector<uint8_t> expected;
    PutWord(expected, 1);  // one element
    PutWord(expected, 1);  // type code
    PutWord(expected, CTweenRecord::kAlpha);
    expected.push_back(1);  // entire
    PutWord(expected, 26);  // ease
    float difference = -0.75f;
    uint32_t bits = 0;
    // memcpy copies the float's bit pattern unchanged, so the expected word matches what is stored
    // for -0.75f rather than a converted integer.
    std::memcpy(&bits, &difference, 4);
    PutWord(expected, bits);
    PutWord(expected, 400);  // duration
    PutWord(expected, 33);   // delay step
    expected.push_back(1);   // random order
    PutWord(expected, 1);    // unit, a 32-bit flag
    expected.push_back(1);   // leave, unnumbered
    // Counting the words and single bytes above, the Raw payload of one record is 35 bytes.
    EXPECT_EQ(WriteHolder(holder, ESerialLayout::Raw), expected);
}

// Write declines a std::any holding an int and returns false before any byte is written.
TEST(CTweenRecord, OtherValuesAreNotItsOwn) {
    CTweenRecordExtension extension;
    CSerializer writer(ESerialLayout::SaveFile, 16);
    EXPECT_FALSE(extension.Write(writer, std::any(42)));
    EXPECT_EQ(writer.WrittenSize(), 0u);
}

TEST(CTweenRecord, UnknownTypeCodeFailsTheRead) {
    CHolder holder;
    holder.values = {Sample()};
    std::vector<uint8_t> payload = WriteHolder(holder, ESerialLayout::Raw);
    // Bytes 0 to 3 are the element count, so byte 4 is the low byte of the type code word.
    payload[4] = 2;  // the type code of the only value
    CTweenRecordExtension extension;
    CSerializer reader(payload, ESerialLayout::Raw);
    reader.SetExtension(&extension);
    CHolder loaded;
    loaded.Deserialize(reader);
    EXPECT_TRUE(reader.Failed());
    // Accepts either no element at all or an element left empty.
    EXPECT_TRUE(loaded.values.empty() || !loaded.values[0].has_value());
}

TEST(CTweenRecord, TruncatedPayloadFailsWithoutAValue) {
    CHolder holder;
    holder.values = {Sample()};
    std::vector<uint8_t> payload = WriteHolder(holder, ESerialLayout::Raw);
    // Removing the last byte leaves 34 of the 35 bytes, so the read runs out inside the record.
    payload.pop_back();  // the leave byte
    CTweenRecordExtension extension;
    CSerializer reader(payload, ESerialLayout::Raw);
    reader.SetExtension(&extension);
    CHolder loaded;
    loaded.Deserialize(reader);
    EXPECT_TRUE(reader.Failed());
}

}  // namespace
}  // namespace korvane
