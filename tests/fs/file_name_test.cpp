// Tests of CFileName: splitting paths without mistaking trail bytes for separators.
#include "fs/file_name.h"

#include <gtest/gtest.h>

#include <string>

#include "fs/charset.h"

namespace korvane {
namespace {

struct SNameCase {
    const char* path;
    char separator;
    ECharset charset;
    const char* directory;
    const char* directoryWithSeparator;
    const char* baseName;
    const char* extension;
    const char* withoutExtension;
};

// 表 is 0x95 0x5C in code page 932, 0xC9 0xBD in EUC-JP and E8 A1 A8 in UTF-8.
const SNameCase kNameCases[] = {
    {"image\\bg\\sky.png", '\\', ECharset::ShiftJis, "image\\bg", "image\\bg\\", "sky", "png", "image\\bg\\sky"},
    {"sky.png", '\\', ECharset::ShiftJis, "", "", "sky", "png", "sky"},
    {"", '\\', ECharset::ShiftJis, "", "", "", "", ""},
    {"dir.v2\\readme", '\\', ECharset::ShiftJis, "dir.v2", "dir.v2\\", "readme", "", "dir.v2\\readme"},
    {"a\\b.tar.gz", '\\', ECharset::ShiftJis, "a", "a\\", "b.tar", "gz", "a\\b.tar"},
    {"name.", '\\', ECharset::ShiftJis, "", "", "name", "", "name"},
    {".hidden", '\\', ECharset::ShiftJis, "", "", "", "hidden", ""},
    {"dir\\", '\\', ECharset::ShiftJis, "dir", "dir\\", "", "", "dir\\"},
    {"\\root.pfs", '\\', ECharset::ShiftJis, "", "", "root", "pfs", "root"},
    {"a/b.png", '\\', ECharset::ShiftJis, "", "", "a/b", "png", "a/b"},
    {"/usr/game/root.pfs", '/', ECharset::Utf8, "/usr/game", "/usr/game/", "root", "pfs", "/usr/game/root"},
    {"\x95\x5C.txt", '\\', ECharset::ShiftJis, "", "", "\x95\x5C", "txt", "\x95\x5C"},
    {"\x95\x5C\\\x95\x5C.png", '\\', ECharset::ShiftJis, "\x95\x5C", "\x95\x5C\\", "\x95\x5C", "png",
     "\x95\x5C\\\x95\x5C"},
    // Read as UTF-8 the same bytes are a stray byte and a separator.
    {"\x95\x5C.txt", '\\', ECharset::Utf8, "\x95", "\x95\\", "", "txt", "\x95\\"},
    {"\xC9\xBD\\a.b", '\\', ECharset::EucJp, "\xC9\xBD", "\xC9\xBD\\", "a", "b", "\xC9\xBD\\a"},
    {"\xE8\xA1\xA8\\x.y", '\\', ECharset::Utf8, "\xE8\xA1\xA8", "\xE8\xA1\xA8\\", "x", "y", "\xE8\xA1\xA8\\x"},
    // A lead byte cut off by the end is a character of its own.
    {"ab\\\x95", '\\', ECharset::ShiftJis, "ab", "ab\\", "\x95", "", "ab\\\x95"},
};

TEST(CFileName, SplitsPathsByCharacterNotByByte) {
    for (const SNameCase& c : kNameCases) {
        CEngineCharsetScope scope(c.charset);
        CFileName name(c.path, c.separator);
        SCOPED_TRACE(testing::Message() << "path \"" << c.path << "\" charset " << int(c.charset));
        EXPECT_EQ(name.GetPath(), c.path);
        EXPECT_EQ(name.GetDirectory(), c.directory);
        EXPECT_EQ(name.GetDirectoryWithSeparator(), c.directoryWithSeparator);
        EXPECT_EQ(name.GetBaseName(), c.baseName);
        EXPECT_EQ(name.GetExtension(), c.extension);
        EXPECT_EQ(name.GetPathWithoutExtension(), c.withoutExtension);
    }
}

TEST(CFileName, KeepsTheCharsetItWasCreatedWith) {
    CEngineCharsetScope scope(ECharset::ShiftJis);
    CFileName name("\x95\x5C.txt");
    SetEngineCharset(ECharset::Utf8);
    EXPECT_EQ(name.GetDirectory(), "");
    EXPECT_EQ(name.GetBaseName(), "\x95\x5C");
}

}  // namespace
}  // namespace korvane
