/*
 * Builds small pictures from literal rows and reads them back as plain vectors, so tests can
 * compare whole images with ==. Both directions go through scanlines, top row first and channels
 * interleaved, so rowsOf undoes imageFromRows.
 */
#pragma once
#include "platform/imaging/Image.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quorvel::test {

// An image from rows listed top first, as one reads them.
inline Image imageFromRows(const std::vector<std::vector<float>>& rows, int channels = 1, double x = 0, double y = 0) {
    // The first row sets the width, so the list must not be empty and the rows must be equally
    // long. Six values at 3 channels make 2 pixels.
    const int h = int(rows.size()), w = int(rows[0].size()) / channels;
    ImageBuilder b(w, h, channels);
    for (int r = 0; r < h; ++r)
        for (int i = 0; i < w * channels; ++i) b.scanline(r)[i] = rows[r][i];
    return std::move(b).build(x, y);
}

inline std::vector<std::vector<float>> rowsOf(const Image& img) {
    std::vector<std::vector<float>> out;
    for (int r = 0; r < img.height(); ++r)
        out.emplace_back(img.scanline(r), img.scanline(r) + img.width() * img.channels());
    return out;
}

inline Image constant(int w, int h, int channels, float v, double x = 0, double y = 0) {
    return Image::filled(Rect{x, y, double(w), double(h)}, channels, {v, v, v, 1.0f});
}

// Largest |a - v| over all components.
inline double maxDeviation(const Image& img, float v) {
    // An image without pixels gives 0.
    double m = 0;
    for (int r = 0; r < img.height(); ++r)
        for (int i = 0; i < img.width() * img.channels(); ++i) m = std::max(m, double(std::abs(img.scanline(r)[i] - v)));
    return m;
}

}  // namespace quorvel::test
