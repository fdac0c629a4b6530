// Round trips and reader abilities of CSerializer in all three layouts.
#include "save/serializer.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

#include "serializer_test_types.h"

namespace korvane {
namespace {

using namespace serializer_test;

// Each member gets an edge value of its kind: integer extremes, an all-ones word, special floats,
// and empty strings and containers. A round trip that truncates, sign-extends or drops empty
// elements then shows up in ExpectSame.
CEveryKind MakeEveryKind() {
    CEveryKind v;
    v.flag = true;
    v.byte = 0xFF;
    v.signedByte = -128;
    v.signedWord = std::numeric_limits<int32_t>::min();
    v.word = 0xFFFFFFFFu;
    v.real = std::bit_cast<float>(0x7FC01234u);  // a NaN with payload bits
    v.text = std::string("a\0b\xFF\x82\xA0", 6);  // embedded zero and Shift_JIS bytes
    v.numbers = {std::numeric_limits<int32_t>::max(), -1, 0};
    v.lines = {"", "line"};
    // Negative zero, infinity and the smallest subnormal differ from ordinary values only in their
    // bits, which FloatBits compares.
    v.reals = {-0.0f, std::numeric_limits<float>::infinity(), 1.5f, 1e-45f};
    v.bits = {true, false, true};
    v.blob = {0, 1, 255};
    v.ids = {0, 7, 0xFFFFFFFFu};
    v.tags = {"", "tag"};
    v.attributes = {{"a", "1"}, {"", ""}};
    // Key 0 with a default-constructed value checks that zero and empty elements survive inside a
    // map.
    v.byId = {{3, CInner(3, "three")}, {0, CInner()}};
    // The "empty" group maps to an empty vector, so a zero-length container nested in a map is
    // covered too.
    v.groups = {{"g", {CInner(1, "a"), CInner(2, "")}}, {"empty", {}}};
    v.pairs = {{1, "one"}, {2, ""}};
    v.inners = {CInner(5, "five")};
    v.nested = CInner(9, "nine");
    v.shared = std::make_shared<CInner>(4, "four");
    v.unique = std::make_unique<CInner>(6, "six");
    v.motion = CMotion{-5, 100, 3};
    v.motions = {CMotion{1, 2, 3}, CMotion{4, 5, 6}};
    return v;
}

// Turns each float into its bit pattern so comparisons see NaN payloads and the sign of zero.
// Plain == hides both, since NaN never equals itself and -0.0 equals 0.0.
std::vector<uint32_t> FloatBits(const std::deque<float>& values) {
    std::vector<uint32_t> bits;
    for (float value : values) bits.push_back(std::bit_cast<uint32_t>(value));
    return bits;
}

// The pointer form of any_cast returns null when the any is empty or holds another type; the
// ASSERTs stop the helper there, before a null dereference.
void ExpectSameMotion(const std::any& expected, const std::any& actual) {
    const auto* want = std::any_cast<CMotion>(&expected);
    const auto* got = std::any_cast<CMotion>(&actual);
    ASSERT_NE(want, nullptr);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(*want, *got);
}

// Compares every member of CEveryKind. A member added to that class also needs a line here, or its
// round trip goes unchecked.
void ExpectSame(const CEveryKind& want, const CEveryKind& got) {
    EXPECT_EQ(want.flag, got.flag);
    EXPECT_EQ(want.byte, got.byte);
    EXPECT_EQ(want.signedByte, got.signedByte);
    EXPECT_EQ(want.signedWord, got.signedWord);
    EXPECT_EQ(want.word, got.word);
    // Compared by bits: the NaN written in MakeEveryKind would fail an ordinary == even after a
    // perfect round trip.
    EXPECT_EQ(std::bit_cast<uint32_t>(want.real), std::bit_cast<uint32_t>(got.real));
    EXPECT_EQ(want.text, got.text);
    EXPECT_EQ(want.numbers, got.numbers);
    EXPECT_EQ(want.lines, got.lines);
    EXPECT_EQ(FloatBits(want.reals), FloatBits(got.reals));
    EXPECT_EQ(want.bits, got.bits);
    EXPECT_EQ(want.blob, got.blob);
    EXPECT_EQ(want.ids, got.ids);
    EXPECT_EQ(want.tags, got.tags);
    EXPECT_EQ(want.attributes, got.attributes);
    EXPECT_EQ(want.byId, got.byId);
    EXPECT_EQ(want.groups, got.groups);
    EXPECT_EQ(want.pairs, got.pairs);
    EXPECT_EQ(want.inners, got.inners);
    EXPECT_EQ(want.nested, got.nested);
    // Both pointers must be non-null before the dereferences below; ASSERT ends the helper instead
    // of crashing.
    ASSERT_TRUE(got.shared && got.unique);
    EXPECT_EQ(*want.shared, *got.shared);
    EXPECT_EQ(*want.unique, *got.unique);
    ExpectSameMotion(want.motion, got.motion);
    ASSERT_EQ(want.motions.size(), got.motions.size());
    for (size_t i = 0; i < want.motions.size(); ++i) ExpectSameMotion(want.motions[i], got.motions[i]);
}

// One extension instance serves both writing and reading, because the std::any members hold
// CMotion values that only it can write and read back.
TEST(CSerializer, RoundTripsEveryValueKindInEveryLayout) {
    CMotionExtension extension;
    const CEveryKind written = MakeEveryKind();
    for (ESerialLayout layout : kAllLayouts) {
        SCOPED_TRACE(LayoutName(layout));
        // The default capacity hint of 64 is far below this payload's size, so block growth in the
        // writer is exercised as well.
        std::vector<uint8_t> payload = WritePayload(written, layout, &extension);
        ASSERT_FALSE(payload.empty());
        CEveryKind read;
        EXPECT_EQ(ReadPayload(payload, layout, read, &extension), "");
        ExpectSame(written, read);
    }
}

// The target starts with three values, so a read that appended instead of replacing would leave
// five.
TEST(CSerializer, ReadingReplacesContainerContents) {
    CInner written(1, "x");
    struct CList : ISerializable {
        std::vector<uint32_t> values;
        void Serialize(CSerializer& s) const override { s.WriteField(1, values); }
        void Deserialize(CSerializer& s) override { s.ReadField(1, values); }
    };
    CList source;
    source.values = {7, 8};
    for (ESerialLayout layout : kAllLayouts) {
        SCOPED_TRACE(LayoutName(layout));
        CList target;
        target.values = {1, 2, 3};
        EXPECT_EQ(ReadPayload(WritePayload(source, layout), layout, target), "");
        EXPECT_EQ(target.values, (std::vector<uint32_t>{7, 8}));
    }
}

// The writer knows fields 1, 2, 3; the reader 1, 3, 4.
struct CVersionA : ISerializable {
    uint32_t first = 11;
    std::string second = "two";
    uint32_t third = 33;
    // Field 2 has no counterpart in CVersionB, so a CVersionB reader must step over it using the
    // table.
    void Serialize(CSerializer& s) const override {
        s.WriteField(1, first);
        s.WriteField(2, second);
        s.WriteField(3, third);
    }
    void Deserialize(CSerializer& s) override {
        s.ReadField(1, first);
        s.ReadField(2, second);
        s.ReadField(3, third);
    }
};
struct CVersionB : ISerializable {
    uint32_t first = 0;
    uint32_t third = 0;
    // 44 must survive reading, since a payload written by CVersionA has no field 4.
    uint32_t fourth = 44;
    void Serialize(CSerializer& s) const override {
        s.WriteField(1, first);
        s.WriteField(3, third);
        s.WriteField(4, fourth);
    }
    void Deserialize(CSerializer& s) override {
        s.ReadField(1, first);
        s.ReadField(3, third);
        s.ReadField(4, fourth);
    }
};

// A reader whose field numbers differ from the writer's must take the fields it knows, skip the
// extra one and leave its missing one at its default.
TEST(CSerializer, FieldsMissingFromThePayloadKeepTheirDefaults) {
    struct CHolder : ISerializable {
        std::vector<CVersionA> written{CVersionA(), CVersionA()};
        std::vector<CVersionB> read;
        void Serialize(CSerializer& s) const override {
            s.WriteField(1, written);
            // Written after the vector, this value is found only if reading the two elements
            // leaves the reader just past the second.
            s.Write(uint32_t{0xCAFE});  // an unnumbered value after the objects
        }
        void Deserialize(CSerializer&) override {}
    };
    for (ESerialLayout layout : kTableLayouts) {
        SCOPED_TRACE(LayoutName(layout));
        CVersionB root;
        // Root case: CVersionA's payload read straight into a CVersionB.
        EXPECT_EQ(ReadPayload(WritePayload(CVersionA(), layout), layout, root), "");
        EXPECT_EQ(root.first, 11u);
        EXPECT_EQ(root.third, 33u);
        EXPECT_EQ(root.fourth, 44u);

        // As elements: reading each element continues after the previous one.
        std::vector<uint8_t> payload = WritePayload(CHolder(), layout);
        // The reader is driven directly, without a root Deserialize, so one CSerializer reads the
        // vector field and then the unnumbered word.
        CSerializer reader(payload, layout);
        std::vector<CVersionB> elements;
        reader.ReadField(1, elements);
        uint32_t after = 0;
        reader.Read(after);
        EXPECT_EQ(reader.Error(), "");
        ASSERT_EQ(elements.size(), 2u);
        for (const CVersionB& element : elements) {
            EXPECT_EQ(element.first, 11u);
            EXPECT_EQ(element.third, 33u);
            EXPECT_EQ(element.fourth, 44u);
        }
        EXPECT_EQ(after, 0xCAFEu);
    }
}

// An object whose first value is itself an object: in the save-file layout
// both tables have the same key.
struct CChain3 : ISerializable {
    struct CLeaf : ISerializable {
        uint32_t value = 0;
        std::string text;
        void Serialize(CSerializer& s) const override {
            s.WriteField(1, value);
            s.WriteField(2, text);
        }
        void Deserialize(CSerializer& s) override {
            s.ReadField(1, value);
            s.ReadField(2, text);
        }
    };
    struct CMiddle : ISerializable {
        // The leaf is written first, so a CMiddle and its leaf start at the same position and
        // their tables get the same key.
        CLeaf leaf;
        uint32_t after = 0;
        void Serialize(CSerializer& s) const override {
            s.WriteField(1, leaf);
            s.WriteField(2, after);
        }
        void Deserialize(CSerializer& s) override {
            s.ReadField(1, leaf);
            s.ReadField(2, after);
        }
    };
    // Root, first and first.leaf all start at 0. Second and second.leaf both start at 17: 4 for
    // leaf.value, 4 + 5 for "first", and 4 for after.
    CMiddle first;
    CMiddle second;
    void Serialize(CSerializer& s) const override {
        s.WriteField(1, first);
        s.WriteField(2, second);
    }
    void Deserialize(CSerializer& s) override {
        // Reading second before first means tables cannot be taken in write order, even though
        // each key here is shared by two or three tables.
        s.ReadField(2, second);  // out of order on purpose
        s.ReadField(1, first);
    }
};

TEST(CSerializer, ObjectsStartingWithAnObjectFindTheirOwnTables) {
    CChain3 written;
    written.first.leaf.value = 1;
    written.first.leaf.text = "first";
    written.first.after = 2;
    written.second.leaf.value = 3;
    written.second.leaf.text = "second";
    written.second.after = 4;
    // Raw is left out because it carries no tables, so fields read out of order could not be
    // located.
    for (ESerialLayout layout : kTableLayouts) {  // read out of order: not raw
        SCOPED_TRACE(LayoutName(layout));
        std::vector<uint8_t> payload = WritePayload(written, layout);
        if (layout == ESerialLayout::SaveFile) {
            // Root, first and first.leaf all begin at position 0.
            size_t section = LoadU32At(payload, payload.size() - 4);
            // Five tables, one per object: the root, both middles and both leaves.
            ASSERT_EQ(LoadU32At(payload, section), 5u);
            size_t pos = section + 4;
            std::vector<uint32_t> keys;
            for (int i = 0; i < 5; ++i) {
                keys.push_back(LoadU32At(payload, pos));
                // Skips one table: 4 bytes for its key, 4 for its count and 8 per (number,
                // position) pair.
                pos += 8 + 8 * size_t(LoadU32At(payload, pos + 4));
            }
            // Tables appear as their objects finish: first.leaf (0), first (0), second.leaf (17),
            // second (17), root (0).
            EXPECT_EQ(keys, (std::vector<uint32_t>{0, 0, 17, 17, 0}));
        }
        CChain3 read;
        EXPECT_EQ(ReadPayload(payload, layout, read), "");
        EXPECT_EQ(read.first.leaf.value, 1u);
        EXPECT_EQ(read.first.leaf.text, "first");
        EXPECT_EQ(read.first.after, 2u);
        EXPECT_EQ(read.second.leaf.value, 3u);
        EXPECT_EQ(read.second.leaf.text, "second");
        EXPECT_EQ(read.second.after, 4u);
    }
}

// Where an archive entry lives, numbered as another tool numbers it; the
// reader identifies the fields by position order only.
struct CEntryPlace : ISerializable {
    std::string path;
    uint32_t offset = 0;
    uint32_t size = 0;
    CEntryPlace() = default;
    CEntryPlace(std::string p, uint32_t o, uint32_t s) : path(std::move(p)), offset(o), size(s) {}
    void Serialize(CSerializer& s) const override {
        // The numbers 7, 3 and 5 are not ascending, so only position order recovers path, offset,
        // size.
        s.WriteField(7, path);
        s.WriteField(3, offset);
        s.WriteField(5, size);
    }
    void Deserialize(CSerializer& s) override {
        // For a payload written by Serialize above, this yields {7, 3, 5}, the order the fields
        // were written in.
        std::vector<uint32_t> numbers = s.FieldNumbersByPosition();
        // A payload with fewer fields fails the reader instead of indexing past the vector, and
        // the failure text is what the caller gets back.
        if (numbers.size() < 3) {
            s.Fail("an entry needs three fields");
            return;
        }
        s.ReadField(numbers[0], path);
        s.ReadField(numbers[1], offset);
        s.ReadField(numbers[2], size);
    }
    bool operator==(const CEntryPlace& o) const {
        return path == o.path && offset == o.offset && size == o.size;
    }
};

// The map is written with Write, not WriteField, so it has no field number; the reader must take
// it from where the values start.
TEST(CSerializer, ReadsAnUnnumberedRootMapInSequence) {
    const std::map<std::string, CEntryPlace> index = {
        {"a.png", CEntryPlace("old.pfs", 100, 20)},
        {"b.txt", CEntryPlace("", 120, 0)},
    };
    for (ESerialLayout layout : kTableLayouts) {
        SCOPED_TRACE(LayoutName(layout));
        CSerializer writer(layout, 32);
        // std::map writes its entries in key order, "a.png" then "b.txt", and each value is an
        // object with its own table.
        writer.Write(index);
        std::vector<uint8_t> payload = writer.Finish();
        ASSERT_FALSE(writer.Failed()) << writer.Error();
        // The map's count opens the values: at 0, or after the empty root
        // table of the inline layout.
        size_t countAt = layout == ESerialLayout::Inline ? 4 : 0;
        if (layout == ESerialLayout::Inline) {
            EXPECT_EQ(LoadU32At(payload, 0), 0u);
        }
        // In both layouts the entry count is the first value.
        EXPECT_EQ(LoadU32At(payload, countAt), 2u);

        CSerializer reader(payload, layout);
        // A fresh reader already stands at the first value: 0 in the save-file layout, just past
        // the empty root table in the inline one.
        EXPECT_EQ(reader.Position(), countAt);
        std::unordered_map<std::string, CEntryPlace> read;
        reader.Read(read);
        EXPECT_EQ(reader.Error(), "");
        // The reader fills an unordered_map, so the ordered source is converted to the same type
        // for the comparison.
        EXPECT_EQ(read, (std::unordered_map<std::string, CEntryPlace>(index.begin(), index.end())));
    }
}

TEST(CSerializer, ReadsAnInlineIndexOfNameOffsetSize) {
    // The oldest index form: name, offset, size per entry, no objects.
    CBytes bytes;
    bytes.U32(0);  // empty root table
    // Each entry is a length-prefixed name and then two words. The std::pair value reads as those
    // two words back to back, with no table and no E.
    bytes.U32(2).Text("x").U32(10).U32(5).Text("y").U32(15).U32(7);
    CSerializer reader(bytes.Get(), ESerialLayout::Inline);
    std::map<std::string, std::pair<uint32_t, uint32_t>> entries;
    reader.Read(entries);
    EXPECT_EQ(reader.Error(), "");
    EXPECT_EQ(entries, (std::map<std::string, std::pair<uint32_t, uint32_t>>{
                           {"x", {10, 5}}, {"y", {15, 7}}}));
}

// The fields are written 9, 2, 5, so the expected list follows writing order, not numeric order.
TEST(CSerializer, ListsFieldNumbersInPositionOrder) {
    struct CShuffled : ISerializable {
        void Serialize(CSerializer& s) const override {
            s.WriteField(9, uint8_t{1});
            s.WriteField(2, std::string("b"));
            s.WriteField(5, uint32_t{3});
        }
        void Deserialize(CSerializer&) override {}
    };
    for (ESerialLayout layout : kAllLayouts) {
        SCOPED_TRACE(LayoutName(layout));
        std::vector<uint8_t> payload = WritePayload(CShuffled(), layout);
        CSerializer reader(payload, layout);
        if (layout == ESerialLayout::Raw) {
            EXPECT_TRUE(reader.FieldNumbersByPosition().empty());
            EXPECT_TRUE(reader.HasField(3));  // raw payloads carry no numbers to check
            continue;
        }
        // A number written in the table is reported present, and 3, never written, absent.
        EXPECT_EQ(reader.FieldNumbersByPosition(), (std::vector<uint32_t>{9, 2, 5}));
        EXPECT_TRUE(reader.HasField(2));
        EXPECT_FALSE(reader.HasField(3));
    }
}

// Field 4 is written at positions 0 and 8; ReadField(4) must yield the earlier value, 1.
TEST(CSerializer, AFieldNumberWrittenTwiceReadsTheFirstValue) {
    struct CTwice : ISerializable {
        uint32_t value = 0;
        void Serialize(CSerializer& s) const override {
            s.WriteField(4, uint32_t{1});
            s.WriteField(2, uint32_t{5});
            s.WriteField(4, uint32_t{2});
        }
        void Deserialize(CSerializer& s) override { s.ReadField(4, value); }
    };
    for (ESerialLayout layout : kTableLayouts) {
        SCOPED_TRACE(LayoutName(layout));
        CTwice read;
        EXPECT_EQ(ReadPayload(WritePayload(CTwice(), layout), layout, read), "");
        EXPECT_EQ(read.value, 1u);
    }
}

// An std::any is written and read only through an extension, and each failing case is told apart
// by its error text.
TEST(CSerializer, ExtensionValuesNeedAnExtensionThatKnowsThem) {
    struct CHolder : ISerializable {
        std::any value;
        void Serialize(CSerializer& s) const override { s.WriteField(1, value); }
        void Deserialize(CSerializer& s) override { s.ReadField(1, value); }
    };
    CMotionExtension extension;
    CHolder motion;
    motion.value = CMotion{1, 2, 3};
    CHolder number;
    number.value = 42;
    for (ESerialLayout layout : kAllLayouts) {
        SCOPED_TRACE(LayoutName(layout));
        {
            // With no extension set, writing the CMotion fails, and the failed writer's Finish
            // returns no bytes.
            CSerializer writer(layout, 64);
            motion.Serialize(writer);
            EXPECT_NE(writer.Error().find("no serializer extension to write"), std::string::npos);
            EXPECT_TRUE(writer.Finish().empty());
        }
        {
            // An extension that knows only CMotion returns false for an int, which the writer
            // reports as unrecognised.
            CSerializer writer(layout, 64);
            writer.SetExtension(&extension);
            number.Serialize(writer);
            EXPECT_NE(writer.Error().find("no serializer extension recognises"), std::string::npos);
        }
        // The payload is written with the extension, then read without one; the read must fail and
        // leave the std::any empty.
        std::vector<uint8_t> payload = WritePayload(motion, layout, &extension);
        CHolder read;
        EXPECT_NE(ReadPayload(payload, layout, read).find("no serializer extension to read"),
                  std::string::npos);
        EXPECT_FALSE(read.value.has_value());
    }
}

// An any field is stored as an object whose field 10 holds a type code. CScope writes such an
// object with code 9, CMotionExtension rejects it, and its exact Fail text must come back from
// ReadPayload.
TEST(CSerializer, ExtensionFailuresReachTheCaller) {
    // A type code the extension does not know.
    struct CWrongCode : ISerializable {
        void Serialize(CSerializer& s) const override {
            struct CScope : ISerializable {
                void Serialize(CSerializer& inner) const override { inner.WriteField(10, uint32_t{9}); }
                void Deserialize(CSerializer&) override {}
            };
            s.WriteField(1, CScope());
        }
        void Deserialize(CSerializer& s) override {
            std::any value;
            s.ReadField(1, value);
        }
    };
    CMotionExtension extension;
    for (ESerialLayout layout : kTableLayouts) {
        SCOPED_TRACE(LayoutName(layout));
        CWrongCode object;
        // The same object is both the source and the read target; its Deserialize reads into a
        // local any, so its own members do not matter.
        EXPECT_EQ(ReadPayload(WritePayload(object, layout), layout, object, &extension),
                  "unknown value type code 9");
    }
}

TEST(CSerializer, NullObjectPointersCannotBeWritten) {
    struct CHolder : ISerializable {
        std::shared_ptr<CInner> pointer;
        void Serialize(CSerializer& s) const override { s.WriteField(1, pointer); }
        void Deserialize(CSerializer&) override {}
    };
    CSerializer writer(ESerialLayout::SaveFile, 64);
    CHolder().Serialize(writer);
    // A null shared_ptr field fails the write with this exact message, and Finish then returns no
    // bytes.
    EXPECT_EQ(writer.Error(), "a null object pointer cannot be written");
    EXPECT_TRUE(writer.Finish().empty());
}

// A chain of nodes, each (but the last) holding the next as field 2.
struct CNode : ISerializable {
    uint32_t value = 0;
    std::unique_ptr<CNode> next;
    void Serialize(CSerializer& s) const override {
        s.WriteField(1, value);
        // The last node writes no field 2, so a table reader finds next absent and the chain ends
        // there.
        if (next) s.WriteField(2, next);
    }
    void Deserialize(CSerializer& s) override {
        s.ReadField(1, value);
        s.ReadField(2, next);
    }
    // Each step moves next's successor into next. The old next is destroyed while its own next is
    // already empty, so destruction never recurses more than one level, however long the chain.
    ~CNode() override {  // unlink iteratively: chains in these tests are deep
        while (next) next = std::move(next->next);
    }
};

// Node values run from 0 to length - 1 down the chain. Length 0 or 1 still yields the single root
// node, since the loop starts at 1.
std::unique_ptr<CNode> MakeChain(uint32_t length) {
    auto root = std::make_unique<CNode>();
    CNode* last = root.get();
    for (uint32_t i = 1; i < length; ++i) {
        last->next = std::make_unique<CNode>();
        last = last->next.get();
        last->value = i;
    }
    return root;
}

// Counts the nodes by following next, starting from 1 for the node itself.
uint32_t ChainLength(const CNode& node) {
    uint32_t length = 1;
    for (const CNode* n = node.next.get(); n; n = n->next.get()) ++length;
    return length;
}

TEST(CSerializer, NestingIsBoundedTheSameWayForWriterAndReader) {
    // The root is not nested; below it kMaxDepth levels are allowed.
    // (Raw payloads cannot mark the last node's missing field 2.)
    const uint32_t deepest = CSerializer::kMaxDepth + 1;
    for (ESerialLayout layout : kAllLayouts) {
        SCOPED_TRACE(LayoutName(layout));
        // Raw payloads are still written, which shows the writer accepts this depth, but they are
        // not read back.
        std::vector<uint8_t> payload = WritePayload(*MakeChain(deepest), layout);
        if (layout != ESerialLayout::Raw) {
            CNode read;
            EXPECT_EQ(ReadPayload(payload, layout, read), "");
            EXPECT_EQ(ChainLength(read), deepest);
        }

        CSerializer writer(layout, 64);
        // deepest + 1 nodes puts one object past the limit: the writer must fail with the message
        // naming 128, and Finish must return nothing.
        MakeChain(deepest + 1)->Serialize(writer);
        EXPECT_EQ(writer.Error(), "objects nest deeper than 128 levels");
        EXPECT_TRUE(writer.Finish().empty());
    }
}

// Compares a writer that has to grow from a 16-byte hint with one whose first block holds
// everything, so growth must neither move nor reorder earlier bytes.
TEST(CSerializer, WriterBlocksDoubleAndKeepEarlierBytesInPlace) {
    CSerializer small(ESerialLayout::SaveFile, 16);
    CSerializer large(ESerialLayout::SaveFile, 1 << 16);
    for (uint32_t i = 0; i < 10; ++i) {
        // Ten four-byte fields give 40 value bytes. Each value differs, so a misplaced word would
        // change the output.
        small.WriteField(i, i * 0x01010101u);
        large.WriteField(i, i * 0x01010101u);
    }
    // 40 bytes: 16 in the hint block, the rest in a block of twice 16.
    ASSERT_EQ(small.BlockCount(), 2u);
    EXPECT_EQ(small.BlockCapacity(0), 16u);
    EXPECT_EQ(small.BlockCapacity(1), 32u);
    // A long text: what is left after filling block 1 (8 bytes) exceeds
    // twice the 48 written, so the next block takes exactly the rest.
    const std::string text(300, 'x');
    small.WriteField(10, text);
    large.WriteField(10, text);
    ASSERT_EQ(small.BlockCount(), 3u);
    // The text plus its 4-byte length is 304 bytes; 8 fit in block 1, leaving 296 = 4 + 300 - 8.
    EXPECT_EQ(small.BlockCapacity(2), 4u + 300u - 8u);
    // Both writers must produce identical payloads, table section included, whatever their block
    // split.
    EXPECT_EQ(small.Finish(), large.Finish());
    EXPECT_EQ(large.BlockCount(), 1u);
}

}  // namespace
}  // namespace korvane
