// The serialization stream's reader over untrusted payload bytes.
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "save/serializer.h"
#include "save/serializer_state.h"

namespace korvane {

namespace {

uint32_t LoadU32(const uint8_t* bytes) {  // little-endian
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

std::string Num(uint64_t value) { return std::to_string(value); }

// Tables close inner before outer, so their keys mostly ascend already, with
// the root (key 0, normally) last; that common shape is put in order without
// a full sort. The (key, index) pairs are distinct, so any way of sorting
// gives the same order.
void SortKeyIndex(std::vector<std::pair<uint32_t, uint32_t>>& keyIndex) {
    if (std::is_sorted(keyIndex.begin(), keyIndex.end())) return;
    auto last = std::prev(keyIndex.end());
    if (std::is_sorted(keyIndex.begin(), last)) {
        std::rotate(std::upper_bound(keyIndex.begin(), last, *last), last, keyIndex.end());
        return;
    }
    std::sort(keyIndex.begin(), keyIndex.end());
}

}  // namespace

CSerializer::CSerializer(std::span<const uint8_t> payload, ESerialLayout layout)
    : m_layout(layout), m_reader(std::make_unique<CReaderState>()) {
    CReaderState& r = *m_reader;
    r.payload = payload;
    r.workLeft = kReadWorkPerByte * payload.size() + kReadWorkBase;
    if (payload.size() > std::numeric_limits<uint32_t>::max()) {
        Fail("a payload of " + Num(payload.size()) + " bytes is too large for 32-bit positions");
        return;
    }
    switch (layout) {
    case ESerialLayout::SaveFile:
        LoadTableSection();
        break;
    case ESerialLayout::Inline: {
        CReaderState::CFrame root;
        root.limit = payload.size();
        uint64_t valuesStart = 0;
        if (!ParseInlineTable(0, payload.size(), root.tableIndex, valuesStart)) return;
        root.furthest = valuesStart;
        r.frames.push_back(std::move(root));
        r.pos = valuesStart;
        break;
    }
    case ESerialLayout::Raw: {
        CReaderState::CFrame root;
        root.limit = payload.size();
        r.frames.push_back(std::move(root));
        break;
    }
    }
}

// Save-file layout: the last 4 bytes give the start S of the table section:
// a table count, then per table its key, entry count and (number, position)
// pairs. Every key and position must lie within the values [0, S].
void CSerializer::LoadTableSection() {
    CReaderState& r = *m_reader;
    const uint8_t* bytes = r.payload.data();
    const uint64_t size = r.payload.size();
    if (size < 8) {
        Fail("a payload of " + Num(size) + " bytes is too short for a table section");
        return;
    }
    const uint64_t sectionEnd = size - 4;
    const uint64_t start = LoadU32(bytes + sectionEnd);
    if (start > sectionEnd - 4) {
        Fail("the table section start " + Num(start) + " lies past the end of the payload (" +
             Num(size) + " bytes)");
        return;
    }
    uint64_t pos = start;
    const uint32_t count = LoadU32(bytes + pos);
    pos += 4;
    if (count == 0) {
        Fail("the table section holds no tables, not even the root table");
        return;
    }
    if (count > (sectionEnd - pos) / 8) {
        Fail("the table count " + Num(count) + " is too large for the " + Num(sectionEnd - pos) +
             " bytes of the table section");
        return;
    }
    // Every table takes at least 8 bytes and every entry 8 more, so the
    // entry total is bounded by the section, not by a stored count.
    r.tables.Reserve(count, (sectionEnd - pos) / 8 - count);
    r.keyIndex.reserve(count);
    std::vector<CSerializerFieldTable::CEntry>& entries = r.scratch;
    for (uint32_t i = 0; i < count; ++i) {
        if (sectionEnd - pos < 8) {
            Fail("table " + Num(i) + " runs past the end of the table section");
            return;
        }
        const uint32_t key = LoadU32(bytes + pos);
        const uint32_t entryCount = LoadU32(bytes + pos + 4);
        pos += 8;
        if (key > start) {
            Fail("table " + Num(i) + " is keyed " + Num(key) + ", past the values, which end at " +
                 Num(start));
            return;
        }
        if (entryCount > (sectionEnd - pos) / 8) {
            Fail("table " + Num(i) + " claims " + Num(entryCount) + " entries, more than the " +
                 Num(sectionEnd - pos) + " bytes left in the table section hold");
            return;
        }
        entries.clear();
        for (uint32_t e = 0; e < entryCount; ++e, pos += 8) {
            const uint32_t number = LoadU32(bytes + pos);
            const uint32_t position = LoadU32(bytes + pos + 4);
            if (position > start) {
                Fail("field " + Num(number) + " of table " + Num(i) + " points at " + Num(position) +
                     ", past the values, which end at " + Num(start));
                return;
            }
            entries.push_back({number, position});
        }
        r.tables.Add(entries);
        r.keyIndex.emplace_back(key, i);
    }
    if (pos != sectionEnd) {
        Fail("the table section has " + Num(sectionEnd - pos) + " bytes after its last table");
        return;
    }
    SortKeyIndex(r.keyIndex);
    // The root table was closed last; its key is where the root's values
    // begin, normally 0.
    CReaderState::CFrame root;
    root.tableIndex = count - 1;
    root.limit = start;
    auto rootKey = std::find_if(r.keyIndex.begin(), r.keyIndex.end(),
                                [count](const auto& item) { return item.second == count - 1; });
    r.pos = rootKey->first;
    root.furthest = r.pos;
    r.frames.push_back(std::move(root));
}

// Inline layout: the table at `base` is an entry count and (number,
// position) pairs with positions counted from `base`; they must point at
// the object's values, between the end of the table and `limit`.
bool CSerializer::ParseInlineTable(uint64_t base, uint64_t limit, size_t& tableIndex,
                                   uint64_t& valuesStart) {
    CReaderState& r = *m_reader;
    if (base > limit || limit - base < 4) {
        Fail("the field table at position " + Num(base) + " runs past the end of its object (" +
             Num(limit) + ")");
        return false;
    }
    const uint8_t* bytes = r.payload.data();
    const uint32_t count = LoadU32(bytes + base);
    if (count > (limit - base - 4) / 8) {
        Fail("the field table at position " + Num(base) + " claims " + Num(count) +
             " entries, more than its object's " + Num(limit - base) + " bytes hold");
        return false;
    }
    if (!ChargeWork(4 + 8 * uint64_t(count))) return false;
    valuesStart = base + 4 + 8 * uint64_t(count);
    std::vector<CSerializerFieldTable::CEntry>& entries = r.scratch;
    entries.clear();
    for (uint64_t pos = base + 4; pos < valuesStart; pos += 8) {
        const uint32_t number = LoadU32(bytes + pos);
        const uint64_t position = base + LoadU32(bytes + pos + 4);
        if (position < valuesStart || position > limit) {
            Fail("field " + Num(number) + " of the table at position " + Num(base) + " points at " +
                 Num(position) + ", outside its object's values (" + Num(valuesStart) + " to " +
                 Num(limit) + ")");
            return false;
        }
        entries.push_back({number, uint32_t(position)});
    }
    tableIndex = r.tables.Add(entries);
    return true;
}

CSerializerFieldTable CSerializer::CurrentTable() const {
    const CReaderState& r = *m_reader;
    return r.tables.Get(r.frames.back().tableIndex);
}

bool CSerializer::HasField(uint32_t number) const {
    assert(!IsWriting() && "HasField on a writer");
    if (Failed()) return false;
    if (m_layout == ESerialLayout::Raw) return true;
    return CurrentTable().Find(number).has_value();
}

std::vector<uint32_t> CSerializer::FieldNumbersByPosition() const {
    assert(!IsWriting() && "FieldNumbersByPosition on a writer");
    if (Failed() || m_layout == ESerialLayout::Raw) return {};
    return CurrentTable().NumbersByPosition();
}

size_t CSerializer::FieldNumbersByPosition(std::span<uint32_t> out) const {
    assert(!IsWriting() && "FieldNumbersByPosition on a writer");
    if (Failed() || m_layout == ESerialLayout::Raw) return 0;
    return CurrentTable().NumbersByPosition(out);
}

size_t CSerializer::Position() const {
    return IsWriting() ? m_writer->body.Size() : size_t(m_reader->pos);
}

bool CSerializer::SeekField(uint32_t number) {
    assert(!IsWriting() && "ReadField on a writer");
    if (Failed()) return false;
    if (m_layout == ESerialLayout::Raw) return true;
    std::optional<uint32_t> position = CurrentTable().Find(number);
    if (!position) return false;
    m_reader->pos = *position;  // checked against the object when the table was loaded
    return true;
}

bool CSerializer::ChargeWork(uint64_t amount) {
    if (Failed()) return false;
    CReaderState& r = *m_reader;
    if (amount > r.workLeft) {
        Fail("the payload asks for more reading than its " + Num(r.payload.size()) +
             " bytes allow (many fields share one value)");
        return false;
    }
    r.workLeft -= amount;
    return true;
}

const uint8_t* CSerializer::TakeBytes(size_t length) {
    if (Failed()) return nullptr;
    CReaderState& r = *m_reader;
    CReaderState::CFrame& frame = r.frames.back();
    if (r.pos > frame.limit || length > frame.limit - r.pos) {
        Fail(Num(length) + " bytes at position " + Num(r.pos) + " run past the end of their object (" +
             Num(frame.limit) + ")");
        return nullptr;
    }
    if (!ChargeWork(std::max<uint64_t>(length, 1))) return nullptr;
    const uint8_t* bytes = r.payload.data() + r.pos;
    r.pos += length;
    frame.furthest = std::max(frame.furthest, r.pos);
    return bytes;
}

bool CSerializer::ReadBytes(void* out, size_t length) {
    const uint8_t* bytes = TakeBytes(length);
    if (bytes == nullptr) return false;
    if (length > 0) std::memcpy(out, bytes, length);
    return true;
}

bool CSerializer::ReadU32(uint32_t& value) {
    uint8_t bytes[4];
    if (!ReadBytes(bytes, 4)) return false;
    value = LoadU32(bytes);
    return true;
}

bool CSerializer::ReadText(std::string& text) {
    uint32_t length = 0;
    const uint64_t at = m_reader->pos;
    if (!ReadU32(length)) return false;
    const CReaderState& r = *m_reader;
    const uint64_t limit = r.frames.back().limit;
    if (length > limit - r.pos) {
        Fail("text of " + Num(length) + " bytes at position " + Num(at) +
             " runs past the end of its object (" + Num(limit) + ")");
        return false;
    }
    // Straight from the payload into `text`, reusing its buffer: a reader
    // of many names allocates only when a name outgrows the last.
    const uint8_t* bytes = TakeBytes(length);  // bounded by the bytes left, checked above
    if (bytes == nullptr) return false;
    text.assign(reinterpret_cast<const char*>(bytes), length);
    return true;
}

// A container count is checked against the bytes left before anything is
// allocated: each element needs at least `minElementBytes` (1 for elements
// that may take none among the values: they still need a table, 8 bytes,
// in the save-file section, which is why that layout counts to the end of
// the payload).
bool CSerializer::ReadCount(uint32_t& count, size_t minElementBytes) {
    const uint64_t at = m_reader->pos;
    uint32_t value = 0;
    if (!ReadU32(value)) return false;
    const CReaderState& r = *m_reader;
    const uint64_t end = m_layout == ESerialLayout::SaveFile ? r.payload.size() : r.frames.back().limit;
    const uint64_t left = end - r.pos;
    const uint64_t perElement = std::max<size_t>(minElementBytes, 1);
    if (value > left / perElement) {
        Fail("container count " + Num(value) + " at position " + Num(at) + " needs at least " +
             Num(value * perElement) + " bytes, but only " + Num(left) + " are left");
        return false;
    }
    count = value;
    return true;
}

// Opens the object whose values begin at the current position.
//  Save-file: its table is the one keyed by that position. An object whose
//  first value is a nested object shares its key with it; tables are
//  written as objects close (inner before outer), so the object's table is
//  the last one with the key that was closed before the enclosing object's.
//  Each level moves to an earlier table, so references cannot cycle.
//  Inline: E, then the table; the object ends E bytes after E.
bool CSerializer::BeginReadObject() {
    if (Failed()) return false;
    CReaderState& r = *m_reader;
    if (r.frames.size() > kMaxDepth) {
        Fail("objects nest deeper than " + Num(kMaxDepth) + " levels at position " + Num(r.pos));
        return false;
    }
    if (!ChargeWork(1)) return false;
    const CReaderState::CFrame& parent = r.frames.back();
    CReaderState::CFrame frame;
    frame.limit = parent.limit;
    frame.furthest = r.pos;
    switch (m_layout) {
    case ESerialLayout::Raw:
        break;
    case ESerialLayout::SaveFile: {
        const std::pair<uint32_t, uint32_t> probe(uint32_t(r.pos), uint32_t(parent.tableIndex));
        auto it = std::lower_bound(r.keyIndex.begin(), r.keyIndex.end(), probe);
        if (it == r.keyIndex.begin() || std::prev(it)->first != probe.first) {
            Fail("no field table for the object at position " + Num(r.pos));
            return false;
        }
        frame.tableIndex = std::prev(it)->second;
        if (!ChargeWork(8 + 8 * uint64_t(r.tables.Get(frame.tableIndex).Size()))) return false;
        break;
    }
    case ESerialLayout::Inline: {
        const uint64_t at = r.pos;
        if (at > parent.limit || parent.limit - at < 4) {
            Fail("the object at position " + Num(at) + " has no room for its length before the end of " +
                 "its container (" + Num(parent.limit) + ")");
            return false;
        }
        const uint64_t base = at + 4;
        const uint32_t length = LoadU32(r.payload.data() + at);
        if (length > parent.limit - base) {
            Fail("the object at position " + Num(at) + " is " + Num(length) +
                 " bytes long and runs past the end of its container (" + Num(parent.limit) + ")");
            return false;
        }
        frame.limit = base + length;
        uint64_t valuesStart = 0;
        if (!ParseInlineTable(base, frame.limit, frame.tableIndex, valuesStart)) return false;
        r.pos = valuesStart;
        frame.furthest = valuesStart;
        break;
    }
    }
    r.frames.push_back(std::move(frame));
    return true;
}

// Reading goes on after the object: after E's region inline; elsewhere
// after the furthest value read inside it (the format records no end).
void CSerializer::EndReadObject() {
    CReaderState& r = *m_reader;
    const CReaderState::CFrame frame = r.frames.back();
    r.frames.pop_back();
    // An inline object's table was the last one added; nested tables were
    // dropped when their objects closed.
    if (m_layout == ESerialLayout::Inline) r.tables.Truncate(frame.tableIndex);
    r.pos = m_layout == ESerialLayout::Inline ? frame.limit : frame.furthest;
    CReaderState::CFrame& parent = r.frames.back();
    parent.furthest = std::max(parent.furthest, r.pos);
}

void CSerializer::ReadObject(ISerializable& object) {
    if (!BeginReadObject()) return;
    object.Deserialize(*this);
    EndReadObject();
}

void CSerializer::ReadAny(std::any& value) {
    if (Failed()) return;
    if (m_extension == nullptr) {
        Fail("no serializer extension to read a type-erased value at position " + Num(m_reader->pos));
        return;
    }
    if (!BeginReadObject()) return;
    m_extension->Read(*this, value);
    EndReadObject();
}

}  // namespace korvane
