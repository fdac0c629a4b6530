// CIni: the reader of "system.ini", "tag.ini" and rendered-font headers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "fs/charset.h"

namespace korvane {

class CIni {
public:
    using CSection = std::map<std::string, std::string>;

    // Scans with the engine character set current at construction.
    CIni();
    explicit CIni(ECharset charset) : m_charset(charset) {}

    // Replaces the content with the sections of `text`.
    void Parse(std::string_view text);

    // The value, or the empty text when the section or key is absent.
    std::string GetString(const std::string& section, const std::string& key) const;
    // The value if the section and key exist, else `fallback`.
    std::string GetString(const std::string& section, const std::string& key, const std::string& fallback) const;
    // The decimal integer of a non-empty value, else `fallback`.
    int32_t GetInt(const std::string& section, const std::string& key, int32_t fallback) const;
    // Whether the decimal integer of a non-empty value is not 0, else `fallback`.
    bool GetBool(const std::string& section, const std::string& key, bool fallback) const;

    const std::map<std::string, CSection>& Sections() const { return m_sections; }
    ECharset Charset() const { return m_charset; }

private:
    const std::string* Find(const std::string& section, const std::string& key) const;

    ECharset m_charset;
    std::map<std::string, CSection> m_sections;
};

}  // namespace korvane
