// CFileName: splitting an engine path into directory, base name and extension.
#pragma once

#include <string>
#include <string_view>

#include "fs/charset.h"

namespace korvane {

// A path and its parts. Never touches the disk. Multi-byte characters are
// stepped over whole, so a trail byte equal to the separator or to `.`
// (Shift_JIS 0x95 0x5C) never splits the path.
class CFileName {
public:
    static constexpr char kDefaultSeparator = '\\';

    // Copies the engine character set.
    explicit CFileName(std::string_view path, char separator = kDefaultSeparator);

    // The text before the last separator; empty when there is none.
    std::string GetDirectory() const;
    // GetDirectory() and the separator, or empty when the directory is empty.
    std::string GetDirectoryWithSeparator() const;
    // The name after the last separator up to its last `.`; the whole name when it has none.
    std::string GetBaseName() const;
    // The text after the last `.` of the name; empty when it has none.
    std::string GetExtension() const;
    // GetDirectoryWithSeparator() + GetBaseName().
    std::string GetPathWithoutExtension() const;
    const std::string& GetPath() const { return m_path; }

private:
    // Byte positions of the last separator and of the last `.` after it;
    // npos when absent.
    struct SSplit {
        size_t separator;
        size_t dot;
    };
    SSplit Split() const;
    size_t NameStart(const SSplit& split) const;

    std::string m_path;
    char m_separator;
    ECharset m_charset;
};

}  // namespace korvane
