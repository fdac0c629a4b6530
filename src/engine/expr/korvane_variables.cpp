// CKorvaneVariables: scope rules, the globals-dirty flag and the save forms of the engine's store.
#include "engine/expr/korvane_variables.h"

#include <map>
#include <string>

#include "engine/script_limits.h"
#include "save/serializer.h"

namespace korvane {

namespace {

using CTextMap = std::map<std::string, std::string>;

// Only names in none of the three name spaces go into the game save.
bool IsGameVariable(std::string_view name) {
    return !HasNamePrefix(name, kGlobalPrefix) && !HasNamePrefix(name, kSystemPrefix) &&
           !HasNamePrefix(name, kTemporaryPrefix);
}

}  // namespace

// Only the top scope is searched before the main map; scopes below it are never consulted.
CVariant* CKorvaneVariables::Find(std::string_view name) {
    if (!m_scopes.empty()) {
        if (CVariant* local = m_scopes.back()->CVariables::Find(name)) return local;
    }
    return CVariables::Find(name);
}

void CKorvaneVariables::SetInt(std::string_view name, int32_t number) {
    // The comparison uses the main map, not the scopes, because the write lands there.
    const CVariant* current = CVariables::Find(name);
    // An unchanged write returns before MarkChanged, so rewriting a "g." variable with its own
    // value leaves the globals-dirty flag clear.
    if (current && current->EqualsInt(number)) return;
    MarkChanged(name);
    CVariables::SetInt(name, number);
}

void CKorvaneVariables::SetString(std::string_view name, std::string_view text) {
    // The length check comes before everything else, so an oversized text throws before the map or
    // the dirty flag change.
    CheckTextBytes(text.size());
    const CVariant* current = CVariables::Find(name);
    if (current && current->GetString() == text) return;
    MarkChanged(name);
    CVariables::SetString(name, text);
}

void CKorvaneVariables::Erase(std::string_view name) {
    if (!name.empty()) {
        CVariables::Erase(name);
        return;
    }
    // Erasing everything also removes the "g." variables; only "s." names survive.
    EraseIf([](const std::string& candidate) { return !HasNamePrefix(candidate, kSystemPrefix); });
}

void CKorvaneVariables::ClearForLoad() {
    EraseIf([](const std::string& candidate) {
        return !HasNamePrefix(candidate, kGlobalPrefix) && !HasNamePrefix(candidate, kSystemPrefix);
    });
}

// Each scope is a whole store with its own empty map.
void CKorvaneVariables::PushScope() { m_scopes.push_back(std::make_unique<CKorvaneVariables>()); }

void CKorvaneVariables::PopScope() {
    if (!m_scopes.empty()) m_scopes.pop_back();
}

CKorvaneVariables* CKorvaneVariables::TopScope() { return m_scopes.empty() ? nullptr : m_scopes.back().get(); }

void CKorvaneVariables::Serialize(CSerializer& serializer) const {
    // Values are written through GetString, so a number is saved as its text.
    serializer.WriteField(kQuoteField, QuoteCharacters());
    CTextMap game;
    for (const auto& [name, value] : Map()) {
        if (IsGameVariable(name)) game.emplace(name, value.GetString());
    }
    serializer.WriteField(kVariablesField, game);
    serializer.WriteField(kScopesField, m_scopes);
}

void CKorvaneVariables::Deserialize(CSerializer& serializer) {
    // Clearing first drops game variables that the save lacks, while "g." and "s." variables stay
    // untouched.
    ClearForLoad();
    std::vector<uint8_t> quotes = QuoteCharacters();
    serializer.ReadField(kQuoteField, quotes);
    SetQuoteCharacters(quotes);
    CTextMap game;
    serializer.ReadField(kVariablesField, game);
    // The base setter is called directly, which skips both the length check and the dirty flag of
    // the overrides.
    for (auto& [name, text] : game) CVariables::SetString(name, text);
    // The scope stack is emptied first, so the saved stack replaces the current one instead of
    // adding to it.
    m_scopes.clear();
    serializer.ReadField(kScopesField, m_scopes);
}

void CKorvaneVariables::SerializePrefixed(CSerializer& serializer, uint32_t number, std::string_view prefix) const {
    CTextMap selected;
    // Only the main map is searched, so variables held in scopes are never written here.
    for (const auto& [name, value] : Map()) {
        if (HasNamePrefix(name, prefix)) selected.emplace(name, value.GetString());
    }
    serializer.WriteField(number, selected);
}

void CKorvaneVariables::DeserializePrefixed(CSerializer& serializer, uint32_t number) {
    CTextMap stored;
    serializer.ReadField(number, stored);
    // Nothing is cleared first, so variables missing from the file keep their current values.
    for (auto& [name, text] : stored) CVariables::SetString(name, text);
}

}  // namespace korvane
