// CKorvaneVariables: the engine's variable store with local scopes, name spaces and its save form.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>

#include "engine/expr/compute.h"
#include "save/serializable.h"

namespace korvane {

// Name spaces by the first two bytes of a name: "s." system variables (the
// system file), "g." global variables (the global file), "t." temporary
// variables (never saved), anything else game variables (game saves).
inline constexpr std::string_view kSystemPrefix = "s.";
inline constexpr std::string_view kGlobalPrefix = "g.";
inline constexpr std::string_view kTemporaryPrefix = "t.";

// The engine's store. Every call of a label or macro pushes a local scope,
// every return pops it. Reads ask the top scope first (never the scopes
// below it); writes and erasure always act on the main map, so a write to a
// name the top scope holds stays invisible until that scope is popped.
class CKorvaneVariables : public CCompute, public ISerializable {
public:
    // Game-save fields.
    static constexpr uint32_t kQuoteField = 1;      // count and bytes
    static constexpr uint32_t kVariablesField = 2;  // count, then name/text pairs
    static constexpr uint32_t kScopesField = 3;     // count, then nested objects

    CKorvaneVariables() = default;

    CVariant* Find(std::string_view name) override;
    // Nothing happens when the main map's variable already equals the value
    // (an integer write equal to a numeric text keeps the text). A change to
    // a "g." variable sets the globals-dirty flag.
    void SetInt(std::string_view name, int32_t number) override;
    // A text longer than kMaxTextBytes throws CScriptLimitError and changes nothing.
    void SetString(std::string_view name, std::string_view text) override;
    // An empty name removes every main-map variable but the "s." ones.
    void Erase(std::string_view name) override;

    // Removes every main-map variable that is neither "g." nor "s.".
    virtual void ClearForLoad();

    void PushScope();
    void PopScope();  // nothing on an empty stack
    CKorvaneVariables* TopScope();
    size_t ScopeCount() const { return m_scopes.size(); }

    // Set by a changing write to a "g." variable (also by an expression
    // creating an unknown one); cleared once the global file is written.
    bool IsGlobalsDirty() const { return m_globalsDirty; }
    void ClearGlobalsDirty() { m_globalsDirty = false; }

    // Game-save form: the quote characters, the game variables as texts
    // (neither "g.", "s." nor "t."), then the scopes, each in this same form.
    // Reading first calls ClearForLoad, stores the texts without marking
    // anything dirty and replaces the scopes, so every game variable reads
    // back as text.
    void Serialize(CSerializer& serializer) const override;
    void Deserialize(CSerializer& serializer) override;

    // Global and system files: field `number` holds a map from name to text
    // of every main-map variable whose name begins with `prefix`.
    void SerializePrefixed(CSerializer& serializer, uint32_t number, std::string_view prefix) const;
    // Stores each entry straight into the main map; never marks dirty.
    void DeserializePrefixed(CSerializer& serializer, uint32_t number);

private:
    void MarkChanged(std::string_view name) {
        if (HasNamePrefix(name, kGlobalPrefix)) m_globalsDirty = true;
    }

    std::deque<std::unique_ptr<CKorvaneVariables>> m_scopes;
    bool m_globalsDirty = false;
};

}  // namespace korvane
