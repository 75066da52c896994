#pragma once
// Private to the imaging sources: OpenCV views of our buffers (no copies).
#include "platform/imaging/Image.hpp"

#include <opencv2/core.hpp>

namespace quorvel::imaging::detail {

inline cv::Mat matView(const Image& image) {
    return cv::Mat(image.height(), image.width(), CV_32FC(image.channels()),
                   const_cast<float*>(image.scanline(0)), std::size_t(image.stride()) * sizeof(float));
}

inline cv::Mat matView(ImageBuilder& b) {
    return cv::Mat(b.height(), b.width(), CV_32FC(b.channels()), b.data(), std::size_t(b.stride()) * sizeof(float));
}

inline int cvBorder(EdgeMode mode) { return mode == EdgeMode::clamped ? cv::BORDER_REPLICATE : cv::BORDER_CONSTANT; }

}  // namespace quorvel::imaging::detail
