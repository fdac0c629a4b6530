// A fresh folder under the test temporary folder, removed with its contents.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace korvane {

class CTempDir {
public:
    CTempDir() {
        std::string pattern = testing::TempDir() + "korvane_fs_XXXXXX";
        if (mkdtemp(pattern.data())) m_path = pattern;
    }
    ~CTempDir() {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // The engine (`\` separated) form of a path inside the folder.
    std::string Engine(const std::string& relative) const {
        std::string path = (m_path / relative).string();
        std::replace(path.begin(), path.end(), '/', '\\');
        return path;
    }
    std::string Native(const std::string& relative) const { return (m_path / relative).string(); }
    void Write(const std::string& relative, const std::string& bytes) const {
        std::filesystem::create_directories((m_path / relative).parent_path());
        std::ofstream(m_path / relative, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& relative) const {
        std::ifstream in(m_path / relative, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

private:
    std::filesystem::path m_path;
};

// Makes `folder` the current folder (game files resolve against it, as in
// a real run) and returns to the previous one at the end of the scope.
class CCurrentFolderScope {
public:
    explicit CCurrentFolderScope(const std::filesystem::path& folder) : m_saved(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~CCurrentFolderScope() {
        std::error_code ignored;
        std::filesystem::current_path(m_saved, ignored);
    }
    CCurrentFolderScope(const CCurrentFolderScope&) = delete;
    CCurrentFolderScope& operator=(const CCurrentFolderScope&) = delete;

private:
    std::filesystem::path m_saved;
};

}  // namespace korvane
