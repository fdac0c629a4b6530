// CVariables: a store of named script variables.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/expr/variant.h"

namespace korvane {

// Looks names up by std::string_view without building a std::string.
struct SVariableNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
};

// Names are exact byte strings (case-sensitive). By convention they carry a
// name-space prefix ("s.", "g.", "t.", "f."); arrays are NAME.0, NAME.1, ...
// with NAME.size, records NAME.field.
//
// Values live in hash-map nodes: a pointer from Find stays valid until that
// variable is erased, whatever else is created meanwhile.
class CVariables {
public:
    using CMap = std::unordered_map<std::string, CVariant, SVariableNameHash, std::equal_to<>>;

    CVariables() = default;
    virtual ~CVariables() = default;
    CVariables(const CVariables&) = delete;
    CVariables& operator=(const CVariables&) = delete;

    // Null when the variable does not exist.
    virtual CVariant* Find(std::string_view name);
    // 0 (or the empty text) when the variable does not exist.
    virtual int32_t GetInt(std::string_view name);
    virtual std::string GetString(std::string_view name);
    // Create the variable when missing.
    virtual void SetInt(std::string_view name, int32_t number);
    virtual void SetString(std::string_view name, std::string_view text);
    // An empty name removes every variable; an existing name removes that
    // variable only (not NAME.child); a missing name removes every variable
    // whose name begins with NAME followed by ".".
    virtual void Erase(std::string_view name);

    // The variables themselves, for listing (debugger, save data).
    const CMap& Map() const { return m_map; }

protected:
    CMap& MutableMap() { return m_map; }
    // Removes every variable for which `remove(name)` is true.
    void EraseIf(const std::function<bool(const std::string&)>& remove);

private:
    CMap m_map;
};

// Whether `name` begins with the two bytes `prefix` ("s.", "g.", "t.").
inline bool HasNamePrefix(std::string_view name, std::string_view prefix) {
    return name.substr(0, prefix.size()) == prefix;
}

}  // namespace korvane
