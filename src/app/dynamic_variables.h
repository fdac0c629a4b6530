// CDynamicVariables: the process-wide start-up store (command line, paths,
// and the "ini." configuration keys).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <variant>

namespace korvane {

class CDynamicVariables {
public:
    using CStringMap = std::map<std::string, std::string>;
    using CValue = std::variant<bool, int32_t, std::string, CStringMap>;

    // The one store of the process, created on first use.
    static CDynamicVariables& Instance();

    // Setting a key replaces its value and its type.
    void SetBool(const std::string& key, bool value);
    void SetInt(const std::string& key, int32_t value);
    void SetString(const std::string& key, const std::string& value);
    void SetMap(const std::string& key, const CStringMap& value);

    // A missing key, or one holding another type, reads as false, 0, the
    // empty text or the empty map.
    bool GetBool(const std::string& key) const;
    int32_t GetInt(const std::string& key) const;
    std::string GetString(const std::string& key) const;
    CStringMap GetMap(const std::string& key) const;
    bool Has(const std::string& key) const;

    // Drops every key (process shut-down, and tests).
    void Clear();

private:
    template <typename T>
    T Get(const std::string& key) const;

    mutable std::mutex m_mutex;  // read from loader threads later on
    std::unordered_map<std::string, CValue> m_values;
};

}  // namespace korvane
