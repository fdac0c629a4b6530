// The surface manager's loader thread and its queue.
#include "gfx/surface_manager.h"

#include <algorithm>

namespace korvane {

CSurfaceManager::CSurfaceManager(std::shared_ptr<IGraphicsRenderer> renderer,
                                 std::shared_ptr<const CImageLoaders> loaders, int64_t cacheLimit)
    : m_renderer(std::move(renderer)), m_loaders(std::move(loaders)), m_cacheLimit(cacheLimit) {
    // The thread starts in the constructor body, after every member in the initializer list is
    // set, so Run never sees an unset renderer, loader set or limit.
    m_thread = std::thread([this] { Run(); });
}

CSurfaceManager::~CSurfaceManager() {
    {
        std::lock_guard lock(m_mutex);
        // m_stop is set under the mutex so Run cannot test its wait predicate between the store
        // and the notify and then sleep without being woken.
        m_stop = true;
    }
    m_wake.notify_all();
    // join waits for a LoadNow already in progress to finish, since a decode is not interrupted.
    m_thread.join();
}

void CSurfaceManager::Run() {
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        while (!m_queue.empty() && !m_stop) {
            // The name is copied because other threads may erase the front entry while the lock is
            // released for decoding.
            const std::string name = m_queue.front();
            lock.unlock();
            // Decoding runs without the lock, so queue edits and WaitIdle callers are not blocked
            // by a slow load.
            std::shared_ptr<ISurface> surface = LoadNow(name);
            lock.lock();
            // Taken off the queue while decoding (unbind, clear): the result
            // is not wanted.
            if (!m_queue.empty() && m_queue.front() == name) {
                m_queue.pop_front();
                if (surface) {
                    // A null surface (failed load) is popped but never entered.
                    EnterBound(name, std::move(surface));
                }
            }
            m_done.notify_all();
        }
    }
    m_done.notify_all();
}

// The caller must hold m_mutex. Only the first matching entry is removed; if it was the front
// being decoded, Run discards that result.
bool CSurfaceManager::RemoveFromQueueLocked(const std::string& name) {
    const auto queued = std::find(m_queue.begin(), m_queue.end(), name);
    if (queued == m_queue.end()) {
        return false;
    }
    m_queue.erase(queued);
    m_done.notify_all();
    return true;
}

void CSurfaceManager::ClearLoadQueue() {
    std::lock_guard lock(m_mutex);
    m_queue.clear();
    m_done.notify_all();
}

void CSurfaceManager::WaitIdle() {
    std::unique_lock lock(m_mutex);
    // Run pops an entry only after entering its surface, so an empty queue means the last surface
    // is already bound, not just taken.
    m_done.wait(lock, [this] { return m_queue.empty(); });
}

}  // namespace korvane
