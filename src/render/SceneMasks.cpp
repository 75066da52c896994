#include "render/SceneMasks.hpp"

#include "platform/imaging/Filters.hpp"
#include "platform/imaging/Geometry.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel::SceneMasks {

Image fastBlur(const Image& image, double sigma) {
    if (image.isEmpty() || !(sigma > 0) || !std::isfinite(sigma)) return image;
    const Rect e = image.extent();
    const int f = std::max(int(std::floor(sigma / 8)), 1);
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

}  // namespace quorvel::SceneMasks
