#pragma once
// Small pictures for the rendering tests, made at test time.
#include "platform/imaging/Filters.hpp"
#include "platform/imaging/Geometry.hpp"
#include "platform/imaging/Image.hpp"

#include <cstdint>
#include <functional>

namespace quorvel::testing {

// A w x h RGB image at the origin whose pixel (column, y from the bottom) is value(column, y, channel).
inline Image makeImage(int w, int h, const std::function<float(int, int, int)>& value) {
    ImageBuilder b(w, h, 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) b.row(y)[x * 3 + c] = value(x, y, c);
    return std::move(b).build(0, 0);
}

// Smooth random texture in 0...1 (blurred fixed-seed noise), so registrations and patch
// searches have something to lock onto.
inline Image texture(const Rect& extent, std::uint64_t seed, double sigma = 2.0) {
    const Image noise = imaging::randomNoise(extent, seed, 3);
    return imaging::crop(imaging::gaussianBlur(noise.clampedToExtent(), sigma), extent);
}

}  // namespace quorvel::testing
