// A message channel to another process through one shared-memory block
// and two named semaphores: the engine writes a message and raises the
// server semaphore; the other side answers in the same block and raises
// the client semaphore. The block holds a 32-bit little-endian length and
// that many bytes. Every call is non-blocking (zero-time waits).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace korvane {

class ISharedChannel {
public:
    virtual ~ISharedChannel() = default;
    // Bytes a message may hold (the block's size less its length field).
    virtual size_t Capacity() const = 0;
    // Writes the message into the block and raises the server semaphore.
    // A longer message than Capacity() is cut there. True on failure.
    virtual bool Post(const std::string& message) = 0;
    // True when the client semaphore was raised (taken here), with the
    // block's message in `reply`.
    virtual bool TakeReply(std::string& reply) = 0;
    // The debugger's side, for tools and tests: a raised server semaphore
    // (taken here) with the message, and the answer written back.
    virtual bool TakeMessage(std::string& message) = 0;
    virtual bool Reply(const std::string& reply) = 0;
};

// Opens the block base + "_map" and the semaphores base + "_server" and
// base + "_client" made by the debugger; null when any of them is missing.
std::unique_ptr<ISharedChannel> OpenSharedChannel(const std::string& baseName);

// Makes them (the debugger's side) with a block of `capacity` message
// bytes; they are removed again when the returned object is destroyed.
// Null on failure.
std::unique_ptr<ISharedChannel> CreateSharedChannel(const std::string& baseName, size_t capacity);

}  // namespace korvane
