// RenderEffects: the flash stages (frame alignment, flash blend, fill flash, direct flash).
#include "render/RenderEffects.hpp"

#include "platform/codecs/CodecError.hpp"
#include "platform/codecs/ImageProperties.hpp"
#include "platform/imaging/Blends.hpp"
#include "platform/imaging/Color.hpp"
#include "platform/imaging/Filters.hpp"
#include "platform/imaging/Geometry.hpp"
#include "platform/imaging/Registration.hpp"
#include "render/SceneMasks.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace quorvel::RenderEffects {

using imaging::ColorMatrix;

namespace {

constexpr double kAlignmentWorkingSize = 1024;
// At a working size of 1024 the shift must stay under 81.92 working pixels on either axis. For a
// flash frame 4096 pixels long that is about 328 of its own pixels.
constexpr double kMaxAlignmentShift = 0.08;  // of the working size
constexpr double kAlignedSmoothing = 0.03;   // of the long side
constexpr double kUnalignedSmoothing = 0.08;
constexpr double kLightLayerLimit = 64;
constexpr double kBlendLightColor = 0.9;

std::array<float, 3> gelColor(FlashGel gel) {
    switch (gel) {
    case FlashGel::cto: return {1.25f, 0.9f, 0.525f};
    case FlashGel::magenta: return {1.25f, 0.4375f, 1.0625f};
    case FlashGel::teal: return {0.3125f, 1.0625f, 1.1875f};
    case FlashGel::red: return {1.25f, 0.275f, 0.225f};
    }
    return {1, 1, 1};
}

// Scales the colours and passes alpha through, so negating a picture leaves its alpha at 1. The
// sums built from negated pictures depend on add to set alpha back afterwards.
ColorMatrix diagonal(float r, float g, float b) { return {{r, 0, 0, 0}, {0, g, 0, 0}, {0, 0, b, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}}; }

Image negated(const Image& image) { return imaging::colorMatrix(image, diagonal(-1, -1, -1)); }

// The range is three stops either way. A ratio of 0 becomes 0.125, and only a non-finite one falls
// back to 1.
double ratioClamped(double ratio) { return std::isfinite(ratio) ? std::clamp(ratio, 0.125, 8.0) : 1.0; }

double longSide(const Rect& r) { return std::max(r.width, r.height); }

// The ambient frame aligned onto the flash frame and brought to its exposure, and whether
// the alignment held.
std::pair<Image, bool> matchedAmbient(const Image& flash, const Image& ambient, double exposureRatio) {
    const float k = float(ratioClamped(exposureRatio));
    // Registration sees the ambient frame at its own exposure; the gain comes afterwards. When
    // alignment fails the frame still gets the gain, unshifted, so callers must read the flag to
    // choose their blur.
    auto [aligned, ok] = align(ambient, flash, kMaxAlignmentShift);
    return {imaging::colorMatrix(aligned, ColorMatrix::gain(k)), ok};
}

}  // namespace

std::optional<double> captureExposure(std::span<const std::uint8_t> bytes) {
    try {
        return readImageProperties(bytes).captureExposure();
    } catch (const CodecError&) {
        return std::nullopt;
    }
}

std::pair<Image, bool> align(const Image& moving, const Image& reference, double maxShift) {
    if (moving.isEmpty() || reference.isEmpty()) return {moving, false};
    const Rect er = reference.extent();
    // Both frames are reduced by the reference's scale, even when their sizes differ, so one
    // division by s turns the measured shift into full-size pixels. With a reference 4096 long, s
    // is 0.25 and a shift of 10 working pixels moves the frame by 40.
    const double s = std::min(kAlignmentWorkingSize / longSide(er), 1.0);
    const Image ref = s < 1 ? imaging::scale(reference, s, imaging::ScaleQuality::area) : reference;
    const Image mov = s < 1 ? imaging::scale(moving, s, imaging::ScaleQuality::area) : moving;
    const auto shift = imaging::registerTranslation(ref, mov);
    const double limit = maxShift * kAlignmentWorkingSize;
    // The comparisons are negated so that a NaN shift is rejected too; written as >= they would
    // let it through.
    if (!shift || !(std::abs(shift->tx) < limit) || !(std::abs(shift->ty) < limit)) return {moving, false};
    const auto t = imaging::AffineTransform::translation(shift->tx / s, shift->ty / s);
    // Without the clamped edges, the strip uncovered by the shift would be transparent instead of
    // repeating the border pixels.
    return {imaging::affine(moving.clampedToExtent(), t, er), true};
}

Image add(const Image& a, const Image& b) {
    Image sum = imaging::crop(imaging::additionCompositing(a, b), a.extent());
    // Addition sums alpha as well, so two opaque pictures give 2. The zero alpha row drops that
    // sum and the bias writes 1.
    if (sum.channels() == 4) sum = imaging::colorMatrix(sum, {.a = {0, 0, 0, 0}, .bias = {0, 0, 0, 1}});
    return sum;
}

Image clampColor(const Image& image, double max) {
    const float m = float(max);
    // Equal lower and upper bounds of 1 force alpha to 1 whatever it was.
    return imaging::colorClamp(image, {0, 0, 0, 1}, {m, m, m, 1});
}

Image flashBlend(const Image& flash, const Image& ambient, FlashMode mode, FlashGel gel, double exposureRatio) {
    if (mode != FlashMode::blend && mode != FlashMode::gel && mode != FlashMode::drag) return flash;
    if (flash.isEmpty() || ambient.isEmpty()) return flash;
    const Rect e = flash.extent();
    const auto [matched, aligned] = matchedAmbient(flash, ambient, exposureRatio);
    Image merged;
    if (mode == FlashMode::drag) {
        merged = imaging::lightenBlend(flash, matched);
    } else {
        // Without alignment the same detail lies at different places in the two frames, so a wider
        // blur is needed to keep it out of the light layers. On a frame 4000 pixels long sigma is
        // 120 when aligned and 320 when not.
        const double sigma = longSide(e) * (aligned ? kAlignedSmoothing : kUnalignedSmoothing);
        const Image flashLight = SceneMasks::fastBlur(flash, sigma);
        const Image ambientLight = SceneMasks::fastBlur(matched, sigma);
        // The smooth light the flash added, never negative, in the gel's colour.
        const Image added = clampColor(add(flashLight, negated(ambientLight)), kLightLayerLimit);
        const auto c = mode == FlashMode::gel ? gelColor(gel)
                                              : std::array<float, 3>{float(kBlendLightColor), float(kBlendLightColor),
                                                                     float(kBlendLightColor)};
        // For flash 0.7, flash light 0.6 and ambient light 0.2 the added light is 0.4. Blend tints
        // it to 0.36, and the merge gives 0.7 - 0.6 + 0.2 + 0.36 = 0.66. With the cto gel, red
        // gets 0.5 and ends at 0.8.
        const Image tinted = imaging::colorMatrix(added, diagonal(c[0], c[1], c[2]));
        // Fine detail from the flash frame, overall light from the ambient one, plus the flash's light.
        merged = add(add(flash, add(ambientLight, tinted)), negated(flashLight));
    }
    // Clamping waits until here because the sums may pass below 0 or above 1 on the way; clamping
    // them earlier would lose detail.
    return imaging::crop(clampColor(merged, 1), e);
}

Image fillFlash(const Image& flash, const Image& ambient, double exposureRatio, double amount) {
    if (flash.isEmpty() || ambient.isEmpty()) return flash;
    const Rect e = flash.extent();
    const auto [matched, aligned] = matchedAmbient(flash, ambient, exposureRatio);
    const double sigma = longSide(e) * (aligned ? kAlignedSmoothing : kUnalignedSmoothing);
    const Image ambientLight = SceneMasks::fastBlur(matched, sigma);
    const Image flashLight = SceneMasks::fastBlur(flash, sigma);
    // The smooth light the ambient frame has beyond the flash frame, never negative.
    const Image fill = clampColor(add(ambientLight, negated(flashLight)), kLightLayerLimit);
    // With amount 0.5, ambient light 0.5 over flash light 0.2 adds 0.15. A non-finite amount adds
    // nothing, which leaves the flash frame clamped to 0...1.
    const float a = std::isfinite(amount) ? float(amount) : 0.0f;
    return imaging::crop(clampColor(add(flash, imaging::colorMatrix(fill, ColorMatrix::gain(a))), 1), e);
}

Image directFlash(const Image& image) {
    if (image.isEmpty()) return image;
    const Rect e = image.extent();
    const Image toned = imaging::toneCurve(image, {{0, 0}, {0.25, 0.17}, {0.5, 0.48}, {0.75, 0.78}, {1, 1}});
    return imaging::crop(imaging::vignetteEffect(toned, e.midX(), e.midY(), 0.7 * longSide(e), 0.35, 0.5), e);
}

}  // namespace quorvel::RenderEffects
