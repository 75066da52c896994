/*
 * Turns a recipe's local masks into pixels: for each mask the incoming picture is adjusted as a
 * whole, then blended back through a grey mask image. Gradients are drawn directly on the
 * picture's extent, while automatic masks go from cache lookup to buildMask, which fetches and
 * shrinks the source, and on to segmentationMask, which computes, tests and stores the result. The
 * const methods share a mutable cache and a table of running builds, so one object can serve
 * several renders. An empty entry is a real answer, "no usable mask", and must not be confused
 * with a cache miss.
 */
#include "render/UserMaskStage.hpp"

#include "model/HashCombine.hpp"
#include "model/LookAdjustments.hpp"
#include "platform/base/Check.hpp"
#include "platform/codecs/ImageProperties.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "platform/imaging/Blends.hpp"
#include "platform/imaging/Filters.hpp"
#include "platform/imaging/Geometry.hpp"
#include "platform/imaging/Statistics.hpp"
#include "render/AdjustLUT.hpp"
#include "render/SceneMasks.hpp"
#include "render/StudioStage.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quorvel {

std::size_t UserMaskStage::KeyHash::operator()(const Key& key) const {
    // A mask is one kind on the photo and geometry a face decision is keyed by.
    std::size_t seed = FaceDecisions::KeyHash{}(FaceDecisions::Key{key.photo, key.aspect, key.crop});
    // Without the kind, the subject, sky, background and people masks of one photo and crop would
    // hash alike; equality would still separate them, but they would crowd one bucket.
    hashCombine(seed, std::hash<std::string_view>{}(rawValue(key.kind)));
    return seed;
}

UserMaskStage::UserMaskStage(std::shared_ptr<const VisionService> vision,
                             std::shared_ptr<const FaceDecisions> decisions)
    : vision_(std::move(vision)), decisions_(std::move(decisions)) {
    // The member is tested because the parameter has already been moved from and is null by now.
    QUORVEL_CHECK(vision_ != nullptr);
}

UserMaskStage::Key UserMaskStage::key(const Uuid& photo, FrameAspect aspect, const std::optional<CropBox>& crop,
                                      UserMaskKind kind) {
    // Clamping here lets crops that clamp to the same box share one mask. A missing crop stays
    // missing, so it never equals a key with a crop, even one covering the whole frame.
    return Key{photo, aspect, crop ? std::optional<CropBox>(crop->clamped()) : std::nullopt, kind};
}

// Two levels of optional: the outer one is empty on a miss, the inner one when the mask was
// computed before and found unusable.
std::optional<UserMaskStage::Entry> UserMaskStage::cachedMask(const Key& k) const { return cache_.find(k); }

void UserMaskStage::store(const Key& k, Entry entry) const { cache_.insert(k, std::move(entry)); }

void UserMaskStage::purge() const { cache_.clear(); }

std::size_t UserMaskStage::cachedCount() const { return cache_.count(); }

// The key must come from key(): builds are registered and looked up under `k`, but
// segmentationMask stores under a key it clamps again, so an unclamped crop would be stored where
// this lookup does not find it.
UserMaskStage::Entry UserMaskStage::buildMask(const Key& k, const SourceProvider& source, std::stop_token stop) const {
    return inFlight_.run(
        k, stop, [&] { return cache_.find(k); },
        [&]() -> Entry {
            if (willRunSource) willRunSource();
            // Last look at the token in this build. Once the source is there, segmentationMask
            // takes no token and runs through to storing its result.
            throwIfCancelled(stop);
            Image s = source();
            // Masks are computed on at most 1024 pixels, whatever size the provider gives.
            const double side = std::max(s.width(), s.height());
            // A 4096 by 2048 source is scaled by 0.25 to 1024 by 512; a source at or below the
            // limit is kept as it is and never enlarged.
            if (side > kSourceLongSide) s = imaging::scale(s, kSourceLongSide / side, imaging::ScaleQuality::area);
            // Stored by segmentationMask before this build is unregistered, so a caller
            // arriving now finds the entry or waits for this build.
            return segmentationMask(k.kind, s, k.photo, k.aspect, k.crop);
        });
}

// Background and sky call this method again for the subject, which itself recurses no further.
// That inner call bypasses the in-flight table, so it waits for no other build, at the price that
// two threads may compute the same subject at once.
UserMaskStage::Entry UserMaskStage::segmentationMask(UserMaskKind kind, const Image& s, const Uuid& photo,
                                                     FrameAspect aspect, const std::optional<CropBox>& crop) const {
    const Key k = key(photo, aspect, crop, kind);
    if (std::optional<Entry> hit = cachedMask(k)) return *hit;
    // 2. The raw mask, seeded from the photo's face decision when there is one.
    std::shared_ptr<const VisionService> vision = vision_;
    // Background and sky need no seeding of their own, since their faces matter only through the
    // nested subject call. The source lambda hands over the image already at hand, so no second
    // render is made for the decision, and without a decision the plain vision service is used.
    if (decisions_ && (kind == UserMaskKind::subject || kind == UserMaskKind::people)) {
        if (std::optional<FaceDecisions::UnitFaces> faces =
                decisions_->decide(FaceDecisions::key(photo, aspect, crop), [&] { return s; }))
            vision = std::make_shared<DecidedFacesVision>(*vision_, std::move(*faces));
    }
    // Stays empty when nothing is detected; the empty result is stored as well, so later renders
    // do not repeat the detection.
    std::optional<Image> r;
    switch (kind) {
    case UserMaskKind::subject:
        if (std::optional<Image> f = SceneMasks::foregroundInstanceMask(*vision, s))
            r = SceneMasks::guidedRefine(*f, s, true, {});
        break;
    case UserMaskKind::people:
        if (std::optional<Image> p = StudioStage::personMask(*vision, s, MaskQuality::accurate))
            r = SceneMasks::guidedRefine(*p, s, true, {});
        break;
    case UserMaskKind::background:
        // Without a subject there is no background mask either, rather than one covering the whole
        // frame.
        if (Entry u = segmentationMask(UserMaskKind::subject, s, photo, aspect, crop)) r = imaging::colorInvert(*u);
        break;
    case UserMaskKind::sky: {
        const Image sky = skyMask(s);
        const Entry u = segmentationMask(UserMaskKind::subject, s, photo, aspect, crop);
        // Cuts the subject out of the sky: a sky value of 0.8 under a subject value of 0.75
        // becomes 0.8 * 0.25 = 0.2. Unlike the background, the sky remains usable when no subject
        // was found.
        r = u ? SceneMasks::multiply(sky, imaging::colorInvert(*u)) : sky;
        break;
    }
    // apply() draws gradients itself; asked for here, the kind yields an empty entry.
    case UserMaskKind::linearGradient: break;
    }
    // 3. Coverage test, then an 8-bit grey copy.
    Entry result;
    if (r && !r->isEmpty()) {
        const std::optional<Color> mean = imaging::areaAverage(*r, s.extent());
        // A failed average becomes NAN, which the finite test below rejects. On a 1024 by 768 mask
        // the 0.0001 threshold equals about 79 fully white pixels.
        const float m = mean ? (*mean)[0] : NAN;
        if (std::isfinite(m) && m > 0.0001f) {
            const Image grey = imaging::crop(SceneMasks::opaqueFromRed(*r), s.extent());
            std::vector<std::uint8_t> bytes(std::size_t(grey.width()) * std::size_t(grey.height()));
            grey.toInterleaved8(bytes.data(), std::size_t(grey.width()), 1);
            const Rect e = s.extent();
            // The byte buffer has no origin, so the copy is moved back to the source's; otherwise
            // it would not line up with a source whose extent starts elsewhere.
            result = Image::fromInterleaved8(bytes.data(), grey.width(), grey.height(), 1, std::size_t(grey.width()))
                         .placedAt(e.x, e.y);
        }
    }
    // 4. Another build may have stored the subject meanwhile; its own result is returned.
    if (kind == UserMaskKind::subject) cache_.insertIfAbsent(k, result);
    else store(k, result);
    return result;
}

const imaging::ColorCube& UserMaskStage::skyCube() {
    static const imaging::ColorCube cube = [] {
        constexpr int n = 16;
        imaging::ColorCube c;
        c.dimension = n;
        c.data.resize(std::size_t(n) * n * n * 4);
        auto clamp01 = [](double v) { return std::clamp(v, 0.0, 1.0); };
        std::size_t i = 0;
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < n; ++j)
                for (int ii = 0; ii < n; ++ii, i += 4) {
                    // Red varies fastest, then green, then blue, four floats per entry. Dividing
                    // by 15, not 16, makes the last grid step exactly 1.
                    const double r = ii / 15.0, g = j / 15.0, b = k / 15.0;
                    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
                    // Each factor is a soft threshold, so all three must hold: (0.4, 0.6, 0.8) has
                    // luma 0.57 and scores 1. Light grey 0.8 scores only 0.48 * 0.15 = 0.07 here,
                    // but with spread 0 its overcast value is 3 * (0.8 - 0.6) = 0.6, which wins.
                    // Overcast is 0 from a spread of 0.2 upwards.
                    const double blueSky = clamp01(6 * (b - g + 0.08)) * clamp01(5 * (b - r + 0.03)) * clamp01(3 * (y - 0.1));
                    const double spread = std::max({r, g, b}) - std::min({r, g, b});
                    const double overcast = std::max(1 - 5 * spread, 0.0) * clamp01(3 * (y - 0.6));
                    const float v = float(std::max(blueSky, overcast));
                    c.data[i] = c.data[i + 1] = c.data[i + 2] = v;
                    c.data[i + 3] = 1;
                }
        return c;
    }();
    return cube;
}

Image UserMaskStage::skyMask(const Image& s) {
    const Rect e = s.extent();
    const std::optional<Image> cubed = imaging::colorCube(s, skyCube());
    // If the cube cannot be applied, black stands in; the product stays black and fails the
    // coverage test later.
    const Image c = cubed ? imaging::crop(SceneMasks::opaqueFromRed(*cubed), e) : Image::filled(e, 1, {0, 0, 0, 1});
    UserMask top;
    top.kind = UserMaskKind::linearGradient;
    top.start = {0.5, 0.05};
    top.end = {0.5, 0.7};
    const Image g = linearGradientMask(top, e);
    // Extending the edge pixels before the blur keeps the borders from fading into emptiness; the
    // crop then restores the source's extent.
    return imaging::crop(imaging::gaussianBlur(SceneMasks::multiply(c, g).clampedToExtent(), 2), e);
}

Image UserMaskStage::linearGradientMask(const UserMask& mask, const Rect& rect) {
    const double dx = rect.width * (mask.end.x - mask.start.x), dy = rect.height * (mask.end.y - mask.start.y);
    // Compares squared pixel lengths, and the negated form also sends NaN coordinates to black. On
    // a 1000-pixel width, a horizontal span of 0.0005 is half a pixel and gives black.
    if (!(dx * dx + dy * dy >= 1)) return Image::filled(rect, 1, {0, 0, 0, 1});
    // Fractions count down from the top while image y grows upwards: with y from 0 to 1000, a
    // start of 0.05 lands at 950.
    const Image g = imaging::linearGradient(rect, rect.minX() + rect.width * mask.start.x,
                                            rect.maxY() - mask.start.y * rect.height,
                                            rect.minX() + rect.width * mask.end.x,
                                            rect.maxY() - mask.end.y * rect.height, {1, 1, 1, 1}, {0, 0, 0, 1}, 1);
    return g.isEmpty() ? Image::filled(rect, 1, {0, 0, 0, 1}) : imaging::crop(g, rect);
}

Image UserMaskStage::apply(const Image& image, std::span<const UserMask> masks, const Uuid& photo, FrameAspect aspect,
                           const std::optional<CropBox>& crop, const SourceProvider& source,
                           std::stop_token stop) const {
    const Rect e = image.extent();
    Image running = image;
    for (const UserMask& mask : masks) {
        // Tested before any lookup, so a neutral automatic mask never triggers a source render or
        // detection.
        if (mask.exposure == 0 && mask.temperature == 0 && mask.saturation == 0 && mask.clarity == 0) continue;
        throwIfCancelled(stop);
        Image m;
        if (mask.kind == UserMaskKind::linearGradient) {
            m = linearGradientMask(mask, e);
        } else {
            const Key k = key(photo, aspect, crop, mask.kind);
            Entry m0;
            if (std::optional<Entry> hit = cachedMask(k)) {
                m0 = *hit;
            } else {
                throwIfCancelled(stop);
                m0 = buildMask(k, source, stop);
            }
            // Reached for cached and freshly built entries alike.
            if (!m0) continue;
            m = SceneMasks::mapToGeometry(*m0, e);
        }
        // Starts from the result so far, so where masks overlap their edits accumulate and the
        // order of the list matters.
        Image adjusted = running;
        if (mask.exposure != 0) adjusted = imaging::exposureAdjust(adjusted, mask.exposure);
        if (mask.temperature != 0) {
            LookAdjustments warmth;
            warmth.temperature = mask.temperature;
            adjusted = AdjustLUT::builtinStages(adjusted, warmth, false, ImageProperties{});
        }
        if (mask.saturation != 0 || mask.clarity != 0) {
            LookAdjustments colour;
            colour.saturation = mask.saturation;
            colour.clarity = mask.clarity;
            adjusted = AdjustLUT::apply(adjusted, colour, false);
        }
        // White takes the adjusted pixel, black keeps the running one, and 0.25 mixes in a
        // quarter. Cropping holds the extent at `e`, onto which the next mask is fitted.
        running = imaging::crop(imaging::blendWithMask(adjusted, running, m), e);
    }
    return running;
}

Image UserMaskStage::apply(const Image& image, std::span<const UserMask> masks, const CapturedPhoto& photo,
                           const LookRecipe& recipe, const std::function<Image()>& maskSource) const {
    // Of the recipe, only aspect and crop reach the key, so changes to its look or sliders reuse
    // the cached masks.
    return apply(image, masks, photo.id, recipe.aspect, recipe.crop, maskSource);
}

}  // namespace quorvel
