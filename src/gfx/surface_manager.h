// CSurfaceManager: decoded images shared by name, a byte-bounded cache and a loader thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "gfx/graphics_renderer.h"
#include "gfx/image_loaders.h"

namespace korvane {

// Every image a layer shows comes from here. One surface per name is shared
// by all who bind it; after its last release it waits in the cache for
// reuse while the bytes of all surfaces held (bound and cached) stay within
// the cache limit. Names may also be queued for the loader thread, which
// decodes them in the background and binds the result once.
//
// Every operation may be called from any thread; each takes the manager's
// lock. Decoding never happens under the lock. The renderer's surface
// creation and the loaders must be usable from the loader thread.
class CSurfaceManager {
public:
    using CSurfaceMap = std::map<std::string, std::shared_ptr<ISurface>>;

    // Starts the loader thread. `cacheLimit` is in bytes of decoded pixels
    // (the ISurface byte size), the stage passes "ini.SurfaceCacheSize".
    CSurfaceManager(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<const CImageLoaders> loaders,
                    int64_t cacheLimit);
    // Stops and joins the loader thread; a decode in progress finishes first.
    virtual ~CSurfaceManager();
    CSurfaceManager(const CSurfaceManager&) = delete;
    CSurfaceManager& operator=(const CSurfaceManager&) = delete;

    // Bind(name, false).
    virtual std::shared_ptr<ISurface> Get(const std::string& name);
    // A bound name gains a bind; a cached one is bound again without
    // decoding. Otherwise, asynchronously, the name is queued (if it is not
    // yet) and the result is null: the thread binds it once, and a later
    // bind finds it. Synchronously the name is decoded now, or, when the
    // thread is decoding it at this moment, awaited. Null when the image
    // cannot be loaded; nothing is kept for a failed name.
    virtual std::shared_ptr<ISurface> Bind(const std::string& name, bool asynchronous);
    // Takes a queued name off the queue and releases a bound one.
    virtual void Unbind(const std::string& name);
    // One holder lets `surface` go. At the last release the surface is
    // cached, or forgotten when the bytes held exceed the limit. Surfaces
    // not bound here are ignored.
    virtual void Release(const ISurface* surface);
    virtual void DropFromCache(const std::string& name);
    virtual void DropFromCache(const ISurface* surface);
    virtual void ClearCache();
    // Empties the load queue; a decode in progress is finished and discarded.
    virtual void ClearLoadQueue();
    virtual bool IsQueued(const std::string& name) const;
    // Whether the load queue holds anything (the thread has work or is busy).
    virtual bool IsLoading() const;
    // 0 for surfaces not bound here.
    virtual int GetBindCount(const ISurface* surface) const;
    // Copies of the maps at the time of the call.
    virtual CSurfaceMap GetBoundMap() const;
    virtual CSurfaceMap GetCacheMap() const;
    // Drops the oldest cached surfaces while the bytes held exceed the
    // limit. Bound surfaces are never dropped, so the total may stay above.
    virtual void Evict();

    // Bytes of all surfaces held, bound and cached.
    int64_t GetTotalBytes() const;
    int64_t GetCacheLimit() const { return m_cacheLimit; }
    // Synchronous binds now waiting for the thread to finish their name.
    int GetWaitingBinds() const;
    // Blocks until the load queue is empty: every queued name has been
    // decoded (and bound) or failed or was taken off the queue.
    void WaitIdle();

private:
    struct SBinding {
        std::string name;
        int count = 0;
        int64_t bytes = 0;  // byte size when it entered, subtracted when it leaves
    };
    struct SCached {
        std::shared_ptr<ISurface> surface;
        int64_t bytes = 0;
    };

    // The loader thread's loop.
    void Run();
    // A new surface from the renderer with `name` decoded into it; null on
    // failure. Called without the lock.
    std::shared_ptr<ISurface> LoadNow(const std::string& name) const;
    // The rest take the lock as held.
    std::shared_ptr<ISurface> TakeBoundOrCached(const std::string& name);
    // Binds a freshly decoded surface (count 1) unless the name was bound
    // meanwhile, in which case that surface gains the bind.
    std::shared_ptr<ISurface> EnterBound(const std::string& name, std::shared_ptr<ISurface> surface);
    void ReleaseLocked(const ISurface* surface);
    void DropCachedLocked(const std::string& name);
    void EvictLocked();
    bool RemoveFromQueueLocked(const std::string& name);

    std::shared_ptr<IGraphicsRenderer> m_renderer;
    std::shared_ptr<const CImageLoaders> m_loaders;
    const int64_t m_cacheLimit;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;  // the thread: work queued or stop
    std::condition_variable m_done;  // waiters: an item finished or the queue changed
    bool m_stop = false;
    int m_waitingBinds = 0;
    int64_t m_totalBytes = 0;
    std::unordered_map<std::string, std::shared_ptr<ISurface>> m_bound;
    std::unordered_map<const ISurface*, SBinding> m_bindings;  // reverse map and bind counts
    std::unordered_map<std::string, SCached> m_cache;
    std::deque<std::string> m_cacheOrder;  // oldest release first
    std::deque<std::string> m_queue;       // the front is the one being decoded
    std::thread m_thread;                  // last: starts once everything above exists
};

}  // namespace korvane
