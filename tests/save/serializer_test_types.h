// Small serializable classes and helpers shared by the serializer tests.
#pragma once

#include <gtest/gtest.h>

#include <any>
#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "save/serializer.h"

namespace korvane::serializer_test {

// Tests that must hold in every layout loop over kAllLayouts; kTableLayouts leaves out raw, for
// tests that need field numbers or read fields out of order.
inline constexpr ESerialLayout kAllLayouts[] = {ESerialLayout::SaveFile, ESerialLayout::Inline,
                                                ESerialLayout::Raw};
inline constexpr ESerialLayout kTableLayouts[] = {ESerialLayout::SaveFile, ESerialLayout::Inline};

// Gives SCOPED_TRACE a readable layout name; "?" comes back only for a value outside the three
// enumerators.
inline const char* LayoutName(ESerialLayout layout) {
    switch (layout) {
    case ESerialLayout::SaveFile: return "save-file";
    case ESerialLayout::Inline: return "inline";
    case ESerialLayout::Raw: return "raw";
    }
    return "?";
}

// A small object: two fields.
struct CInner : ISerializable {
    uint32_t id = 0;
    std::string name;

    CInner() = default;
    CInner(uint32_t i, std::string n) : id(i), name(std::move(n)) {}
    void Serialize(CSerializer& s) const override {
        s.WriteField(1, id);
        s.WriteField(2, name);
    }
    void Deserialize(CSerializer& s) override {
        s.ReadField(1, id);
        s.ReadField(2, name);
    }
    // Compares both fields, so round trips check id and name together.
    bool operator==(const CInner& other) const { return id == other.id && name == other.name; }
};

// A value kept in a std::any, with no class of its own (like a tween record).
struct CMotion {
    int32_t from = 0;
    int32_t to = 0;
    uint8_t ease = 0;
    // The defaulted equality compares from, to and ease member by member.
    bool operator==(const CMotion&) const = default;
};

// Writes CMotion as field 10 (type code 1) and an object in field 5 whose
// fields 8 and 4 are followed by one unnumbered trailing byte.
class CMotionExtension : public ISerializerExtension {
public:
    // Written as field 10 and checked on read; any other code read there fails, with the code in
    // the message.
    static constexpr uint32_t kMotionCode = 1;
    // Written unnumbered after the body's fields, so reading it checks that the reader's
    // sequential position lands right after field 4.
    static constexpr uint8_t kTrailer = 0x7F;

    // Returns false for any value that is not a CMotion, leaving the serializer to report it as
    // unrecognised; when it returns true, both fields have been written.
    bool Write(CSerializer& s, const std::any& value) override {
        const auto* motion = std::any_cast<CMotion>(&value);
        if (motion == nullptr) return false;
        s.WriteField(10, kMotionCode);
        // CBodyOut keeps a reference to *motion, which stays alive in the caller's any for the
        // whole WriteField call.
        s.WriteField(5, CBodyOut(*motion));
        return true;
    }
    // Reads the type code first; on a mismatch it fails and leaves value untouched.
    void Read(CSerializer& s, std::any& value) override {
        uint32_t code = 0;
        s.ReadField(10, code);
        if (code != kMotionCode) {
            s.Fail("unknown value type code " + std::to_string(code));
            return;
        }
        CMotion motion;
        CBodyIn body(motion);
        s.ReadField(5, body);
        // Assigning only on success keeps value empty when the body or its trailer fails to read.
        if (!s.Failed()) value = motion;
    }

private:
    // Writes fields 8, 3, 4 in that order, so positions do not follow field numbers.
    struct CBodyOut : ISerializable {
        explicit CBodyOut(const CMotion& m) : motion(m) {}
        const CMotion& motion;
        void Serialize(CSerializer& s) const override {
            s.WriteField(8, motion.from);
            s.WriteField(3, motion.to);
            s.WriteField(4, motion.ease);
            s.Write(kTrailer);
        }
        void Deserialize(CSerializer&) override {}
    };
    struct CBodyIn : ISerializable {
        explicit CBodyIn(CMotion& m) : motion(m) {}
        CMotion& motion;
        void Serialize(CSerializer&) const override {}
        // Fills the caller's CMotion through the stored reference; the trailing byte must follow
        // field 4, or the read fails.
        void Deserialize(CSerializer& s) override {
            s.ReadField(8, motion.from);
            s.ReadField(3, motion.to);
            s.ReadField(4, motion.ease);
            uint8_t trailer = 0;
            s.Read(trailer);
            if (trailer != kTrailer) s.Fail("motion record without its trailing byte");
        }
    };
};

// One field of every value kind.
struct CEveryKind : ISerializable {
    // Field numbers 1 to 24 follow member order in both Serialize and Deserialize, and the two
    // lists must stay matched.
    bool flag = false;
    uint8_t byte = 0;
    int8_t signedByte = 0;
    int32_t signedWord = 0;
    uint32_t word = 0;
    float real = 0;
    std::string text;
    std::vector<int32_t> numbers;
    std::list<std::string> lines;
    std::deque<float> reals;
    std::vector<bool> bits;
    std::vector<uint8_t> blob;
    std::set<uint32_t> ids;
    std::unordered_set<std::string> tags;
    std::map<std::string, std::string> attributes;
    std::unordered_map<uint32_t, CInner> byId;
    std::map<std::string, std::vector<CInner>> groups;
    std::vector<std::pair<uint32_t, std::string>> pairs;
    std::vector<CInner> inners;
    CInner nested;
    std::shared_ptr<CInner> shared;
    std::unique_ptr<CInner> unique;
    std::any motion;
    std::vector<std::any> motions;

    void Serialize(CSerializer& s) const override {
        s.WriteField(1, flag);
        s.WriteField(2, byte);
        s.WriteField(3, signedByte);
        s.WriteField(4, signedWord);
        s.WriteField(5, word);
        s.WriteField(6, real);
        s.WriteField(7, text);
        s.WriteField(8, numbers);
        s.WriteField(9, lines);
        s.WriteField(10, reals);
        s.WriteField(11, bits);
        s.WriteField(12, blob);
        s.WriteField(13, ids);
        s.WriteField(14, tags);
        s.WriteField(15, attributes);
        s.WriteField(16, byId);
        s.WriteField(17, groups);
        s.WriteField(18, pairs);
        s.WriteField(19, inners);
        s.WriteField(20, nested);
        s.WriteField(21, shared);
        s.WriteField(22, unique);
        s.WriteField(23, motion);
        s.WriteField(24, motions);
    }
    void Deserialize(CSerializer& s) override {
        s.ReadField(1, flag);
        s.ReadField(2, byte);
        s.ReadField(3, signedByte);
        s.ReadField(4, signedWord);
        s.ReadField(5, word);
        s.ReadField(6, real);
        s.ReadField(7, text);
        s.ReadField(8, numbers);
        s.ReadField(9, lines);
        s.ReadField(10, reals);
        s.ReadField(11, bits);
        s.ReadField(12, blob);
        s.ReadField(13, ids);
        s.ReadField(14, tags);
        s.ReadField(15, attributes);
        s.ReadField(16, byId);
        s.ReadField(17, groups);
        s.ReadField(18, pairs);
        s.ReadField(19, inners);
        s.ReadField(20, nested);
        s.ReadField(21, shared);
        s.ReadField(22, unique);
        s.ReadField(23, motion);
        s.ReadField(24, motions);
    }
};

// Writes `object` as the root of a payload.
inline std::vector<uint8_t> WritePayload(const ISerializable& object, ESerialLayout layout,
                                         ISerializerExtension* extension = nullptr,
                                         size_t capacityHint = 64) {
    // The failure check does not stop the test, so the caller still gets Finish's result, which
    // the tests show is empty after a failed write.
    CSerializer writer(layout, capacityHint);
    writer.SetExtension(extension);
    object.Serialize(writer);
    EXPECT_FALSE(writer.Failed()) << writer.Error();
    return writer.Finish();
}

// Reads `object` as the root of `payload`; returns the reader's error text.
inline std::string ReadPayload(std::span<const uint8_t> payload, ESerialLayout layout,
                               ISerializable& object, ISerializerExtension* extension = nullptr) {
    // Returns the empty string on success, which the tests compare against.
    CSerializer reader(payload, layout);
    reader.SetExtension(extension);
    object.Deserialize(reader);
    return reader.Error();
}

// Little-endian payload bytes built by hand.
class CBytes {
public:
    CBytes& U8(uint8_t value) {
        m_bytes.push_back(value);
        return *this;
    }
    // Lowest byte first: 0x11223344 is stored as 44 33 22 11.
    CBytes& U32(uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) m_bytes.push_back(uint8_t(value >> shift));
        return *this;
    }
    // Stores the float's bit pattern through U32, so NaN payloads and -0.0 come out unchanged.
    CBytes& F32(float value) { return U32(std::bit_cast<uint32_t>(value)); }
    // A text is its byte count as a little-endian word, followed by the raw bytes with no
    // terminator.
    CBytes& Text(const std::string& text) {
        U32(uint32_t(text.size()));
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return *this;
    }
    CBytes& Append(const std::vector<uint8_t>& bytes) {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    size_t Size() const { return m_bytes.size(); }
    const std::vector<uint8_t>& Get() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// Builds the word from its highest byte down, the inverse of U32; at() throws std::out_of_range if
// the four bytes run past the end.
inline uint32_t LoadU32At(const std::vector<uint8_t>& bytes, size_t pos) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | bytes.at(pos + size_t(i));
    return value;
}

}  // namespace korvane::serializer_test
