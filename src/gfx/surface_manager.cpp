// Binding, release, cache accounting and eviction of the surface manager.
#include "gfx/surface_manager.h"

#include <algorithm>

namespace korvane {

std::shared_ptr<ISurface> CSurfaceManager::Get(const std::string& name) { return Bind(name, false); }

std::shared_ptr<ISurface> CSurfaceManager::Bind(const std::string& name, bool asynchronous) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        // A bound or cached surface needs no decoding; this is checked again after each wait,
        // because the name may have been bound meanwhile.
        if (std::shared_ptr<ISurface> surface = TakeBoundOrCached(name)) {
            return surface;
        }
        // Makes room before a new surface may be added.
        EvictLocked();
        const auto queued = std::find(m_queue.begin(), m_queue.end(), name);
        if (queued == m_queue.end()) {
            if (asynchronous) {
                m_queue.push_back(name);
                m_wake.notify_one();
                return nullptr;
            }
            break;
        }
        if (asynchronous) {
            return nullptr;  // on its way
        }
        // Queued but not at the front means no decode has started, so the name leaves the queue
        // and is decoded here instead.
        if (queued != m_queue.begin()) {
            m_queue.erase(queued);
            break;
        }
        // The thread is decoding this very name: take its result.
        ++m_waitingBinds;
        // The loop re-checks after every wakeup, spurious or not; once the name is bound, the
        // check at the top takes it.
        m_done.wait(lock);
        --m_waitingBinds;
    }
    // Decoding runs without the lock, so other threads may bind or release the same name
    // meanwhile; EnterBound settles that.
    lock.unlock();
    std::shared_ptr<ISurface> surface = LoadNow(name);
    lock.lock();
    return surface ? EnterBound(name, std::move(surface)) : nullptr;
}

std::shared_ptr<ISurface> CSurfaceManager::TakeBoundOrCached(const std::string& name) {
    if (const auto bound = m_bound.find(name); bound != m_bound.end()) {
        ++m_bindings[bound->second.get()].count;
        return bound->second;
    }
    const auto cached = m_cache.find(name);
    if (cached == m_cache.end()) {
        return nullptr;
    }
    std::shared_ptr<ISurface> surface = std::move(cached->second.surface);
    // Moving from cache to bound leaves the total unchanged, since it counts both, and the
    // recorded bytes are what a later release subtracts.
    m_bindings[surface.get()] = SBinding{name, 1, cached->second.bytes};
    m_bound[name] = surface;
    m_cache.erase(cached);
    m_cacheOrder.erase(std::find(m_cacheOrder.begin(), m_cacheOrder.end(), name));
    return surface;
}

std::shared_ptr<ISurface> CSurfaceManager::EnterBound(const std::string& name, std::shared_ptr<ISurface> surface) {
    // If another bind entered the name while this one decoded, the fresh surface is discarded when
    // it goes out of scope.
    if (const auto bound = m_bound.find(name); bound != m_bound.end()) {
        ++m_bindings[bound->second.get()].count;
        return bound->second;
    }
    // A cached copy of the name, released meanwhile, is dropped so the name is held once and its
    // bytes are not counted twice.
    DropCachedLocked(name);
    const int64_t bytes = surface->GetByteSize();
    m_bindings[surface.get()] = SBinding{name, 1, bytes};
    m_bound[name] = surface;
    m_totalBytes += bytes;
    return surface;
}

std::shared_ptr<ISurface> CSurfaceManager::LoadNow(const std::string& name) const {
    std::shared_ptr<ISurface> surface = m_renderer ? m_renderer->CreateSurface() : nullptr;
    CImageMetadata metadata;
    // A true result from Load means failure, as with Create; the metadata is not used.
    if (!surface || !m_loaders || m_loaders->Load(*surface, name, metadata)) {
        return nullptr;
    }
    return surface;
}

void CSurfaceManager::Unbind(const std::string& name) {
    std::lock_guard lock(m_mutex);
    RemoveFromQueueLocked(name);
    if (const auto bound = m_bound.find(name); bound != m_bound.end()) {
        ReleaseLocked(bound->second.get());
    }
}

void CSurfaceManager::Release(const ISurface* surface) {
    std::lock_guard lock(m_mutex);
    ReleaseLocked(surface);
}

void CSurfaceManager::ReleaseLocked(const ISurface* surface) {
    const auto binding = m_bindings.find(surface);
    // Surfaces not bound here find no entry; others return here until their count reaches 0.
    if (binding == m_bindings.end() || --binding->second.count > 0) {
        return;
    }
    const std::string name = std::move(binding->second.name);
    const int64_t bytes = binding->second.bytes;
    m_bindings.erase(binding);
    const auto bound = m_bound.find(name);
    std::shared_ptr<ISurface> owned = std::move(bound->second);
    m_bound.erase(bound);
    // Compared while this surface still counts: with limit 100 and total 120, a released 30-byte
    // surface is forgotten and the total becomes 90.
    if (m_totalBytes > m_cacheLimit) {
        m_totalBytes -= bytes;
        return;
    }
    // Otherwise it joins the cache as the newest entry, its bytes still in the total.
    m_cache[name] = SCached{std::move(owned), bytes};
    m_cacheOrder.push_back(name);
}

void CSurfaceManager::DropFromCache(const std::string& name) {
    std::lock_guard lock(m_mutex);
    DropCachedLocked(name);
}

void CSurfaceManager::DropFromCache(const ISurface* surface) {
    std::lock_guard lock(m_mutex);
    const auto cached = std::find_if(m_cache.begin(), m_cache.end(),
                                     [surface](const auto& entry) { return entry.second.surface.get() == surface; });
    if (cached != m_cache.end()) {
        // The key is copied because DropCachedLocked erases the entry it would refer to and uses
        // the name afterwards.
        DropCachedLocked(std::string(cached->first));
    }
}

void CSurfaceManager::DropCachedLocked(const std::string& name) {
    const auto cached = m_cache.find(name);
    if (cached == m_cache.end()) {
        return;
    }
    m_totalBytes -= cached->second.bytes;
    m_cache.erase(cached);
    m_cacheOrder.erase(std::find(m_cacheOrder.begin(), m_cacheOrder.end(), name));
}

void CSurfaceManager::ClearCache() {
    std::lock_guard lock(m_mutex);
    // Only cached bytes leave the total; bound surfaces keep theirs.
    for (const auto& [name, cached] : m_cache) {
        m_totalBytes -= cached.bytes;
    }
    m_cache.clear();
    m_cacheOrder.clear();
}

void CSurfaceManager::Evict() {
    std::lock_guard lock(m_mutex);
    EvictLocked();
}

void CSurfaceManager::EvictLocked() {
    while (m_totalBytes > m_cacheLimit && !m_cacheOrder.empty()) {
        // The front is the earliest release, so the longest-unused surface goes first; the name is
        // copied because its entry is erased.
        DropCachedLocked(std::string(m_cacheOrder.front()));
    }
}

bool CSurfaceManager::IsQueued(const std::string& name) const {
    std::lock_guard lock(m_mutex);
    return std::find(m_queue.begin(), m_queue.end(), name) != m_queue.end();
}

bool CSurfaceManager::IsLoading() const {
    std::lock_guard lock(m_mutex);
    return !m_queue.empty();
}

int CSurfaceManager::GetBindCount(const ISurface* surface) const {
    std::lock_guard lock(m_mutex);
    const auto binding = m_bindings.find(surface);
    return binding == m_bindings.end() ? 0 : binding->second.count;
}

CSurfaceManager::CSurfaceMap CSurfaceManager::GetBoundMap() const {
    std::lock_guard lock(m_mutex);
    // The copy is ordered by name, and its shared pointers keep the surfaces alive after the lock
    // is released.
    return CSurfaceMap(m_bound.begin(), m_bound.end());
}

CSurfaceManager::CSurfaceMap CSurfaceManager::GetCacheMap() const {
    std::lock_guard lock(m_mutex);
    CSurfaceMap copy;
    for (const auto& [name, cached] : m_cache) {
        copy.emplace(name, cached.surface);
    }
    return copy;
}

int CSurfaceManager::GetWaitingBinds() const {
    std::lock_guard lock(m_mutex);
    // Counts synchronous binds blocked while the thread decodes their name.
    return m_waitingBinds;
}

int64_t CSurfaceManager::GetTotalBytes() const {
    std::lock_guard lock(m_mutex);
    return m_totalBytes;
}

}  // namespace korvane
