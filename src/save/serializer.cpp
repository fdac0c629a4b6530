// The serialization stream's writer: values, field tables and the three layouts.
#include "save/serializer.h"

#include <limits>
#include <typeinfo>

#include "save/serializer_state.h"

namespace korvane {

namespace {

// Positions, counts and section offsets are stored in 32 bits, so no payload may exceed 2^32 - 1
// bytes.
constexpr uint64_t kMaxPayloadBytes = std::numeric_limits<uint32_t>::max();
constexpr const char* kTooLarge = "the payload grows past the 4 GiB that 32-bit positions address";

// E.g. 0x12345678 is stored as 78 56 34 12.
void PutU32(uint8_t* out, uint32_t value) {  // little-endian
    out[0] = uint8_t(value);
    out[1] = uint8_t(value >> 8);
    out[2] = uint8_t(value >> 16);
    out[3] = uint8_t(value >> 24);
}

}  // namespace

// The root frame is always on the stack, so frames.size() is the nesting depth counting the root.
// In the inline layout header 0 belongs to the root, which has no E in front of its table.
CSerializer::CSerializer(ESerialLayout layout, size_t capacityHint)
    : m_layout(layout), m_writer(std::make_unique<CWriterState>(capacityHint)) {
    CWriterState::CFrame root;
    if (layout == ESerialLayout::Inline) {
        CWriterState::CHeader header;
        header.root = true;
        m_writer->headers.push_back(std::move(header));
    }
    m_writer->frames.push_back(std::move(root));
}

CSerializer::~CSerializer() = default;

// Only the first failure is kept; an empty message is replaced because Failed() tests whether the
// error is empty.
void CSerializer::Fail(std::string message) {
    if (m_error.empty()) m_error = message.empty() ? "failure without a message" : std::move(message);
}

size_t CSerializer::WrittenSize() const {
    assert(IsWriting());
    return m_writer->body.Size();
}

size_t CSerializer::BlockCount() const {
    assert(IsWriting());
    return m_writer->body.BlockCount();
}

size_t CSerializer::BlockCapacity(size_t index) const {
    assert(IsWriting() && index < BlockCount());
    return m_writer->body.BlockCapacity(index);
}

// An entry records the value's offset among the values and how many headers were opened before it,
// which JoinInline needs to find the value's final position. The raw layout keeps no tables.
void CSerializer::AddFieldEntry(uint32_t number) {
    assert(IsWriting() && !m_writer->finished && "WriteField on a reader or after Finish");
    if (m_layout == ESerialLayout::Raw) return;
    CWriterState& w = *m_writer;
    w.frames.back().entries.push_back(
        {number, uint32_t(w.body.Size()), uint32_t(w.headers.size())});
}

void CSerializer::WriteBytes(const void* data, size_t length) {
    assert(IsWriting() && !m_writer->finished && "Write on a reader or after Finish");
    CSerializerBlockList& body = m_writer->body;
    // The check is written as a subtraction so it cannot overflow. On failure nothing is appended
    // and Finish later returns an empty payload.
    if (length > kMaxPayloadBytes - body.Size()) {
        Fail(kTooLarge);
        return;
    }
    if (length > 0) body.Append(data, length);
}

void CSerializer::WriteU32(uint32_t value) {
    uint8_t bytes[4];
    PutU32(bytes, value);
    WriteBytes(bytes, 4);
}

// For a count that is too large nothing is written, and false tells the caller to skip the
// elements.
bool CSerializer::WriteCount(size_t count) {
    if (count > std::numeric_limits<uint32_t>::max()) {
        Fail("a count of " + std::to_string(count) + " does not fit in 32 bits");
        return false;
    }
    WriteU32(uint32_t(count));
    return true;
}

void CSerializer::WriteText(std::string_view text) {
    if (WriteCount(text.size())) WriteBytes(text.data(), text.size());
}

// A frame is pushed only on success, so a caller that gets false must not call EndWriteObject.
// Inline headers are pushed as objects open, so their body offsets never decrease.
bool CSerializer::BeginWriteObject() {
    CWriterState& w = *m_writer;
    if (w.frames.size() > kMaxDepth) {
        Fail("objects nest deeper than " + std::to_string(kMaxDepth) + " levels");
        return false;
    }
    CWriterState::CFrame frame;
    frame.start = uint32_t(w.body.Size());
    if (m_layout == ESerialLayout::Inline) {
        frame.header = w.headers.size();
        CWriterState::CHeader header;
        header.bodyOffset = frame.start;
        w.headers.push_back(std::move(header));
    }
    w.frames.push_back(std::move(frame));
    return true;
}

void CSerializer::EndWriteObject() {
    CWriterState& w = *m_writer;
    CWriterState::CFrame frame = std::move(w.frames.back());
    w.frames.pop_back();
    // Tables close innermost first, each keyed by its object's starting offset; Finish adds the
    // root's table after all others.
    if (m_layout == ESerialLayout::SaveFile) {
        w.closed.push_back({frame.start, std::move(frame.entries)});
    } else if (m_layout == ESerialLayout::Inline) {
        // endOffset and endHeaders mark where the object's values end, counting the headers of
        // objects nested in it, so that E can be computed.
        CWriterState::CHeader& header = w.headers[frame.header];
        header.entries = std::move(frame.entries);
        header.endOffset = uint32_t(w.body.Size());
        header.endHeaders = uint32_t(w.headers.size());
    }
}

void CSerializer::WriteObject(const ISerializable& object) {
    if (!BeginWriteObject()) return;
    object.Serialize(*this);
    EndWriteObject();
}

void CSerializer::WriteAny(const std::any& value) {
    // If the frame cannot be opened nothing is written. Otherwise the frame is closed even after a
    // failure, which keeps the frames balanced.
    if (!BeginWriteObject()) return;
    if (m_extension == nullptr) {
        Fail(std::string("no serializer extension to write a value of type ") + value.type().name());
    } else if (!m_extension->Write(*this, value)) {
        Fail(std::string("no serializer extension recognises a value of type ") + value.type().name());
    }
    EndWriteObject();
}

// Save-file layout: the values, then every closed table (the root's last),
// then the position where that table section begins.
bool CSerializer::CWriterState::AppendTableSection() {
    // The section holds the table count, then each table's key, entry count and (number, offset)
    // pairs, then the 4-byte section start. E.g. tables of 1 and 3 entries add 8 + 16 + 32 = 56
    // bytes.
    uint64_t sectionStart = body.Size();
    uint64_t total = sectionStart + 8;
    for (const auto& table : closed) total += 8 + 8 * uint64_t(table.entries.size());
    if (total > kMaxPayloadBytes) return false;
    auto put = [this](uint32_t value) {
        uint8_t bytes[4];
        PutU32(bytes, value);
        body.Append(bytes, 4);
    };
    put(uint32_t(closed.size()));
    for (const auto& table : closed) {
        put(table.key);
        put(uint32_t(table.entries.size()));
        for (const auto& entry : table.entries) {
            put(entry.number);
            put(entry.bodyOffset);
        }
    }
    put(uint32_t(sectionStart));
    return true;
}

// Inline layout: copies the values once, inserting each object's E and
// table in front of its values. A value's final position is its offset
// among the values plus the sizes of the headers inserted before it.
bool CSerializer::CWriterState::JoinInline(std::vector<uint8_t>& out) const {
    // Front part of an object: E (nested objects only), the entry count and
    // the 8-byte pairs.
    std::vector<uint64_t> before(headers.size() + 1, 0);
    // before[i] is the size of all headers ahead of header i: 4 for the root's count, 8 for a
    // nested object's E and count, plus 8 per entry. E.g. a root with 2 entries and one nested
    // object with 1 entry give {0, 20, 36}.
    for (size_t i = 0; i < headers.size(); ++i) {
        before[i + 1] = before[i] + (headers[i].root ? 4u : 8u) + 8u * uint64_t(headers[i].entries.size());
    }
    uint64_t total = body.Size() + before.back();
    if (total > kMaxPayloadBytes) return false;
    auto finalPosition = [&before](uint32_t bodyOffset, uint32_t headersBefore) {
        return uint64_t(bodyOffset) + before[headersBefore];
    };

    out.assign(total, 0);
    uint8_t* cursor = out.data();
    size_t bodyDone = 0;
    // Each header is written just ahead of its object's values, after copying the values that
    // precede it.
    for (size_t i = 0; i < headers.size(); ++i) {
        const auto& header = headers[i];
        body.CopyRange(bodyDone, header.bodyOffset - bodyDone, cursor);
        cursor += header.bodyOffset - bodyDone;
        bodyDone = header.bodyOffset;
        // Positions count from the table: the payload start for the root,
        // the byte after E for a nested object.
        uint64_t base = finalPosition(header.bodyOffset, uint32_t(i));
        if (!header.root) {
            base += 4;
            // E counts the bytes from after itself to the end of the object's values: its table,
            // its values and the headers of objects nested in it.
            PutU32(cursor, uint32_t(finalPosition(header.endOffset, header.endHeaders) - base));
            cursor += 4;
        }
        PutU32(cursor, uint32_t(header.entries.size()));
        cursor += 4;
        for (const auto& entry : header.entries) {
            PutU32(cursor, entry.number);
            // Entry positions are relative to base, not to the start of the payload.
            PutU32(cursor + 4, uint32_t(finalPosition(entry.bodyOffset, entry.headersBefore) - base));
            cursor += 8;
        }
    }
    body.CopyRange(bodyDone, body.Size() - bodyDone, cursor);
    return true;
}

// The writer is marked finished first, so any later write or Finish asserts. Any failure, whether
// earlier or while building the tables, yields an empty vector.
std::vector<uint8_t> CSerializer::Finish() {
    assert(IsWriting() && !m_writer->finished && "Finish on a reader or twice");
    CWriterState& w = *m_writer;
    w.finished = true;
    assert(w.frames.size() == 1 && "Finish inside a nested object");
    CWriterState::CFrame root = std::move(w.frames.back());
    w.frames.pop_back();

    std::vector<uint8_t> payload;
    switch (m_layout) {
    case ESerialLayout::Raw:
        payload = w.body.Join();
        break;
    case ESerialLayout::SaveFile:
        // The root's table is added last, so it is the section's final table.
        w.closed.push_back({root.start, std::move(root.entries)});
        if (w.AppendTableSection()) payload = w.body.Join();
        else Fail(kTooLarge);
        break;
    case ESerialLayout::Inline:
        w.headers[0].entries = std::move(root.entries);
        w.headers[0].endOffset = uint32_t(w.body.Size());
        w.headers[0].endHeaders = uint32_t(w.headers.size());
        if (!w.JoinInline(payload)) Fail(kTooLarge);
        break;
    }
    if (Failed()) return {};
    return payload;
}

}  // namespace korvane
