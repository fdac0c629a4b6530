// The compiled script format: reader of untrusted bytes and writer.
#include "script/compiled_script.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace korvane {

namespace {

constexpr uint32_t kCommandRecord = 0;
constexpr uint32_t kLabelRecord = 1;

// A cursor over untrusted bytes; every read checks what is left and a
// failed read moves nothing.
class CRecordReader {
public:
    explicit CRecordReader(std::string_view bytes) : m_bytes(bytes) {}

    size_t Left() const { return m_bytes.size() - m_pos; }
    void Skip(size_t count) { m_pos += count; }

    bool ReadU32(uint32_t& value) {
        if (Left() < 4) return false;
        value = 0;
        for (size_t i = 0; i < 4; ++i) value |= uint32_t(uint8_t(m_bytes[m_pos + i])) << (8 * i);
        m_pos += 4;
        return true;
    }

    // A length N and N + 1 bytes; the text ends at its first zero byte and
    // is never longer than N (the last byte is the terminator).
    bool ReadText(std::string& text) {
        size_t start = m_pos;
        uint32_t length = 0;
        if (!ReadU32(length) || Left() < uint64_t(length) + 1) {
            m_pos = start;
            return false;
        }
        std::string_view stored = m_bytes.substr(m_pos, length);
        text.assign(stored.substr(0, stored.find('\0')));
        m_pos += size_t(length) + 1;
        return true;
    }

private:
    std::string_view m_bytes;
    size_t m_pos = 0;
};

// The line, the attribute count and the pairs of a command record. False
// when the record ends early; what was read is in `command`.
bool ReadCommandBody(CRecordReader& reader, CScriptBlock& command) {
    uint32_t line = 0;
    if (!reader.ReadU32(line)) return false;
    command.SetLine(static_cast<int32_t>(line));
    uint32_t count = 0;
    if (!reader.ReadU32(count)) return false;
    // No reservation from the stored count: each pair takes at least 10
    // bytes, so the loop ends with the bytes whatever the count claims.
    CScriptBlock::CAttributes attributes;
    bool complete = true;
    for (uint32_t i = 0; i < count; ++i) {
        std::string key;
        std::string value;
        if (!reader.ReadText(key) || !reader.ReadText(value)) {
            complete = false;
            break;
        }
        attributes.emplace_back(std::move(key), std::move(value));
    }
    command.SetAttributes(std::move(attributes));
    return complete;
}

void WriteU32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out += char(uint8_t(value >> (8 * i)));
}

void WriteText(std::string& out, std::string_view text) {
    WriteU32(out, uint32_t(text.size()));
    out += text;
    out += '\0';
}

}  // namespace

bool IsCompiledScript(std::string_view bytes) {
    return bytes.size() >= kCompiledScriptHeaderSize && bytes[0] == 'A' && bytes[1] == 'S' && bytes[2] == 'B' &&
           bytes[4] == '\0';
}

bool ReadCompiledScript(std::string_view bytes, SParsedScript& script) {
    script = SParsedScript();
    if (!IsCompiledScript(bytes)) return true;
    CRecordReader reader(bytes);
    reader.Skip(kCompiledScriptHeaderSize);
    uint32_t count = 0;
    if (!reader.ReadU32(count)) return true;
    // The smallest command record (kind, length, terminator, line, count)
    // bounds how many the bytes can hold, whatever the stored count says;
    // past a cap the list grows as usual.
    constexpr size_t kSmallestCommand = 17;
    constexpr size_t kMaxReserved = size_t(1) << 20;
    script.commands.reserve(std::min({size_t(count), reader.Left() / kSmallestCommand, kMaxReserved}));
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t kind = 0;
        std::string text;
        if (!reader.ReadU32(kind) || !reader.ReadText(text)) return true;
        if (kind == kLabelRecord) {
            script.labels.insert_or_assign(std::move(text), int32_t(script.commands.size()));
        } else if (kind == kCommandRecord) {
            script.commands.emplace_back(std::move(text), 0);
            if (!ReadCommandBody(reader, script.commands.back())) return true;
        }
    }
    return false;
}

std::string WriteCompiledScript(const SParsedScript& script) {
    std::vector<std::vector<const std::string*>> labelsAt(script.commands.size() + 1);
    for (const auto& [name, index] : script.labels) {
        size_t at = index >= 0 && size_t(index) < script.commands.size() ? size_t(index) : script.commands.size();
        labelsAt[at].push_back(&name);
    }
    std::string out("ASB\x01", 4);
    out += '\0';
    WriteU32(out, uint32_t(script.commands.size() + script.labels.size()));
    for (size_t i = 0; i <= script.commands.size(); ++i) {
        for (const std::string* label : labelsAt[i]) {
            WriteU32(out, kLabelRecord);
            WriteText(out, *label);
        }
        if (i == script.commands.size()) break;
        const CScriptBlock& command = script.commands[i];
        WriteU32(out, kCommandRecord);
        WriteText(out, command.GetName());
        WriteU32(out, uint32_t(command.GetLine()));
        WriteU32(out, uint32_t(command.Attributes().size()));
        for (const auto& [key, value] : command.Attributes()) {
            WriteText(out, key);
            WriteText(out, value);
        }
    }
    return out;
}

}  // namespace korvane
