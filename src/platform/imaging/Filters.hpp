#pragma once
// Spatial filters and generated images. Filters keep the input's extent and read outside
// it by the input's edge mode (clamp first to extend the edges, as the stages do before
// blurring). Nothing is clamped unless said.
#include "platform/imaging/Image.hpp"

#include <cstdint>

namespace quorvel::imaging {

// Above this sigma the blur runs as a recursive (IIR) Gaussian whose cost does not grow
// with sigma; at or below it, a direct separable kernel of +-4 sigma.
inline constexpr double kRecursiveBlurSigma = 16.0;

// Gaussian blur of standard deviation `sigma` pixels (no change for sigma <= 0).
Image gaussianBlur(const Image& image, double sigma);
// The recursive (IIR) Gaussian at any sigma: the same as gaussianBlur above
// kRecursiveBlurSigma, and for stages that blur at mid-size sigmas on every preview, where
// the direct kernel's cost grows with sigma. Its approximation error on an edge of height 1
// is about 1.2 % of the height at sigma 3 to 5, 0.7 % at 12 and 0.6 % at 15.
Image recursiveGaussianBlur(const Image& image, double sigma);
// x + intensity (x - gaussianBlur(x, radius)).
Image unsharpMask(const Image& image, double radius, double intensity);
// rgb x (1 - intensity s), s = smoothstep((d / radius - 1 + falloff) / (2 falloff)), d the
// distance from `centre`: untouched inside radius (1 - falloff), darkest beyond
// radius (1 + falloff); a negative intensity brightens.
Image vignetteEffect(const Image& image, double centreX, double centreY, double radius, double intensity,
                     double falloff);

// colour0 up to distance r0 from the centre, colour1 from r1 on, linear in between.
Image radialGradient(const Rect& extent, double centreX, double centreY, double r0, double r1,
                     const Color& color0, const Color& color1, int channels = 3);
// colour0 at and before point 0, colour1 at and after point 1, linear along the line between
// (projection onto it); with both points equal, colour1 everywhere.
Image linearGradient(const Rect& extent, double x0, double y0, double x1, double y1, const Color& color0,
                     const Color& color1, int channels = 3);
// Uniform values in 0...1, independent per channel, fixed by `seed` and each pixel's
// position (so any extent of the same seed agrees where they overlap); alpha is 1.
Image randomNoise(const Rect& extent, std::uint64_t seed, int channels = 3);

// Guided filter (He et al.) of every channel of `input` with the Rec. 709 luma of `guide`
// as guide: box windows of radius `radius` px, regularisation `epsilon`. The guide is taken
// over the input's extent (edges extended where it is smaller).
Image guidedFilter(const Image& input, const Image& guide, double radius, double epsilon);
// Local tone on a blurred luma: b = clamp(gaussianBlur(luma, radius), 0, 1);
// rgb x 2^(1.5 (shadowAmount (1 - b)^2 - (1 - highlightAmount) b^2)). Identity at
// highlightAmount 1, shadowAmount 0.
Image highlightShadowAdjust(const Image& image, double highlightAmount, double shadowAmount, double radius);
// Edge-aware smoothing plus sharpening: s = gaussianBlur(x, 1); w = exp(-(|luma(x) -
// luma(s)| / noiseLevel)^2); y = x + w (s - x); result y + sharpness (y - gaussianBlur(y, 1)).
Image noiseReduction(const Image& image, double noiseLevel, double sharpness);
// Joint bilateral upsample of `small` onto `image`'s extent, guided by `image`'s luma:
// weights exp(-dist^2 / (2 spatialSigma^2) - (luma difference)^2 / (2 lumaSigma^2)), with
// distances in `small`'s pixels. The result has `small`'s channel count.
Image edgePreservingUpsample(const Image& image, const Image& small, double spatialSigma, double lumaSigma);

}  // namespace quorvel::imaging
