#pragma once
// One face decision per photo for every render size. Faces are found once on the photo's mask
// source (the neutral picture with the recipe's frame aspect or crop, at most 1024 pixels
// long; the vision service enlarges a smaller one itself) and kept, in units of that
// picture, keyed by photo, frame aspect and crop (normalised), as the local masks are. Every
// render of the photo (drafts, look previews, thumbnails, the editor, the export) then sees
// the same faces mapped onto its own extent, and seeds its person and foreground masks from
// them, so depth of field and the studio looks make the same decision at every size.
//
// Rules:
// - A key is decided at most once at a time; callers arriving meanwhile wait for that build
//   (InFlightBuilds). A build whose own stop token is stopped stores nothing.
// - A mask source that cannot be made is not a decision: `decide` gives nothing, nothing is
//   kept, and the caller looks at its own picture instead; the next render tries again.
// - At most `kCachedDecisions` keys are kept, least recently used first out; `purge` empties.
// Safe on any number of render threads at once.
#include "model/CropBox.hpp"
#include "model/FrameAspect.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/concurrency/InFlightBuilds.hpp"
#include "platform/concurrency/LruCache.hpp"
#include "platform/vision/VisionService.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace quorvel {

class FaceDecisions {
public:
    struct Key {
        Uuid photo;
        FrameAspect aspect = FrameAspect::native;
        std::optional<CropBox> crop;  // normalised by CropBox::clamped
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    // Faces with bounds and eye points in units of the picture they were found on: 0...1
    // across and 0...1 up.
    using UnitFaces = std::vector<VisionFace>;

    static constexpr std::size_t kCachedDecisions = 64;

    explicit FaceDecisions(std::shared_ptr<const VisionService> vision);

    static Key key(const Uuid& photo, FrameAspect aspect, const std::optional<CropBox>& crop);
    // The kept decision, or one made now on `source()`; nothing when the source throws
    // anything but TaskCancelled (which passes through).
    std::optional<UnitFaces> decide(const Key& key, const std::function<Image()>& source,
                                    std::stop_token stop = {}) const;
    std::optional<UnitFaces> cached(const Key& key) const { return cache_.find(key); }
    void purge() const { cache_.clear(); }

    // `faces` (in `extent`'s coordinates) in units of it, and back.
    static UnitFaces toUnits(const std::vector<VisionFace>& faces, const Rect& extent);
    static std::vector<VisionFace> mapped(const UnitFaces& faces, const Rect& extent);

    const std::shared_ptr<const VisionService>& vision() const { return vision_; }

private:
    std::shared_ptr<const VisionService> vision_;
    mutable LruCache<Key, UnitFaces, KeyHash> cache_{kCachedDecisions};
    mutable InFlightBuilds<Key, std::optional<UnitFaces>, KeyHash> inFlight_;
};

// A vision service that answers with one photo's decided faces: `faces` gives them mapped
// onto the input's extent, and the masks are seeded from them. Everything else is the
// underlying service's.
class DecidedFacesVision final : public VisionService {
public:
    DecidedFacesVision(const VisionService& vision, FaceDecisions::UnitFaces faces)
        : vision_(vision), faces_(std::move(faces)) {}

    std::vector<VisionFace> faces(const Image& image) const override;
    std::optional<Image> personMask(const Image& image, MaskQuality quality) const override;
    std::optional<Image> foregroundMask(const Image& image) const override;

private:
    const VisionService& vision_;
    FaceDecisions::UnitFaces faces_;
};

}  // namespace quorvel
