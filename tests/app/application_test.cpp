// Tests of the engine program's own choices around start-up.
#include "app/application.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(DefaultWindowCaption, IsTheGameFolderName) {
    struct SCase {
        const char* folder;
        const char* caption;
    } cases[] = {
        {"/home/u/games/My Novel", "My Novel"},
        {"/home/u/games/My Novel/", "My Novel"},
        {"/home/u/games/ゲーム", "ゲーム"},
        {"relative/demo", "demo"},
        {"/", ""},
    };
    for (const SCase& c : cases) EXPECT_EQ(DefaultWindowCaption(c.folder), c.caption) << c.folder;
}

}  // namespace
}  // namespace korvane
