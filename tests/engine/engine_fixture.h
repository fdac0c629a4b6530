// A temporary game folder as the current directory, and an engine whose
// log lines the test reads.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/korvane.h"
#include "fs/charset.h"
#include "fs/pack_file.h"

namespace korvane {

class CEngineTest : public testing::Test {
protected:
    void SetUp() override {
        m_savedCwd = std::filesystem::current_path();
        std::string pattern = (std::filesystem::path(testing::TempDir()) / "korvane-engine-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        std::filesystem::current_path(m_folder);
        ClearFileCaches();
    }
    void TearDown() override {
        m_engine.reset();
        std::filesystem::current_path(m_savedCwd);
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
        ClearFileCaches();
    }

    void Write(const std::string& name, const std::string& text) {
        std::ofstream(std::filesystem::path(m_folder) / name, std::ios::binary) << text;
    }

    // An engine logging everything (debug mode 1, `level`) into Lines().
    CKorvane& Engine(int level = 2) {
        SEngineConfig config;
        config.debugMode = 1;
        config.debugLevel = level;
        config.gameDataPath = m_folder;
        config.saveDataPath = m_folder;
        config.frameCommandBudget = m_frameCommandBudget;
        m_engine = std::make_unique<CKorvane>(config);
        m_engine->SetLogOutput([this](const std::string& line) { m_lines.push_back(line); });
        return *m_engine;
    }

    // Boots main.iet and runs `frames` frames.
    CKorvane& Run(const std::string& mainScript, int frames = 1, int level = 2) {
        Write("main.iet", mainScript);
        CKorvane& engine = Engine(level);
        EXPECT_FALSE(engine.Boot(false));
        for (int i = 0; i < frames; ++i) engine.Update(uint32_t(i * 16));
        return engine;
    }

    const std::vector<std::string>& Lines() const { return m_lines; }
    void ClearLines() { m_lines.clear(); }
    // The command budget of the frames of engines made after this call.
    void SetFrameCommandBudget(uint32_t budget) { m_frameCommandBudget = budget; }

private:
    CEngineCharsetScope m_charset{ECharset::Utf8};
    std::filesystem::path m_savedCwd;
    std::string m_folder;
    std::unique_ptr<CKorvane> m_engine;
    std::vector<std::string> m_lines;
    uint32_t m_frameCommandBudget = kFrameCommandBudget;
};

}  // namespace korvane
