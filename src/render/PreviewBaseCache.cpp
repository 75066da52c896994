/*
 * Describes the inputs of a preview base as a key and keeps recent bases in a list with the latest
 * used in front. A key from make can be tried with get, then with largerBase for a bigger base to
 * reduce, and the result stored with put. Cache methods hold one mutex throughout, and lookups
 * return copies, so no caller keeps a reference into the list.
 */
#include "render/PreviewBaseCache.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace quorvel {

std::uint64_t PreviewBase::nextGeneration() {
    static std::atomic<std::uint64_t> last{0};
    // Incrementing before returning makes the first number 1, so 0 stays free for unnumbered
    // bases.
    return ++last;
}

DataTag DataTag::of(std::span<const std::uint8_t> bytes) {
    DataTag tag;
    tag.count = bytes.size();
    // A 40-byte buffer gives head bytes 0 to 31 and tail bytes 8 to 39; up to 32 bytes, the head
    // alone holds everything.
    const std::size_t headCount = std::min<std::size_t>(32, bytes.size());
    tag.head.assign(bytes.begin(), bytes.begin() + std::ptrdiff_t(headCount));
    if (bytes.size() >= 33) tag.tail.assign(bytes.end() - 32, bytes.end());
    return tag;
}

PreviewBaseKey PreviewBaseKey::make(const CapturedPhoto& photo, const LookRecipe& recipe, double maximumEdge) {
    PreviewBaseKey key;
    key.captureID = photo.id;
    key.originalTag = DataTag::of(photo.original());
    if (photo.ambientData) key.ambientTag = DataTag::of(*photo.ambientData);
    if (photo.processedPreviewData) key.processedTag = DataTag::of(*photo.processedPreviewData);
    key.originalExtension = photo.originalExtension;
    key.format = photo.format;
    // An exposure of 3.5 is keyed as 2.0 and NaN as 0.0, which keeps the key equal to itself.
    // Processed photos leave the field empty, so exposure changes do not alter their key.
    if (photo.format != CaptureFormat::processed)
        key.decodeExposure = std::isfinite(recipe.exposure) ? std::clamp(recipe.exposure, -2.0, 2.0) : 0.0;
    key.isNatural = recipe.look == PhotoLook::natural;
    if (recipe.adjustments) {
        key.temperature = recipe.adjustments->temperature;
        key.tint = recipe.adjustments->tint;
        key.noiseReduction = recipe.adjustments->noiseReduction;
        key.denoise = recipe.adjustments->denoise;
    }
    key.flash = recipe.flash;
    key.gel = recipe.gel;
    key.aspect = recipe.aspect;
    key.maximumEdge = maximumEdge;
    key.healSpots = recipe.healSpots;
    if (recipe.crop) key.crop = recipe.crop->clamped();
    return key;
}

bool PreviewBaseKey::sameBase(const PreviewBaseKey& other) const {
    PreviewBaseKey a = *this;
    a.maximumEdge = other.maximumEdge;
    return a == other;
}

std::optional<PreviewBase> PreviewBaseCache::get(const PreviewBaseKey& key) {
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->key == key) {
            entries_.splice(entries_.begin(), entries_, it);
            return entries_.front().base;
        }
    }
    return std::nullopt;
}

std::optional<PreviewBase> PreviewBaseCache::largerBase(const PreviewBaseKey& key) const {
    std::lock_guard lock(mutex_);
    const Entry* best = nullptr;
    for (const Entry& e : entries_) {
        // The negated comparison also skips NaN edges. For a key edge of 1000, entries at 2000 and
        // 1500 yield the 1500 one.
        if (!(e.key.maximumEdge > key.maximumEdge) || !e.key.sameBase(key)) continue;
        if (!best || e.key.maximumEdge < best->key.maximumEdge) best = &e;
    }
    if (!best) return std::nullopt;
    return best->base;
}

void PreviewBaseCache::put(const PreviewBaseKey& key, const PreviewBase& base) {
    std::lock_guard lock(mutex_);
    entries_.remove_if([&](const Entry& e) { return e.key == key; });
    entries_.push_front(Entry{key, base});
    while (entries_.size() > limit_) entries_.pop_back();
}

void PreviewBaseCache::purge() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

std::size_t PreviewBaseCache::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace quorvel
