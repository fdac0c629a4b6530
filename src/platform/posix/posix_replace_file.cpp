// POSIX backend of platform/replace_file.h: a sibling temporary file, fsync, rename, fsync of the folder.
#include "platform/replace_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

std::string Reason(const char* step, const std::filesystem::path& path) {
    const int code = errno;  // before anything below can change it
    return std::string(step) + " " + path.string() + ": " + std::strerror(code);
}

// Opens a new file beside the target; O_EXCL never reuses another writer's
// file nor follows a link planted at the name.
int CreateSibling(const std::filesystem::path& target, std::filesystem::path& created) {
    static std::atomic<uint32_t> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate = target;
        candidate += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            created = candidate;
            return fd;
        }
        if (errno != EEXIST && errno != EINTR) return -1;
    }
    errno = EEXIST;
    return -1;
}

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            if (wrote == 0) errno = ENOSPC;
            return false;
        }
        done += size_t(wrote);
    }
    return true;
}

// The steps every replacement shares; `fill` writes the contents and
// returns an error text, empty on success.
template <class Fill>
bool Replace(const std::filesystem::path& osPath, Fill&& fill, std::string& error, EFolderSync sync) {
    std::filesystem::path temporary;
    int fd = CreateSibling(osPath, temporary);
    if (fd < 0) {
        error = Reason("cannot create a file beside", osPath);
        return true;
    }
    std::string failure = fill(fd, temporary);
    // fsync flushes the file's data whichever descriptor wrote it.
    if (failure.empty() && ::fsync(fd) != 0) failure = Reason("cannot flush", temporary);
    if (::close(fd) != 0 && failure.empty()) failure = Reason("cannot close", temporary);
    if (failure.empty() && ::rename(temporary.c_str(), osPath.c_str()) != 0) {
        failure = Reason("cannot replace", osPath);
    }
    if (!failure.empty()) {
        ::unlink(temporary.c_str());
        error = std::move(failure);
        return true;
    }
    if (sync == EFolderSync::Now) SyncFolder(osPath.parent_path());
    return false;
}

}  // namespace

void SyncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool ReplaceFileContents(const std::filesystem::path& osPath, std::span<const uint8_t> bytes, std::string& error,
                         EFolderSync sync) {
    return Replace(
        osPath,
        [bytes](int fd, const std::filesystem::path& temporary) {
            return WriteAll(fd, bytes) ? std::string() : Reason("cannot write", temporary);
        },
        error, sync);
}

bool ReplaceFileContents(const std::filesystem::path& osPath, const CFileFiller& fill, std::string& error,
                         EFolderSync sync) {
    return Replace(
        osPath,
        [&fill, &osPath](int, const std::filesystem::path& temporary) {
            return fill(temporary) ? "cannot write the new contents of " + osPath.string() : std::string();
        },
        error, sync);
}

}  // namespace korvane
