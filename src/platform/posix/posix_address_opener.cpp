// Addresses opened through "xdg-open" started with posix_spawnp.
#include "platform/posix/posix_address_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>

extern char** environ;

namespace korvane {

// Collects handlers that have already ended; ones still running are not waited for.
CPosixAddressOpener::~CPosixAddressOpener() { Reap(); }

// Returns true on failure and false once the handler has been started, whatever it later does with
// the address.
bool CPosixAddressOpener::Open(const std::string& address) {
    // Reaping on each call keeps m_children from growing with handlers that have since ended.
    Reap();
    std::string program = "xdg-open";
    std::string argument = address;
    // posix_spawnp takes non-const char*, so the name and address are copied into local strings
    // whose buffers live until the call returns.
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    const int error = posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv, environ);
    if (error != 0) {
        std::fprintf(stderr, "korvane: could not start xdg-open: %s\n", std::strerror(error));
        return true;
    }
    m_children.push_back(child);
    return false;
}

void CPosixAddressOpener::Reap() {
    // With WNOHANG, waitpid returns 0 while the child still runs, its pid once it has ended and -1
    // on error; only the 0 case keeps the pid in the list.
    std::erase_if(m_children, [](pid_t child) {
        int status = 0;
        return waitpid(child, &status, WNOHANG) != 0;  // ended, or not ours any more
    });
}

}  // namespace korvane
