// The serialization stream: writer and reader of payloads of numbered fields.
#pragma once

#include <any>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "save/serializable.h"
#include "save/serializer_field_table.h"

namespace korvane {

// Where a payload keeps its field tables. All integers are little-endian.
enum class ESerialLayout : uint8_t {
    // Values from the start of the payload; then a section of every object's
    // table (the root's last); the last 4 bytes give where that section
    // begins. Save files, pack indexes of versions 6-9, the glyph-cache index.
    SaveFile,
    // Each object's table in front of its values: the root table opens the
    // payload, a nested object is its byte length E, its table and its
    // values. Pack indexes of versions 1-5.
    Inline,
    // No tables: values in the order the fields are listed. Old save files.
    Raw,
};

namespace serializer_detail {

template <class T>
inline constexpr bool kIsByte =
    std::is_same_v<T, bool> || std::is_same_v<T, uint8_t> || std::is_same_v<T, int8_t>;
template <class T>
inline constexpr bool kIsWord =
    std::is_same_v<T, uint32_t> || std::is_same_v<T, int32_t> || std::is_same_v<T, float>;
template <class T>
inline constexpr bool kIsObject = std::is_base_of_v<ISerializable, T>;

template <class T>
struct TPairTraits : std::false_type {};
template <class A, class B>
struct TPairTraits<std::pair<A, B>> : std::true_type {};

template <class T>
struct TPointerTraits : std::false_type {};
template <class T>
struct TPointerTraits<std::shared_ptr<T>> : std::bool_constant<kIsObject<T>> {
    using Element = T;
    static std::shared_ptr<T> Make() { return std::make_shared<T>(); }
};
template <class T>
struct TPointerTraits<std::unique_ptr<T>> : std::bool_constant<kIsObject<T>> {
    using Element = T;
    static std::unique_ptr<T> Make() { return std::make_unique<T>(); }
};

template <class T>
concept SerialContainer = !std::is_convertible_v<const T&, std::string_view> && requires(T& c) {
    typename T::value_type;
    c.begin();
    c.end();
    c.size();
    c.clear();
};
template <class T>
concept SerialMap = SerialContainer<T> && requires(T& c, typename T::key_type k,
                                                   typename T::mapped_type v) {
    c.insert_or_assign(std::move(k), std::move(v));
};
template <class T>
concept SerialSet = SerialContainer<T> && !SerialMap<T> && requires(T& c, typename T::key_type k) {
    c.insert(std::move(k));
};
template <class T>
concept SerialSequence = SerialContainer<T> && requires(T& c, typename T::value_type v) {
    c.push_back(std::move(v));
};

template <class T>
inline constexpr bool kUnsupported = false;

}  // namespace serializer_detail

// Writes or reads one payload; lives for one write or one read.
//
// Values are stored under field numbers (WriteField/ReadField) in the table
// of the object being written, or without a number (Write/Read) at the
// current position: the values of a container, the unnumbered trailing byte
// of a tween record, the root map of a pack index. In the raw layout a field
// number is ignored and every value is read where the previous one ended.
//
// Value kinds: bool, uint8_t, int8_t (1 byte); int32_t, uint32_t, float
// (4 bytes); std::string (32-bit byte count, then the bytes); an
// ISerializable (a nested object with a table of its own); std::any (through
// the extension); std::shared_ptr/std::unique_ptr of an ISerializable;
// std::pair (first, then second); sequences, sets and maps of these (32-bit
// count, then the elements, a map's key before its value). Any other type
// fails to compile, so a size_t or long cannot slip into a format.
//
// The reader treats the payload as untrusted: every count, length, position
// and table is checked against it; the first problem sets a sticky failure
// (Failed(), Error()) after which reads leave their targets unchanged. A
// container read after the failure may hold part of its elements; callers
// check Failed() once at the end and drop what they read.
class CSerializer {
public:
    // Deeper nesting fails the payload instead of the stack: every nesting
    // level is a Deserialize call, and no engine structure nests more than a
    // few dozen levels (save data, engine, variables, scopes of scopes).
    static constexpr uint32_t kMaxDepth = 128;
    // A reader does at most this much work (bytes read, objects and elements
    // opened) per payload byte. Tables may point many fields at one value,
    // which would let a small payload be read exponentially often; a payload
    // read once costs about 2 per byte.
    static constexpr uint64_t kReadWorkPerByte = 8;
    static constexpr uint64_t kReadWorkBase = 256;

    // A writer; the first block of its buffer holds `capacityHint` bytes.
    CSerializer(ESerialLayout layout, size_t capacityHint);
    // A reader over `payload`, which must outlive it. A bad table section or
    // root table fails the reader at once.
    CSerializer(std::span<const uint8_t> payload, ESerialLayout layout);
    ~CSerializer();
    CSerializer(const CSerializer&) = delete;
    CSerializer& operator=(const CSerializer&) = delete;

    bool IsWriting() const { return m_writer != nullptr; }
    ESerialLayout GetLayout() const { return m_layout; }
    bool Failed() const { return !m_error.empty(); }
    // The first failure, e.g. "text of 4000 bytes at position 12 runs past
    // the end of its object (40)"; empty while nothing failed.
    const std::string& Error() const { return m_error; }
    // Records a failure found by an ISerializable or an extension (an
    // unknown type code); only the first failure is kept.
    void Fail(std::string message);

    // Writes and reads std::any values; not owned; none by default.
    void SetExtension(ISerializerExtension* extension) { m_extension = extension; }
    ISerializerExtension* GetExtension() const { return m_extension; }

    // --- Writer ---
    template <class T>
    void WriteField(uint32_t number, const T& value) {
        AddFieldEntry(number);
        Write(value);
    }
    template <class T>
    void Write(const T& value);
    // Closes the root object and returns the payload (its one copy); empty
    // when the writer failed. Nothing may be written afterwards.
    std::vector<uint8_t> Finish();
    // Bytes of values written so far (tables not counted).
    size_t WrittenSize() const;
    // The writer's block list, for checking how it grows.
    size_t BlockCount() const;
    size_t BlockCapacity(size_t index) const;

    // --- Reader ---
    // Reads field `number` of the current object; a number missing from its
    // table leaves `value` unchanged.
    template <class T>
    void ReadField(uint32_t number, T& value) {
        if (SeekField(number)) Read(value);
    }
    // Reads the value at the current position: where the previous value
    // ended, or after the table at the start of an object.
    template <class T>
    void Read(T& value);
    // Whether the current object's table holds `number` (always true in the
    // raw layout, false after a failure).
    bool HasField(uint32_t number) const;
    // The current object's field numbers in the order of their positions,
    // for payloads whose writers numbered fields differently; empty in the
    // raw layout.
    std::vector<uint32_t> FieldNumbersByPosition() const;
    // The first out.size() of those numbers, for readers of many small
    // objects that should not allocate per object; returns how many were
    // copied (0 after a failure or in the raw layout).
    size_t FieldNumbersByPosition(std::span<uint32_t> out) const;
    // The current read position in the payload (a writer: WrittenSize()).
    size_t Position() const;

private:
    struct CWriterState;
    struct CReaderState;

    template <class T>
    static size_t MinBytes(ESerialLayout layout);

    // Writer primitives.
    void AddFieldEntry(uint32_t number);
    void WriteBytes(const void* data, size_t length);
    void WriteU8(uint8_t value) { WriteBytes(&value, 1); }
    void WriteU32(uint32_t value);
    void WriteText(std::string_view text);
    bool WriteCount(size_t count);
    bool BeginWriteObject();
    void EndWriteObject();
    void WriteObject(const ISerializable& object);
    void WriteAny(const std::any& value);

    // Reader primitives; each returns false (and changes nothing) when the
    // reader has failed or fails now.
    bool SeekField(uint32_t number);
    bool ReadBytes(void* out, size_t length);
    // Consumes `length` bytes of the current object and returns where they
    // lie in the payload; null (consuming nothing) when they cannot be read.
    const uint8_t* TakeBytes(size_t length);
    bool ReadU8(uint8_t& value) { return ReadBytes(&value, 1); }
    bool ReadU32(uint32_t& value);
    bool ReadText(std::string& text);
    bool ReadCount(uint32_t& count, size_t minElementBytes);
    bool ChargeWork(uint64_t amount);
    void LoadTableSection();
    bool ParseInlineTable(uint64_t base, uint64_t limit, size_t& tableIndex, uint64_t& valuesStart);
    CSerializerFieldTable CurrentTable() const;
    bool BeginReadObject();
    void EndReadObject();
    void ReadObject(ISerializable& object);
    void ReadAny(std::any& value);

    ESerialLayout m_layout;
    std::string m_error;
    ISerializerExtension* m_extension = nullptr;
    std::unique_ptr<CWriterState> m_writer;
    std::unique_ptr<CReaderState> m_reader;
};

template <class T>
size_t CSerializer::MinBytes(ESerialLayout layout) {
    using namespace serializer_detail;
    using U = std::remove_cvref_t<T>;
    if constexpr (kIsByte<U>) {
        return 1;
    } else if constexpr (kIsWord<U> || std::is_same_v<U, std::string> || SerialContainer<U>) {
        return 4;  // the value, a text's byte count or a container's count
    } else if constexpr (TPairTraits<U>::value) {
        return MinBytes<typename U::first_type>(layout) + MinBytes<typename U::second_type>(layout);
    } else {
        // Objects and std::any: E and a table count inline; possibly nothing
        // in the save-file layout (the table sits in the section) and raw.
        return layout == ESerialLayout::Inline ? 8 : 0;
    }
}

template <class T>
void CSerializer::Write(const T& value) {
    using namespace serializer_detail;
    using U = std::remove_cvref_t<T>;
    assert(IsWriting() && "Write on a reader");
    if constexpr (std::is_same_v<U, bool>) {
        WriteU8(value ? 1 : 0);
    } else if constexpr (kIsByte<U>) {
        WriteU8(static_cast<uint8_t>(value));
    } else if constexpr (std::is_same_v<U, float>) {
        WriteU32(std::bit_cast<uint32_t>(value));  // IEEE 754 single
    } else if constexpr (kIsWord<U>) {
        WriteU32(static_cast<uint32_t>(value));
    } else if constexpr (kIsObject<U>) {
        WriteObject(value);
    } else if constexpr (std::is_convertible_v<const U&, std::string_view>) {
        WriteText(std::string_view(value));
    } else if constexpr (std::is_same_v<U, std::any>) {
        WriteAny(value);
    } else if constexpr (TPointerTraits<U>::value) {
        if (value) {
            WriteObject(*value);
        } else {
            Fail("a null object pointer cannot be written");
        }
    } else if constexpr (TPairTraits<U>::value) {
        Write(value.first);
        Write(value.second);
    } else if constexpr (std::is_same_v<U, std::vector<uint8_t>>) {
        if (WriteCount(value.size())) WriteBytes(value.data(), value.size());
    } else if constexpr (SerialContainer<U>) {
        if (!WriteCount(value.size())) return;
        for (const auto& element : value) Write(element);
    } else {
        static_assert(kUnsupported<U>,
                      "CSerializer stores bool, (u)int8_t, (u)int32_t, float, std::string, "
                      "ISerializable, std::any, pairs and containers of these");
    }
}

template <class T>
void CSerializer::Read(T& value) {
    using namespace serializer_detail;
    using U = std::remove_cvref_t<T>;
    assert(!IsWriting() && "Read on a writer");
    if constexpr (std::is_same_v<U, bool>) {
        uint8_t byte = 0;
        if (ReadU8(byte)) value = byte != 0;
    } else if constexpr (kIsByte<U>) {
        uint8_t byte = 0;
        if (ReadU8(byte)) value = static_cast<U>(byte);
    } else if constexpr (std::is_same_v<U, float>) {
        uint32_t word = 0;
        if (ReadU32(word)) value = std::bit_cast<float>(word);
    } else if constexpr (kIsWord<U>) {
        uint32_t word = 0;
        if (ReadU32(word)) value = static_cast<U>(word);
    } else if constexpr (kIsObject<U>) {
        ReadObject(value);
    } else if constexpr (std::is_same_v<U, std::string>) {
        ReadText(value);
    } else if constexpr (std::is_same_v<U, std::any>) {
        ReadAny(value);
    } else if constexpr (TPointerTraits<U>::value) {
        auto object = TPointerTraits<U>::Make();
        ReadObject(*object);
        if (!Failed()) value = std::move(object);
    } else if constexpr (TPairTraits<U>::value) {
        Read(value.first);
        Read(value.second);
    } else if constexpr (SerialMap<U>) {
        using Key = typename U::key_type;
        using Mapped = typename U::mapped_type;
        uint32_t count = 0;
        if (!ReadCount(count, MinBytes<Key>(m_layout) + MinBytes<Mapped>(m_layout))) return;
        value.clear();
        for (uint32_t i = 0; i < count && ChargeWork(1); ++i) {
            Key key{};
            Mapped mapped{};
            Read(key);
            Read(mapped);
            if (Failed()) return;
            value.insert_or_assign(std::move(key), std::move(mapped));
        }
    } else if constexpr (SerialSet<U>) {
        using Key = typename U::key_type;
        uint32_t count = 0;
        if (!ReadCount(count, MinBytes<Key>(m_layout))) return;
        value.clear();
        for (uint32_t i = 0; i < count && ChargeWork(1); ++i) {
            Key key{};
            Read(key);
            if (Failed()) return;
            value.insert(std::move(key));
        }
    } else if constexpr (SerialSequence<U>) {
        using Element = typename U::value_type;
        uint32_t count = 0;
        if (!ReadCount(count, MinBytes<Element>(m_layout))) return;
        value.clear();
        if constexpr (std::is_same_v<U, std::vector<uint8_t>>) {
            value.resize(count);  // ReadCount bounded it by the bytes left
            if (!ReadBytes(value.data(), count)) value.clear();
        } else {
            for (uint32_t i = 0; i < count && ChargeWork(1); ++i) {
                Element element{};
                Read(element);
                if (Failed()) return;
                value.push_back(std::move(element));
            }
        }
    } else {
        static_assert(kUnsupported<U>,
                      "CSerializer reads bool, (u)int8_t, (u)int32_t, float, std::string, "
                      "ISerializable, std::any, smart pointers to ISerializable, pairs and "
                      "sequences, sets and maps of these");
    }
}

}  // namespace korvane
