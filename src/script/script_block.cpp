// CScriptBlock: attribute access and the save form.
#include "script/script_block.h"

#include <unordered_map>

#include "save/serializer.h"

namespace korvane {

// m_spare is a unique_ptr, so the copy allocates its own string; a null spare stays null.
CScriptBlock::CScriptBlock(const CScriptBlock& other)
    : ISerializable(other),
      m_name(other.m_name),
      m_attributes(other.m_attributes),
      m_spare(other.m_spare ? std::make_unique<std::string>(*other.m_spare) : nullptr),
      m_line(other.m_line) {}

CScriptBlock& CScriptBlock::operator=(const CScriptBlock& other) {
    // Self-assignment is skipped; the temporary comes from the copy constructor, so the spare
    // string is duplicated, not shared.
    if (this != &other) *this = CScriptBlock(other);
    return *this;
}

// A static empty string stands in when no spare is held, so the returned reference is always
// valid; an absent spare and an empty one read the same.
const std::string& CScriptBlock::GetSpare() const {
    static const std::string kEmpty;
    return m_spare ? *m_spare : kEmpty;
}

void CScriptBlock::SetSpare(std::string spare) {
    // An empty spare frees the storage, so m_spare is either null or holds a non-empty string.
    if (spare.empty()) {
        m_spare.reset();
    } else {
        m_spare = std::make_unique<std::string>(std::move(spare));
    }
}

// This is a linear search; a missing name is appended with an empty value. The returned reference
// points into the vector, so a later append can invalidate it.
std::string& CScriptBlock::Attribute(std::string_view name) {
    for (CAttribute& attribute : m_attributes) {
        if (attribute.first == name) return attribute.second;
    }
    m_attributes.emplace_back(std::string(name), std::string());
    return m_attributes.back().second;
}

const std::string* CScriptBlock::FindAttribute(std::string_view name) const {
    for (const CAttribute& attribute : m_attributes) {
        if (attribute.first == name) return &attribute.second;
    }
    return nullptr;
}

// A name already present keeps its position and takes the new value; otherwise the pair goes last.
// Setting names only through this function keeps them unique.
void CScriptBlock::SetAttribute(std::string_view name, std::string value) {
    for (CAttribute& attribute : m_attributes) {
        if (attribute.first == name) {
            attribute.second = std::move(value);
            return;
        }
    }
    m_attributes.emplace_back(std::string(name), std::move(value));
}

// Only the first pair with the name is erased; the result says whether one was found.
bool CScriptBlock::RemoveAttribute(std::string_view name) {
    for (auto it = m_attributes.begin(); it != m_attributes.end(); ++it) {
        if (it->first == name) {
            m_attributes.erase(it);
            return true;
        }
    }
    return false;
}

// Long lists are indexed so a crafted script or payload cannot cost
// quadratic time.
void CScriptBlock::SetAttributes(CAttributes stored) {
    // Up to 16 pairs, the scan in SetAttribute is cheap. Duplicates keep the first position and
    // the last value: (a,1),(b,2),(a,3) becomes (a,3),(b,2).
    constexpr size_t kLinearLimit = 16;
    if (stored.size() <= kLinearLimit) {
        m_attributes.clear();
        for (CAttribute& attribute : stored) SetAttribute(attribute.first, std::move(attribute.second));
        return;
    }
    CAttributes kept;
    kept.reserve(stored.size());  // no reallocation: the views below stay valid
    // This maps each name, viewed inside kept, to its index in kept, and gives the same result as
    // the short path.
    std::unordered_map<std::string_view, size_t> places;
    places.reserve(stored.size());
    for (CAttribute& attribute : stored) {
        auto found = places.find(attribute.first);
        if (found != places.end()) {
            kept[found->second].second = std::move(attribute.second);
            continue;
        }
        kept.push_back(std::move(attribute));
        places.emplace(kept.back().first, kept.size() - 1);
    }
    m_attributes = std::move(kept);
}

void CScriptBlock::Serialize(CSerializer& serializer) const {
    // Field 1 is never written, so records written here always read back with kind -1.
    serializer.WriteField(2, m_line);
    serializer.WriteField(3, m_name);
    serializer.WriteField(4, m_attributes);
}

void CScriptBlock::Deserialize(CSerializer& serializer) {
    // Everything is reset first, so fields the record lacks keep their defaults instead of old
    // values.
    m_name.clear();
    m_attributes.clear();
    m_line = 0;
    // Field 1 is the command kind of older records (0 = text). The raw
    // layout has no table to tell whether a record carries it, and the
    // records written in that layout list only fields 2 to 4.
    int32_t kind = -1;
    if (serializer.GetLayout() != ESerialLayout::Raw && serializer.HasField(1)) {
        serializer.ReadField(1, kind);
    }
    serializer.ReadField(2, m_line);
    serializer.ReadField(3, m_name);
    CAttributes stored;
    serializer.ReadField(4, stored);
    SetAttributes(std::move(stored));
    // A kind-0 record stored its text as the name. For example, name "Hello" becomes the print
    // command with text attribute "Hello". A kind of -1, meaning no field 1, converts nothing.
    if (kind == 0) {
        SetAttribute(kTextAttribute, std::move(m_name));
        m_name = std::string(kPrintCommand);
    }
}

}  // namespace korvane
