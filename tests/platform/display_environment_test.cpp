// Tests of the check for a window system before the desktop backend starts.
#include "platform/display_environment.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace korvane {
namespace {

TEST(HasDisplay, NeedsADisplayOrAnExplicitVideoDriver) {
    struct SCase {
        std::map<std::string, std::string> environment;
        bool display;
    } cases[] = {
        {{}, false},
        {{{"DISPLAY", ":0"}}, true},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, true},
        {{{"SDL_VIDEODRIVER", "offscreen"}}, true},
        {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}}, false},
        {{{"XDG_SESSION_TYPE", "x11"}, {"TERM", "xterm"}}, false},
    };
    for (const SCase& c : cases) {
        auto lookup = [&c](const char* name) -> const char* {
            auto it = c.environment.find(name);
            return it == c.environment.end() ? nullptr : it->second.c_str();
        };
        std::string shown;
        for (const auto& [name, value] : c.environment) shown += name + "=" + value + " ";
        EXPECT_EQ(HasDisplay(lookup), c.display) << shown;
    }
}

}  // namespace
}  // namespace korvane
