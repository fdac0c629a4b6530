// CIni: the reader of "system.ini", "tag.ini" and rendered-font headers.
#include "fs/ini.h"

#include "base/text_number.h"

namespace korvane {

namespace {

bool IsBlank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

std::string Trim(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Walks the text one character at a time; multi-byte characters are taken
// whole, so their trail bytes never read as `]`, `=`, `\`, `;` or line ends.
class CIniScanner {
public:
    CIniScanner(std::string_view text, ECharset charset) : m_text(text), m_charset(charset) {}

    bool AtEnd() const { return m_pos >= m_text.size(); }
    char Peek() const { return m_text[m_pos]; }
    bool PeekIsSingleByte() const { return CharLength(m_text, m_pos, m_charset) == 1; }
    std::string_view Take() {
        size_t length = CharLength(m_text, m_pos, m_charset);
        std::string_view character = m_text.substr(m_pos, length);
        m_pos += length;
        return character;
    }

    // Reads up to `terminator` (consumed), with `\` escaping the next
    // character and carriage returns dropped. False when the text ended first.
    bool ReadEscapedUntil(char terminator, std::string& out) {
        while (!AtEnd()) {
            bool single = PeekIsSingleByte();
            std::string_view character = Take();
            if (single && character[0] == terminator) return true;
            if (single && character[0] == '\r') continue;
            if (single && character[0] == '\\') {
                if (!AtEnd()) out += Take();
                continue;
            }
            out += character;
        }
        return false;
    }

    // Reads to the end of the line (the line feed is consumed), dropping
    // carriage returns; backslashes are ordinary here.
    void ReadLine(std::string& out) {
        while (!AtEnd()) {
            bool single = PeekIsSingleByte();
            std::string_view character = Take();
            if (single && character[0] == '\n') return;
            if (single && character[0] == '\r') continue;
            out += character;
        }
    }

private:
    std::string_view m_text;
    ECharset m_charset;
    size_t m_pos = 0;
};

}  // namespace

CIni::CIni() : m_charset(GetEngineCharset()) {}

void CIni::Parse(std::string_view text) {
    m_sections.clear();
    CSection* section = &m_sections[""];
    CIniScanner scanner(text, m_charset);
    while (!scanner.AtEnd()) {
        if (scanner.PeekIsSingleByte()) {
            char c = scanner.Peek();
            if (IsBlank(c)) {
                scanner.Take();
                continue;
            }
            if (c == ';') {
                std::string comment;
                scanner.ReadLine(comment);
                continue;
            }
            if (c == '[') {
                scanner.Take();
                std::string name;
                scanner.ReadEscapedUntil(']', name);
                // A section named again starts over: only its last block counts.
                section = &m_sections[name];
                section->clear();
                continue;
            }
        }
        std::string key;
        std::string value;
        // A key without '=' runs on across line ends; at the end of the text
        // the pending key is still stored.
        if (scanner.ReadEscapedUntil('=', key)) scanner.ReadLine(value);
        (*section)[Trim(key)] = Trim(value);
    }
}

const std::string* CIni::Find(const std::string& section, const std::string& key) const {
    auto sectionIt = m_sections.find(section);
    if (sectionIt == m_sections.end()) return nullptr;
    auto keyIt = sectionIt->second.find(key);
    return keyIt == sectionIt->second.end() ? nullptr : &keyIt->second;
}

std::string CIni::GetString(const std::string& section, const std::string& key) const {
    const std::string* value = Find(section, key);
    return value ? *value : std::string();
}

std::string CIni::GetString(const std::string& section, const std::string& key, const std::string& fallback) const {
    const std::string* value = Find(section, key);
    return value ? *value : fallback;
}

int32_t CIni::GetInt(const std::string& section, const std::string& key, int32_t fallback) const {
    const std::string* value = Find(section, key);
    return (value && !value->empty()) ? DecimalInt(*value) : fallback;
}

bool CIni::GetBool(const std::string& section, const std::string& key, bool fallback) const {
    const std::string* value = Find(section, key);
    return (value && !value->empty()) ? DecimalInt(*value) != 0 : fallback;
}

}  // namespace korvane
