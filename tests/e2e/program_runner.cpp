// Runs one of the built programs as a child process for end-to-end tests.
#include "program_runner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

// The child receives this process's environment unchanged.
extern char** environ;

namespace korvane {

namespace {

// A file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// The child's standard streams are files in a temporary folder, which are read back after it
// exits. The folder and the files are removed when this function returns.
SProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& input) {
    CTempFolder folder;
    std::string inPath = folder.Path() + "/in", outPath = folder.Path() + "/out", errPath = folder.Path() + "/err";
    folder.Write("in", input);

    std::vector<char*> argv;
    // posix_spawn takes non-const char pointers. The strings outlive the call, and argv[0] is the
    // program path.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These opens run in the child before the program starts, replacing descriptors 0, 1 and 2.
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    SProgramResult result;
    // The program path is used as given, with no PATH search. If the spawn fails, exitStatus stays
    // -1 and the output files are read as they are.
    if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        // A child killed by a signal leaves exitStatus at -1.
        if (waitpid(child, &status, 0) == child && WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = ReadAll(outPath);
    result.err = ReadAll(errPath);
    return result;
}

CTempFolder::CTempFolder() {
    std::string pattern = (std::filesystem::path(testing::TempDir()) / "korvane-e2e-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place. If it fails, m_path stays empty and the destructor
    // removes nothing.
    if (mkdtemp(pattern.data())) m_path = pattern;
}

CTempFolder::~CTempFolder() {
    std::error_code error;
    // The error_code overload keeps remove_all from throwing inside the destructor.
    if (!m_path.empty()) std::filesystem::remove_all(m_path, error);
}

void CTempFolder::Write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::path path = std::filesystem::path(m_path) / relative;
    // Creates folders for nested names such as scenario/main.iet.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace korvane
