// Truncated, corrupted and hostile payloads fail cleanly with a clear error.
#include "save/serializer.h"

#include <gtest/gtest.h>

#include "serializer_test_types.h"

namespace korvane {
namespace {

using namespace serializer_test;

// The defaults are sentinels: a failed read must leave both members as they were.
struct CWordAndText : ISerializable {
    uint32_t word = 0xDEAD;
    std::string text = "unchanged";
    void Serialize(CSerializer& s) const override {
        s.WriteField(1, word);
        s.WriteField(2, text);
    }
    void Deserialize(CSerializer& s) override {
        s.ReadField(1, word);
        s.ReadField(2, text);
    }
};

struct CBadCase {
    const char* name;
    std::vector<uint8_t> payload;
    const char* error;  // a part of the expected error text
};

// ReadPayload returns the reader's error text, empty on success; each case must fail with the
// expected text and leave both sentinels untouched.
void ExpectFailures(ESerialLayout layout, const std::vector<CBadCase>& cases) {
    for (const CBadCase& c : cases) {
        SCOPED_TRACE(c.name);
        CWordAndText read;
        std::string error = ReadPayload(c.payload, layout, read);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(read.word, 0xDEADu);
        EXPECT_EQ(read.text, "unchanged");
    }
}

TEST(CSerializer, RejectsBrokenTableSections) {
    // The table section sits after these value bytes, as the cases spell out: a table count, then
    // per table a key, an entry count and (field, position) pairs, and finally a word giving where
    // the section starts.
    auto values = [] { return CBytes().U32(1).Text("x"); };  // 9 bytes
    std::vector<CBadCase> cases = {
        {"too short", {1, 2, 3}, "too short for a table section"},
        {"start past the end", values().U32(1).U32(0).U32(0).U32(1000).Get(),
         "table section start 1000 lies past the end"},
        {"start in the last word", values().U32(1).U32(0).U32(0).U32(19).Get(),
         "table section start 19 lies past the end"},
        {"no tables", values().U32(0).U32(9).Get(), "no tables"},
        {"table count too large", values().U32(0x10000000).U32(0).U32(0).U32(9).Get(),
         "table count 268435456 is too large"},
        {"entry count too large", values().U32(1).U32(0).U32(1000).U32(9).Get(),
         "claims 1000 entries"},
        {"key past the values", values().U32(1).U32(50).U32(0).U32(9).Get(),
         "is keyed 50, past the values"},
        {"position past the values", values().U32(1).U32(0).U32(1).U32(1).U32(40).U32(9).Get(),
         "points at 40, past the values"},
        {"bytes after the tables", values().U32(1).U32(0).U32(0).U32(0).U32(9).Get(),
         "4 bytes after its last table"},
    };
    // Start 19 in a 25-byte payload overlaps the final start word, so it counts as past the end
    // even though it is below 25; 0x10000000 appears in the error as 268435456.
    ExpectFailures(ESerialLayout::SaveFile, cases);
}

TEST(CSerializer, RejectsBrokenInlineTables) {
    // An object in field 1 whose E and table vary.
    auto withObject = [](uint32_t length, uint32_t count, uint32_t relative) {
        // Root table (one entry, field 1 at 12), then at 12 the object: its length, its entry
        // count, one entry for field 3 at a relative position, and a word.
        return CBytes().U32(1).U32(1).U32(12).U32(length).U32(count).U32(3).U32(relative).U32(0).Get();
    };
    // Positions inside the object count from the byte after its length word: relative 17 is 12 + 4
    // + 17 = 33, past the object's 16 bytes; a length of 1000 runs past the 32-byte payload.
    std::vector<CBadCase> cases = {
        {"empty payload", {}, "runs past the end of its object"},
        {"root count too large", CBytes().U32(2).U32(1).U32(12).Get(), "claims 2 entries"},
        {"root position inside its table", CBytes().U32(1).U32(1).U32(4).U32(0).Get(),
         "points at 4, outside its object's values (12 to 16)"},
        {"root position past the end", CBytes().U32(1).U32(1).U32(17).U32(0).Get(),
         "points at 17, outside"},
        {"object longer than the payload", withObject(1000, 1, 12), "1000 bytes long and runs past"},
        {"object table count too large", withObject(16, 2, 12), "claims 2 entries"},
        {"object position past its end", withObject(16, 1, 17), "points at 33, outside"},
    };
    // The objects are read in place of field 1 here.
    for (const CBadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The bad object is read into a nested CWordAndText through field 1, so its sentinel word
        // must survive the failure.
        struct CHolder : ISerializable {
            CWordAndText inner;
            void Serialize(CSerializer&) const override {}
            void Deserialize(CSerializer& s) override { s.ReadField(1, inner); }
        } read;
        std::string error = ReadPayload(c.payload, ESerialLayout::Inline, read);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(read.inner.word, 0xDEADu);
    }
}

TEST(CSerializer, RejectsValuesRunningPastTheirObject) {
    struct CCase {
        const char* name;
        ESerialLayout layout;
        std::vector<uint8_t> payload;
        const char* error;
    };
    // A word, then a text whose length is 100 with one byte behind it.
    const CCase cases[] = {
        {"save-file text", ESerialLayout::SaveFile,
         CBytes().U32(1).U32(100).U8('a').U32(1).U32(0).U32(2).U32(1).U32(0).U32(2).U32(4).U32(9).Get(),
         "text of 100 bytes at position 4 runs past the end of its object (9)"},
        {"inline text", ESerialLayout::Inline,
         CBytes().U32(2).U32(1).U32(20).U32(2).U32(24).U32(1).U32(100).U8('a').Get(),
         "text of 100 bytes at position 24 runs past the end of its object (29)"},
        {"raw text", ESerialLayout::Raw, CBytes().U32(1).U32(100).U8('a').Get(),
         "text of 100 bytes at position 4"},
        {"inline word cut short", ESerialLayout::Inline,
         CBytes().U32(1).U32(1).U32(12).U8(1).U8(2).Get(), "4 bytes at position 12 run past"},
        {"save-file text inside the tables", ESerialLayout::SaveFile,
         CBytes().U32(1).U32(3).U32(1).U32(0).U32(2).U32(1).U32(0).U32(2).U32(4).U32(8).Get(),
         "text of 3 bytes at position 4 runs past the end of its object (8)"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CWordAndText read;
        std::string error = ReadPayload(c.payload, c.layout, read);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(read.text, "unchanged");
    }
}

TEST(CSerializer, RejectsContainerCountsLargerThanTheBytesLeft) {
    struct CContainers : ISerializable {
        std::vector<std::string> texts{"kept"};
        std::vector<CInner> objects;
        void Serialize(CSerializer&) const override {}
        void Deserialize(CSerializer& s) override {
            s.ReadField(1, texts);
            s.ReadField(2, objects);
        }
    };
    // Each text needs 4 bytes: 3 fit in the 12 bytes after the count, 4 not.
    struct CCase {
        ESerialLayout layout;
        uint32_t count;
        bool fails;
    };
    // The 12 bytes after the count hold three empty texts of 4 bytes each, so count 3 fits and 4
    // does not; 0xFFFFFFFF must be rejected before anything is allocated.
    const CCase cases[] = {
        {ESerialLayout::Inline, 3, false}, {ESerialLayout::Inline, 4, true},
        {ESerialLayout::Inline, 0xFFFFFFFFu, true}, {ESerialLayout::Raw, 4, true},
        {ESerialLayout::Raw, 0xFFFFFFFFu, true},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::string(LayoutName(c.layout)) + " count " + std::to_string(c.count));
        CBytes payload;
        // Only the inline layout has a root table: one entry placing field 1 at 12; Raw starts
        // directly with the count.
        if (c.layout == ESerialLayout::Inline) payload.U32(1).U32(1).U32(12);
        payload.U32(c.count).U32(0).U32(0).U32(0);
        CContainers read;
        std::string error = ReadPayload(payload.Get(), c.layout, read);
        if (c.fails) {
            EXPECT_NE(error.find("container count " + std::to_string(c.count)), std::string::npos) << error;
            // On failure the vector keeps its old content.
            EXPECT_EQ(read.texts, std::vector<std::string>{"kept"});
        } else {
            EXPECT_EQ(error, "");
            // On success the vector is replaced, not appended to: "kept" is gone and three empty
            // texts remain.
            EXPECT_EQ(read.texts, (std::vector<std::string>{"", "", ""}));
        }
    }
    // Objects in the save-file layout may take no value bytes, but each has
    // a table: the count is held against everything left in the payload.
    CBytes saveFile;
    // 0x01000000 appears in the error as 16777216; a single 4-byte value leaves far too few bytes
    // for that many objects, each of which needs a table.
    saveFile.U32(0x01000000)                  // field 2: the count
        .U32(1).U32(0).U32(1).U32(2).U32(0)  // root table: (2, 0)
        .U32(4);
    CContainers read;
    std::string error = ReadPayload(saveFile.Get(), ESerialLayout::SaveFile, read);
    EXPECT_NE(error.find("container count 16777216 at position 0"), std::string::npos) << error;
}

TEST(CSerializer, FailureIsStickyAndLeavesLaterMembersAlone) {
    CBytes payload;
    // 500 bytes of text claimed where only 8 remain, so reading field 1 fails while field 2's word
    // is itself readable.
    payload.U32(2).U32(1).U32(20).U32(2).U32(24)  // inline root: fields 1 and 2
        .U32(500)                                // field 1: a text too long
        .U32(7);                                 // field 2: a good word
    CSerializer reader(payload.Get(), ESerialLayout::Inline);
    std::string text = "before";
    uint32_t word = 3;
    reader.ReadField(1, text);
    const std::string first = reader.Error();
    reader.ReadField(2, word);
    reader.Read(word);
    EXPECT_TRUE(reader.Failed());
    // The first error is kept; the later reads neither replace it nor change the word.
    EXPECT_EQ(reader.Error(), first);
    EXPECT_EQ(text, "before");
    EXPECT_EQ(word, 3u);
    EXPECT_FALSE(reader.HasField(2));
    // Once failed, the reader reports no fields at all.
    EXPECT_TRUE(reader.FieldNumbersByPosition().empty());
}

// Field 1 holds the next link of the chain, field 2 a second link.
struct CLink : ISerializable {
    // Reading a field into a shared_ptr creates the linked object and deserializes it, which is
    // how each case recurses one level per link.
    std::shared_ptr<CLink> next;
    std::shared_ptr<CLink> other;
    void Serialize(CSerializer&) const override {}
    void Deserialize(CSerializer& s) override {
        s.ReadField(1, next);
        s.ReadField(2, other);
    }
};

// Save-file tables all keyed 0, each but the first pointing fields 1 (and
// 2) at 0.
std::vector<uint8_t> SaveFileSelfReferences(uint32_t tables, bool twoFields) {
    CBytes bytes;
    // A single value word: every table's key and position 0 point inside it, and the closing start
    // word is 4.
    bytes.U32(0);  // 4 bytes of values
    bytes.U32(tables).U32(0).U32(0);
    for (uint32_t i = 1; i < tables; ++i) {
        // Key 0 and one or two entries, each pointing at position 0, so every lookup at position 0
        // is answered by the next table.
        bytes.U32(0).U32(twoFields ? 2 : 1).U32(1).U32(0);
        if (twoFields) bytes.U32(2).U32(0);
    }
    return bytes.U32(4).Get();
}

// Inline objects nested `levels` deep, each pointing fields 1 (and 2) at
// the one object inside it.
std::vector<uint8_t> InlineNesting(uint32_t levels, bool twoFields) {
    // An inline table is a count word plus 8 bytes per entry: 12 for one field, 20 for two.
    const uint32_t table = twoFields ? 20 : 12;
    // The innermost object's length 4 covers only its zero entry count.
    std::vector<uint8_t> inner = CBytes().U32(4).U32(0).Get();  // innermost: an empty table
    for (uint32_t i = 0; i < levels; ++i) {
        CBytes outer;
        // Each object's length covers its table plus the object inside, and its entries point at
        // relative offset `table`, just past its own table, where the inner object starts.
        outer.U32(uint32_t(table + inner.size())).U32(twoFields ? 2 : 1).U32(1).U32(table);
        if (twoFields) outer.U32(2).U32(table);
        inner = outer.Append(inner).Get();
    }
    CBytes root;
    // The root has no length word, but its table is the same size, so offset `table` is where the
    // outermost object begins.
    root.U32(twoFields ? 2 : 1).U32(1).U32(table);
    if (twoFields) root.U32(2).U32(table);
    return root.Append(inner).Get();
}

TEST(CSerializer, CyclesDeepNestingAndSharedValuesFailCleanly) {
    struct CCase {
        const char* name;
        ESerialLayout layout;
        std::vector<uint8_t> payload;
        const char* error;
    };
    // A single table keyed 0 serves the root, so field 1 pointing back at position 0 finds no
    // table of its own and the cycle fails instead of recursing.
    const CCase cases[] = {
        {"root field pointing at the root", ESerialLayout::SaveFile,
         CBytes().U32(0).U32(1).U32(0).U32(1).U32(1).U32(0).U32(4).Get(),
         "no field table for the object at position 0"},
        {"save-file chain of 300 tables", ESerialLayout::SaveFile, SaveFileSelfReferences(300, false),
         "objects nest deeper than 128 levels"},
        {"inline nesting 300 deep", ESerialLayout::Inline, InlineNesting(300, false),
         "objects nest deeper than 128 levels"},
        {"save-file: two fields per level, 100 levels", ESerialLayout::SaveFile,
         SaveFileSelfReferences(100, true), "more reading than"},
        {"inline: two fields per level, 100 levels", ESerialLayout::Inline, InlineNesting(100, true),
         "more reading than"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CLink root;
        std::string error = ReadPayload(c.payload, c.layout, root);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // The same shapes at a modest size read fine: the bounds do not reject
    // honest nesting.
    CLink root;
    // 100 single-link levels stay under the 128-level bound, and three doubling levels stay under
    // the reading bound.
    EXPECT_EQ(ReadPayload(InlineNesting(100, false), ESerialLayout::Inline, root), "");
    EXPECT_EQ(ReadPayload(SaveFileSelfReferences(100, false), ESerialLayout::SaveFile, root), "");
    EXPECT_EQ(ReadPayload(InlineNesting(3, true), ESerialLayout::Inline, root), "");
}

// Every proper prefix of a valid payload, down to zero bytes, must fail in every layout, including
// the extension-handled members.
TEST(CSerializer, EveryTruncationOfAValidPayloadFails) {
    CMotionExtension extension;
    CEveryKind written;
    written.text = "text";
    written.inners = {CInner(1, "one"), CInner(2, "two")};
    written.attributes = {{"k", "v"}};
    written.shared = std::make_shared<CInner>(3, "three");
    written.unique = std::make_unique<CInner>(4, "four");
    written.motion = CMotion{1, 2, 3};
    written.motions = {CMotion{4, 5, 6}};
    for (ESerialLayout layout : kAllLayouts) {
        SCOPED_TRACE(LayoutName(layout));
        std::vector<uint8_t> payload = WritePayload(written, layout, &extension);
        // More than 100 bytes means cuts fall inside tables, texts, containers and nested objects
        // alike.
        ASSERT_GT(payload.size(), 100u);
        for (size_t size = 0; size < payload.size(); ++size) {
            std::vector<uint8_t> cut(payload.begin(), payload.begin() + ptrdiff_t(size));
            CEveryKind read;
            EXPECT_NE(ReadPayload(cut, layout, read, &extension), "") << "size " << size;
        }
    }
}

}  // namespace
}  // namespace korvane
