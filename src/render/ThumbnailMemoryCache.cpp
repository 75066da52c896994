/*
 * Converts decoded images to 8-bit pictures and keeps them in two tiers, each paired with a map of
 * the versions they were stored at. A lookup has to pass the version map before it reaches the
 * tier. Work on other threads holds the shared lifeline instead of the cache, and the destructor
 * cuts that link under the lifeline's mutex.
 */
#include "render/ThumbnailMemoryCache.hpp"

#include "platform/base/Check.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/imaging/Color.hpp"
#include "platform/imaging/Image.hpp"

#include <utility>

namespace quorvel {

ThumbnailPicture thumbnailPicture(const Image& image) {
    auto picture = std::make_shared<Bitmap>();
    // An empty image gives a non-null picture without pixels, so a caller that tests for null has
    // to check for emptiness first.
    if (image.isEmpty()) return picture;
    picture->width = image.width();
    picture->height = image.height();
    picture->rgba.resize(ThumbnailMemoryCache::cost(*picture));
    imaging::srgbEncoded(image).toInterleaved8(picture->rgba.data(), std::size_t(picture->width) * 4, 4);
    return picture;
}

ThumbnailMemoryCache::ThumbnailMemoryCache(MainExecutor& executor) : executor_(executor), gate_(executor) {
    lifeline_->cache_ = this;
}

void ThumbnailMemoryCache::Lifeline::post(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    // Posting under the lock keeps the cache, and with it the executor reference, valid until the
    // post is done.
    if (cache_ != nullptr) cache_->executor().post(std::move(job));
}

ThumbnailMemoryCache::~ThumbnailMemoryCache() {
    std::lock_guard lock(lifeline_->mutex_);
    lifeline_->cache_ = nullptr;
}

ThumbnailMemoryCache& ThumbnailMemoryCache::shared(MainExecutor& executor) {
    static ThumbnailMemoryCache* const cache = new ThumbnailMemoryCache(executor);  // lives for the process
    QUORVEL_CHECK(&cache->executor_ == &executor);
    return *cache;
}

ThumbnailPicture ThumbnailMemoryCache::image(const Uuid& id, int version, bool highRes) const {
    QUORVEL_CHECK(executor_.isCurrent());
    const auto& map = highRes ? highResVersions_ : gridVersions_;
    const auto stored = map.find(id);
    if (stored == map.end() || stored->second != version) return nullptr;
    // The version can match although the tier has dropped the picture; that is a miss too.
    return tier(highRes).find(id.text()).value_or(nullptr);
}

void ThumbnailMemoryCache::store(const Uuid& id, int version, bool highRes, ThumbnailPicture picture) {
    QUORVEL_CHECK(executor_.isCurrent());
    if (!picture) return;
    const std::size_t bytes = cost(*picture);
    tier(highRes).insert(id.text(), std::move(picture), bytes);
    versions(highRes)[id] = version;
}

void ThumbnailMemoryCache::clear() {
    QUORVEL_CHECK(executor_.isCurrent());
    gridCache_.clear();
    highResCache_.clear();
    gridVersions_.clear();
    highResVersions_.clear();
}

}  // namespace quorvel
