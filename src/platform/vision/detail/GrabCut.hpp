#pragma once
// Private to the vision sources: people and foreground masks by OpenCV's GrabCut, seeded from
// face boxes extended by a body prior.
//
// Seeds, per face of width w and height h (boxes in the image's y-up pixel coordinates):
// - sure foreground: the middle 60 % of the face box, and a neck column w x 0.8 wide from
//   the face's lower edge down by 1.2 h;
// - probable foreground: the face box widened by 0.5 w on each side and raised by 0.7 h
//   (hair), and the body from the face's lower edge to the bottom of the frame, 2.2 w to
//   each side of the face's centre (3 w for the foreground mask, which also takes in what
//   the person holds);
// - sure background: everything else.
// With no face there is no seed and no mask.
//
// Quality (long side of the picture GrabCut works on, and its iterations):
//   fast 256 px, 2 iterations; balanced 320 px, 3; accurate 448 px, 4.
// Measured on a 512-pixel portrait, one call with detection takes about 0.4, 0.7 and 1.6 s
// (512 px and 5 iterations took 3.2 s for a mask that differed only along the outline).
// GrabCut sees the sRGB-encoded picture in 8 bits. Its hard labels are stretched back onto
// the input's extent and refined with the image layer's guided filter (guide: the input;
// radius max(0.008 x long side, 2) px, epsilon 1e-3), then clamped to 0...1.
#include "platform/imaging/Image.hpp"
#include "platform/vision/MaskQuality.hpp"

#include <optional>
#include <span>

namespace quorvel::vision::detail {

struct GrabCutSetting {
    int longSide;
    int iterations;
};
GrabCutSetting grabCutSetting(MaskQuality quality);

std::optional<Image> segmentPeople(const Image& image, std::span<const Rect> faces, MaskQuality quality,
                                   bool foreground);

}  // namespace quorvel::vision::detail
