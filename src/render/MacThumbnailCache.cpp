/*
 * Turns images into 8-bit sRGB bitmaps and keeps them in two tiers, grid and high resolution.
 * Pictures are keyed by id alone, and a map beside each tier records the version last stored, so a
 * lookup must match both. Lookups, stores and clearing must run on the cache's executor; jobs
 * posted through the lifeline are dropped once the cache is destroyed.
 */
#include "render/MacThumbnailCache.hpp"

#include "platform/base/Check.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/imaging/Color.hpp"
#include "platform/imaging/Image.hpp"

#include <utility>

namespace quorvel {

ThumbnailPicture thumbnailPicture(const Image& image) {
    auto picture = std::make_shared<Bitmap>();
    if (image.isEmpty()) return picture;
    picture->width = image.width();
    picture->height = image.height();
    picture->rgba.resize(MacThumbnailCache::cost(*picture));
    imaging::srgbEncoded(image).toInterleaved8(picture->rgba.data(), std::size_t(picture->width) * 4, 4);
    return picture;
}

MacThumbnailCache::MacThumbnailCache(MainExecutor& executor) : executor_(executor), gate_(executor) {
    lifeline_->cache_ = this;
}

void MacThumbnailCache::Lifeline::post(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    // Posting under the lock makes the destructor wait, so the cache cannot vanish between the
    // null check and the call.
    if (cache_ != nullptr) cache_->executor().post(std::move(job));
}

MacThumbnailCache::~MacThumbnailCache() {
    std::lock_guard lock(lifeline_->mutex_);
    lifeline_->cache_ = nullptr;
}

MacThumbnailCache& MacThumbnailCache::shared(MainExecutor& executor) {
    static MacThumbnailCache* const cache = new MacThumbnailCache(executor);  // lives for the process
    // The first call fixes the executor; a later call with a different one fails here.
    QUORVEL_CHECK(&cache->executor_ == &executor);
    return *cache;
}

ThumbnailPicture MacThumbnailCache::image(const Uuid& id, int version, bool highRes) const {
    QUORVEL_CHECK(executor_.isCurrent());
    const auto& map = highRes ? highResVersions_ : gridVersions_;
    const auto stored = map.find(id);
    // With version 3 stored, asking for 2 or 4 gives null.
    if (stored == map.end() || stored->second != version) return nullptr;
    return tier(highRes).find(id.text()).value_or(nullptr);
}

void MacThumbnailCache::store(const Uuid& id, int version, bool highRes, ThumbnailPicture picture) {
    QUORVEL_CHECK(executor_.isCurrent());
    if (!picture) return;
    // Taken before the move below, which empties the pointer.
    const std::size_t bytes = cost(*picture);
    tier(highRes).insert(id.text(), std::move(picture), bytes);
    versions(highRes)[id] = version;
}

void MacThumbnailCache::clear() {
    QUORVEL_CHECK(executor_.isCurrent());
    gridCache_.clear();
    highResCache_.clear();
    gridVersions_.clear();
    highResVersions_.clear();
}

}  // namespace quorvel
