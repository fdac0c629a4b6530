// Sets the tool's process up for a game exactly as the engine's start-up
// does (game folder, root pack, configuration, character set, paths), with
// nothing written and no instance guard taken.
#pragma once

#include <memory>
#include <string>

#include "app/startup.h"
#include "platform/platform.h"

namespace korvane {

class CToolGame {
public:
    // `game` is a game folder or pack; empty for the engine's own choice.
    // False (and Error()) when the game cannot be found.
    bool Open(const std::string& game);

    CStartup& Startup() { return *m_startup; }
    const std::string& Error() const { return m_error; }

private:
    SPlatform m_platform;
    std::unique_ptr<CStartup> m_startup;
    std::string m_error;
};

}  // namespace korvane
