#pragma once
// Reductions of an image to a few numbers.
#include "platform/imaging/Image.hpp"

#include <optional>
#include <vector>

namespace quorvel::imaging {

// Mean (r, g, b, a) over the image's pixels inside `region` (the whole extent when absent);
// images without alpha read alpha 1, grey images r = g = b. Nothing when no pixel lies
// inside. Sums are kept in double precision.
std::optional<Color> areaAverage(const Image& image, const std::optional<Rect>& region = std::nullopt);

// `count` bins per channel over 0...1, lowest first, interleaved (r, g, b, a) per bin, so
// 4 x count floats. A value v falls into bin floor(v x count); values below 0 (and NaN) go
// to the first bin, values at or above 1 to the last. Each channel's bins add up to `scale`.
std::vector<float> areaHistogram(const Image& image, int count = 128, double scale = 1.0);

}  // namespace quorvel::imaging
