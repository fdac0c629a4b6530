// Tests of the POSIX platform backends: the instance guard and user folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/headless/headless_clock.h"
#include "platform/posix/posix_instance_guard.h"
#include "platform/posix/posix_system_paths.h"

namespace korvane {
namespace {

// Sets an environment variable for the life of the guard.
class CEnvironmentScope {
public:
    // Keeps any earlier value before overwriting it. The 1 passed to setenv allows replacing an
    // existing variable.
    CEnvironmentScope(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_saved = old;
        setenv(name, value.c_str(), 1);
    }
    // Puts back the saved value, or removes the variable if it was unset before, so later tests
    // see the original environment. Scopes are destroyed in reverse order, so two scopes on one
    // name also unwind correctly.
    ~CEnvironmentScope() {
        if (m_saved) {
            setenv(m_name, m_saved->c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }

private:
    // Only the pointer is kept. Callers pass string literals, which outlive the scope.
    const char* m_name;
    std::optional<std::string> m_saved;
};

// mkdtemp rewrites the XXXXXX in place inside the string's own buffer, which is why data() is
// passed. On failure the result is an empty string.
std::string MakeTempFolder() {
    std::string pattern = (std::filesystem::path(testing::TempDir()) / "korvane-platform-XXXXXX").string();
    return mkdtemp(pattern.data()) ? pattern : "";
}

// XDG_RUNTIME_DIR points at a fresh folder, so the lock files land there and not in the user's
// real runtime folder.
TEST(CPosixInstanceGuard, ASecondHolderOfTheSameNameIsRefused) {
    std::string folder = MakeTempFolder();
    CEnvironmentScope runtime("XDG_RUNTIME_DIR", folder);
    {
        CPosixInstanceGuard first;
        CPosixInstanceGuard second;
        CPosixInstanceGuard other;
        // Locks are per name: a second guard on "game one" is refused while the first holds it,
        // but "game two" is independent.
        EXPECT_EQ(first.Acquire("game one"), EInstanceGuard::Acquired);
        EXPECT_EQ(second.Acquire("game one"), EInstanceGuard::AlreadyRunning);
        EXPECT_EQ(other.Acquire("game two"), EInstanceGuard::Acquired);
    }
    // The block's end destroyed all three guards, so the name is free again for a new holder.
    CPosixInstanceGuard again;  // released with its holder
    EXPECT_EQ(again.Acquire("game one"), EInstanceGuard::Acquired);
    std::filesystem::remove_all(folder);
}

TEST(CPosixInstanceGuard, NamesCannotLeaveTheLockFolder) {
    CEnvironmentScope runtime("XDG_RUNTIME_DIR", "/run/user/1");
    // The result shows the shape: the runtime folder, a "korvane-" prefix and a ".lock" suffix.
    // The dots, slashes and space of the name are percent-encoded as %2E, %2F and %20, so "../"
    // cannot climb out of the folder, while letters stay as they are.
    std::string path = CPosixInstanceGuard::LockFilePath("../../etc/x y");
    EXPECT_EQ(path, "/run/user/1/korvane-%2E%2E%2F%2E%2E%2Fetc%2Fx%20y.lock");
    // "a/b" and "a_b" must map to different files, so distinct names cannot share a lock.
    EXPECT_NE(CPosixInstanceGuard::LockFilePath("a/b"), CPosixInstanceGuard::LockFilePath("a_b"));
}

// Without a user-dirs.dirs file, documents and desktop are plain HOME subfolders. AppData and
// System both become XDG_DATA_HOME with its trailing slash dropped.
TEST(CPosixSystemPaths, UserFoldersFollowTheXdgSettings) {
    std::string home = MakeTempFolder();
    CEnvironmentScope homeScope("HOME", home);
    CEnvironmentScope config("XDG_CONFIG_HOME", home + "/cfg");
    CEnvironmentScope data("XDG_DATA_HOME", home + "/data/");
    CPosixSystemPaths paths;
    EXPECT_EQ(paths.ShellFolder(csidl::kPersonal), home + "/Documents");
    EXPECT_EQ(paths.ShellFolder(csidl::kDesktop), home + "/Desktop");
    EXPECT_EQ(paths.ShellFolder(csidl::kAppData), home + "/data");
    EXPECT_EQ(paths.ShellFolder(csidl::kSystem), home + "/data");

    // The settings file is written after paths was built, and the next lookups must see it.
    // ShellFolder therefore cannot rely only on what it read at construction.
    std::filesystem::create_directories(home + "/cfg");
    // The comment line is skipped, $HOME is expanded, and the trailing slash of the documents
    // entry is dropped, as the next two checks show.
    std::ofstream(home + "/cfg/user-dirs.dirs") << "# written by the desktop\n"
                                                   "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                                   "XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n";
    EXPECT_EQ(paths.ShellFolder(csidl::kPersonal), "/srv/docs");
    // The common desktop follows the user's XDG_DESKTOP_DIR entry.
    EXPECT_EQ(paths.ShellFolder(csidl::kCommonDesktop), home + "/Schreibtisch");
    std::filesystem::remove_all(home);
}

TEST(CPosixSystemPaths, ExecutablePathIsThisProgram) {
    CPosixSystemPaths paths;
    std::string path = paths.ExecutablePath();
    ASSERT_FALSE(path.empty());
    // equivalent compares the files themselves, so a different spelling of the same binary's path
    // still passes.
    EXPECT_TRUE(std::filesystem::equivalent(path, "/proc/self/exe"));
}

// One frame reads 16 ms, yet sixty frames read exactly 1000 rather than 60 × 16 = 960. The clock
// therefore keeps the fractional part, about 16.67 ms per frame, and only rounds down when read.
TEST(CHeadlessClock, AdvancesSixtyFramesPerSecond) {
    CHeadlessClock clock;
    EXPECT_EQ(clock.NowMs(), 0u);
    clock.AdvanceFrame();
    EXPECT_EQ(clock.NowMs(), 16u);
    for (int i = 1; i < 60; ++i) clock.AdvanceFrame();
    EXPECT_EQ(clock.NowMs(), 1000u);
    clock.SleepMs(5000);  // headless sleeps return at once and move nothing
    EXPECT_EQ(clock.NowMs(), 1000u);
}

}  // namespace
}  // namespace korvane
