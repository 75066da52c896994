#pragma once
// Private to the OpenCV sources of the vision layer (GrabCut.cpp, Saliency.cpp): the one GrabCut
// run every seeding shares. Includes OpenCV, so never include it beside dlib.
#include "platform/imaging/Image.hpp"

#include <opencv2/core.hpp>

#include <optional>

namespace quorvel::vision::detail {

// The picture sRGB-encoded in 8 bits (BGR order does not matter to GrabCut) at width x height.
cv::Mat workPixels(const Image& image, int width, int height);

// GrabCut on `pixels` (a work-sized copy of `image`) from the seeds in `mask` (GC_* labels,
// the same size), `iterations` rounds, a fixed random state; the hard labels stretched back
// onto the image's extent, refined with the guided filter (guide: the image; radius
// max(0.008 x long side, 2) px, epsilon 1e-3) and clamped to 0...1. Nothing when GrabCut
// fails or labels no pixel as subject.
std::optional<Image> segmentSeeded(const Image& image, const cv::Mat& pixels, cv::Mat& mask, int iterations);

}  // namespace quorvel::vision::detail
