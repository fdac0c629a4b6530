// Tests of plain-file opening by engine path: folder listings kept between opens never hide a change.
#include "fs/os_path.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "temp_dir.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// Makes a folder the current directory (game names are relative to it) and
// restores the previous one.
class CCurrentDirectoryScope {
public:
    explicit CCurrentDirectoryScope(const fs::path& folder) : m_saved(fs::current_path()) { fs::current_path(folder); }
    ~CCurrentDirectoryScope() {
        std::error_code ignored;
        fs::current_path(m_saved, ignored);
    }
    CCurrentDirectoryScope(const CCurrentDirectoryScope&) = delete;
    CCurrentDirectoryScope& operator=(const CCurrentDirectoryScope&) = delete;

private:
    fs::path m_saved;
};

// A folder whose last change lies an hour back, so its listing is kept
// and reused until the folder changes again.
void Age(const fs::path& folder) {
    fs::last_write_time(folder, fs::file_time_type::clock::now() - std::chrono::hours(1));
}

// The bytes `name` opens to through both openers, which must agree;
// "<missing>" when neither opens it.
std::string OpenBoth(const std::string& name) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(OpenForReading(name, ECharset::Utf8), std::fclose);
    std::shared_ptr<COsFile> file = OpenOsFile(name, ECharset::Utf8);
    if (!stream != !file) return "<openers disagree>";
    if (!file) return "<missing>";
    std::string viaFile(size_t(file->GetSize()), '\0');
    viaFile.resize(file->ReadAt(0, viaFile.data(), viaFile.size()));
    std::string viaStream(viaFile.size() + 1, '\0');
    viaStream.resize(std::fread(viaStream.data(), 1, viaStream.size(), stream.get()));
    return viaFile == viaStream ? viaFile : "<openers read differently>";
}

TEST(OsPath, FindsAFileCreatedAfterAMiss) {
    struct SCase {
        const char* what;
        const char* request;  // engine name, relative to the current folder
        const char* created;  // written after the first miss
    };
    const SCase cases[] = {
        {"in the folder", "data.bin", "data.bin"},
        {"in another case", "DATA.BIN", "data.bin"},
        {"in a new subfolder", "sub\\x.bin", "sub/x.bin"},
        {"in a new subfolder of another case", "Sub\\X.bin", "sub/x.bin"},
        {"in an unchanged subfolder", "old\\x.bin", "old/x.bin"},
    };
    for (const SCase& c : cases) {
        CTempDir dir;
        dir.Write("keep.txt", "keep");
        dir.Write("old/keep.txt", "keep");
        Age(dir.Path() / "old");
        Age(dir.Path());
        CCurrentDirectoryScope current(dir.Path());
        EXPECT_EQ(OpenBoth(c.request), "<missing>") << c.what;
        EXPECT_EQ(OpenBoth("keep.txt"), "keep") << c.what;
        dir.Write(c.created, "made later");
        EXPECT_EQ(OpenBoth(c.request), "made later") << c.what;
        fs::remove(dir.Path() / c.created);
        EXPECT_EQ(OpenBoth(c.request), "<missing>") << c.what << ", once removed again";
    }
}

// A change within the timestamp step of the file system can leave the
// folder's time as it was; a listing read that soon after a change is
// never reused, so the change is still seen.
TEST(OsPath, ListingOfAJustChangedFolderIsNotReused) {
    CTempDir dir;
    dir.Write("keep.txt", "keep");
    const fs::file_time_type changed = fs::last_write_time(dir.Path());
    CCurrentDirectoryScope current(dir.Path());
    EXPECT_EQ(OpenBoth("data.bin"), "<missing>");
    dir.Write("data.bin", "made later");
    fs::last_write_time(dir.Path(), changed);
    EXPECT_EQ(OpenBoth("data.bin"), "made later");
}

// Two folders with the same time: the listing kept for one is not taken for
// the other when the current directory moves.
TEST(OsPath, ListingsBelongToTheFolderNotToItsName) {
    CTempDir with;
    CTempDir without;
    with.Write("x.bin", "here");
    without.Write("keep.txt", "keep");
    const fs::file_time_type old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(with.Path(), old);
    fs::last_write_time(without.Path(), old);
    {
        CCurrentDirectoryScope current(without.Path());
        EXPECT_EQ(OpenBoth("x.bin"), "<missing>");
    }
    {
        CCurrentDirectoryScope current(with.Path());
        EXPECT_EQ(OpenBoth("x.bin"), "here");
    }
    CCurrentDirectoryScope current(without.Path());
    EXPECT_EQ(OpenBoth("x.bin"), "<missing>");
}

TEST(OsPath, FoldersAndUnlistableStepsDoNotOpen) {
    CTempDir dir;
    dir.Write("folder/file.txt", "x");
    Age(dir.Path());
    CCurrentDirectoryScope current(dir.Path());
    EXPECT_EQ(OpenBoth("folder"), "<missing>");
    EXPECT_EQ(OpenBoth("FOLDER"), "<missing>");
    EXPECT_EQ(OpenBoth("folder\\file.txt\\x"), "<missing>") << "a file is no folder";
    EXPECT_EQ(OpenBoth("folder\\..\\folder\\file.txt"), "x");
    EXPECT_EQ(OpenBoth(".\\FOLDER\\File.txt"), "x");
}

}  // namespace
}  // namespace korvane
