// CFileName: splitting an engine path into directory, base name and extension.
#include "fs/file_name.h"

namespace korvane {

// The path is kept with its separator and the engine character set, and each getter reruns Split,
// which records the last single-byte separator and the last single-byte dot after it. The getters
// then slice m_path at those two positions.
CFileName::CFileName(std::string_view path, char separator)
    : m_path(path), m_separator(separator), m_charset(GetEngineCharset()) {}

CFileName::SSplit CFileName::Split() const {
    SSplit split{std::string::npos, std::string::npos};
    for (size_t pos = 0; pos < m_path.size();) {
        size_t length = CharLength(m_path, pos, m_charset);
        if (length == 1 && m_path[pos] == m_separator) {
            split.separator = pos;
            split.dot = std::string::npos;  // a dot of the directory part does not count
        } else if (length == 1 && m_path[pos] == '.') {
            split.dot = pos;
        }
        pos += length;
    }
    return split;
}

size_t CFileName::NameStart(const SSplit& split) const {
    return split.separator == std::string::npos ? 0 : split.separator + 1;
}

std::string CFileName::GetDirectory() const {
    SSplit split = Split();
    if (split.separator == std::string::npos) return std::string();
    return m_path.substr(0, split.separator);
}

std::string CFileName::GetDirectoryWithSeparator() const {
    std::string directory = GetDirectory();
    // For "\x" the directory is empty, so no separator is added and GetPathWithoutExtension yields
    // "x".
    if (!directory.empty()) directory += m_separator;
    return directory;
}

std::string CFileName::GetBaseName() const {
    SSplit split = Split();
    size_t start = NameStart(split);
    // For "a\b.c.txt" the separator is at 1 and the dot at 5, giving base name "b.c" and extension
    // "txt".
    size_t end = split.dot == std::string::npos ? m_path.size() : split.dot;
    return m_path.substr(start, end - start);
}

std::string CFileName::GetExtension() const {
    SSplit split = Split();
    if (split.dot == std::string::npos) return std::string();
    return m_path.substr(split.dot + 1);
}

std::string CFileName::GetPathWithoutExtension() const { return GetDirectoryWithSeparator() + GetBaseName(); }

}  // namespace korvane
