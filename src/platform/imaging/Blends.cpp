// Blends: the placement code the blend operations share (detail/BlendPlacement.hpp); the
// operations are in BlendsModes.cpp, BlendsCompositing.cpp and BlendsMixing.cpp.
#include "platform/imaging/detail/BlendPlacement.hpp"

#include <cmath>
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvel::imaging::detail {

Grid outputGrid(const Image& a, const Image& b) {
    const Rect u = a.extent().unionWith(b.extent());
    const Rect ea = a.extent();
    const double x0 = ea.x + std::round(u.minX() - ea.x), y0 = ea.y + std::round(u.minY() - ea.y);
    const double x1 = ea.x + std::round(u.maxX() - ea.x), y1 = ea.y + std::round(u.maxY() - ea.y);
    return {x0, y0, int(x1 - x0), int(y1 - y0)};
}

Placed place(const Image& img, const Grid& g) {
    const Rect e = img.extent();
    return {&img, std::lround(e.x - g.x), std::lround(e.y - g.y), img.edgeMode() == EdgeMode::clamped};
}

const float* RowReader::widen(const float* row) {
    const int width = placed_.img->width();
    buffer_.resize(std::size_t(width) * std::size_t(channels_));
    float* __restrict d = buffer_.data();
    // One loop per conversion, without branches inside.
    if (placed_.img->channels() == 1 && channels_ == 3) {
        int i = 0;
#if defined(__SSE2__)
        // The usual case (a mask over a picture): four grey pixels to twelve floats by shuffles.
        for (; i + 4 <= width; i += 4) {
            const __m128 v = _mm_loadu_ps(row + i);
            _mm_storeu_ps(d + i * 3, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 0, 0)));
            _mm_storeu_ps(d + i * 3 + 4, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 1, 1)));
            _mm_storeu_ps(d + i * 3 + 8, _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 2)));
        }
#endif
        for (; i < width; ++i) d[i * 3] = d[i * 3 + 1] = d[i * 3 + 2] = row[i];
    } else if (placed_.img->channels() == 1) {
        for (int i = 0; i < width; ++i) {
            d[i * 4] = d[i * 4 + 1] = d[i * 4 + 2] = row[i];
            d[i * 4 + 3] = 1.0f;
        }
    } else {
        for (int i = 0; i < width; ++i) {
            d[i * 4] = row[i * 3];
            d[i * 4 + 1] = row[i * 3 + 1];
            d[i * 4 + 2] = row[i * 3 + 2];
            d[i * 4 + 3] = 1.0f;
        }
    }
    return d;
}

}  // namespace quorvel::imaging::detail
