#pragma once
// The vision fixture table's pictures: public-domain sample photographs that python3-skimage
// ships (a portrait, a coffee cup, a cat), and the variants made from them at test time
// (scaled, mirrored, eyes shut, the cup cut out onto a plain and a busy backdrop), with the
// hand-made masks their subjects are measured against. Shared by the tests and the bench.
//
// Pictures are the image layer's linear working space, 3 channels, at the origin. Masks are
// one channel, 1 on the subject, drawn in unit coordinates of the picture (0...1 across,
// 0...1 down from the top edge, as one reads a photograph) so they fit any scale.
#include "platform/imaging/Image.hpp"
#include "platform/vision/VisionService.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quorvel::testing {

// The folder the sample photographs live in (found when the build is configured); empty when
// python3-skimage is not installed.
std::string skimageDataFolder();
// A sample picture by file name ("astronaut.png", "coffee.png", "chelsea.png"); empty when
// it cannot be read.
Image loadSample(const std::string& fileName);

// The picture scaled (area down, Lanczos up) so its long side is `longSide` pixels.
Image scaledToLongSide(const Image& picture, int longSide);
// The picture mirrored left to right.
Image mirrored(const Image& picture);
// The picture with both eyes of `face` closed: each upper lid is pulled down onto the lower
// lid by stretching the skin above it, as a blink looks. `face` is in the picture's coordinates.
Image eyesShut(const Image& picture, const VisionFace& face);

// Hand-made subject masks of the samples, rasterised at `width` x `height`.
Image cupMask(int width, int height);  // coffee.png: cup, saucer and spoon
Image catMask(int width, int height);  // chelsea.png: the cat
// `subject` cut out by `mask` onto `backdrop` (same size); the result has the backdrop's size.
Image composite(const Image& subject, const Image& mask, const Image& backdrop);
// A plain grey-blue backdrop and a busy one (seeded coloured blotches and fine texture).
Image plainBackdrop(int width, int height);
Image busyBackdrop(int width, int height);

// Intersection over union of two masks, each read as "subject" where it is 0.5 or more.
double intersectionOverUnion(const Image& a, const Image& b);
// The share of `mask`'s subject that lies on `truth`'s (1 when `mask` has none).
double shareInside(const Image& mask, const Image& truth);

}  // namespace quorvel::testing
