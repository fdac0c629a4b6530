// The exact bytes of the save-file, inline and raw layouts, built by hand.
#include "save/serializer.h"

#include <gtest/gtest.h>

#include "serializer_test_types.h"

namespace korvane {
namespace {

using namespace serializer_test;

struct CSmall : ISerializable {
    uint8_t value = 0;
    void Serialize(CSerializer& s) const override { s.WriteField(7, value); }
    void Deserialize(CSerializer& s) override { s.ReadField(7, value); }
};

struct CSample : ISerializable {
    uint32_t word = 0;
    std::string text;
    CSmall small;
    void Serialize(CSerializer& s) const override {
        s.WriteField(1, word);
        s.WriteField(2, text);
        s.WriteField(3, small);
    }
    void Deserialize(CSerializer& s) override {
        s.ReadField(1, word);
        s.ReadField(2, text);
        s.ReadField(3, small);
    }
};

CSample MakeSample() {
    CSample sample;
    sample.word = 0x11223344;
    sample.text = "ab";
    sample.small.value = 5;
    return sample;
}

// Each expected buffer is built by hand, so any change to the writer's byte order, table placement
// or offsets fails here before a round trip could hide it.
TEST(CSerializer, WritesTheLayoutsByteForByte) {
    CBytes saveFile;
    // Values come first, back to back. The table section follows: each table is its key (where its
    // object begins), an entry count and (field number, position) pairs with absolute positions.
    // The nested object's table comes before its parent's, and the last word gives the section's
    // start (4 + 4 + 2 + 1 = 11).
    saveFile.U32(0x11223344)          // 0: field 1
        .Text("ab")                   // 4: field 2
        .U8(5)                        // 10: field 3, an object whose field 7 is here
        .U32(2)                       // 11: table section: two tables
        .U32(10).U32(1).U32(7).U32(10)  // the nested object's, keyed 10
        .U32(0).U32(3).U32(1).U32(0).U32(2).U32(4).U32(3).U32(10)  // the root's, last
        .U32(11);                     // where the section began

    // The root table leads: count 3 plus three pairs is 4 + 24 = 28 bytes. The word therefore sits
    // at 28, and the text (4 + 2 bytes) ends at 38, where the nested object begins.
    CBytes inlined;
    inlined.U32(3).U32(1).U32(28).U32(2).U32(32).U32(3).U32(38)  // root table, 28 bytes
        .U32(0x11223344)              // 28
        .Text("ab")                   // 32
        .U32(13)                      // 38: E, the bytes after it: table 12 + value 1
        .U32(1).U32(7).U32(12)        // positions count from the byte after E
        .U8(5);                       // 54

    // Raw keeps only the values, with no numbers and no tables, so the reader must ask for fields
    // in the order they were written.
    CBytes raw;
    raw.U32(0x11223344).Text("ab").U8(5);

    const struct {
        ESerialLayout layout;
        const CBytes& expected;
    } cases[] = {
        {ESerialLayout::SaveFile, saveFile},
        {ESerialLayout::Inline, inlined},
        {ESerialLayout::Raw, raw},
    };
    // Each case checks both directions: the writer must produce exactly the expected bytes, and
    // the reader must turn those bytes back into the same three values with no error.
    for (const auto& c : cases) {
        SCOPED_TRACE(LayoutName(c.layout));
        EXPECT_EQ(WritePayload(MakeSample(), c.layout), c.expected.Get());
        CSample read;
        EXPECT_EQ(ReadPayload(c.expected.Get(), c.layout, read), "");
        EXPECT_EQ(read.word, 0x11223344u);
        EXPECT_EQ(read.text, "ab");
        EXPECT_EQ(read.small.value, 5);
    }
}

// A map is not an object, so it gets no table of its own; its field position names the four-byte
// entry count that precedes the texts.
TEST(CSerializer, MapFieldPointsAtItsCount) {
    struct CWithMap : ISerializable {
        std::map<std::string, std::string> map{{"a", "bb"}, {"c", ""}};
        void Serialize(CSerializer& s) const override {
            s.WriteField(1, uint32_t{7});
            s.WriteField(2, map);
        }
        void Deserialize(CSerializer& s) override { s.ReadField(2, map); }
    };
    CBytes texts;
    texts.U32(2).Text("a").Text("bb").Text("c").Text("");

    // Here texts holds the count plus five length-prefixed strings. The section offset is 4 +
    // texts.Size() because only the word 7 precedes the map.
    CBytes saveFile;
    saveFile.U32(7).Append(texts.Get())  // the map at 4
        .U32(1).U32(0).U32(2).U32(1).U32(0).U32(2).U32(4)
        .U32(uint32_t(4 + texts.Size()));
    EXPECT_EQ(WritePayload(CWithMap(), ESerialLayout::SaveFile), saveFile.Get());

    CBytes inlined;
    // The inline root table has two pairs, 4 + 16 = 20 bytes, so the word 7 is at 20 and the map's
    // count at 24.
    inlined.U32(2).U32(1).U32(20).U32(2).U32(24).U32(7).Append(texts.Get());
    EXPECT_EQ(WritePayload(CWithMap(), ESerialLayout::Inline), inlined.Get());

    for (ESerialLayout layout : kTableLayouts) {
        SCOPED_TRACE(LayoutName(layout));
        CWithMap read;
        // Emptied first, so a read that left the map untouched would fail the comparison below.
        read.map.clear();
        const std::vector<uint8_t>& bytes =
            layout == ESerialLayout::SaveFile ? saveFile.Get() : inlined.Get();
        EXPECT_EQ(ReadPayload(bytes, layout, read), "");
        EXPECT_EQ(read.map, CWithMap().map);
    }
}

// With only unnumbered reads and writes, the root still gets a table, keyed 0 with no entries. The
// section offset 10 is the byte count of 5 and "hi" (4 + 4 + 2).
TEST(CSerializer, OneEmptyTableKeyedZeroReadsValuesInOrder) {
    CBytes payload;
    payload.U32(5).Text("hi")
        .U32(1).U32(0).U32(0)  // one table, key 0, no entries
        .U32(10);

    CSerializer reader(payload.Get(), ESerialLayout::SaveFile);
    uint32_t number = 0;
    std::string text;
    reader.Read(number);
    reader.Read(text);
    EXPECT_EQ(reader.Error(), "");
    EXPECT_EQ(number, 5u);
    EXPECT_EQ(text, "hi");
    EXPECT_FALSE(reader.HasField(1));

    // Unnumbered writes add values but no table entries, so the finished payload must equal the
    // hand-built one byte for byte.
    CSerializer writer(ESerialLayout::SaveFile, 8);
    writer.Write(uint32_t{5});
    writer.Write(std::string("hi"));
    EXPECT_EQ(writer.Finish(), payload.Get());
}

// The object's table names fewer bytes than the object holds. After reading it, the reader must
// move to the end that E gives, not stop after the last field it read.
TEST(CSerializer, InlineReadingContinuesAfterTheObjectsEnd) {
    struct CPartlyKnown : ISerializable {
        uint32_t known = 0;
        void Serialize(CSerializer&) const override {}
        void Deserialize(CSerializer& s) override { s.ReadField(1, known); }
    };
    CBytes payload;
    // Positions inside the object count from the byte after E (24), so its field 1, at 12, lies at
    // 36 absolute.
    payload.U32(2).U32(1).U32(20).U32(2).U32(44)  // root table
        .U32(20)                                 // 20: E
        .U32(1).U32(1).U32(12)                   // 24: the object's table
        .U32(0xAAAA)                             // 36: its field 1
        .U32(0xBBBB)                             // 40: bytes no field names
        .U32(0x5150);                            // 44 = 20 + 24
    CSerializer reader(payload.Get(), ESerialLayout::Inline);
    CPartlyKnown object;
    reader.ReadField(1, object);
    uint32_t next = 0;
    // This unnumbered read lands at 44 only because the reader used E to skip the unnamed 0xBBBB
    // word.
    reader.Read(next);
    EXPECT_EQ(reader.Error(), "");
    EXPECT_EQ(object.known, 0xAAAAu);
    EXPECT_EQ(next, 0x5150u);
    // 44 plus the four bytes just read.
    EXPECT_EQ(reader.Position(), 48u);
}

}  // namespace
}  // namespace korvane
