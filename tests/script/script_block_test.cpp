// CScriptBlock: ordered attributes, the handlers' accessor and the save form.
#include "script/script_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "save/serializer.h"

namespace korvane {
namespace {

using CAttributes = CScriptBlock::CAttributes;

// Attribute() returns a writable reference and inserts an empty value when the name is absent.
// HasAttribute and FindAttribute never insert, and FindAttribute returns nullptr for a missing
// name.
TEST(CScriptBlock, ReadingAnAbsentAttributeInsertsItButAPresenceTestDoesNot) {
    CScriptBlock block("bg", 3);
    EXPECT_FALSE(block.HasAttribute("file"));
    EXPECT_EQ(block.FindAttribute("file"), nullptr);
    EXPECT_TRUE(block.Attributes().empty());
    EXPECT_EQ(block.Attribute("file"), "");
    EXPECT_TRUE(block.HasAttribute("file"));
    block.Attribute("file") = "sky.png";
    ASSERT_NE(block.FindAttribute("file"), nullptr);
    EXPECT_EQ(*block.FindAttribute("file"), "sky.png");
}

// Setting an existing name replaces its value in place without moving it. RemoveAttribute reports
// whether anything was removed, so a second call returns false.
TEST(CScriptBlock, AttributesKeepTheOrderTheyWereFirstSetIn) {
    CScriptBlock block("t", 1);
    block.SetAttribute("z", "1");
    block.SetAttribute("a", "2");
    block.SetAttribute("m", "3");
    block.SetAttribute("z", "4");  // replaced in place
    EXPECT_EQ(block.Attributes(), (CAttributes{{"z", "4"}, {"a", "2"}, {"m", "3"}}));
    EXPECT_TRUE(block.RemoveAttribute("a"));
    EXPECT_FALSE(block.RemoveAttribute("a"));
    EXPECT_EQ(block.Attributes(), (CAttributes{{"z", "4"}, {"m", "3"}}));
}

// SetAttributes replaces the whole list: "gone" disappears. A repeated name keeps its first
// position and takes its last value. With filler 40 the list holds a, b, k0 to k39, c (43
// entries), enough to reach the indexed path, and the result must match the short case.
TEST(CScriptBlock, SetAttributesKeepsTheFirstPlaceAndLastValueOfARepeatedName) {
    // Short lists and long ones (which are indexed) must agree.
    for (size_t filler : {size_t(0), size_t(40)}) {
        SCOPED_TRACE(filler);
        CAttributes input{{"a", "1"}, {"b", "2"}};
        for (size_t i = 0; i < filler; ++i) input.emplace_back("k" + std::to_string(i), "v");
        input.emplace_back("a", "3");
        input.emplace_back("b", "4");
        input.emplace_back("c", "5");
        CScriptBlock block("old", 0);
        block.SetAttribute("gone", "x");
        block.SetAttributes(input);
        const CAttributes& got = block.Attributes();
        ASSERT_EQ(got.size(), filler + 3);
        EXPECT_EQ(got[0], (CScriptBlock::CAttribute{"a", "3"}));
        EXPECT_EQ(got[1], (CScriptBlock::CAttribute{"b", "4"}));
        EXPECT_EQ(got.back(), (CScriptBlock::CAttribute{"c", "5"}));
        EXPECT_FALSE(block.HasAttribute("gone"));
    }
}

// Copies share nothing, and equality compares the name, the line (negative lines are allowed), the
// attributes and the spare text. The final check shows that clearing the spare text alone is
// enough to make two blocks unequal.
TEST(CScriptBlock, CopiesAreIndependentAndCompareEveryField) {
    CScriptBlock original("print", -3);
    original.SetAttribute("data", "text");
    original.SetSpare("macro.iet");
    CScriptBlock copy = original;
    EXPECT_EQ(copy, original);
    EXPECT_EQ(copy.GetSpare(), "macro.iet");
    copy.SetSpare("other.iet");
    copy.Attribute("data") = "changed";
    EXPECT_EQ(original.GetSpare(), "macro.iet");
    EXPECT_EQ(*original.FindAttribute("data"), "text");
    EXPECT_FALSE(copy == original);
    copy = original;
    EXPECT_EQ(copy, original);
    copy.SetSpare("");
    EXPECT_EQ(copy.GetSpare(), "");
    EXPECT_FALSE(copy == original);  // the spare text counts
}

// Serializes one object in the given layout and returns the finished bytes.
std::vector<uint8_t> Write(const ISerializable& object, ESerialLayout layout) {
    CSerializer writer(layout, 64);
    object.Serialize(writer);
    return writer.Finish();
}

// Deserializes the payload into object and returns the reader's error text, which is empty on
// success.
std::string Read(std::span<const uint8_t> payload, ESerialLayout layout, ISerializable& object) {
    CSerializer reader(payload, layout);
    object.Deserialize(reader);
    return reader.Error();
}

// The read block starts with a different name, line and attribute, and equality afterwards shows
// all three were replaced, not merged. The empty key and the "\vindex" key must survive in every
// layout.
TEST(CScriptBlock, SaveFormRoundTripsInEveryLayout) {
    CScriptBlock block("bg", -7);
    block.SetAttribute("file", "sky");
    block.SetAttribute("\vindex", "12");
    block.SetAttribute("", "");
    block.SetSpare("not saved");
    for (ESerialLayout layout : {ESerialLayout::SaveFile, ESerialLayout::Inline, ESerialLayout::Raw}) {
        CScriptBlock read("stale", 99);
        read.SetAttribute("stale", "1");
        EXPECT_EQ(Read(Write(block, layout), layout, read), "");
        EXPECT_EQ(read.GetName(), "bg");
        EXPECT_EQ(read.GetLine(), -7);
        EXPECT_EQ(read.Attributes(), block.Attributes());
    }
}

TEST(CScriptBlock, RawSaveFormIsLineNameThenAttributes) {
    CScriptBlock block("bg", 7);
    block.SetAttribute("file", "a");
    std::vector<uint8_t> expected = {7, 0, 0, 0,                                    // field 2, the line
                                     2, 0, 0, 0, 'b', 'g',                          // field 3, the name
                                     1, 0, 0, 0,                                    // field 4, the count
                                     4, 0, 0, 0, 'f', 'i', 'l', 'e', 1, 0, 0, 0, 'a'};
    EXPECT_EQ(Write(block, ESerialLayout::Raw), expected);
}

// A record of an older version: field 1 is the command kind (0 = text).
struct COldRecord : ISerializable {
    int32_t kind = 0;
    std::string name;
    CAttributes attributes;
    void Serialize(CSerializer& s) const override {
        s.WriteField(1, kind);
        s.WriteField(2, int32_t(5));
        s.WriteField(3, name);
        s.WriteField(4, attributes);
    }
    void Deserialize(CSerializer&) override {}
};

// A kind-0 record is read as "print": its name moves into a data attribute appended after the
// existing attributes. A kind-1 record keeps its name. Only the SaveFile and Inline layouts are
// checked.
TEST(CScriptBlock, AnOldTextRecordBecomesAPrintCommand) {
    for (ESerialLayout layout : {ESerialLayout::SaveFile, ESerialLayout::Inline}) {
        COldRecord text;
        text.name = "こんにちは";
        text.attributes = {{"ruby", "x"}};
        CScriptBlock read;
        EXPECT_EQ(Read(Write(text, layout), layout, read), "");
        EXPECT_EQ(read.GetName(), "print");
        EXPECT_EQ(read.GetLine(), 5);
        EXPECT_EQ(read.Attributes(), (CAttributes{{"ruby", "x"}, {"data", "こんにちは"}}));

        COldRecord tag;
        tag.kind = 1;
        tag.name = "bg";
        CScriptBlock readTag;
        EXPECT_EQ(Read(Write(tag, layout), layout, readTag), "");
        EXPECT_EQ(readTag.GetName(), "bg");
        EXPECT_TRUE(readTag.Attributes().empty());
    }
}

// Dropping the last two bytes cuts into the value "sky", so the reader must report a non-empty
// error.
TEST(CScriptBlock, ATruncatedPayloadFailsTheReader) {
    CScriptBlock block("bg", 1);
    block.SetAttribute("file", "sky");
    std::vector<uint8_t> payload = Write(block, ESerialLayout::Raw);
    payload.resize(payload.size() - 2);
    CScriptBlock read;
    EXPECT_NE(Read(payload, ESerialLayout::Raw, read), "");
}

}  // namespace
}  // namespace korvane
