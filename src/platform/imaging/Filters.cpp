#include "platform/imaging/Filters.hpp"

#include "platform/imaging/Color.hpp"
#include "platform/imaging/Geometry.hpp"
#include "platform/imaging/detail/Cv.hpp"
#include "platform/imaging/detail/Parallel.hpp"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <vector>

namespace quorvel::imaging {

using namespace detail;

namespace {

// Young & van Vliet (1995) third-order recursive Gaussian. Its pole sits close to 1 for
// large sigmas (B ~ 1e-4), so the running state is kept in double precision: in float the
// rounding is amplified by 1/B and a flat image would drift by ~0.2 %.
//
// The backward pass starts from the state the whole forward-filtered signal would have past
// the end (Triggs & Sdika 2006): the forward pass keeps moving beyond the last sample, so
// taking its last output as a steady state shifts the far edge by a good share of the
// edge contrast at large sigmas. `M` maps the last three forward outputs (less the value the
// signal continues with) to the first three backward states; it is found once per sigma by
// running both passes on the three unit states.
struct Recursive {
    double B, b1, b2, b3;
    double M[3][3];
    explicit Recursive(double sigma) {
        const double q = sigma >= 2.5 ? 0.98711 * sigma - 0.96330 : 3.97156 - 4.14554 * std::sqrt(1 - 0.26891 * sigma);
        const double b0 = 1.57825 + 2.44413 * q + 1.4281 * q * q + 0.422205 * q * q * q;
        b1 = (2.44413 * q + 2.85619 * q * q + 1.26661 * q * q * q) / b0;
        b2 = -(1.4281 * q * q + 1.26661 * q * q * q) / b0;
        b3 = 0.422205 * q * q * q / b0;
        B = 1.0 - (b1 + b2 + b3);
        // Both passes decay well within 20 sigma; the tail beyond is far below float precision.
        const int K = int(std::ceil(20 * sigma)) + 64;
        std::vector<double> y(std::size_t(K) + 3), w(std::size_t(K) + 3);
        for (int j = 0; j < 3; ++j) {
            // y[0..2] are the outputs at N-3, N-2, N-1; the input beyond the end is zero.
            std::fill(y.begin(), y.end(), 0.0);
            y[std::size_t(2 - j)] = 1.0;
            for (int n = 3; n < K + 3; ++n) y[std::size_t(n)] = b1 * y[std::size_t(n - 1)] + b2 * y[std::size_t(n - 2)] + b3 * y[std::size_t(n - 3)];
            std::fill(w.begin(), w.end(), 0.0);  // w[n] pairs with y[n + 3]; zero past K
            for (int n = K - 1; n >= 0; --n) {
                const auto at = [&](int i) { return i < K ? w[std::size_t(i)] : 0.0; };
                w[std::size_t(n)] = B * y[std::size_t(n + 3)] + b1 * at(n + 1) + b2 * at(n + 2) + b3 * at(n + 3);
            }
            for (int i = 0; i < 3; ++i) M[i][j] = w[std::size_t(i)];
        }
    }
    // The backward states at N, N+1, N+2 from the forward outputs at N-1, N-2, N-3 and the
    // value `u` the input continues with past the end.
    void backwardStart(double y1, double y2, double y3, double u, double out[3]) const {
        for (int i = 0; i < 3; ++i) out[i] = u + M[i][0] * (y1 - u) + M[i][1] * (y2 - u) + M[i][2] * (y3 - u);
    }
};

// The recursion over `count` groups of `lanes` independent values, in place: each group
// becomes B x + b1 y1 + b2 y2 + b3 y3 of the three groups before it (`step` floats apart;
// negative to run backwards), whose outputs are already there.
VECTOR_CLONES void recurseLanes(double* o, std::ptrdiff_t step, int count, int lanes, const Recursive& k) {
    const double B = k.B, b1 = k.b1, b2 = k.b2, b3 = k.b3;
    for (int t = 0; t < count; ++t, o += step)
        for (int l = 0; l < lanes; ++l) o[l] = B * o[l] + b1 * o[l - step] + b2 * o[l - 2 * step] + b3 * o[l - 3 * step];
}

// One row of the column recursion: p holds the input and receives the output, o the
// oldest state (overwritten by the newest), p1 and p2 the two newest.
VECTOR_CLONES void columnStep(float* __restrict p, double* __restrict o, const double* __restrict p1,
                              const double* __restrict p2, std::ptrdiff_t n, const Recursive& k) {
    const double B = k.B, b1 = k.b1, b2 = k.b2, b3 = k.b3;
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const double v = B * p[i] + b1 * p1[i] + b2 * p2[i] + b3 * o[i];
        o[i] = v;
        p[i] = float(v);
    }
}

// Along rows, from `src` into `dst`. Eight rows run side by side: their samples are laid
// out lane by lane in a scratch buffer, so each step of the recursion is one loop over
// independent lanes that the compiler vectorises (a single row is a serial dependency
// chain). Edges: the edge value repeated (steady state) or zero.
template <int C>
void recursiveRows(const Image& src, ImageBuilder& dst, const Recursive& k, bool replicate) {
    constexpr int kRows = 8, L = kRows * C;
    const int w = src.width(), h = src.height();
    const int blocks = (h + kRows - 1) / kRows;
    parallelFor(0, blocks, [&](int block) {
        const int r0 = block * kRows, n = std::min(kRows, h - r0);
        // Three lanes of padding at each end hold the edge states.
        thread_local std::vector<double> scratch;
        scratch.resize(std::size_t(w + 6) * L);
        double* buf = scratch.data();
        for (int j = 0; j < kRows; ++j) {
            const float* s = j < n ? src.scanline(r0 + j) : nullptr;
            for (int i = 0; i < w; ++i)
                for (int ch = 0; ch < C; ++ch) buf[std::size_t(i + 3) * L + j * C + ch] = s ? s[i * C + ch] : 0.0;
        }
        double* end = buf + std::size_t(w + 3) * L;
        double last[L];  // the input the signal continues with past the end
        for (int l = 0; l < L; ++l) last[l] = replicate ? end[l - L] : 0.0;
        for (int l = 0; l < L; ++l) buf[l] = buf[L + l] = buf[2 * L + l] = replicate ? buf[3 * L + l] : 0.0;
        recurseLanes(buf + 3 * L, L, w, L, k);
        for (int l = 0; l < L; ++l) {
            double start[3];
            k.backwardStart(end[l - L], end[l - 2 * L], end[l - 3 * L], last[l], start);
            for (int i = 0; i < 3; ++i) end[i * L + l] = start[i];
        }
        recurseLanes(end - L, -L, w, L, k);
        for (int j = 0; j < n; ++j) {
            float* d = dst.scanline(r0 + j);
            for (int i = 0; i < w; ++i)
                for (int ch = 0; ch < C; ++ch) d[i * C + ch] = float(buf[std::size_t(i + 3) * L + j * C + ch]);
        }
    });
}

// In-place down and up the columns, in strips of floats so each step streams whole rows.
void recursiveColumns(ImageBuilder& img, const Recursive& k, bool replicate) {
    const std::ptrdiff_t width = img.stride();
    const int h = img.height();
    constexpr int kStrip = 256;
    const int strips = int((width + kStrip - 1) / kStrip);
    parallelFor(0, strips, [&](int s) {
        const std::ptrdiff_t x0 = std::ptrdiff_t(s) * kStrip, n = std::min<std::ptrdiff_t>(kStrip, width - x0);
        double ring[3][kStrip];  // the last three outputs, newest at index t % 3
        double last[kStrip];     // the input the signal continues with past the bottom
        const float* bottom = img.scanline(h - 1) + x0;
        for (std::ptrdiff_t i = 0; i < n; ++i) last[i] = replicate ? bottom[i] : 0.0;
        auto pass = [&](int start, int step) {
            for (int t = 0; t < h; ++t) {
                columnStep(img.scanline(start + t * step) + x0, ring[t % 3], ring[(t + 2) % 3], ring[(t + 1) % 3], n, k);
            }
        };
        const float* top = img.scanline(0) + x0;
        for (std::ptrdiff_t i = 0; i < n; ++i) ring[0][i] = ring[1][i] = ring[2][i] = replicate ? top[i] : 0.0;
        pass(0, 1);
        // The forward pass left its outputs at h-1, h-2, h-3 in ring[(h-1) % 3], ...; the
        // backward pass reads its newest state from ring[2], then ring[1], oldest ring[0].
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            double start[3];
            k.backwardStart(ring[(h - 1) % 3][i], ring[(h + 1) % 3][i], ring[h % 3][i], last[i], start);
            ring[2][i] = start[0];
            ring[1][i] = start[1];
            ring[0][i] = start[2];
        }
        pass(h - 1, -1);
    });
}

Image lumaOf(const Image& image) {
    if (image.channels() == 1) return image;
    ImageBuilder b(image.width(), image.height(), 1);
    const float kr = float(color::kRec709Luma[0]), kg = float(color::kRec709Luma[1]), kb = float(color::kRec709Luma[2]);
    const int c = image.channels();
    forRows(image.height(), image.stride(), [&](int r0, int r1) {
        for (int r = r0; r < r1; ++r) {
            const float* s = image.scanline(r);
            float* d = b.scanline(r);
            for (int i = 0; i < image.width(); ++i) d[i] = kr * s[i * c] + kg * s[i * c + 1] + kb * s[i * c + 2];
        }
    });
    return std::move(b).build(image.extent().x, image.extent().y, image.edgeMode());
}

inline float smoothstep(float t) {
    t = std::min(std::max(t, 0.0f), 1.0f);
    return t * t * (3 - 2 * t);
}

struct PixelGrid {
    double x0, y0;
    int w, h;
};

PixelGrid gridOf(const Rect& extent) {
    const double x0 = std::round(extent.minX()), y0 = std::round(extent.minY());
    return {x0, y0, int(std::round(extent.maxX()) - x0), int(std::round(extent.maxY()) - y0)};
}

// Fills a generated image: f(x, y) -> Px at each pixel centre.
template <class F>
Image generate(const Rect& extent, int channels, F f) {
    const PixelGrid g = gridOf(extent);
    if (extent.isEmpty() || g.w <= 0 || g.h <= 0) return Image{};
    ImageBuilder b(g.w, g.h, channels);
    withChannels(channels, [&]<int C>() {
        forRows(g.h, b.stride(), [&](int r0, int r1) {
            for (int r = r0; r < r1; ++r) {
                const int j = g.h - 1 - r;
                float* d = b.scanline(r);
                for (int i = 0; i < g.w; ++i) store<C>(d + i * C, f(i, j, g.x0 + i + 0.5, g.y0 + j + 0.5));
            }
        });
        return 0;
    });
    return std::move(b).build(g.x0, g.y0);
}

Px mix(const Color& a, const Color& b, float t) {
    return Px{a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2]), a[3] + t * (b[3] - a[3])};
}

}  // namespace

Image recursiveGaussianBlur(const Image& image, double sigma) {
    if (image.isEmpty() || !(sigma > 0) || !std::isfinite(sigma)) return image;
    const Rect e = image.extent();
    ImageBuilder b(image.width(), image.height(), image.channels());
    const Recursive k(sigma);
    const bool replicate = image.edgeMode() == EdgeMode::clamped;
    withChannels(image.channels(), [&]<int C>() {
        recursiveRows<C>(image, b, k, replicate);
        return 0;
    });
    recursiveColumns(b, k, replicate);
    return std::move(b).build(e.x, e.y, image.edgeMode());
}

Image gaussianBlur(const Image& image, double sigma) {
    if (image.isEmpty() || !(sigma > 0) || !std::isfinite(sigma)) return image;
    const Rect e = image.extent();
    if (sigma > kRecursiveBlurSigma) return recursiveGaussianBlur(image, sigma);
    ImageBuilder b(image.width(), image.height(), image.channels());
    cv::Mat dst = matView(b);
    cv::GaussianBlur(matView(image), dst, cv::Size(0, 0), sigma, sigma, cvBorder(image.edgeMode()));
    return std::move(b).build(e.x, e.y, image.edgeMode());
}

Image unsharpMask(const Image& image, double radius, double intensity) {
    if (image.isEmpty() || !(radius > 0) || intensity == 0.0) return image;
    const Image blurred = gaussianBlur(image, radius);
    ImageBuilder b(image.width(), image.height(), image.channels());
    const float k = float(intensity);
    forRows(image.height(), image.stride(), [&](int r0, int r1) {
        for (int r = r0; r < r1; ++r) {
            const float* x = image.scanline(r);
            const float* g = blurred.scanline(r);
            float* d = b.scanline(r);
            for (std::ptrdiff_t i = 0; i < b.stride(); ++i) d[i] = x[i] + k * (x[i] - g[i]);
        }
    });
    const Rect e = image.extent();
    return std::move(b).build(e.x, e.y, image.edgeMode());
}

Image vignetteEffect(const Image& image, double cx, double cy, double radius, double intensity, double falloff) {
    if (image.isEmpty() || !(radius > 0) || intensity == 0.0) return image;
    const Rect e = image.extent();
    const double f = std::max(falloff, 1e-3);
    ImageBuilder b(image.width(), image.height(), image.channels());
    withChannels(image.channels(), [&]<int C>() {
        forRows(image.height(), image.stride(), [&](int r0, int r1) {
            for (int r = r0; r < r1; ++r) {
                const double dy = e.y + (image.height() - 1 - r) + 0.5 - cy;
                const float* s = image.scanline(r);
                float* d = b.scanline(r);
                for (int i = 0; i < image.width(); ++i) {
                    const double dx = e.x + i + 0.5 - cx;
                    const double dist = std::sqrt(dx * dx + dy * dy) / radius;
                    const float k = 1.0f - float(intensity) * smoothstep(float((dist - 1 + f) / (2 * f)));
                    Px p = load<C>(s + i * C);
                    store<C>(d + i * C, Px{p.r * k, p.g * k, p.b * k, p.a});
                }
            }
        });
        return 0;
    });
    return std::move(b).build(e.x, e.y, image.edgeMode());
}

Image radialGradient(const Rect& extent, double cx, double cy, double r0, double r1, const Color& c0,
                     const Color& c1, int channels) {
    return generate(extent, channels, [=](int, int, double x, double y) {
        const double d = std::hypot(x - cx, y - cy);
        const float t = r1 > r0 ? float(std::clamp((d - r0) / (r1 - r0), 0.0, 1.0)) : (d < r0 ? 0.0f : 1.0f);
        return mix(c0, c1, t);
    });
}

Image linearGradient(const Rect& extent, double x0, double y0, double x1, double y1, const Color& c0, const Color& c1,
                     int channels) {
    const double vx = x1 - x0, vy = y1 - y0, len2 = vx * vx + vy * vy;
    return generate(extent, channels, [=](int, int, double x, double y) {
        const float t = len2 > 0 ? float(std::clamp(((x - x0) * vx + (y - y0) * vy) / len2, 0.0, 1.0)) : 1.0f;
        return mix(c0, c1, t);
    });
}

namespace {
inline std::uint64_t mixBits(std::uint64_t z) {
    z += 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
}  // namespace

Image randomNoise(const Rect& extent, std::uint64_t seed, int channels) {
    const PixelGrid g = gridOf(extent);
    const std::int64_t gx = std::int64_t(g.x0), gy = std::int64_t(g.y0);
    return generate(extent, channels, [=](int i, int j, double, double) {
        const std::uint64_t h = mixBits(seed ^ mixBits((std::uint64_t(gx + i) << 32) ^ std::uint64_t(std::uint32_t(gy + j))));
        auto unit = [](std::uint64_t v) { return float(v >> 40) * (1.0f / 16777216.0f); };
        return Px{unit(h), unit(mixBits(h + 1)), unit(mixBits(h + 2)), 1.0f};
    });
}

Image guidedFilter(const Image& input, const Image& guide, double radius, double epsilon) {
    if (input.isEmpty() || guide.isEmpty()) return input;
    const Rect e = input.extent();
    Image g = crop(lumaOf(guide).clampedToExtent(), e);
    if (g.width() != input.width() || g.height() != input.height()) g = resize(g, input.width(), input.height(), ScaleQuality::linear);
    const int r = std::max(1, int(std::lround(radius)));
    const cv::Size k(2 * r + 1, 2 * r + 1);
    auto box = [&](const cv::Mat& m) {
        cv::Mat o;
        cv::boxFilter(m, o, CV_32F, k, cv::Point(-1, -1), true, cv::BORDER_REPLICATE);
        return o;
    };
    cv::Mat I = matView(g).clone();
    cv::Mat meanI = box(I), corrI = box(I.mul(I));
    cv::Mat varI = corrI - meanI.mul(meanI);
    std::vector<cv::Mat> planes;
    cv::split(matView(input), planes);
    for (auto& p : planes) {
        cv::Mat meanP = box(p), covIP = box(I.mul(p)) - meanI.mul(meanP);
        cv::Mat a = covIP / (varI + epsilon);
        cv::Mat b = meanP - a.mul(meanI);
        p = box(a).mul(I) + box(b);
    }
    ImageBuilder out(input.width(), input.height(), input.channels());
    cv::Mat dst = matView(out);
    cv::merge(planes, dst);
    return std::move(out).build(e.x, e.y, input.edgeMode());
}

Image highlightShadowAdjust(const Image& image, double highlightAmount, double shadowAmount, double radius) {
    if (image.isEmpty() || (highlightAmount == 1.0 && shadowAmount == 0.0)) return image;
    const Image blurred = gaussianBlur(lumaOf(image).clampedToExtent(), std::max(radius, 0.0));
    const float hs = float(1 - highlightAmount), ss = float(shadowAmount);
    ImageBuilder b(image.width(), image.height(), image.channels());
    withChannels(image.channels(), [&]<int C>() {
        forRows(image.height(), image.stride(), [&](int r0, int r1) {
            for (int r = r0; r < r1; ++r) {
                const float* s = image.scanline(r);
                const float* l = blurred.scanline(r);
                float* d = b.scanline(r);
                for (int i = 0; i < image.width(); ++i) {
                    const float v = std::min(std::max(l[i], 0.0f), 1.0f);
                    const float k = std::exp2(1.5f * (ss * (1 - v) * (1 - v) - hs * v * v));
                    const Px p = load<C>(s + i * C);
                    store<C>(d + i * C, Px{p.r * k, p.g * k, p.b * k, p.a});
                }
            }
        });
        return 0;
    });
    const Rect e = image.extent();
    return std::move(b).build(e.x, e.y, image.edgeMode());
}

Image noiseReduction(const Image& image, double noiseLevel, double sharpness) {
    if (image.isEmpty()) return image;
    const Rect e = image.extent();
    const Image smooth = gaussianBlur(image, 1.0);
    ImageBuilder b(image.width(), image.height(), image.channels());
    const float inv = noiseLevel > 0 ? float(1 / noiseLevel) : 0.0f;
    withChannels(image.channels(), [&]<int C>() {
        forRows(image.height(), image.stride(), [&](int r0, int r1) {
            for (int r = r0; r < r1; ++r) {
                const float* s = image.scanline(r);
                const float* m = smooth.scanline(r);
                float* d = b.scanline(r);
                for (int i = 0; i < image.width(); ++i) {
                    const Px x = load<C>(s + i * C), y = load<C>(m + i * C);
                    const float dl = (0.2126f * (x.r - y.r) + 0.7152f * (x.g - y.g) + 0.0722f * (x.b - y.b)) * inv;
                    const float w = inv > 0 ? std::exp(-dl * dl) : 0.0f;
                    store<C>(d + i * C, Px{x.r + w * (y.r - x.r), x.g + w * (y.g - x.g), x.b + w * (y.b - x.b), x.a});
                }
            }
        });
        return 0;
    });
    const Image denoised = std::move(b).build(e.x, e.y, image.edgeMode());
    return sharpness != 0.0 ? unsharpMask(denoised, 1.0, sharpness) : denoised;
}

Image edgePreservingUpsample(const Image& image, const Image& small, double spatialSigma, double lumaSigma) {
    if (image.isEmpty() || small.isEmpty()) return image;
    const Image guide = lumaOf(image), smallLuma = lumaOf(small);
    const int w = image.width(), h = image.height(), sw = small.width(), sh = small.height(), c = small.channels();
    const double ss = std::max(spatialSigma, 1e-3), ls = std::max(lumaSigma, 1e-4);
    const int R = std::min(6, std::max(1, int(std::ceil(2 * ss))));
    const float ks = float(1 / (2 * ss * ss)), kl = float(1 / (2 * ls * ls));
    const double fx = double(sw) / w, fy = double(sh) / h;
    ImageBuilder out(w, h, c);
    forRows(h, out.stride(), [&](int r0, int r1) {
        for (int r = r0; r < r1; ++r) {
            const double sy = (r + 0.5) * fy - 0.5;
            const int cy = int(std::lround(sy));
            const float* gl = guide.scanline(r);
            float* d = out.scanline(r);
            for (int i = 0; i < w; ++i) {
                const double sx = (i + 0.5) * fx - 0.5;
                const int cx = int(std::lround(sx));
                const float lf = gl[i];
                float acc[4] = {0, 0, 0, 0}, wsum = 0;
                for (int dy = -R; dy <= R; ++dy) {
                    const int qy = std::clamp(cy + dy, 0, sh - 1);
                    const float* srow = small.scanline(qy);
                    const float* lrow = smallLuma.scanline(qy);
                    const float ddy = float(cy + dy - sy);
                    for (int dx = -R; dx <= R; ++dx) {
                        const int qx = std::clamp(cx + dx, 0, sw - 1);
                        const float ddx = float(cx + dx - sx), dl = lf - lrow[qx];
                        const float wt = std::exp(-(ddx * ddx + ddy * ddy) * ks - dl * dl * kl);
                        wsum += wt;
                        for (int k = 0; k < c; ++k) acc[k] += wt * srow[qx * c + k];
                    }
                }
                if (wsum > 1e-30f) {
                    for (int k = 0; k < c; ++k) d[i * c + k] = acc[k] / wsum;
                } else {  // nothing alike nearby: the nearest pixel rather than black
                    const float* q = small.scanline(std::clamp(cy, 0, sh - 1)) + std::clamp(cx, 0, sw - 1) * c;
                    for (int k = 0; k < c; ++k) d[i * c + k] = q[k];
                }
            }
        }
    });
    const Rect e = image.extent();
    return std::move(out).build(e.x, e.y, image.edgeMode());
}

}  // namespace quorvel::imaging
