/*
 * Remembers which faces were found for a photo under a given aspect and crop, so that renders of
 * different sizes can share one detection. decide runs the detector on the caller's picture and
 * stores the faces as fractions of its extent; mapped scales them to another image's pixels.
 * DecidedFacesVision serves such a stored set in place of detection and passes it on to the mask
 * calls.
 */
#include "render/FaceDecisions.hpp"

#include "model/HashCombine.hpp"
#include "platform/base/Check.hpp"
#include "platform/concurrency/TaskPool.hpp"

#include <string_view>

namespace quorvel {

std::size_t FaceDecisions::KeyHash::operator()(const Key& key) const {
    std::size_t seed = std::hash<Uuid>{}(key.photo);
    hashCombine(seed, std::hash<std::string_view>{}(rawValue(key.aspect)));
    // Hashing whether a crop exists keeps a missing box apart from one whose fields are all zero.
    hashCombine(seed, key.crop ? 1u : 0u);
    if (key.crop) {
        for (double v : {key.crop->x, key.crop->y, key.crop->width, key.crop->height, key.crop->angle})
            hashCombineDouble(seed, v);
        hashCombine(seed, std::size_t(key.crop->quarterTurns));
        hashCombine(seed, key.crop->flipped ? 1u : 0u);
    }
    return seed;
}

FaceDecisions::FaceDecisions(std::shared_ptr<const VisionService> vision) : vision_(std::move(vision)) {
    QUORVEL_CHECK(vision_ != nullptr);
}

// Boxes that clamp to the same values share one entry, whatever their raw numbers were.
FaceDecisions::Key FaceDecisions::key(const Uuid& photo, FrameAspect aspect, const std::optional<CropBox>& crop) {
    return Key{photo, aspect, crop ? std::optional<CropBox>(crop->clamped()) : std::nullopt};
}

std::optional<FaceDecisions::UnitFaces> FaceDecisions::decide(const Key& k, const std::function<Image()>& source,
                                                              std::stop_token stop) const {
    // Two layers of optional: an empty outer one reports a cache miss, while a hit comes back
    // wrapped.
    return inFlight_.run(
        k, stop, [&]() -> std::optional<std::optional<UnitFaces>> {
            if (std::optional<UnitFaces> hit = cache_.find(k)) return hit;
            return std::nullopt;
        },
        [&]() -> std::optional<UnitFaces> {
            throwIfCancelled(stop);
            Image picture;
            try {
                picture = source();
            } catch (const TaskCancelled&) {
                // Cancellation has to pass through; the handler below would turn it into a lack of
                // decision.
                throw;
            } catch (...) {
                // No decision; the caller looks at its own picture.
                return std::nullopt;
            }
            // Neither this exit nor a failed source inserts anything, so a later call can try
            // again. An empty face list from a real picture is stored, as finding nobody is also a
            // decision.
            if (picture.isEmpty()) return std::nullopt;
            UnitFaces faces = toUnits(vision_->faces(picture), picture.extent());
            cache_.insert(k, faces);
            return faces;
        });
}

namespace {

// With an extent starting at x 100 and 400 wide, x 300 becomes 0.5; fromUnit on an extent at 0 and
// 1000 wide makes that 500.
VisionPoint toUnit(const VisionPoint& p, const Rect& e) { return {(p.x - e.x) / e.width, (p.y - e.y) / e.height}; }
VisionPoint fromUnit(const VisionPoint& p, const Rect& e) { return {e.x + p.x * e.width, e.y + p.y * e.height}; }

}  // namespace

FaceDecisions::UnitFaces FaceDecisions::toUnits(const std::vector<VisionFace>& faces, const Rect& e) {
    UnitFaces out;
    if (e.isEmpty()) return out;
    // Works on a copy, so the fields not rescaled here carry over unchanged.
    for (VisionFace face : faces) {
        const Rect b = face.bounds;
        face.bounds = Rect{(b.x - e.x) / e.width, (b.y - e.y) / e.height, b.width / e.width, b.height / e.height};
        for (VisionPoint& p : face.leftEye) p = toUnit(p, e);
        for (VisionPoint& p : face.rightEye) p = toUnit(p, e);
        out.push_back(std::move(face));
    }
    return out;
}

// The inverse of toUnits when given the same extent. The image should show the same framing as the
// one decided on, since fractions carry over only then.
std::vector<VisionFace> FaceDecisions::mapped(const UnitFaces& faces, const Rect& e) {
    std::vector<VisionFace> out;
    for (VisionFace face : faces) {
        const Rect u = face.bounds;
        face.bounds = Rect{e.x + u.x * e.width, e.y + u.y * e.height, u.width * e.width, u.height * e.height};
        for (VisionPoint& p : face.leftEye) p = fromUnit(p, e);
        for (VisionPoint& p : face.rightEye) p = fromUnit(p, e);
        out.push_back(std::move(face));
    }
    return out;
}

std::vector<VisionFace> DecidedFacesVision::faces(const Image& image) const {
    if (image.isEmpty()) return {};
    return FaceDecisions::mapped(faces_, image.extent());
}

// Faces are mapped to this image's extent on each call, so one stored set serves images of
// different sizes.
std::optional<Image> DecidedFacesVision::personMask(const Image& image, MaskQuality quality) const {
    return vision_.personMaskWithFaces(image, quality, faces(image));
}

std::optional<Image> DecidedFacesVision::foregroundMask(const Image& image) const {
    return vision_.foregroundMaskWithFaces(image, faces(image));
}

}  // namespace quorvel
