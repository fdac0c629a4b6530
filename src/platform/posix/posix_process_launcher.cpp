// LaunchProcess on POSIX: posix_spawnp with an argument vector.
#include "platform/process_launcher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace korvane {

// Returns true when the spawn fails or, with `wait`, when waitpid fails. The child's exit status
// is not read, so a program that starts and exits with an error still returns false.
bool LaunchProcess(const std::string& program, const std::vector<std::string>& arguments, bool wait) {
    std::vector<std::string> words;
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into `words`, which lives past the spawn call; argv[0] is the program name
    // itself.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return true;
    if (!wait) return false;
    int status = 0;
    // Waits again when a signal interrupts waitpid; any other error returns true.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return true;
    }
    return false;
}

}  // namespace korvane
