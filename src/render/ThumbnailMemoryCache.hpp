#pragma once
// The process's memory cache of decoded library thumbnails, in two tiers so a few large
// loupe pictures cannot push the grid's small ones out: requests up to 512 pixels use the
// grid tier (1500 pictures, 384 MiB), larger ones the high-resolution tier (24 pictures,
// 128 MiB). Pictures are 8-bit sRGB RGBA, so an entry costs exactly width x height x 4.
//
// Every entry carries the catalog thumbnail version it was loaded at; a lookup for another
// version misses even while the picture is still held, so a re-rendered thumbnail replaces
// the old one everywhere. The memory tiers may drop entries at any time; the version maps
// keep theirs until clear().
//
// Threading: the version maps and the gate belong to the main executor's thread (checked);
// the tiers themselves are thread-safe.
#include "platform/base/Uuid.hpp"
#include "platform/concurrency/LruCache.hpp"
#include "render/RendererEntryPoints.hpp"
#include "render/ThumbnailDecodeGate.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace quorvel {

class Image;
class MainExecutor;

using ThumbnailPicture = std::shared_ptr<const Bitmap>;

// The cached form of a decoded thumbnail: sRGB-encoded, 8 bits per component, opaque RGBA.
ThumbnailPicture thumbnailPicture(const Image& image);

class ThumbnailMemoryCache {
public:
    static constexpr int kGridMaxPixel = 512;
    static constexpr std::size_t kGridCountLimit = 1500;
    static constexpr std::size_t kGridCostLimit = std::size_t(384) << 20;
    static constexpr std::size_t kHighResCountLimit = 24;
    static constexpr std::size_t kHighResCostLimit = std::size_t(128) << 20;

    // Lets work that may outlive the cache (a decode on a pool thread) reach it only while
    // it lives. A cache owned by a model goes with the model, decodes still running or not.
    class Lifeline {
    public:
        // From any thread: posts `job` to the cache's executor if the cache still lives; the
        // cache's destructor waits for a post under way.
        void post(std::function<void()> job);
        // On the cache's own thread, where it is destroyed: the cache, or null once gone.
        ThumbnailMemoryCache* cache() const { return cache_; }

    private:
        friend class ThumbnailMemoryCache;
        std::mutex mutex_;
        ThumbnailMemoryCache* cache_ = nullptr;
    };

    explicit ThumbnailMemoryCache(MainExecutor& executor);
    ~ThumbnailMemoryCache();
    ThumbnailMemoryCache(const ThumbnailMemoryCache&) = delete;
    ThumbnailMemoryCache& operator=(const ThumbnailMemoryCache&) = delete;

    // The process's cache, made on first use on `executor`; every later call must pass the
    // same executor.
    static ThumbnailMemoryCache& shared(MainExecutor& executor);

    // Which tier a view decoding at `maxPixel` uses.
    static bool usesHighResTier(int maxPixel) { return maxPixel > kGridMaxPixel; }
    static std::size_t cost(const Bitmap& picture) { return std::size_t(picture.width) * std::size_t(picture.height) * 4; }

    // The picture of that photo in that tier, only when it was stored for exactly `version`.
    ThumbnailPicture image(const Uuid& id, int version, bool highRes) const;
    // Keeps `picture` in the tier under the photo's upper-case id text, and records the
    // version it was loaded for.
    void store(const Uuid& id, int version, bool highRes, ThumbnailPicture picture);
    // Clear Cache: empties both tiers and both version maps.
    void clear();

    ThumbnailDecodeGate& gate() { return gate_; }
    MainExecutor& executor() const { return executor_; }
    const std::shared_ptr<Lifeline>& lifeline() const { return lifeline_; }

private:
    using Tier = LruCache<std::string, ThumbnailPicture>;
    Tier& tier(bool highRes) const { return highRes ? highResCache_ : gridCache_; }
    std::unordered_map<Uuid, int>& versions(bool highRes) { return highRes ? highResVersions_ : gridVersions_; }

    MainExecutor& executor_;
    mutable Tier gridCache_{kGridCountLimit, kGridCostLimit};
    mutable Tier highResCache_{kHighResCountLimit, kHighResCostLimit};
    std::unordered_map<Uuid, int> gridVersions_;
    std::unordered_map<Uuid, int> highResVersions_;
    ThumbnailDecodeGate gate_;
    std::shared_ptr<Lifeline> lifeline_ = std::make_shared<Lifeline>();
};

}  // namespace quorvel
