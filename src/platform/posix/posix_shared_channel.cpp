// The shared-memory message channel on POSIX: shm_open for the block,
// sem_open for the two semaphores, all named "/" + base + suffix.
//
// Supports: opening what the debugger made (the engine's side), making and
// removing them (the debugger's side, for tools and tests), zero-time waits
// only (sem_trywait), blocks of any size the maker chose.
#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/shared_channel.h"

namespace korvane {
namespace {

// Each message starts the block with a 4-byte little-endian length, followed by its bytes.
constexpr size_t kLengthBytes = 4;

// POSIX names of shared objects begin with one slash: base "dbg" and "_map" give "/dbg_map".
std::string ObjectName(const std::string& base, const char* suffix) { return "/" + base + suffix; }

// One block carries both directions and holds one message at a time, since every Write replaces
// the bytes at its start. A post to m_server announces a Post, and a post to m_client announces a
// Reply.
class CPosixSharedChannel final : public ISharedChannel {
public:
    CPosixSharedChannel(void* block, size_t size, sem_t* server, sem_t* client, std::string baseName, bool owner)
        : m_block(static_cast<uint8_t*>(block)), m_size(size), m_server(server), m_client(client),
          m_baseName(std::move(baseName)), m_owner(owner) {}
    // Only the creating side unlinks the names; the opening side just unmaps the block and closes
    // the semaphores.
    ~CPosixSharedChannel() override {
        munmap(m_block, m_size);
        sem_close(m_server);
        sem_close(m_client);
        if (m_owner) {
            shm_unlink(ObjectName(m_baseName, "_map").c_str());
            sem_unlink(ObjectName(m_baseName, "_server").c_str());
            sem_unlink(ObjectName(m_baseName, "_client").c_str());
        }
    }
    CPosixSharedChannel(const CPosixSharedChannel&) = delete;
    CPosixSharedChannel& operator=(const CPosixSharedChannel&) = delete;

    // The bytes left after the length field.
    size_t Capacity() const override { return m_size - kLengthBytes; }
    // Write always returns false, so Post fails only when sem_post does.
    bool Post(const std::string& message) override { return Write(message) || sem_post(m_server) != 0; }
    bool TakeReply(std::string& reply) override { return Take(m_client, reply); }
    bool TakeMessage(std::string& message) override { return Take(m_server, message); }
    bool Reply(const std::string& reply) override { return Write(reply) || sem_post(m_client) != 0; }

private:
    bool Write(const std::string& message) {
        // A message longer than Capacity is cut to Capacity, not refused.
        const size_t length = std::min(message.size(), Capacity());
        const uint32_t field = uint32_t(length);
        // Little-endian whatever the host: a length of 300 is written as the bytes 2C 01 00 00.
        for (size_t i = 0; i < kLengthBytes; ++i) m_block[i] = uint8_t(field >> (8 * i));
        std::memcpy(m_block + kLengthBytes, message.data(), length);
        return false;
    }
    bool Take(sem_t* semaphore, std::string& message) {
        // sem_trywait never blocks: false when no count is waiting or the wait fails, true after
        // one count is taken and the message is read.
        if (sem_trywait(semaphore) != 0) return false;
        uint32_t length = 0;
        for (size_t i = 0; i < kLengthBytes; ++i) length |= uint32_t(m_block[i]) << (8 * i);
        // The other process wrote the length: never read past the block.
        if (length > Capacity()) length = uint32_t(Capacity());
        message.assign(reinterpret_cast<const char*>(m_block + kLengthBytes), length);
        return true;
    }

    uint8_t* m_block;
    size_t m_size;
    sem_t* m_server;
    sem_t* m_client;
    std::string m_baseName;
    bool m_owner;
};

// Creating uses O_EXCL, so it fails if the block name already exists. Opening ignores `capacity`
// and takes the size of the existing block.
std::unique_ptr<ISharedChannel> Open(const std::string& base, bool create, size_t capacity) {
    const std::string mapName = ObjectName(base, "_map");
    const int flags = create ? O_RDWR | O_CREAT | O_EXCL : O_RDWR;
    const int fd = shm_open(mapName.c_str(), flags, 0600);
    if (fd < 0) return nullptr;
    size_t size = capacity + kLengthBytes;
    struct stat status{};
    // A new block is sized to capacity + 4 with ftruncate; an existing one is measured with fstat.
    if (create ? ftruncate(fd, off_t(size)) != 0 : fstat(fd, &status) != 0) {
        close(fd);
        if (create) shm_unlink(mapName.c_str());
        return nullptr;
    }
    if (!create) size = size_t(status.st_size);
    // A block of 4 bytes or less has no room for a message and is handled like a failed mapping.
    void* block = size > kLengthBytes ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    // The mapping stays valid after its descriptor is closed.
    close(fd);
    sem_t* server = SEM_FAILED;
    sem_t* client = SEM_FAILED;
    if (block != MAP_FAILED) {
        // Both semaphores start at 0, so nothing can be taken until something is posted.
        server = create ? sem_open(ObjectName(base, "_server").c_str(), O_CREAT | O_EXCL, 0600, 0)
                        : sem_open(ObjectName(base, "_server").c_str(), 0);
        client = create ? sem_open(ObjectName(base, "_client").c_str(), O_CREAT | O_EXCL, 0600, 0)
                        : sem_open(ObjectName(base, "_client").c_str(), 0);
    }
    // Undoes only the steps that succeeded. When creating, it also removes the names made here, so
    // a later create with the same base can start over.
    if (block == MAP_FAILED || server == SEM_FAILED || client == SEM_FAILED) {
        if (block != MAP_FAILED) munmap(block, size);
        if (server != SEM_FAILED) sem_close(server);
        if (client != SEM_FAILED) sem_close(client);
        if (create) {
            shm_unlink(mapName.c_str());
            if (server != SEM_FAILED) sem_unlink(ObjectName(base, "_server").c_str());
            if (client != SEM_FAILED) sem_unlink(ObjectName(base, "_client").c_str());
        }
        return nullptr;
    }
    // The creating side is the owner and removes the names on destruction.
    return std::make_unique<CPosixSharedChannel>(block, size, server, client, base, create);
}

}  // namespace

// The side that joins an existing channel; its capacity comes from the block's size.
std::unique_ptr<ISharedChannel> OpenSharedChannel(const std::string& baseName) { return Open(baseName, false, 0); }

// `capacity` is the longest message; the block made is 4 bytes larger.
std::unique_ptr<ISharedChannel> CreateSharedChannel(const std::string& baseName, size_t capacity) {
    return Open(baseName, true, capacity);
}

}  // namespace korvane
