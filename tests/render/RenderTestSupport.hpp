#pragma once
// Small pictures and comparisons for the rendering stages' tests.
#include "platform/imaging/Image.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace quorvel::testing {

// A smooth colour picture with some fine texture, linear values in 0.05...0.95, so blurs,
// sharpening and vignettes all change it.
inline Image colorfulPicture(int width, int height) {
    ImageBuilder b(width, height, 3);
    for (int r = 0; r < height; ++r) {
        float* row = b.scanline(r);
        for (int i = 0; i < width; ++i) {
            const double u = double(i) / width, v = double(r) / height;
            const double texture = 0.08 * std::sin(i * 0.9) * std::cos(r * 0.7);
            row[i * 3 + 0] = float(0.05 + 0.8 * u + texture);
            row[i * 3 + 1] = float(0.1 + 0.7 * v - texture);
            row[i * 3 + 2] = float(0.5 + 0.35 * std::sin(6 * u + 4 * v) + texture);
        }
    }
    return std::move(b).build(0, 0);
}

// Largest |a - b| over all components; infinity when the extents or channels differ.
inline double maxDifference(const Image& a, const Image& b) {
    if (!(a.extent() == b.extent()) || a.channels() != b.channels()) return std::numeric_limits<double>::infinity();
    double m = 0;
    for (int r = 0; r < a.height(); ++r)
        for (int i = 0; i < a.width() * a.channels(); ++i)
            m = std::max(m, double(std::fabs(a.scanline(r)[i] - b.scanline(r)[i])));
    return m;
}

// Mean of r, g and b over the whole image.
inline std::array<double, 3> meanColor(const Image& image) {
    std::array<double, 3> sum{};
    for (int r = 0; r < image.height(); ++r)
        for (int i = 0; i < image.width(); ++i)
            for (int c = 0; c < 3; ++c) sum[c] += image.scanline(r)[i * image.channels() + c];
    for (double& s : sum) s /= double(image.width()) * image.height();
    return sum;
}

}  // namespace quorvel::testing
