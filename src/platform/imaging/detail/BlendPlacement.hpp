#pragma once
// Private to the blend sources: where each input's pixels fall on the output grid, and its
// rows read at the output's channel count. Free of the parallel loop machinery, so the
// shared code compiles without it.
#include "platform/imaging/Image.hpp"

#include <algorithm>
#include <vector>

namespace quorvel::imaging::detail {

// An input placed on the output grid at a whole-pixel offset.
struct Placed {
    const Image* img = nullptr;
    long col0 = 0;  // output column of the image's first column
    long row0 = 0;  // output row (from the bottom) of the image's bottom row
    bool clamp = false;

    // Image row for output row j (from the bottom), nullptr outside.
    const float* rowAt(long j) const {
        if (!img || img->isEmpty()) return nullptr;
        long y = j - row0;
        if (y < 0 || y >= img->height()) {
            if (!clamp) return nullptr;
            y = std::clamp(y, 0L, long(img->height() - 1));
        }
        return img->row(int(y));
    }
    long colAt(long i) const {
        long x = i - col0;
        if (x < 0 || x >= img->width()) {
            if (!clamp) return -1;
            x = std::clamp(x, 0L, long(img->width() - 1));
        }
        return x;
    }
};

struct Grid {
    double x, y;
    int w, h;
};

// The union of both extents on a's whole-pixel grid.
Grid outputGrid(const Image& a, const Image& b);
Placed place(const Image& img, const Grid& g);

// Rows of one placed input with `channels` channels (never fewer than the input has),
// filled as load() in Parallel.hpp reads a pixel: grey fills red, green and blue; a
// missing alpha is 1. Rows already in that layout are used in place; others are widened
// into a buffer that holds until the next call. One reader per thread.
class RowReader {
public:
    RowReader(const Placed& placed, int channels) : placed_(placed), channels_(channels) {}
    // Output row j (from the bottom); nullptr outside the input.
    const float* rowAt(long j) {
        const float* row = placed_.rowAt(j);
        return row && placed_.img->channels() != channels_ ? widen(row) : row;
    }

private:
    const float* widen(const float* row);

    const Placed& placed_;
    int channels_;
    std::vector<float> buffer_;
};

}  // namespace quorvel::imaging::detail
