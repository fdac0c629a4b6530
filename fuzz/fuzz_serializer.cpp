// Fuzz target: reads the input as a serialization payload in every layout.
// Whatever reads without failing must write and read back to the same graph.
// Built with -DKORVANE_SERIALIZER_SEED_GENERATOR it instead writes the seed
// corpus into the folder given as its argument.
#include <any>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "save/serializer.h"

namespace korvane {
namespace {

// Holds one field of each scalar kind and a string and a byte vector; Serialize and Deserialize
// use the same numbers 1 to 6 for the same members, so a leaf written by one reads back into the
// same members through the other.
struct CFuzzLeaf : ISerializable {
    uint32_t id = 0;
    std::string name;
    std::vector<uint8_t> blob;
    float real = 0;
    bool flag = false;
    int8_t small = 0;

    void Serialize(CSerializer& s) const override {
        s.WriteField(1, id);
        s.WriteField(2, name);
        s.WriteField(3, blob);
        s.WriteField(4, real);
        s.WriteField(5, flag);
        s.WriteField(6, small);
    }
    void Deserialize(CSerializer& s) override {
        s.ReadField(1, id);
        s.ReadField(2, name);
        s.ReadField(3, blob);
        s.ReadField(4, real);
        s.ReadField(5, flag);
        s.ReadField(6, small);
    }
    // The float is compared by its bit pattern, because a NaN taken from fuzz input never equals
    // itself under ordinary float comparison and would make every round trip of it fail; bit
    // equality holds whenever the exact bits survive.
    bool operator==(const CFuzzLeaf& o) const {
        return id == o.id && name == o.name && blob == o.blob &&
               std::bit_cast<uint32_t>(real) == std::bit_cast<uint32_t>(o.real) && flag == o.flag &&
               small == o.small;
    }
};

// A value without a class, written through the extension.
struct CFuzzMotion {
    int32_t from = 0;
    uint8_t ease = 0;
    bool operator==(const CFuzzMotion&) const = default;
};

// Stands in for a type code table: Write accepts only a std::any that holds a CFuzzMotion and
// returns false for anything else, writing type code 1 as field 10 ahead of the value's own fields
// 5 and 4.
class CFuzzExtension : public ISerializerExtension {
public:
    bool Write(CSerializer& s, const std::any& value) override {
        const auto* motion = std::any_cast<CFuzzMotion>(&value);
        if (motion == nullptr) return false;
        s.WriteField(10, uint32_t{1});
        s.WriteField(5, motion->from);
        s.WriteField(4, motion->ease);
        return true;
    }
    void Read(CSerializer& s, std::any& value) override {
        // The code starts at 0, so unless field 10 yields exactly 1 the read fails with a message
        // and leaves value untouched.
        uint32_t code = 0;
        s.ReadField(10, code);
        if (code != 1) {
            s.Fail("unknown type code");
            return;
        }
        CFuzzMotion motion;
        s.ReadField(5, motion.from);
        s.ReadField(4, motion.ease);
        value = motion;
    }
};

// Exercises every container shape the serializer handles at once: nested vectors of itself, maps
// of objects, a set, an optional shared object and a vector of std::any values that only the
// extension can write.
struct CFuzzTree : ISerializable {
    int32_t value = 0;
    std::string label;
    std::vector<std::string> lines;
    std::map<std::string, uint32_t> counts;
    std::set<uint32_t> ids;
    std::vector<CFuzzTree> children;
    std::map<std::string, CFuzzLeaf> leaves;
    std::shared_ptr<CFuzzLeaf> extra;
    std::vector<std::any> motions;

    void Serialize(CSerializer& s) const override {
        s.WriteField(1, value);
        s.WriteField(2, label);
        s.WriteField(3, lines);
        s.WriteField(4, counts);
        s.WriteField(5, ids);
        s.WriteField(6, children);
        s.WriteField(7, leaves);
        // A null extra writes no field 8, so the equality check needs the read side to leave extra
        // null when the field is absent.
        if (extra) s.WriteField(8, extra);
        s.WriteField(9, motions);
    }
    void Deserialize(CSerializer& s) override {
        s.ReadField(1, value);
        s.ReadField(2, label);
        s.ReadField(3, lines);
        s.ReadField(4, counts);
        s.ReadField(5, ids);
        s.ReadField(6, children);
        s.ReadField(7, leaves);
        s.ReadField(8, extra);
        s.ReadField(9, motions);
    }
    // Each motion must hold a CFuzzMotion on both sides; any other content in std::any makes the
    // trees unequal, even to themselves.
    bool operator==(const CFuzzTree& o) const {
        if (value != o.value || label != o.label || lines != o.lines || counts != o.counts ||
            ids != o.ids || children != o.children || leaves != o.leaves ||
            bool(extra) != bool(o.extra) || (extra && !(*extra == *o.extra)) ||
            motions.size() != o.motions.size()) {
            return false;
        }
        for (size_t i = 0; i < motions.size(); ++i) {
            const auto* a = std::any_cast<CFuzzMotion>(&motions[i]);
            const auto* b = std::any_cast<CFuzzMotion>(&o.motions[i]);
            if (!a || !b || !(*a == *b)) return false;
        }
        return true;
    }
};

// Where an archive entry lives, identified by the position order of its
// fields, as a pack index reader takes it.
struct CFuzzPlace : ISerializable {
    std::string path;
    uint32_t offset = 0;
    uint32_t size = 0;
    void Serialize(CSerializer& s) const override {
        s.WriteField(1, path);
        s.WriteField(2, offset);
        s.WriteField(3, size);
    }
    void Deserialize(CSerializer& s) override {
        std::vector<uint32_t> numbers = s.FieldNumbersByPosition();
        // With fewer than three stored fields, all three members keep their defaults: an empty
        // path and zero offset and size.
        if (numbers.size() < 3) return;
        s.ReadField(numbers[0], path);
        s.ReadField(numbers[1], offset);
        s.ReadField(numbers[2], size);
    }
};

// Every layout is tried on each input, and each layout also gets its own tree seeds.
constexpr ESerialLayout kLayouts[] = {ESerialLayout::SaveFile, ESerialLayout::Inline,
                                      ESerialLayout::Raw};

// A read that fails is only a rejected input; once a read succeeds, the tree must write without
// failing and read back equal, with one extension object serving the reader and the writer so
// motions go both ways.
void CheckTree(std::span<const uint8_t> input, ESerialLayout layout) {
    CFuzzExtension extension;
    CFuzzTree tree;
    {
        CSerializer reader(input, layout);
        reader.SetExtension(&extension);
        tree.Deserialize(reader);
        if (reader.Failed()) return;
    }
    CSerializer writer(layout, 64);
    writer.SetExtension(&extension);
    tree.Serialize(writer);
    std::vector<uint8_t> payload = writer.Finish();
    if (writer.Failed()) std::abort();  // what was read must be writable

    CFuzzTree again;
    CSerializer reader(payload, layout);
    reader.SetExtension(&extension);
    again.Deserialize(reader);
    if (reader.Failed() || !(again == tree)) std::abort();
}

// A successful read may not report more index entries than the input has bytes, so an entry count
// taken from the input must be backed by data.
void CheckIndex(std::span<const uint8_t> input, ESerialLayout layout) {
    CSerializer reader(input, layout);
    std::unordered_map<std::string, CFuzzPlace> index;
    reader.Read(index);
    if (!reader.Failed() && index.size() > input.size()) std::abort();
}

// Six decodes per input: a tree and an index under each of the three layouts.
void CheckInput(std::span<const uint8_t> input) {
    for (ESerialLayout layout : kLayouts) {
        CheckTree(input, layout);
        CheckIndex(input, layout);
    }
}

}  // namespace
}  // namespace korvane

#ifndef KORVANE_SERIALIZER_SEED_GENERATOR

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    korvane::CheckInput(std::span<const uint8_t>(data, size));
    return 0;
}

#else

#include <fstream>

namespace korvane {
namespace {

// Each seed passes through the same checks as fuzz input before it is written, so a seed that
// trips a check aborts generation.
void Save(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    CheckInput(bytes);
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Builds a full binary tree of 2^(depth+1)-1 nodes; depth 2 gives 7 nodes, with the root's value
// -2 and the four bottom nodes' value 0, and every node carrying the same leaf, extra and single
// motion.
CFuzzTree MakeTree(int depth) {
    CFuzzTree tree;
    tree.value = -depth;
    tree.label = "node" + std::to_string(depth);
    tree.lines = {"", "line"};
    tree.counts = {{"a", 1}, {"b", 2}};
    tree.ids = {3, 5};
    CFuzzLeaf leaf;
    leaf.id = 7;
    leaf.name = "leaf";
    leaf.blob = {1, 2, 3};
    leaf.real = 1.5f;
    leaf.flag = true;
    leaf.small = -2;
    tree.leaves = {{"x", leaf}};
    tree.extra = std::make_shared<CFuzzLeaf>(leaf);
    tree.motions = {CFuzzMotion{-1, 2}};
    if (depth > 0) tree.children = {MakeTree(depth - 1), MakeTree(depth - 1)};
    return tree;
}

const char* LayoutTag(ESerialLayout layout) {
    switch (layout) {
    case ESerialLayout::SaveFile: return "savefile";
    case ESerialLayout::Inline: return "inline";
    case ESerialLayout::Raw: return "raw";
    }
    return "";
}

// Tree seeds are written, read back and compared before saving, and named by layout and depth, for
// example tree_raw_2; index seeds are made only for the SaveFile and Inline layouts.
void GenerateSeeds(const std::string& folder) {
    CFuzzExtension extension;
    for (ESerialLayout layout : kLayouts) {
        for (int depth : {0, 2}) {
            CSerializer writer(layout, 64);
            writer.SetExtension(&extension);
            MakeTree(depth).Serialize(writer);
            std::vector<uint8_t> payload = writer.Finish();
            CFuzzTree read;
            CSerializer reader(payload, layout);
            reader.SetExtension(&extension);
            read.Deserialize(reader);
            if (reader.Failed() || !(read == MakeTree(depth))) std::abort();
            Save(folder, std::string("tree_") + LayoutTag(layout) + "_" + std::to_string(depth), payload);
        }
        if (layout == ESerialLayout::Raw) continue;
        CSerializer writer(layout, 64);
        std::map<std::string, CFuzzPlace> index;
        index["image\\bg.png"] = CFuzzPlace{};
        index["image\\bg.png"].path = "root.pfs";
        index["image\\bg.png"].offset = 100;
        index["image\\bg.png"].size = 2000;
        // This entry gets no path, so an empty string is stored for it.
        index["main.iet"] = CFuzzPlace{};
        index["main.iet"].offset = 2100;
        index["main.iet"].size = 30;
        writer.Write(index);
        Save(folder, std::string("index_") + LayoutTag(layout), writer.Finish());
    }
    // Malformed seeds; any rejection by the reader is acceptable, but they still go through
    // CheckInput in Save.
    Save(folder, "junk_empty", {});
    Save(folder, "junk_bytes", {0xFF, 0xFE, 0x00, 0x01, 0x70, 0x66, 0x38, 0x10, 0x00, 0x00, 0x00,
                                0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x00});
    Save(folder, "junk_huge_counts", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00,
                                      0x00, 0x00, 0x08, 0x00, 0x00, 0x00});
}

}  // namespace
}  // namespace korvane

// Exactly one argument, the output folder, is required; otherwise nothing is written and the exit
// status is 1.
int main(int argc, char** argv) {
    if (argc != 2) return 1;
    korvane::GenerateSeeds(argv[1]);
    return 0;
}

#endif
