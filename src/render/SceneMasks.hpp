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

// The image stretched onto `target` (whole pixels, bilinear) and cropped to it. An image with
// an empty extent comes back unchanged.
Image mapToGeometry(const Image& image, const Rect& target);
// A one-channel mask from the image's red channel.
Image opaqueFromRed(const Image& image);
// Per-pixel maximum of two masks; `b` alone when `a` is absent.
Image unite(const Image* a, const Image& b);
// Dilates a mask: blurred with max(radius, 1), gained by 6 and clamped to 0...1, so a pixel
// is fully subject where the blurred mask reaches 1/6. Cropped to the mask.
Image grow(const Image& mask, double radius);
// gain x value + bias on the colour channels, cropped to the image.
Image gainBias(const Image& image, double gain, double bias);
// Per-channel product and sum, cropped to `a`.
Image multiply(const Image& a, const Image& b);
Image add(const Image& a, const Image& b);
// Weighted local mean of `value`: blur(value x weight) / max(blur(weight), 0.02), cropped to
// the value image.
Image normalizedBlur(const Image& value, const Image& weight, double radius);

}  // namespace quorvel::SceneMasks
