#pragma once
// Private to the vision sources: the salient subject of a picture without people, for the
// foreground mask (Subject and Background masks, the sky's subject cut-out, depth of field).
//
// Saliency: the spectral residual (Hou and Zhang, 2007) of each opponent channel (luma,
// red-green, blue-yellow) of the sRGB-encoded picture at 64 pixels on its long side: the log
// amplitude spectrum minus its 3 x 3 local mean, transformed back with the original phase,
// squared, summed over the channels and blurred (sigma 2.5 px), then scaled to 0...1. What
// is rare in a picture's spectrum is what stands out in it.
//
// Seeds for GrabCut (at the balanced setting: 320 px, 3 iterations): salient pixels (above
// twice the map's mean) are probable subject; the box around them (their 2nd to 98th
// percentiles across and down, widened by 8 % of the frame) is probably background
// elsewhere; outside the box is background, and where the box reaches the frame's edges the
// least salient pixels of a 3 % border are background. A flat picture, one with no salient
// pixels, or one whose salient part is not much more salient than the rest (the mean
// saliency under the mask at most 1.5 times the mean outside it, as in a landscape or a
// texture) has no subject; so has a result that covers less than 1 % of the frame.
#include "platform/imaging/Image.hpp"

#include <optional>

namespace quorvel::vision::detail {

std::optional<Image> segmentSalientSubject(const Image& image);

}  // namespace quorvel::vision::detail
