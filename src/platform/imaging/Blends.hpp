#pragma once
// Per-pixel combinations of two images: `input` (the source, laid on top) and `background`.
// The result covers the union of both extents (clamped inputs count with their pixels'
// extent) and is transparent-edged. The second image is sampled at the nearest whole-pixel
// offset of the first one's grid. Where only one input has a pixel, the blend modes and the
// compositing ops give that pixel unchanged (the other is transparent); dissolve and blend
// with mask read the missing one as transparent black. Colour formulas below are per
// channel for opaque pixels; alpha combines as source-over (a_in + a_bg (1 - a_in)). The
// result has the larger channel count of the two; nothing is clamped.
#include "platform/imaging/Image.hpp"

namespace quorvel::imaging {

// 1 - (1 - s)(1 - b) = s + b - s b.
Image screenBlend(const Image& input, const Image& background);
// W3C soft light: s <= 0.5: b - (1 - 2s) b (1 - b); else b + (2s - 1)(D(b) - b) with
// D(b) = ((16 b - 12) b + 4) b for b <= 0.25, sqrt(b) otherwise (sqrt of max(b, 0)).
Image softLightBlend(const Image& input, const Image& background);
// max(s, b).
Image lightenBlend(const Image& input, const Image& background);
// s + b, alpha added too (addition compositing).
Image additionCompositing(const Image& input, const Image& background);
// s + b (linear dodge).
Image linearDodgeBlend(const Image& input, const Image& background);
// s b.
Image multiplyCompositing(const Image& input, const Image& background);
// min(s, b) and max(s, b) on every channel including alpha.
Image minimumCompositing(const Image& input, const Image& background);
Image maximumCompositing(const Image& input, const Image& background);
// b / s, and 0 where |s| < 1e-6, so no infinity or NaN is ever produced.
Image divideBlend(const Image& input, const Image& background);
// b + (s - b) m on every channel including alpha, m the mask's first channel; outside the
// mask's extent m follows its edge mode (0 when transparent).
Image blendWithMask(const Image& input, const Image& background, const Image& mask);
// (1 - t) from + t to on every channel, t as given (callers clamp when they need to).
Image dissolve(const Image& from, const Image& to, double time);

}  // namespace quorvel::imaging
