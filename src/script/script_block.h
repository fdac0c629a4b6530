// CScriptBlock: one command of a script (a tag, a text line, an internal jump).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "save/serializable.h"

namespace korvane {

// Names the parser gives to commands it makes itself. Internal names begin
// with 0x0B, a byte no script writes in a name by accident.
inline constexpr std::string_view kPrintCommand = "print";
inline constexpr std::string_view kClickCommand = "@";
inline constexpr std::string_view kGotoCommand = "\vgoto";
inline constexpr std::string_view kIndexAttribute = "\vindex";
inline constexpr std::string_view kTextAttribute = "data";

class CScriptBlock : public ISerializable {
public:
    using CAttribute = std::pair<std::string, std::string>;
    // Attributes in the order they were first set; names are unique. Tags
    // hold a handful of attributes, so a vector searched from the front is
    // cheaper than any tree or hash.
    using CAttributes = std::vector<CAttribute>;

    CScriptBlock() = default;
    CScriptBlock(std::string name, int32_t line) : m_name(std::move(name)), m_line(line) {}
    CScriptBlock(const CScriptBlock& other);
    CScriptBlock& operator=(const CScriptBlock& other);
    CScriptBlock(CScriptBlock&&) noexcept = default;
    CScriptBlock& operator=(CScriptBlock&&) noexcept = default;
    ~CScriptBlock() override = default;

    const std::string& GetName() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    // Source line, 1-based; 0 for generated jumps; negative for injected commands.
    int32_t GetLine() const { return m_line; }
    void SetLine(int32_t line) { m_line = line; }
    // Empty for parsed commands; the source file of injected commands.
    const std::string& GetSpare() const;
    void SetSpare(std::string spare);

    const CAttributes& Attributes() const { return m_attributes; }
    // The handlers' accessor: an absent name reads as the empty text and is
    // inserted with it, so a later HasAttribute sees it.
    std::string& Attribute(std::string_view name);
    // Null when absent; never inserts.
    const std::string* FindAttribute(std::string_view name) const;
    bool HasAttribute(std::string_view name) const { return FindAttribute(name) != nullptr; }
    // Replaces the value in place, or appends the name at the end.
    void SetAttribute(std::string_view name, std::string value);
    // Whether the name was there.
    bool RemoveAttribute(std::string_view name);
    void ClearAttributes() { m_attributes.clear(); }
    // Replaces every attribute; a repeated name keeps its first place and
    // its last value.
    void SetAttributes(CAttributes attributes);

    // Save form: field 2 the line, 3 the name, 4 the attributes as a count
    // and name/value texts. Reading a field 1 of value 0 (records of older
    // versions) makes the record a text command: its name becomes the
    // attribute "data" and the name "print".
    void Serialize(CSerializer& serializer) const override;
    void Deserialize(CSerializer& serializer) override;

    // Every field, the spare text included.
    bool operator==(const CScriptBlock& other) const {
        return m_name == other.m_name && m_line == other.m_line && m_attributes == other.m_attributes &&
               GetSpare() == other.GetSpare();
    }

private:
    std::string m_name;
    CAttributes m_attributes;
    // Almost always empty: kept out of line, because every loaded command
    // of every script is a block and their size adds up.
    std::unique_ptr<std::string> m_spare;
    int32_t m_line = 0;
};

}  // namespace korvane
