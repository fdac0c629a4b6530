// Killing a process (SIGKILL) while it writes save files leaves every save
// file either the old or the new complete save, never a broken one.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "save/save_data.h"
#include "save/serializer.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// A payload naming its generation, padded to a size that changes with it
// (so the new file is sometimes longer and sometimes shorter than the old).
CSystemSaveData Generation(uint32_t number) {
    CSystemSaveData data;
    data.variables["s.generation"] = std::to_string(number);
    data.variables["s.padding"] = std::string((number * 7919u) % 20000u, char('a' + number % 26));
    return data;
}

// The child: writes generation 1, 2, … for ever, one byte on `done` after
// each write has returned.
[[noreturn]] void WriteForever(const std::string& folder, uint32_t first, int done) {
    CSaveData files({folder, ECharset::Utf8, false});
    for (uint32_t number = first;; ++number) {
        std::string error;
        if (files.Write("slot.dat", ESaveKind::System, Generation(number), error)) _exit(3);
        const char byte = 1;
        if (write(done, &byte, 1) != 1) _exit(4);
    }
}

TEST(SaveKill, AKilledWriterLeavesTheOldOrTheNewFileWhole) {
    std::string pattern = (fs::path(testing::TempDir()) / "korvane-kill-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string folder = pattern;
    std::mt19937 random(20261214);
    constexpr int kRuns = 200;
    uint32_t acknowledged = 0;  // the last generation known to be written
    CSaveData reader({folder, ECharset::Utf8, true});  // reading only: nothing moved aside
    for (int run = 0; run < kRuns; ++run) {
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            WriteForever(folder, acknowledged + 1, pipeFds[1]);
        }
        close(pipeFds[1]);
        // Let 0 to 2 writes finish, then kill the writer in the middle of
        // whatever it does next.
        const int writes = int(random() % 3);
        for (int i = 0; i < writes; ++i) {
            char byte = 0;
            ASSERT_EQ(read(pipeFds[0], &byte, 1), 1) << "the writer failed";
            ++acknowledged;
        }
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Writes the child finished after the last acknowledgement.
        uint32_t unread = 0;
        for (char byte = 0; read(pipeFds[0], &byte, 1) == 1;) ++unread;
        close(pipeFds[0]);
        acknowledged += unread;
        CSystemSaveData data;
        std::string error;
        const ESaveReadResult result = reader.Read("slot.dat", ESaveKind::System, data, error);
        if (acknowledged == 0 && result == ESaveReadResult::Missing) continue;
        ASSERT_EQ(result, ESaveReadResult::Read) << "run " << run << ": " << error;
        const uint32_t found = uint32_t(std::strtoul(data.variables["s.generation"].c_str(), nullptr, 10));
        // The old file, or the new one the kill interrupted after its rename.
        ASSERT_TRUE(found == acknowledged || found == acknowledged + 1) << "run " << run << ": " << found;
        ASSERT_EQ(data.variables["s.padding"], Generation(found).variables["s.padding"]);
        acknowledged = found;
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

}  // namespace
}  // namespace korvane
