// Sets the tool's process up for a game as the engine's start-up does.
#include "tool_game.h"

#include <filesystem>

#include "app/dynamic_variables.h"

namespace korvane {

namespace {

// The engine executable sits beside the tool; start-up looks for a pack
// named after it, so the tool answers with the engine's path.
class CEngineBesideToolPaths final : public ISystemPaths {
public:
    explicit CEngineBesideToolPaths(std::unique_ptr<ISystemPaths> inner) : m_inner(std::move(inner)) {}
    std::string ExecutablePath() const override {
        std::filesystem::path tool(m_inner->ExecutablePath());
        return (tool.parent_path() / "korvane").string();
    }
    std::string ShellFolder(int csidlNumber) const override { return m_inner->ShellFolder(csidlNumber); }

private:
    std::unique_ptr<ISystemPaths> m_inner;
};

}  // namespace

bool CToolGame::Open(const std::string& game) {
    m_platform = CreatePlatform(EPlatformKind::Headless);
    m_platform.systemPaths = std::make_unique<CEngineBesideToolPaths>(std::move(m_platform.systemPaths));
    m_startup = std::make_unique<CStartup>(m_platform, CDynamicVariables::Instance());
    CommandLineMap arguments;
    if (!game.empty()) arguments["0"] = game;
    if (!m_startup->LocateGame(arguments)) {
        m_error = m_startup->Error();
        return false;
    }
    m_startup->ReadConfiguration();
    m_startup->StorePaths();
    return true;
}

}  // namespace korvane
