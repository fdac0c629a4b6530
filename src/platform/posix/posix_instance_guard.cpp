// Single-instance guard on POSIX: an exclusive flock on a lock file.
#include "platform/posix/posix_instance_guard.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace korvane {

namespace {

// The guard name comes from a game's configuration: every byte outside a
// small safe set is written as %XX, so a name can never leave the lock folder.
std::string EscapeForFileName(const std::string& name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_';
        if (safe) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace

CPosixInstanceGuard::~CPosixInstanceGuard() {
    if (m_fd >= 0) close(m_fd);
}

std::string CPosixInstanceGuard::LockFilePath(const std::string& name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = (runtime && *runtime) ? runtime : "/tmp";
    return folder + "/korvane-" + EscapeForFileName(name) + ".lock";
}

EInstanceGuard CPosixInstanceGuard::Acquire(const std::string& name) {
    std::string path = LockFilePath(name);
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "korvane: cannot open the instance lock %s: %s\n", path.c_str(), std::strerror(errno));
        return EInstanceGuard::Unavailable;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        close(fd);
        if (error == EWOULDBLOCK) return EInstanceGuard::AlreadyRunning;
        std::fprintf(stderr, "korvane: cannot lock %s: %s\n", path.c_str(), std::strerror(error));
        return EInstanceGuard::Unavailable;
    }
    if (m_fd >= 0) close(m_fd);
    m_fd = fd;
    return EInstanceGuard::Acquired;
}

}  // namespace korvane
