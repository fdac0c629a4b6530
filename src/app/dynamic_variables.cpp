// CDynamicVariables: the process-wide start-up store.
#include "app/dynamic_variables.h"

namespace korvane {

// A function-local static is built on the first call, safely even from several threads, and
// destroyed at process exit.
CDynamicVariables& CDynamicVariables::Instance() {
    static CDynamicVariables store;
    return store;
}

void CDynamicVariables::SetBool(const std::string& key, bool value) {
    std::lock_guard lock(m_mutex);
    // operator[] inserts a missing key. Assigning the variant replaces both the value and its
    // type, so a key set as an int and then as a string reads 0 from GetInt.
    m_values[key] = value;
}

void CDynamicVariables::SetInt(const std::string& key, int32_t value) {
    std::lock_guard lock(m_mutex);
    m_values[key] = value;
}

void CDynamicVariables::SetString(const std::string& key, const std::string& value) {
    std::lock_guard lock(m_mutex);
    m_values[key] = value;
}

void CDynamicVariables::SetMap(const std::string& key, const CStringMap& value) {
    std::lock_guard lock(m_mutex);
    m_values[key] = value;
}

// get_if gives null when the variant holds another type. A type mismatch therefore returns the
// default value instead of throwing.
template <typename T>
T CDynamicVariables::Get(const std::string& key) const {
    std::lock_guard lock(m_mutex);
    auto it = m_values.find(key);
    if (it == m_values.end()) return T{};
    const T* value = std::get_if<T>(&it->second);
    return value ? *value : T{};
}

bool CDynamicVariables::GetBool(const std::string& key) const { return Get<bool>(key); }
int32_t CDynamicVariables::GetInt(const std::string& key) const { return Get<int32_t>(key); }
std::string CDynamicVariables::GetString(const std::string& key) const { return Get<std::string>(key); }
CDynamicVariables::CStringMap CDynamicVariables::GetMap(const std::string& key) const { return Get<CStringMap>(key); }

bool CDynamicVariables::Has(const std::string& key) const {
    std::lock_guard lock(m_mutex);
    // Counts a stored key of any type, so Has can be true while a typed getter returns its
    // default.
    return m_values.count(key) != 0;
}

void CDynamicVariables::Clear() {
    std::lock_guard lock(m_mutex);
    m_values.clear();
}

}  // namespace korvane
