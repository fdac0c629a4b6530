// Tests of the write-side helpers: CreateForWrite, Delete, SetCurrentDirectory, GetModifiedTime.
#include "fs/file_write.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "fs/file.h"
#include "fs/pack_file.h"
#include "temp_dir.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// Restores the working folder.
class CCurrentDirectoryScope {
public:
    // Saves the working folder and restores it in the destructor, because SetCurrentDirectory
    // changes it for the whole process.
    CCurrentDirectoryScope() : m_saved(fs::current_path()) {}
    ~CCurrentDirectoryScope() { fs::current_path(m_saved); }

private:
    fs::path m_saved;
};

// Sets the time zone for local-time conversions and restores it.
class CTimeZoneScope {
public:
    explicit CTimeZoneScope(const char* zone) {
        // An unset TZ stays an empty optional, so the destructor unsets TZ rather than setting it
        // to "".
        if (const char* saved = std::getenv("TZ")) m_saved = saved;
        setenv("TZ", zone, 1);
        // tzset makes the C library read the new TZ before local-time conversions.
        tzset();
    }
    ~CTimeZoneScope() {
        if (m_saved) setenv("TZ", m_saved->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> m_saved;
};

TEST(FileWrite, CreateForWriteCreatesTheFolderTree) {
    CTempDir dir;
    // Mixed separators: `/` counts as `\`.
    std::string path = dir.Engine("save") + "\\a/b\\data.dat";
    // CreateForWrite returns false on success, creates each missing folder on the way, and leaves
    // an empty file.
    EXPECT_FALSE(CreateForWrite(path, ECharset::Utf8));
    EXPECT_TRUE(fs::is_directory(dir.Path() / "save/a/b"));
    EXPECT_TRUE(fs::is_regular_file(dir.Path() / "save/a/b/data.dat"));
    EXPECT_EQ(fs::file_size(dir.Path() / "save/a/b/data.dat"), 0u);
}

TEST(FileWrite, CreateForWriteHandsOutTheOpenStream) {
    CTempDir dir;
    dir.Write("out.dat", "old contents");
    CFileHandle handle;
    ASSERT_FALSE(CreateForWrite(dir.Engine("out.dat"), ECharset::Utf8, &handle));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(dir.Read("out.dat"), "") << "opened with \"wb\", so truncated";
    std::fputs("new", handle.get());
    // After reset the written bytes are on disk, so the handle owned the open stream.
    handle.reset();
    EXPECT_EQ(dir.Read("out.dat"), "new");
}

TEST(FileWrite, CreateForWriteFailsWhenTheFileCannotOpen) {
    CTempDir dir;
    dir.Write("plain.txt", "x");
    CFileHandle handle;
    EXPECT_TRUE(CreateForWrite(dir.Engine("plain.txt/x.dat"), ECharset::Utf8, &handle))
        << "a file stands where a folder is needed";
    // On failure the handle stays null.
    EXPECT_EQ(handle, nullptr);
    // A zero byte in the path fails before any folder is created.
    EXPECT_TRUE(CreateForWrite(dir.Engine("folder") + std::string("\0x", 2), ECharset::Utf8));
    EXPECT_FALSE(fs::exists(dir.Path() / "folder"));
}

TEST(FileWrite, CreateForWriteStepsOverShiftJisTrailBytes) {
    CTempDir dir;
    // 表 (0x95 0x5C) names one folder; its trail byte is no separator.
    std::string path = dir.Engine("") + "\x95\x5C\\x.dat";
    EXPECT_FALSE(CreateForWrite(path, ECharset::ShiftJis));
    EXPECT_TRUE(fs::is_regular_file(dir.Path() / "表" / "x.dat"));
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.Path())) ++entries;
    EXPECT_EQ(entries, 1) << "no stray folder for the lead byte alone";
}

TEST(FileWrite, CreateForWriteUsesTheExactCase) {
    CTempDir dir;
    fs::create_directory(dir.Path() / "save");
    // Writing does not look names up ignoring case: "SAVE" is created beside the existing "save".
    EXPECT_FALSE(CreateForWrite(dir.Engine("SAVE/x.dat"), ECharset::Utf8));
    EXPECT_TRUE(fs::is_regular_file(dir.Path() / "SAVE/x.dat"));
    EXPECT_FALSE(fs::exists(dir.Path() / "save/x.dat"));
}

TEST(FileWrite, DeleteRemovesFilesOnly) {
    CTempDir dir;
    dir.Write("gone.txt", "x");
    fs::create_directory(dir.Path() / "folder");
    EXPECT_FALSE(Delete(dir.Engine("gone.txt"), ECharset::Utf8));
    EXPECT_FALSE(fs::exists(dir.Path() / "gone.txt"));
    // Delete also returns true on failure, both for a missing file and for a folder, which stays
    // in place.
    EXPECT_TRUE(Delete(dir.Engine("gone.txt"), ECharset::Utf8)) << "already gone";
    EXPECT_TRUE(Delete(dir.Engine("folder"), ECharset::Utf8));
    EXPECT_TRUE(fs::is_directory(dir.Path() / "folder"));
}

TEST(FileWrite, SetCurrentDirectoryMovesRelativePaths) {
    CTempDir dir;
    dir.Write("game/system.ini", "ini");
    CCurrentDirectoryScope restore;
    ASSERT_FALSE(SetCurrentDirectory(dir.Engine("game"), ECharset::Utf8));
    CFile file;
    // Relative engine paths now resolve against the new folder for both CFile and CPackFile.
    EXPECT_FALSE(file.Open("system.ini"));
    CPackFile pack;
    EXPECT_FALSE(pack.Open("system.ini"));

    fs::path before = fs::current_path();
    // A failed change leaves the working folder as it was.
    EXPECT_TRUE(SetCurrentDirectory(dir.Engine("missing"), ECharset::Utf8));
    EXPECT_EQ(fs::current_path(), before);
}

TEST(FileWrite, GetModifiedTimeIsLocalSecondsSince1970) {
    CTempDir dir;
    dir.Write("save/data.dat", "x");
    // 2020-01-02 03:04:05 UTC, a Thursday.
    const int64_t kUtcSeconds = 1577934245;
    fs::last_write_time(dir.Path() / "save/data.dat",
                        std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(kUtcSeconds))));
    struct SZoneCase {
        const char* zone;
        int64_t seconds;
        int hour;
    };
    // The returned seconds are local. JST-9 adds 9 * 3600 = 32400, which moves the hour from 3 to
    // 12. tm_year 120 is 2020 - 1900, tm_mon 0 is January, and tm_wday 4 is Thursday.
    const SZoneCase cases[] = {{"UTC0", kUtcSeconds, 3}, {"JST-9", kUtcSeconds + 9 * 3600, 12}};
    for (const SZoneCase& c : cases) {
        CTimeZoneScope zone(c.zone);
        std::tm local{};
        EXPECT_EQ(GetModifiedTime(dir.Engine("save/data.dat"), ECharset::Utf8, &local), c.seconds) << c.zone;
        EXPECT_EQ(local.tm_sec, 5);
        EXPECT_EQ(local.tm_min, 4);
        EXPECT_EQ(local.tm_hour, c.hour);
        EXPECT_EQ(local.tm_mday, 2);
        EXPECT_EQ(local.tm_mon, 0);
        EXPECT_EQ(local.tm_year, 120);
        EXPECT_EQ(local.tm_wday, 4);
        // Lookup ignores case here, as for reads, and the tm argument may be left out.
        EXPECT_EQ(GetModifiedTime(dir.Engine("SAVE/Data.dat"), ECharset::Utf8), c.seconds)
            << "found like any file opened for reading";
    }
}

TEST(FileWrite, GetModifiedTimeOfWhatCannotBeReadIsZero) {
    CTempDir dir;
    fs::create_directory(dir.Path() / "folder");
    std::tm local{};
    local.tm_year = 99;
    // A missing file returns 0 and leaves the tm untouched; a folder also returns 0.
    EXPECT_EQ(GetModifiedTime(dir.Engine("missing.dat"), ECharset::Utf8, &local), 0);
    EXPECT_EQ(local.tm_year, 99) << "left alone on failure";
    EXPECT_EQ(GetModifiedTime(dir.Engine("folder"), ECharset::Utf8), 0);
}

}  // namespace
}  // namespace korvane
