// CSurfaceManager: sharing, cache accounting and eviction, the loader thread and its queue.
#include "gfx/surface_manager.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

#include "fs/file_name.h"
#include "fs/temp_dir.h"
#include "gfx/data/image_fixtures.h"
#include "gfx/software_renderer.h"

namespace korvane {
namespace {

// Files "<name>.img" hold the width of a one-row 32-bit image as decimal
// text (so its byte size is 4 × width); other text fails. Decodes are
// counted per base name, and the decode of a held name waits until Open.
class CGatedLoader final : public IImageLoader {
public:
    // The manager only hands this loader files whose extension is in this list.
    const std::vector<std::string>& GetExtensions() const override { return m_extensions; }
    // Returns true on failure, like Create. The decode is counted and waiters are woken before the
    // hold is checked, so WaitStarted can see a decode that is still blocked. std::atoi on
    // "broken" gives 0, which fails; any other width fails only if Create does.
    bool Load(ISurface& surface, CFile& file, CImageMetadata&) override {
        std::string bytes;
        ReadWholeFile(file, bytes);
        const std::string name = CFileName(file.GetPath()).GetBaseName();
        std::unique_lock lock(m_mutex);
        ++m_decodes[name];
        m_changed.notify_all();
        // Waiting releases the mutex, which lets Open take it and clear the hold.
        m_changed.wait(lock, [&] { return m_held != name; });
        const int width = std::atoi(bytes.c_str());
        return width <= 0 || surface.Create(width, 1, ISurface::kPixelBits32Alpha, 0);
    }
    // Only one name can be held at a time. A hold must be set before its decode starts, since no
    // decode is woken here.
    void Hold(const std::string& name) {
        std::lock_guard lock(m_mutex);
        m_held = name;
    }
    // Wakes every blocked Load, and any WaitStarted waiter as well.
    void Open() {
        std::lock_guard lock(m_mutex);
        m_held.clear();
        m_changed.notify_all();
    }
    // Blocks until the decode of `name` has begun.
    void WaitStarted(const std::string& name) {
        std::unique_lock lock(m_mutex);
        // operator[] inserts a zero count for a name not yet seen; this is harmless because it
        // runs under the lock.
        m_changed.wait(lock, [&] { return m_decodes[name] > 0; });
    }
    int Decodes(const std::string& name) {
        std::lock_guard lock(m_mutex);
        return m_decodes[name];
    }

private:
    std::vector<std::string> m_extensions = {"img"};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Counts are keyed by base name, without folder or extension.
    std::map<std::string, int> m_decodes;
    std::string m_held;
};

// A folder of .img files and a manager reading it.
class CManagerFixture {
public:
    explicit CManagerFixture(int64_t cacheLimit) {
        auto loaders = std::make_shared<CImageLoaders>(std::make_shared<CFileFactory>());
        loaders->Add(m_loader);
        // The manager gets a new, uninitialised software renderer and loaders holding only the
        // gated loader.
        m_manager = std::make_unique<CSurfaceManager>(std::make_shared<CSoftwareRenderer>(), loaders, cacheLimit);
    }
    // An image of `bytes` bytes (a multiple of 4) named `name`.
    std::string Image(const std::string& name, int bytes) {
        // The file holds bytes / 4 as text: 100 bytes becomes "25", which decodes to a 25×1 image
        // of 100 bytes.
        m_dir.Write(name + ".img", std::to_string(bytes / 4));
        // The returned string is the key the manager is asked for, and the key that appears in its
        // maps.
        return m_dir.Engine(name);
    }
    std::string Broken(const std::string& name) {
        // "broken" parses as 0, so every decode of it fails.
        m_dir.Write(name + ".img", "broken");
        return m_dir.Engine(name);
    }
    CSurfaceManager& Manager() { return *m_manager; }
    CGatedLoader& Loader() { return *m_loader; }

private:
    CTempDir m_dir;
    std::shared_ptr<CGatedLoader> m_loader = std::make_shared<CGatedLoader>();
    // Members are destroyed in reverse order, so the manager and its thread go first, while the
    // loader and folder still exist.
    std::unique_ptr<CSurfaceManager> m_manager;
};

// Base names come out in the map's own iteration order, and the expectations compare against that
// order.
std::vector<std::string> Names(const CSurfaceManager::CSurfaceMap& map) {
    std::vector<std::string> names;
    for (const auto& [name, surface] : map) names.push_back(CFileName(name).GetBaseName());
    return names;
}

using CNames = std::vector<std::string>;

TEST(CSurfaceManager, SharesOneSurfacePerNameAndCachesItAfterTheLastRelease) {
    CManagerFixture f(1000);
    CSurfaceManager& m = f.Manager();
    const std::string a = f.Image("a", 100);
    // Get binds once, decoding on the calling thread.
    const std::shared_ptr<ISurface> first = m.Get(a);
    ASSERT_NE(first, nullptr);
    // A second bind of the same name returns the same surface and counts twice.
    EXPECT_EQ(m.Bind(a, false), first);
    EXPECT_EQ(m.GetBindCount(first.get()), 2);
    EXPECT_EQ(m.GetTotalBytes(), 100);
    m.Release(first.get());
    EXPECT_EQ(Names(m.GetBoundMap()), CNames{"a"});
    // The last release moves the surface to the cache, and its bytes stay counted.
    m.Release(first.get());
    EXPECT_EQ(m.GetBindCount(first.get()), 0);
    EXPECT_EQ(Names(m.GetBoundMap()), CNames{});
    EXPECT_EQ(Names(m.GetCacheMap()), CNames{"a"});
    EXPECT_EQ(m.GetTotalBytes(), 100);
    // Taking it back from the cache needs no decode, as the count of 1 below confirms.
    EXPECT_EQ(m.Get(a), first) << "taken back from the cache";
    EXPECT_EQ(m.GetBindCount(first.get()), 1);
    EXPECT_EQ(Names(m.GetCacheMap()), CNames{});
    EXPECT_EQ(m.GetTotalBytes(), 100);
    EXPECT_EQ(f.Loader().Decodes("a"), 1);
}

TEST(CSurfaceManager, ReleasedImagesAreForgottenWhileOverTheLimit) {
    // The limit of 60 bytes is below the 100-byte image, so releasing it cannot keep it.
    CManagerFixture f(60);
    CSurfaceManager& m = f.Manager();
    const std::shared_ptr<ISurface> big = m.Get(f.Image("big", 100));
    ASSERT_NE(big, nullptr);
    // 100 > 60: the surface is forgotten at once, and its bytes are given back.
    m.Release(big.get());
    EXPECT_EQ(Names(m.GetCacheMap()), CNames{});
    EXPECT_EQ(m.GetTotalBytes(), 0);
    // Two small ones: the first released while both are held (120 > 60)
    // is forgotten; the second, released at 40, is cached.
    const std::shared_ptr<ISurface> x = m.Get(f.Image("x", 80));
    const std::shared_ptr<ISurface> y = m.Get(f.Image("y", 40));
    m.Release(x.get());
    EXPECT_EQ(m.GetTotalBytes(), 40);
    // At the release the total is 40, within 60, so "y" stays cached.
    m.Release(y.get());
    EXPECT_EQ(Names(m.GetCacheMap()), CNames{"y"});
    EXPECT_EQ(m.GetTotalBytes(), 40);
}

TEST(CSurfaceManager, EvictsTheOldestReleasedFirstAndNeverABoundOne) {
    CManagerFixture f(200);
    CSurfaceManager& m = f.Manager();
    const std::string a = f.Image("a", 100), b = f.Image("b", 100), c = f.Image("c", 100), d = f.Image("d", 100);
    // Released a then b, so "a" is the oldest in the cache.
    const auto sa = m.Get(a), sb = m.Get(b);
    m.Release(sa.get());
    m.Release(sb.get());
    EXPECT_EQ(Names(m.GetCacheMap()), (CNames{"a", "b"}));
    ASSERT_NE(m.Get(c), nullptr);  // 200 is not over the limit: nothing evicted
    EXPECT_EQ(m.GetTotalBytes(), 300);
    ASSERT_NE(m.Get(d), nullptr);  // 300 is: "a" goes
    EXPECT_EQ(Names(m.GetCacheMap()), CNames{"b"});
    EXPECT_EQ(m.GetTotalBytes(), 300);
    ASSERT_NE(m.Get(a), nullptr);  // "b" goes, "a" is decoded again
    EXPECT_EQ(Names(m.GetCacheMap()), CNames{});
    EXPECT_EQ(Names(m.GetBoundMap()), (CNames{"a", "c", "d"}));
    // With nothing cached, Evict has nothing it may remove.
    m.Evict();
    EXPECT_EQ(m.GetTotalBytes(), 300) << "bound surfaces stay above the limit";
    // "a" was decoded twice because its first surface was evicted.
    EXPECT_EQ(f.Loader().Decodes("a"), 2);
    EXPECT_EQ(f.Loader().Decodes("b"), 1);
}

TEST(CSurfaceManager, UnbindReleasesByNameAndStrangersAreIgnored) {
    CManagerFixture f(1000);
    CSurfaceManager& m = f.Manager();
    const std::string a = f.Image("a", 40);
    const auto surface = m.Get(a);
    // A second Get raises the bind count to 2, and the Unbind below takes it back to 1.
    m.Get(a);
    m.Unbind(a);
    EXPECT_EQ(m.GetBindCount(surface.get()), 1);
    CSurface stranger;
    // A surface the manager never gave out, and null, are both ignored.
    m.Release(&stranger);
    m.Release(nullptr);
    // The file exists, but a name that was never bound is ignored.
    m.Unbind(f.Image("never bound", 40));
    EXPECT_EQ(m.GetBindCount(surface.get()), 1);
    // Dropping the last bind by name caches the surface, just as Release does.
    m.Unbind(a);
    EXPECT_EQ(Names(m.GetCacheMap()), CNames{"a"});
    m.Unbind(a);  // already cached: nothing happens
    EXPECT_EQ(Names(m.GetCacheMap()), CNames{"a"});
    EXPECT_EQ(m.GetTotalBytes(), 40);
}

TEST(CSurfaceManager, DroppingCachedSurfacesGivesBackTheirBytes) {
    CManagerFixture f(1000);
    CSurfaceManager& m = f.Manager();
    std::shared_ptr<ISurface> surfaces[4];
    const char* names[4] = {"a", "b", "c", "bound"};
    // Sizes 40, 80, 120 and 160; only "bound" stays held after the releases below.
    for (int i = 0; i < 4; ++i) surfaces[i] = m.Get(f.Image(names[i], 40 * (i + 1)));
    for (int i = 0; i < 3; ++i) m.Release(surfaces[i].get());
    EXPECT_EQ(m.GetTotalBytes(), 40 + 80 + 120 + 160);
    // Rewriting "a" yields the same key, so the cached "a" is dropped by name.
    m.DropFromCache(f.Image("a", 40));
    EXPECT_EQ(m.GetTotalBytes(), 80 + 120 + 160);
    // Dropping by pointer gives back the 80 bytes of "b".
    m.DropFromCache(surfaces[1].get());
    m.DropFromCache(surfaces[3].get());  // bound, not cached: stays
    EXPECT_EQ(m.GetTotalBytes(), 120 + 160);
    // ClearCache removes every cached surface; the bound one and its 160 bytes stay.
    m.ClearCache();
    EXPECT_EQ(m.GetTotalBytes(), 160);
    EXPECT_EQ(Names(m.GetBoundMap()), CNames{"bound"});
}

TEST(CSurfaceManager, KeepsNothingForANameThatFails) {
    CManagerFixture f(1000);
    CSurfaceManager& m = f.Manager();
    const std::string broken = f.Broken("broken");
    // No failure is remembered, so each request of the broken name decodes it again.
    EXPECT_EQ(m.Get(broken), nullptr);
    EXPECT_EQ(m.Get(broken), nullptr);
    // The suffix gives a path with no file behind it.
    EXPECT_EQ(m.Get(f.Image("missing", 4) + "-not-there"), nullptr);
    // The asynchronous bind returns null and queues the decode; WaitIdle lets it finish, which
    // makes 3 decodes in all.
    EXPECT_EQ(m.Bind(broken, true), nullptr);
    m.WaitIdle();
    EXPECT_EQ(f.Loader().Decodes("broken"), 3);
    EXPECT_TRUE(m.GetBoundMap().empty());
    EXPECT_TRUE(m.GetCacheMap().empty());
    EXPECT_EQ(m.GetTotalBytes(), 0);
}

TEST(CSurfaceManager, TheThreadDecodesAnAsynchronousBindOnce) {
    CManagerFixture f(1000);
    CSurfaceManager& m = f.Manager();
    const std::string a = f.Image("a", 40);
    f.Loader().Hold("a");
    // The decode of "a" blocks on the hold, and an asynchronous bind returns null until the
    // surface is there.
    EXPECT_EQ(m.Bind(a, true), nullptr);
    EXPECT_EQ(m.Bind(a, true), nullptr) << "already on its way";
    EXPECT_TRUE(m.IsQueued(a));
    // The thread is still inside the held decode.
    EXPECT_TRUE(m.IsLoading());
    f.Loader().Open();
    m.WaitIdle();
    EXPECT_FALSE(m.IsLoading());
    EXPECT_FALSE(m.IsQueued(a));
    const auto bound = m.GetBoundMap();
    ASSERT_EQ(Names(bound), CNames{"a"});
    // Two asynchronous binds of the same name left only one bind.
    EXPECT_EQ(m.GetBindCount(bound.begin()->second.get()), 1);
    // Get reuses the loaded surface without a second decode.
    EXPECT_EQ(m.Get(a), bound.begin()->second);
    EXPECT_EQ(m.GetBindCount(bound.begin()->second.get()), 2);
    EXPECT_EQ(f.Loader().Decodes("a"), 1);
    EXPECT_EQ(m.GetTotalBytes(), 40);
}

TEST(CSurfaceManager, ASynchronousBindWaitsForTheDecodeInProgress) {
    CManagerFixture f(1000);
    CSurfaceManager& m = f.Manager();
    const std::string a = f.Image("a", 40);
    f.Loader().Hold("a");
    m.Bind(a, true);
    // The thread is inside the decode of "a" before the synchronous Get starts.
    f.Loader().WaitStarted("a");
    std::shared_ptr<ISurface> result;
    std::thread binder([&] { result = m.Get(a); });
    // Spins until the Get is registered as waiting, so Open comes only after it is blocked on the
    // decode in progress.
    while (m.GetWaitingBinds() == 0) {
        std::this_thread::yield();
    }
    f.Loader().Open();
    binder.join();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(m.GetBoundMap().at(a), result);
    // Two binds: the queued asynchronous one and the Get, sharing the single decode.
    EXPECT_EQ(m.GetBindCount(result.get()), 2);
    EXPECT_EQ(f.Loader().Decodes("a"), 1);
}

TEST(CSurfaceManager, ASynchronousBindOfANameStillQueuedLoadsItAtOnce) {
    CManagerFixture f(1000);
    CSurfaceManager& m = f.Manager();
    const std::string a = f.Image("a", 40), b = f.Image("b", 80);
    f.Loader().Hold("a");
    m.Bind(a, true);
    // The thread is busy with "a", so "b" stays in the queue.
    f.Loader().WaitStarted("a");
    m.Bind(b, true);
    const auto sb = m.Get(b);  // does not wait for "a"
    ASSERT_NE(sb, nullptr);
    // Get took "b" off the queue and decoded it itself.
    EXPECT_FALSE(m.IsQueued(b));
    f.Loader().Open();
    m.WaitIdle();
    // The queued bind and the Get together leave a single bind.
    EXPECT_EQ(m.GetBindCount(sb.get()), 1);
    EXPECT_EQ(f.Loader().Decodes("b"), 1);
    // 40 for "a", bound by the thread after Open, plus 80 for "b".
    EXPECT_EQ(m.GetTotalBytes(), 120);
}

TEST(CSurfaceManager, ClearingTheQueueDuringADecodeDiscardsItsResult) {
    CManagerFixture f(1000);
    CSurfaceManager& m = f.Manager();
    const std::string a = f.Image("a", 40), b = f.Image("b", 80), c = f.Image("c", 120);
    f.Loader().Hold("a");
    m.Bind(a, true);
    m.Bind(c, true);
    f.Loader().WaitStarted("a");
    // Empties the queue, which holds "c", and marks the held decode of "a" to be discarded;
    // IsLoading is already false while the thread sits in that decode.
    m.ClearLoadQueue();
    EXPECT_FALSE(m.IsLoading());
    m.Bind(b, true);  // queued behind the decode of "a", so done after it
    f.Loader().Open();
    m.WaitIdle();
    // The result for "a" was thrown away, and "c" was never decoded.
    EXPECT_EQ(Names(m.GetBoundMap()), CNames{"b"});
    EXPECT_EQ(m.GetTotalBytes(), 80);
    EXPECT_EQ(f.Loader().Decodes("c"), 0);
    ASSERT_NE(m.Get(a), nullptr);
    // Nothing was kept for "a", so Get decodes it a second time.
    EXPECT_EQ(f.Loader().Decodes("a"), 2);
}

TEST(CSurfaceManager, UnbindTakesANameOffTheQueue) {
    CManagerFixture f(1000);
    CSurfaceManager& m = f.Manager();
    const std::string a = f.Image("a", 40), b = f.Image("b", 80);
    f.Loader().Hold("a");
    m.Bind(a, true);
    m.Bind(b, true);
    f.Loader().WaitStarted("a");
    // "b" is still queued, so unbinding it just removes it.
    m.Unbind(b);
    EXPECT_FALSE(m.IsQueued(b));
    m.Unbind(a);  // the one being decoded: its result is dropped
    f.Loader().Open();
    m.WaitIdle();
    m.Bind(f.Image("z", 4), true);  // a marker behind "a": once it is done, "a" was handled
    m.WaitIdle();
    // Only the marker is bound: the dropped result for "a" was never bound.
    EXPECT_EQ(Names(m.GetBoundMap()), CNames{"z"});
    EXPECT_EQ(f.Loader().Decodes("b"), 0);
}

TEST(CSurfaceManager, StopsCleanlyWithWorkQueued) {
    CManagerFixture f(1000);
    std::vector<std::string> names;
    for (int i = 0; i < 50; ++i) names.push_back(f.Image("n" + std::to_string(i), 4 * (i + 1)));
    // Fifty asynchronous binds; most may still be queued when the fixture is destroyed at the end
    // of the scope.
    for (const std::string& name : names) f.Manager().Bind(name, true);
    // Destroying the fixture joins the thread, whatever it has left to do.
}

TEST(CSurfaceManager, DecodesRealImagesThroughTheLoaders) {
    CTempDir dir;
    // A 3×2 PNG whose pixel is 0x80000000 | (x × 16 + y), so (2, 1) gives 0x80000021.
    dir.Write("pic.png", fixtures::EncodeRgbaPng(3, 2, [](int x, int y) { return 0x80000000u | uint32_t(x * 16 + y); }));
    CSurfaceManager m(std::make_shared<CSoftwareRenderer>(),
                      std::make_shared<CImageLoaders>(std::make_shared<CFileFactory>()), 1 << 20);
    const auto surface = m.Get(dir.Engine("pic"));
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->GetPixelBits(), ISurface::kPixelBits32Alpha);
    EXPECT_EQ(surface->GetPixel({2, 1}), 0x80000021);
    // 3 × 2 pixels × 4 bytes = 24.
    EXPECT_EQ(m.GetTotalBytes(), 3 * 2 * 4);
}

TEST(CSurfaceManager, KeepsItsAccountsUnderConcurrentUse) {
    // The eight images total 40 + 80 + ... + 320 = 1440 bytes, far over 400, so evictions happen.
    CManagerFixture f(400);
    CSurfaceManager& m = f.Manager();
    std::vector<std::string> names;
    for (int i = 0; i < 8; ++i) names.push_back(f.Image("s" + std::to_string(i), 40 * (i + 1)));
    auto worker = [&](uint32_t seed) {
        std::mt19937 random(seed);
        std::vector<std::shared_ptr<ISurface>> held;
        for (int step = 0; step < 300; ++step) {
            const std::string& name = names[random() % names.size()];
            // Case 0 queues a bind, case 1 holds a surface from Get, and cases 2 and 3 release the
            // most recent held one.
            switch (random() % 4) {
            // The worker never releases these binds, so some surfaces may remain bound at the end.
            case 0: m.Bind(name, true); break;
            case 1:
                if (auto s = m.Get(name)) held.push_back(s);
                break;
            default:
                if (!held.empty()) {
                    m.Release(held.back().get());
                    held.pop_back();
                }
            }
        }
        // Releasing everything still held leaves only the asynchronous binds.
        for (const auto& s : held) m.Release(s.get());
    };
    std::vector<std::thread> threads;
    for (uint32_t i = 0; i < 4; ++i) threads.emplace_back(worker, i + 1);
    for (std::thread& t : threads) t.join();
    // Queued binds must finish before the maps are summed.
    m.WaitIdle();
    int64_t sum = 0;
    for (const auto& [name, surface] : m.GetBoundMap()) sum += surface->GetByteSize();
    for (const auto& [name, surface] : m.GetCacheMap()) sum += surface->GetByteSize();
    // The total must equal the bytes of the bound and cached surfaces together.
    EXPECT_EQ(m.GetTotalBytes(), sum);
    // No name may be both bound and cached.
    for (const auto& [name, surface] : m.GetCacheMap()) EXPECT_EQ(m.GetBoundMap().count(name), 0u) << name;
}

}  // namespace
}  // namespace korvane
