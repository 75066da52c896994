#pragma once
// Operations on masks and images that several rendering stages share. A mask is a
// one-channel image (1 subject, 0 background) in the pixel coordinates of its photo, with
// that photo's extent. Free functions without state; none throws.
#include "platform/imaging/Image.hpp"

namespace quorvel::SceneMasks {

// Gaussian blur of the image clamped to its extent, returned at the input's extent. Large
// sigmas run on a reduced copy so the cost does not grow with sigma: with
// f = max(floor(sigma / 8), 1), when f > 1 (sigma 16 and more) the copy is 1/f the size,
// blurred with sigma / f and stretched back onto the extent with linear sampling; otherwise
// the image is blurred directly. No change for sigma <= 0 or not finite.
Image fastBlur(const Image& image, double sigma);

}  // namespace quorvel::SceneMasks
