// Tests of the check for a window system before the desktop backend starts.
#include "platform/display_environment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace korvane {
namespace {

// HasDisplay reads variables through the function it is given, so each case supplies its own map
// instead of the real environment. A set but empty DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER
// counts as absent, and XDG_SESSION_TYPE or TERM alone never count.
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
        // A name missing from the case's map yields nullptr, as getenv does for an unset variable.
        // The lambda captures the current case by reference and is used only inside this
        // iteration.
        auto lookup = [&c](const char* name) -> const char* {
            auto it = c.environment.find(name);
            return it == c.environment.end() ? nullptr : it->second.c_str();
        };
        std::string shown;
        // Lists the case's variables for the failure message. The empty case prints nothing.
        for (const auto& [name, value] : c.environment) shown += name + "=" + value + " ";
        EXPECT_EQ(HasDisplay(lookup), c.display) << shown;
    }
}

// HasGraphicsDevice is pointed at a fake device folder. A dri folder that is empty or holds only
// other entries does not count. A render node, a card node, or the proprietary control node each
// count.
TEST(HasGraphicsDevice, LooksForRenderNodesCardsOrTheProprietaryControlNode) {
    namespace fs = std::filesystem;
    struct SCase {
        const char* name;
        std::vector<std::string> files;  // below the device folder
        bool device;
    } cases[] = {
        {"no dri folder", {"null", "input/event0"}, false},
        {"empty dri folder", {"dri/"}, false},
        {"other entries only", {"dri/by-path/", "fb0"}, false},
        {"render node", {"dri/renderD128"}, true},
        {"card only", {"dri/card0"}, true},
        {"proprietary driver", {"nvidiactl", "nvidia0"}, true},
    };
    // The process id in the folder name keeps concurrent runs from sharing the fake device tree.
    const fs::path root = fs::temp_directory_path() / ("korvane_dev_" + std::to_string(getpid()));
    for (const SCase& c : cases) {
        // The tree is wiped and rebuilt for every case, so files from an earlier case cannot
        // satisfy a later one.
        fs::remove_all(root);
        fs::create_directories(root);
        for (const std::string& file : c.files) {
            const fs::path path = root / file;
            // A trailing slash marks a folder. Any other entry becomes a one-byte file, with its
            // parent folders created first.
            if (file.ends_with("/")) {
                fs::create_directories(path);
            } else {
                fs::create_directories(path.parent_path());
                // The temporary stream writes a single zero byte and closes at the end of the
                // statement.
                std::ofstream(path).put('\0');
            }
        }
        EXPECT_EQ(HasGraphicsDevice(root.string()), c.device) << c.name;
    }
    fs::remove_all(root);
    // After the final removal the root itself is gone, and HasGraphicsDevice must answer false
    // rather than fail.
    EXPECT_FALSE(HasGraphicsDevice(root.string())) << "a missing folder has no device";
}

}  // namespace
}  // namespace korvane
