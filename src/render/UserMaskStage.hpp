#pragma once
// The last stage of the develop pipeline: a recipe's local masks, each giving part of the
// picture (subject, sky, background, people, or a linear gradient) its own exposure,
// temperature, saturation and clarity.
//
// Automatic masks are computed on the mask source (a neutral render of the photo with its
// frame aspect or crop, at most 1024 pixels long) and kept in a cache of 24, least recently
// used first out, keyed by photo, frame aspect, crop (normalised) and kind; an entry may hold
// "no usable mask". A key is built at most once at a time: later callers wait for the
// running build (InFlightBuilds). A build whose own task was cancelled stores nothing; its
// error reaches only waiters that are cancelled too, and every other waiter starts over and
// builds the mask itself. A real error (the source provider failing) reaches every waiter
// unchanged; nothing is cached, so the next render tries again.
//
// The cache and the in-flight builds are guarded by their own locks; vision, the provider and
// pixel work run outside them. One stage serves every render thread of the process.
#include "model/CropBox.hpp"
#include "model/FrameAspect.hpp"
#include "model/UserMask.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/concurrency/InFlightBuilds.hpp"
#include "platform/concurrency/LruCache.hpp"
#include "platform/imaging/Color.hpp"
#include "platform/vision/VisionService.hpp"
#include "render/FaceDecisions.hpp"
#include "render/LookRenderer.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>

namespace quorvel {

class UserMaskStage final : public LocalMaskStage {
public:
    struct Key {
        Uuid photo;
        FrameAspect aspect = FrameAspect::native;
        std::optional<CropBox> crop;  // normalised by CropBox::clamped
        UserMaskKind kind = UserMaskKind::subject;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    // Builds the mask source; may throw (its error fails the build).
    using SourceProvider = std::function<Image()>;
    // A cache lookup: nothing on a miss, else the entry (a mask, or no usable mask).
    using Entry = std::optional<Image>;

    static constexpr std::size_t kCachedMasks = 24;
    static constexpr double kSourceLongSide = 1024;

    // `vision` is never null (LookRenderer::makeProduction stands in a blind one). With face
    // decisions (shared with the portrait steps), the people and foreground masks are seeded
    // from the photo's one decision; without, from the faces found on the mask source.
    explicit UserMaskStage(std::shared_ptr<const VisionService> vision,
                           std::shared_ptr<const FaceDecisions> decisions = nullptr);

    // For each mask in order: skipped when its four values are 0; a cancelled `stop` throws
    // TaskCancelled; the mask image is the gradient over the image's extent, or the cached
    // or built automatic mask stretched onto it (no usable mask: skipped); the adjusted copy
    // (exposure, then white balance, then saturation and clarity) is blended over the
    // running result through the mask. Throws the provider's error.
    Image apply(const Image& image, std::span<const UserMask> masks, const Uuid& photo, FrameAspect aspect,
                const std::optional<CropBox>& crop, const SourceProvider& source, std::stop_token stop = {}) const;
    // The pipeline's call; renders carry no stop token, so they are never cancelled here.
    Image apply(const Image& image, std::span<const UserMask> masks, const CapturedPhoto& photo,
                const LookRecipe& recipe, const std::function<Image()>& maskSource) const override;

    // The key of a mask of a recipe's geometry (the crop normalised).
    static Key key(const Uuid& photo, FrameAspect aspect, const std::optional<CropBox>& crop, UserMaskKind kind);
    // Marks a hit as most recently used.
    std::optional<Entry> cachedMask(const Key& key) const;
    // The cached entry, the result of a running build of the key, or a new build.
    Entry buildMask(const Key& key, const SourceProvider& source, std::stop_token stop = {}) const;
    // The mask of one kind on a source image (using the cache for the subject mask it needs),
    // accepted when its mean is above 0.0001, quantised to 8 bits, and stored.
    Entry segmentationMask(UserMaskKind kind, const Image& source, const Uuid& photo, FrameAspect aspect,
                           const std::optional<CropBox>& crop) const;
    void store(const Key& key, Entry entry) const;
    // Empties the cache (builds in progress still store their result when they finish).
    void purge() const override;
    std::size_t cachedCount() const;
    // Callers waiting for another caller's build right now (tests and diagnostics).
    std::size_t waitingForBuilds() const { return inFlight_.waiting(); }

    // The sky cube through the source's working-space values, times the top-down gradient,
    // blurred by 2 pixels.
    static Image skyMask(const Image& source);
    // White at `start`, black at `end` (fractions, y from the top edge) over `rect`; black
    // when the two are less than a pixel apart.
    static Image linearGradientMask(const UserMask& mask, const Rect& rect);
    // 16^3 entries: max(blue sky, bright neutral) per grid colour; built once per process.
    static const imaging::ColorCube& skyCube();

    // Test seam: called by a builder on its own thread just before it checks for
    // cancellation and runs the source provider.
    std::function<void()> willRunSource;

private:
    std::shared_ptr<const VisionService> vision_;
    std::shared_ptr<const FaceDecisions> decisions_;
    mutable LruCache<Key, Entry, KeyHash> cache_{kCachedMasks};
    mutable InFlightBuilds<Key, Entry, KeyHash> inFlight_;
};

}  // namespace quorvel
