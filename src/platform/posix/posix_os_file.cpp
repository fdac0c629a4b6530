// POSIX backend of platform/os_file.h: pread on one descriptor, stat of folders.
#include "platform/os_file.h"

#include <chrono>
#include <climits>
#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace korvane {

// The descriptor sits behind SHandle, which keeps POSIX types out of os_file.h.
struct COsFile::SHandle {
    int fd = -1;
};

// Retries open when a signal interrupts it, then uses fstat to reject directories and record the
// size. The size is taken once, so later growth of the file is not seen by GetSize.
std::shared_ptr<COsFile> COsFile::Open(const std::filesystem::path& osPath) {
    int fd = -1;
    do {
        fd = ::open(osPath.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    auto handle = std::make_unique<SHandle>();
    handle->fd = fd;
    // make_shared cannot reach the private constructor, so the object is built with new and handed
    // to shared_ptr.
    return std::shared_ptr<COsFile>(new COsFile(std::move(handle), uint64_t(info.st_size)));
}

COsFile::~COsFile() {
    if (m_handle && m_handle->fd >= 0) ::close(m_handle->fd);
}

// Loops because pread can return fewer bytes than asked. It stops at end of file (0), on any error
// but EINTR, or where the position no longer fits off_t. For 100 bytes at offset 950 of a
// 1000-byte file it returns 50.
size_t COsFile::ReadAt(uint64_t offset, void* out, size_t n) const {
    auto* bytes = static_cast<unsigned char*>(out);
    size_t done = 0;
    // pread may return fewer bytes than asked before the end of the file.
    while (done < n) {
        const uint64_t at = offset + done;
        if (at > uint64_t(INT64_MAX)) break;  // beyond any file position
        ssize_t got = ::pread(m_handle->fd, bytes + done, n - done, off_t(at));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += size_t(got);
    }
    return done;
}

std::optional<SFolderStamp> ReadFolderStamp(const std::filesystem::path& osPath) {
    struct stat info {};
    // An empty path stands for the current folder. stat follows links, so a link to a folder gives
    // the target's stamp.
    if (::stat(osPath.empty() ? "." : osPath.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
#if defined(__APPLE__)
    const int64_t nanoseconds = int64_t(info.st_mtimespec.tv_nsec);
#else
    const int64_t nanoseconds = int64_t(info.st_mtim.tv_nsec);
#endif
    // Whole seconds times 10^9 plus the nanosecond part: 1700000000 s and 250 ns give
    // 1700000000000000250.
    return SFolderStamp{uint64_t(info.st_dev), uint64_t(info.st_ino),
                        int64_t(info.st_mtime) * 1000000000 + nanoseconds};
}


COsFile::COsFile(std::unique_ptr<SHandle> handle, uint64_t size) : m_handle(std::move(handle)), m_size(size) {}

// Same epoch and unit as SFolderStamp::modifiedNs, so the two compare directly.
int64_t WallClockNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace korvane
