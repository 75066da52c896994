/*
 * Builds the blurring, fitting and per-pixel arithmetic of masks from the imaging primitives.
 * `fastBlur` is the base that `grow` and `normalizedBlur` stand on, and the latter also uses
 * `multiply`. Most results are cropped or placed back onto an input's extent, so that they stay
 * aligned with their photo.
 */
#include "render/SceneMasks.hpp"

#include "platform/imaging/Blends.hpp"
#include "platform/imaging/Color.hpp"
#include "platform/imaging/Filters.hpp"
#include "platform/imaging/Geometry.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel::SceneMasks {

Image fastBlur(const Image& image, double sigma) {
    // Written as a negation so that a NaN sigma is caught too; infinity must not reach the
    // conversion to int below.
    if (image.isEmpty() || !(sigma > 0) || !std::isfinite(sigma)) return image;
    const Rect e = image.extent();
    // Sigma 15 gives 1 and sigma 40 gives 5, which leaves a blur of 8 on the small copy.
    const int f = std::max(int(std::floor(sigma / 8)), 1);
    // Repeating the edge pixels outward keeps the blur from mixing in transparency at the borders.
    const Image clamped = image.clampedToExtent();
    if (f == 1) return imaging::crop(imaging::gaussianBlur(clamped, sigma), e);
    // The reduction averages areas rather than picking samples: picking one pixel of every
    // f x f would let fine detail alias into what must be a smooth layer. The way back is an
    // exact stretch onto the extent, so the rounded small size cannot shift the result.
    const int w = std::max(1, int(std::lround(e.width / f))), h = std::max(1, int(std::lround(e.height / f)));
    const Image small = imaging::resize(clamped, w, h, imaging::ScaleQuality::area).withEdgeMode(EdgeMode::clamped);
    const Image blurred = imaging::gaussianBlur(small, sigma / f).withEdgeMode(EdgeMode::clamped);
    return imaging::resize(blurred, image.width(), image.height(), imaging::ScaleQuality::linear)
        .withEdgeMode(EdgeMode::transparent)
        .placedAt(e.x, e.y);
}

Image mapToGeometry(const Image& image, const Rect& target) {
    const Rect e = image.extent();
    if (e.isEmpty() || target.isEmpty()) return image;
    const int w = std::max(1, int(std::lround(target.width))), h = std::max(1, int(std::lround(target.height)));
    // Each axis is stretched on its own, so proportions follow the target.
    const Image stretched = imaging::resize(image.placedAt(0, 0), w, h, imaging::ScaleQuality::linear);
    return imaging::crop(stretched.placedAt(target.x, target.y), target);
}

Image opaqueFromRed(const Image& image) { return imaging::extractChannel(image, 0); }

Image unite(const Image* a, const Image& b) {
    if (!a) return b;
    return imaging::maximumCompositing(*a, b);
}

Image grow(const Image& mask, double radius) {
    const Image blurred = fastBlur(mask, std::max(radius, 1.0));
    // At a long straight edge the blurred mask falls to 1/6 about one sigma outside, so the full
    // area grows by roughly `radius`.
    const Image gained = imaging::colorMatrix(blurred, imaging::ColorMatrix::gain(6));
    return imaging::crop(imaging::colorClamp(gained), mask.extent());
}

Image gainBias(const Image& image, double gain, double bias) {
    imaging::ColorMatrix m = imaging::ColorMatrix::gain(float(gain));
    // The zero leaves alpha without an offset. Colours are not clamped here.
    m.bias = {float(bias), float(bias), float(bias), 0};
    return imaging::crop(imaging::colorMatrix(image, m), image.extent());
}

Image multiply(const Image& a, const Image& b) {
    return imaging::crop(imaging::multiplyCompositing(a, b), a.extent());
}

Image add(const Image& a, const Image& b) { return imaging::crop(imaging::additionCompositing(a, b), a.extent()); }

Image normalizedBlur(const Image& value, const Image& weight, double radius) {
    const Image num = fastBlur(multiply(value, weight), radius);
    // The floor keeps the division finite where no weight is near; there the result fades towards
    // zero.
    const Image den = imaging::colorClamp(fastBlur(weight, radius), {0.02f, 0.02f, 0.02f, 1}, {1, 1, 1, 1});
    // The divisor goes first. A value of 0.8 with half the surrounding weight gives 0.4 / 0.5 =
    // 0.8, so unweighted pixels do not dilute the mean.
    return imaging::crop(imaging::divideBlend(den, num), value.extent());
}

}  // namespace quorvel::SceneMasks
