// Fakes and guards for start-up tests: a platform whose paths, guard and
// message box the test controls, a temporary game folder, and restoration
// of the process-wide state start-up changes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "fs/charset.h"
#include "fs/confined_path.h"
#include "fs/root_pack.h"
#include "platform/platform.h"

namespace korvane {

// ExecutablePath returns the public field. ShellFolder looks the number up in the map and returns
// an empty string when it is unknown; SaveFolderChoices relies on this with its number 26.
class CFakeSystemPaths final : public ISystemPaths {
public:
    std::string executable;
    std::map<int, std::string> folders;
    std::string ExecutablePath() const override { return executable; }
    std::string ShellFolder(int csidlNumber) const override {
        auto it = folders.find(csidlNumber);
        return it == folders.end() ? std::string() : it->second;
    }
};

// Records each name it is asked to lock, in call order, and returns whatever answer the test set,
// which is Acquired unless changed.
class CFakeInstanceGuard final : public IInstanceGuard {
public:
    EInstanceGuard answer = EInstanceGuard::Acquired;
    std::vector<std::string> names;
    EInstanceGuard Acquire(const std::string& name) override {
        names.push_back(name);
        return answer;
    }
};

// Keeps every box it is asked to show, so tests can count them and check the caption, text and
// icon of each.
class CFakeMessageBox final : public IMessageBox {
public:
    struct SShown {
        std::string caption, text;
        EMessageIcon icon;
    };
    std::vector<SShown> shown;
    void Show(const std::string& caption, const std::string& text, EMessageIcon icon) override {
        shown.push_back({caption, text, icon});
    }
};

// SetUp saves the working folder, root pack path, engine charset and script read folders, because
// start-up changes these process-wide values. TearDown restores all four, then removes the
// temporary tree, and an error during removal is ignored.
class CStartupTest : public testing::Test {
protected:
    void SetUp() override {
        m_savedCwd = std::filesystem::current_path();
        m_savedRootPack = GetRootPackPath();
        m_savedCharset = GetEngineCharset();
        m_savedReadFolders = GetScriptReadFolders();
        // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable buffer. On
        // failure it returns null, the root stays empty and the assertion ends SetUp.
        std::string pattern = (std::filesystem::path(testing::TempDir()) / "korvane-startup-XXXXXX").string();
        m_root = mkdtemp(pattern.data()) ? pattern : "";
        ASSERT_FALSE(m_root.empty());
        game = m_root + "/game";
        std::filesystem::create_directories(game);
        // Each fake is created raw and handed to an owning pointer of the platform. The raw copies
        // stay here for the test to steer and inspect, and they are valid as long as the fixture's
        // platform lives.
        paths = new CFakeSystemPaths;
        guard = new CFakeInstanceGuard;
        messages = new CFakeMessageBox;
        // The bin folder under the root is not created here. It exists only when a test writes
        // into it, as with the system.ini beside the executable.
        paths->executable = m_root + "/bin/korvane";
        platform.systemPaths.reset(paths);
        platform.instanceGuard.reset(guard);
        platform.messageBox.reset(messages);
    }
    void TearDown() override {
        std::filesystem::current_path(m_savedCwd);
        SetRootPackPath(m_savedRootPack);
        SetEngineCharset(m_savedCharset);
        SetScriptReadFolders(m_savedReadFolders);
        std::error_code error;
        std::filesystem::remove_all(m_root, error);
    }
    // Creates any missing parent folders first, then writes the bytes in binary mode so line ends
    // are not converted.
    void Write(const std::string& path, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    const std::string& Root() const { return m_root; }

    SPlatform platform;
    CFakeSystemPaths* paths = nullptr;  // owned by platform
    // Owned by platform as well, like messages below.
    CFakeInstanceGuard* guard = nullptr;
    CFakeMessageBox* messages = nullptr;
    std::string game;

private:
    std::filesystem::path m_savedCwd;
    std::string m_savedRootPack;
    ECharset m_savedCharset = ECharset::ShiftJis;
    std::vector<std::string> m_savedReadFolders;
    std::string m_root;
};

}  // namespace korvane
