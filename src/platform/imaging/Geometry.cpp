#include "platform/imaging/Geometry.hpp"

#include "platform/imaging/detail/Cv.hpp"
#include "platform/imaging/detail/Parallel.hpp"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace quorvel::imaging {

using namespace detail;

namespace {

struct GridRect {
    long c0, c1, j0, j1;  // columns [c0, c1), rows from the bottom [j0, j1), relative to the image
};

GridRect snap(const Image& image, const Rect& r) {
    const Rect e = image.extent();
    return {std::lround(r.minX() - e.x), std::lround(r.maxX() - e.x), std::lround(r.minY() - e.y),
            std::lround(r.maxY() - e.y)};
}

}  // namespace

Image crop(const Image& image, const Rect& rect) {
    if (image.isEmpty() || rect.isEmpty()) return Image{};
    const Rect e = image.extent();
    GridRect g = snap(image, rect);
    if (image.edgeMode() == EdgeMode::transparent || (g.c0 >= 0 && g.j0 >= 0 && g.c1 <= image.width() && g.j1 <= image.height())) {
        g.c0 = std::max(g.c0, 0L);
        g.j0 = std::max(g.j0, 0L);
        g.c1 = std::min(g.c1, long(image.width()));
        g.j1 = std::min(g.j1, long(image.height()));
        if (g.c1 <= g.c0 || g.j1 <= g.j0) return Image{};
        const int top = image.height() - int(g.j1);
        return cropView(image, int(g.c0), top, int(g.c1 - g.c0), int(g.j1 - g.j0), e.x + double(g.c0), e.y + double(g.j0))
            .withEdgeMode(EdgeMode::transparent);
    }
    // Clamped and reaching beyond the pixels: materialise the replicated edges.
    const int w = int(g.c1 - g.c0), h = int(g.j1 - g.j0), ch = image.channels();
    ImageBuilder b(w, h, ch);
    forRows(h, b.stride(), [&](int r0, int r1) {
        for (int r = r0; r < r1; ++r) {
            const long j = std::clamp(g.j1 - 1 - r, 0L, long(image.height() - 1));
            const float* s = image.row(int(j));
            float* d = b.scanline(r);
            for (int i = 0; i < w; ++i) {
                const long c = std::clamp(g.c0 + i, 0L, long(image.width() - 1));
                for (int k = 0; k < ch; ++k) d[i * ch + k] = s[c * ch + k];
            }
        }
    });
    return std::move(b).build(e.x + double(g.c0), e.y + double(g.j0));
}

Image translate(const Image& image, double dx, double dy) {
    const Rect e = image.extent();
    return image.placedAt(e.x + dx, e.y + dy);
}

Image oriented(const Image& image, int orientation) {
    if (image.isEmpty() || orientation < 2 || orientation > 8) return image;
    const bool swaps = orientation >= 5;
    ImageBuilder b(swaps ? image.height() : image.width(), swaps ? image.width() : image.height(), image.channels());
    cv::Mat src = matView(image), dst = matView(b);
    switch (orientation) {
    case 2: cv::flip(src, dst, 1); break;
    case 3: cv::flip(src, dst, -1); break;
    case 4: cv::flip(src, dst, 0); break;
    case 5: cv::transpose(src, dst); break;
    case 6: cv::rotate(src, dst, cv::ROTATE_90_CLOCKWISE); break;
    case 7: {
        cv::transpose(src, dst);
        cv::flip(dst, dst, -1);
        break;
    }
    case 8: cv::rotate(src, dst, cv::ROTATE_90_COUNTERCLOCKWISE); break;
    }
    return std::move(b).build(0, 0, image.edgeMode());
}

AffineTransform AffineTransform::rotation(double radians) {
    const double c = std::cos(radians), s = std::sin(radians);
    return {c, s, -s, c, 0, 0};
}

AffineTransform AffineTransform::then(const AffineTransform& n) const {
    return {n.a * a + n.c * b,         n.b * a + n.d * b,         n.a * c + n.c * d,
            n.b * c + n.d * d,         n.a * tx + n.c * ty + n.tx, n.b * tx + n.d * ty + n.ty};
}

AffineTransform AffineTransform::inverted() const {
    const double det = a * d - b * c;
    if (!std::isfinite(det) || det == 0.0) return {};
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

Image affine(const Image& image, const AffineTransform& transform, const Rect& outputExtent) {
    if (image.isEmpty() || outputExtent.isEmpty()) return Image{};
    const double ox = std::round(outputExtent.minX()), oy = std::round(outputExtent.minY());
    const int w = int(std::round(outputExtent.maxX()) - ox), h = int(std::round(outputExtent.maxY()) - oy);
    if (w <= 0 || h <= 0) return Image{};
    const AffineTransform inv = transform.inverted();
    const Rect e = image.extent();
    const int sw = image.width(), sh = image.height();
    const bool replicate = image.edgeMode() == EdgeMode::clamped;
    ImageBuilder b(w, h, image.channels());
    withChannels(image.channels(), [&]<int C>() {
        forRows(h, b.stride(), [&](int r0, int r1) {
            for (int r = r0; r < r1; ++r) {
                float* d = b.scanline(r);
                const double py = oy + (h - 1 - r) + 0.5;
                for (int i = 0; i < w; ++i) {
                    const double px = ox + i + 0.5;
                    // Source position in buffer units: column u, row v from the top.
                    const double u = inv.a * px + inv.c * py + inv.tx - e.x - 0.5;
                    const double v = (sh - 1) - (inv.b * px + inv.d * py + inv.ty - e.y - 0.5);
                    const double fu = std::floor(u), fv = std::floor(v);
                    const float wu = float(u - fu), wv = float(v - fv);
                    const long c0 = long(fu), r0s = long(fv);
                    float acc[4] = {0, 0, 0, 0};
                    for (int t = 0; t < 4; ++t) {
                        long c = c0 + (t & 1), rr = r0s + (t >> 1);
                        const float wt = ((t & 1) ? wu : 1 - wu) * ((t >> 1) ? wv : 1 - wv);
                        if (c < 0 || c >= sw || rr < 0 || rr >= sh) {
                            if (!replicate) continue;
                            c = std::clamp(c, 0L, long(sw - 1));
                            rr = std::clamp(rr, 0L, long(sh - 1));
                        }
                        const float* s = image.scanline(int(rr)) + c * C;
                        for (int k = 0; k < C; ++k) acc[k] += wt * s[k];
                    }
                    for (int k = 0; k < C; ++k) d[i * C + k] = acc[k];
                }
            }
        });
        return 0;
    });
    return std::move(b).build(ox, oy);
}

Image straighten(const Image& image, double degrees, double zoom) {
    const Rect e = image.extent();
    const AffineTransform t = AffineTransform::translation(-e.midX(), -e.midY())
                                  .then(AffineTransform::scaling(zoom, zoom))
                                  .then(AffineTransform::rotation(degrees * std::numbers::pi / 180.0))
                                  .then(AffineTransform::translation(e.midX(), e.midY()));
    return affine(image.clampedToExtent(), t, e);
}

namespace {

int cvInterpolation(ScaleQuality q) {
    switch (q) {
    case ScaleQuality::area: return cv::INTER_AREA;
    case ScaleQuality::lanczos: return cv::INTER_LANCZOS4;
    case ScaleQuality::linear: return cv::INTER_LINEAR;
    }
    return cv::INTER_LINEAR;
}

// For each output pixel along one axis, the source pixels it reads (contiguous, ascending)
// and their weights (summing to 1).
struct Taps {
    std::vector<int> first;   // per output: index of its first tap, and one past the last at the end
    std::vector<int> source;  // per tap
    std::vector<float> weight;
};

// Each output pixel averages the source pixels its footprint covers, by the share of the
// footprint each covers.
Taps areaTaps(int sourceSize, int size) {
    Taps t;
    const double scale = double(sourceSize) / size;
    for (int d = 0; d < size; ++d) {
        t.first.push_back(int(t.source.size()));
        const double a = d * scale, b = std::min((d + 1) * scale, double(sourceSize));
        for (int s = int(a); s < sourceSize && s < b; ++s) {
            const double overlap = std::min(b, s + 1.0) - std::max(a, double(s));
            if (overlap <= 1e-9) continue;
            t.source.push_back(s);
            t.weight.push_back(float(overlap / (b - a)));
        }
    }
    t.first.push_back(int(t.source.size()));
    return t;
}

double lanczos3(double x) {
    if (x == 0.0) return 1.0;
    if (std::abs(x) >= 3.0) return 0.0;
    const double px = std::numbers::pi * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// Lanczos-3 about each output pixel's centre. When shrinking, the kernel is stretched by the
// factor so that it spans as many output pixels as it would source pixels at 1:1: detail finer
// than the output grid is filtered out instead of folding back as false detail. Taps beyond
// the edges read the edge pixel.
Taps lanczosTaps(int sourceSize, int size) {
    Taps t;
    const double scale = double(sourceSize) / size, stretch = std::max(1.0, scale), support = 3.0 * stretch;
    std::vector<double> w;
    for (int d = 0; d < size; ++d) {
        const std::size_t start = t.source.size();
        t.first.push_back(int(start));
        const double centre = (d + 0.5) * scale - 0.5;
        w.clear();
        double sum = 0;
        for (long s = long(std::ceil(centre - support)); s <= long(std::floor(centre + support)); ++s) {
            // Zeros of the kernel stay as taps, so every output's taps are contiguous.
            const double k = lanczos3((double(s) - centre) / stretch);
            const int c = int(std::clamp(s, 0L, long(sourceSize - 1)));
            if (t.source.size() > start && t.source.back() == c) {
                w.back() += k;
            } else {
                t.source.push_back(c);
                w.push_back(k);
            }
            sum += k;
        }
        // Normalised in double; the largest weight then takes up the float rounding so a
        // flat image stays flat.
        std::size_t largest = 0;
        double rest = 0;
        for (std::size_t i = 0; i < w.size(); ++i)
            if (w[i] > w[largest]) largest = i;
        for (std::size_t i = 0; i < w.size(); ++i) {
            t.weight.push_back(float(w[i] / sum));
            if (i != largest) rest += t.weight.back();
        }
        t.weight[start + largest] = float(1.0 - rest);
    }
    t.first.push_back(int(t.source.size()));
    return t;
}

typedef float V4 __attribute__((vector_size(16)));

inline V4 load4(const float* p) {
    V4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// One output pixel from its `count` taps starting at source pixel s (C floats apart), with
// weights w; for three channels each weight is given three times, so that the sum runs over
// contiguous floats four at a time. Fixed summation order: the same result on every machine.
template <int C>
inline void narrow(const float* s, const float* w, int count, float* d) {
    if constexpr (C == 4) {
        V4 acc{};
        for (int k = 0; k < count; ++k) acc += w[k] * load4(s + 4 * k);
        std::memcpy(d, &acc, sizeof acc);
    } else if constexpr (C == 1) {
        V4 acc{};
        int k = 0;
        for (; k + 4 <= count; k += 4) acc += load4(w + k) * load4(s + k);
        float sum = (acc[0] + acc[1]) + (acc[2] + acc[3]);
        for (; k < count; ++k) sum += w[k] * s[k];
        d[0] = sum;
    } else {
        // Twelve floats are four pixels; lane l of accumulator q holds channel (4q + l) mod 3.
        const int m = 3 * count;
        V4 a0{}, a1{}, a2{};
        int j = 0;
        for (; j + 12 <= m; j += 12) {
            a0 += load4(w + j) * load4(s + j);
            a1 += load4(w + j + 4) * load4(s + j + 4);
            a2 += load4(w + j + 8) * load4(s + j + 8);
        }
        float sum[3] = {a0[0] + a0[3] + a1[2] + a2[1], a0[1] + a1[0] + a1[3] + a2[2], a0[2] + a1[1] + a2[0] + a2[3]};
        for (; j < m; ++j) sum[j % 3] += w[j] * s[j];
        d[0] = sum[0];
        d[1] = sum[1];
        d[2] = sum[2];
    }
}

// Horizontal weights for narrow<C>: each C == 3 times for three channels.
template <int C>
std::vector<float> channelWeights(const Taps& tx) {
    std::vector<float> wx;
    for (float w : tx.weight) wx.insert(wx.end(), C == 3 ? 3 : 1, w);
    return wx;
}

// Output row r of a separable resampling: the source rows it reads (`rowAt(s)`, n floats
// each) are first combined into one full-width row in `a` (contiguous, vectorised), which
// is then narrowed into `d`.
template <int C, class RowAt>
void resampleRow(const RowAt& rowAt, std::ptrdiff_t n, const Taps& tx, const std::vector<float>& wx, const Taps& ty,
                 int r, float* __restrict a, float* d, int width) {
    const int perTap = C == 3 ? 3 : 1;
    for (int k = ty.first[r]; k < ty.first[r + 1]; ++k) {
        const float* __restrict s = rowAt(ty.source[k]);
        const float w = ty.weight[k];
        if (k == ty.first[r])
            for (std::ptrdiff_t i = 0; i < n; ++i) a[i] = w * s[i];
        else
            for (std::ptrdiff_t i = 0; i < n; ++i) a[i] += w * s[i];
    }
    for (int x = 0; x < width; ++x) {
        const int first = tx.first[x];
        narrow<C>(a + std::ptrdiff_t(tx.source[first]) * C, wx.data() + std::ptrdiff_t(first) * perTap,
                  tx.first[x + 1] - first, d + std::ptrdiff_t(x) * C);
    }
}

template <int C>
void separableResample(const Image& src, ImageBuilder& dst, const Taps& tx, const Taps& ty) {
    const std::ptrdiff_t n = std::ptrdiff_t(src.width()) * C;
    const std::vector<float> wx = channelWeights<C>(tx);
    auto rowAt = [&](int s) { return src.scanline(s); };
    parallelFor(tbb::blocked_range<int>(0, dst.height(), 4), [&](const tbb::blocked_range<int>& range) {
        thread_local std::vector<float> acc;
        acc.resize(std::size_t(n));
        for (int r = range.begin(); r < range.end(); ++r)
            resampleRow<C>(rowAt, n, tx, wx, ty, r, acc.data(), dst.scanline(r), dst.width());
    });
}

// The same pass over a source that is never whole: each task has the source rows its output
// rows read made into a scratch band first. Bands of 16 output rows keep the rows two bands
// share (made twice) few and a band's source rows in the core's cache.
template <int C>
void streamedResample(int sourceWidth, const RowSource& source, ImageBuilder& dst, const Taps& tx, const Taps& ty) {
    const std::ptrdiff_t n = std::ptrdiff_t(sourceWidth) * C;
    const std::vector<float> wx = channelWeights<C>(tx);
    parallelFor(tbb::blocked_range<int>(0, dst.height(), 16), [&](const tbb::blocked_range<int>& range) {
        thread_local std::vector<float> acc, band;
        acc.resize(std::size_t(n));
        const int lo = ty.source[ty.first[range.begin()]], hi = ty.source[ty.first[range.end()] - 1];
        band.resize(std::size_t(hi - lo + 1) * n);
        for (int s = lo; s <= hi; ++s) source(s, band.data() + std::ptrdiff_t(s - lo) * n);
        auto rowAt = [&](int s) { return static_cast<const float*>(band.data() + std::ptrdiff_t(s - lo) * n); };
        for (int r = range.begin(); r < range.end(); ++r)
            resampleRow<C>(rowAt, n, tx, wx, ty, r, acc.data(), dst.scanline(r), dst.width());
    });
}

}  // namespace

Image resize(const Image& image, int width, int height, ScaleQuality quality) {
    if (image.isEmpty() || width <= 0 || height <= 0) return Image{};
    const Rect e = image.extent();
    if (width == image.width() && height == image.height()) return image;
    ImageBuilder b(width, height, image.channels());
    const bool shrinks = width < image.width() || height < image.height();
    const bool ownArea = quality == ScaleQuality::area && width <= image.width() && height <= image.height();
    if (ownArea || (quality == ScaleQuality::lanczos && shrinks)) {
        const auto taps = ownArea ? areaTaps : lanczosTaps;
        const Taps tx = taps(image.width(), width), ty = taps(image.height(), height);
        withChannels(image.channels(), [&]<int C>() {
            separableResample<C>(image, b, tx, ty);
            return 0;
        });
        return std::move(b).build(e.x, e.y, image.edgeMode());
    }
    cv::Mat dst = matView(b);
    cv::resize(matView(image), dst, dst.size(), 0, 0, cvInterpolation(quality));
    return std::move(b).build(e.x, e.y, image.edgeMode());
}

Image shrinkRows(int width, int height, int channels, double factor, const RowSource& source) {
    if (width <= 0 || height <= 0 || !(factor > 0) || !std::isfinite(factor) || !source) return Image{};
    const int w = std::max(1, int(std::lround(width * factor))), h = std::max(1, int(std::lround(height * factor)));
    if (w > width || h > height) throw std::invalid_argument("shrinkRows: the factor enlarges");
    ImageBuilder b(w, h, channels);
    const Taps tx = areaTaps(width, w), ty = areaTaps(height, h);
    withChannels(channels, [&]<int C>() {
        streamedResample<C>(width, source, b, tx, ty);
        return 0;
    });
    return std::move(b).build(0, 0);
}

Image scale(const Image& image, double sx, double sy, ScaleQuality quality) {
    if (image.isEmpty() || !(sx > 0) || !(sy > 0) || !std::isfinite(sx) || !std::isfinite(sy)) return Image{};
    const Rect e = image.extent();
    const int w = std::max(1, int(std::lround(e.width * sx))), h = std::max(1, int(std::lround(e.height * sy)));
    return resize(image, w, h, quality).placedAt(e.x * sx, e.y * sy);
}

}  // namespace quorvel::imaging
