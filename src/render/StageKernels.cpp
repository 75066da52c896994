// The fused per-pixel passes of the look's finish and the film texture (detail/StageKernels.hpp).
#include "render/detail/StageKernels.hpp"

#include "platform/imaging/Filters.hpp"
#include "platform/imaging/Geometry.hpp"
#include "render/SceneMasks.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorvel::StageKernels {

namespace {

// Rows in parallel, in chunks of about 64k floats so small images are not over-split.
template <class Body>
void forRows(int rows, int width, Body&& body) {
    const int perChunk = std::max(1, 65536 / std::max(width * 3, 1));
    tbb::parallel_for(tbb::blocked_range<int>(0, rows, std::min(perChunk, std::max(rows, 1))),
                      [&](const tbb::blocked_range<int>& r) {
                          for (int row = r.begin(); row < r.end(); ++row) body(row);
                      });
}

inline float smoothstep(float t) {
    t = std::min(std::max(t, 0.0f), 1.0f);
    return t * t * (3 - 2 * t);
}

inline float screen(float s, float b) { return s + b - s * b; }

// Both branches computed and one kept, so the row loops below compile to vector code (this
// file is built without errno for sqrt); the value is the branching form's.
inline float softLight(float cs, float cb) {
    const float dark = cb - (1 - 2 * cs) * cb * (1 - cb);
    const float d = cb <= 0.25f ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(std::max(cb, 0.0f));
    const float light = cb + (2 * cs - 1) * (d - cb);
    return cs <= 0.5f ? dark : light;
}

// Per-row blends, built for the baseline and for AVX2 with the build picked at load time (the
// image layer's own arithmetic kernels do the same). Not under ThreadSanitizer: its runtime
// is not ready when the picker runs.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__linux__) && \
    !defined(__SANITIZE_THREAD__)
#define STAGE_KERNEL_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define STAGE_KERNEL_CLONES
#endif

STAGE_KERNEL_CLONES void screenRow(const float* __restrict layer, float g0, float g1, float g2, float* __restrict d,
                                   int w) {
    for (int i = 0; i < w; ++i) {
        d[3 * i] = screen(g0 * layer[3 * i], d[3 * i]);
        d[3 * i + 1] = screen(g1 * layer[3 * i + 1], d[3 * i + 1]);
        d[3 * i + 2] = screen(g2 * layer[3 * i + 2], d[3 * i + 2]);
    }
}

STAGE_KERNEL_CLONES void softLightRow(const float* __restrict grain, float* __restrict d, int n) {
    for (int i = 0; i < n; ++i) d[i] = softLight(grain[i], d[i]);
}

}  // namespace

Image stageBlur(const Image& image, double sigma) {
    constexpr double kDirectUpTo = 4, kReducedFrom = 16;
    // Large sigmas on a clamped image: the reduced copy of fastBlur, whose cost falls with
    // sigma squared.
    if (sigma >= kReducedFrom && image.edgeMode() == EdgeMode::clamped)
        return SceneMasks::fastBlur(image, sigma).withEdgeMode(EdgeMode::clamped);
    return sigma > kDirectUpTo ? imaging::recursiveGaussianBlur(image, sigma) : imaging::gaussianBlur(image, sigma);
}

namespace {

// The small grid of previewBlur: pixel (i, j) (row j from the top) is the mean of the f x f
// block of `image` whose top-left pixel is (i f - margin, j f - margin), the edge pixels
// repeated outside the image, as a clamped image reads there.
// `Prepare` (when not nullptr_t) is called as prepare(source row, destination row) and takes
// each source row through a per-pixel function before it is summed.
template <int C, class Prepare = std::nullptr_t>
Image blockMeans(const Image& image, int f, int margin, int w, int h, const Prepare& prepare = nullptr) {
    const int width = image.width(), height = image.height();
    const float norm = 1.0f / float(f * f);
    ImageBuilder out(w, h, C);
    forRows(h, w * f, [&](int j) {
        // The block rows summed, the row widened by the margin with its edge pixels repeated.
        thread_local std::vector<float> sums, prepared;
        sums.resize(std::size_t(w) * f * C);
        float* __restrict s = sums.data();
        const auto source = [&](int y) -> const float* {
            const float* row = image.scanline(std::clamp(y, 0, height - 1));
            if constexpr (std::is_same_v<Prepare, std::nullptr_t>) {
                return row;
            } else {
                prepared.resize(std::size_t(width) * C);
                prepare(row, prepared.data());
                return prepared.data();
            }
        };
        const float* first = source(j * f - margin);
        for (int i = 0; i < width * C; ++i) s[margin * C + i] = first[i];
        for (int k = 1; k < f; ++k) {
            const float* src = source(j * f + k - margin);
            for (int i = 0; i < width * C; ++i) s[margin * C + i] += src[i];
        }
        for (int x = 0; x < margin; ++x)
            for (int ch = 0; ch < C; ++ch) s[x * C + ch] = s[margin * C + ch];
        for (int x = margin + width; x < w * f; ++x)
            for (int ch = 0; ch < C; ++ch) s[x * C + ch] = s[(margin + width - 1) * C + ch];
        float* d = out.scanline(j);
        for (int i = 0; i < w; ++i) {
            float v[C] = {};
            const float* b = s + std::ptrdiff_t(i) * f * C;
            for (int k = 0; k < f; ++k)
                for (int ch = 0; ch < C; ++ch) v[ch] += b[k * C + ch];
            for (int ch = 0; ch < C; ++ch) d[i * C + ch] = v[ch] * norm;
        }
    });
    return std::move(out).build(0, 0, EdgeMode::clamped);
}

// The small grid stretched back by f with linear sampling (each small pixel at the centre
// of its block) and cut to the image's own pixels.
template <int C>
Image stretchedBack(const Image& small, int f, int margin, int width, int height) {
    struct Tap {
        int index;
        float t;
    };
    const auto taps = [&](int count, int limit) {
        std::vector<Tap> out;
        out.resize(std::size_t(count));
        for (int x = 0; x < count; ++x) {
            const double at = (x + margin + 0.5) / f - 0.5;
            const int i = std::clamp(int(std::floor(at)), 0, limit - 2);
            out[std::size_t(x)] = {i, float(std::clamp(at - i, 0.0, 1.0))};
        }
        return out;
    };
    const std::vector<Tap> tx = taps(width, small.width()), ty = taps(height, small.height());
    ImageBuilder out(width, height, C);
    forRows(height, width, [&](int y) {
        thread_local std::vector<float> row;
        row.resize(std::size_t(small.width()) * C);
        const Tap v = ty[std::size_t(y)];
        const float* __restrict a = small.scanline(v.index);
        const float* __restrict b = small.scanline(v.index + 1);
        float* __restrict r = row.data();
        const std::size_t n = row.size();
        for (std::size_t i = 0; i < n; ++i) r[i] = a[i] + v.t * (b[i] - a[i]);
        float* __restrict d = out.scanline(y);
        for (int x = 0; x < width; ++x) {
            const Tap u = tx[std::size_t(x)];
            const float* p = r + std::ptrdiff_t(u.index) * C;
            for (int ch = 0; ch < C; ++ch) d[x * C + ch] = p[ch] + u.t * (p[C + ch] - p[ch]);
        }
    });
    return std::move(out).build(0, 0);
}

}  // namespace

namespace {

constexpr double kReducedSigma = 4;

// Blocks of f pixels for a preview blur of sigma; below 2 the blur is worked at full size.
int previewFactor(double sigma) { return std::isfinite(sigma) ? int(std::floor(sigma / kReducedSigma)) : 1; }

// The Gaussian of sigma worked on f x f block means of `image` (clamped, one or three
// channels), each source row taken through `prepare` first; see previewBlur.
template <int C, class Prepare = std::nullptr_t>
Image reducedGaussian(const Image& image, double sigma, int f, const Prepare& prepare = nullptr) {
    // Whole f x f blocks on a grid anchored at the top-left corner, over the image widened by
    // the kernel's reach with its edge pixels repeated: each small pixel sits exactly over its
    // block, so the stretch back puts every value where it came from, and the edges see the
    // same repeated pixels as the full-size blur, whatever the size.
    const int margin = f * int(std::ceil(3 * sigma / f));
    const int w = (image.width() + 2 * margin + f - 1) / f, h = (image.height() + 2 * margin + f - 1) / f;
    // The block mean and the stretch widen the kernel a little; the small blur gives that
    // back, so the whole stays a Gaussian of sigma. It is the direct kernel: sigma / f < 8.
    const double extra = (double(f) * f - 1) / 12 + double(f) * f / 6;
    const double smallSigma = std::sqrt(std::max(sigma * sigma - extra, sigma * sigma / 4)) / f;
    const Image blurred = imaging::gaussianBlur(blockMeans<C>(image, f, margin, w, h, prepare), smallSigma);
    const Image back = stretchedBack<C>(blurred, f, margin, image.width(), image.height());
    const Rect e = image.extent();
    return back.placedAt(e.x, e.y).withEdgeMode(EdgeMode::clamped);
}

}  // namespace

Image previewBlur(const Image& image, double sigma) {
    const int f = previewFactor(sigma);
    if (f < 2 || image.edgeMode() != EdgeMode::clamped || image.isEmpty() ||
        (image.channels() != 1 && image.channels() != 3))
        return stageBlur(image, sigma);
    return image.channels() == 3 ? reducedGaussian<3>(image, sigma, f) : reducedGaussian<1>(image, sigma, f);
}

std::optional<Image> previewGlow(const Image& image, bool monochrome, double threshold, double sigma) {
    const int f = previewFactor(sigma);
    if (f < 2 || image.isEmpty() || image.channels() != 3) return std::nullopt;
    const double t = std::clamp(std::isfinite(threshold) ? threshold : 0.0, 0.0, 0.999);
    const float d = float(1 / (1 - t)), bias = float(-t / (1 - t));
    const int width = image.width();
    const auto unit = [](float v) { return std::min(std::max(v, 0.0f), 1.0f); };
    const Image clamped = image.clampedToExtent();
    if (monochrome)
        return reducedGaussian<3>(clamped, sigma, f, [&](const float* x, float* out) {
            const float r = 0.2126f * d, g = 0.7152f * d, b = 0.0722f * d;
            for (int i = 0; i < width; ++i) {
                const float v = unit(x[3 * i] * r + x[3 * i + 1] * g + x[3 * i + 2] * b + bias);
                out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = v;
            }
        });
    return reducedGaussian<3>(clamped, sigma, f, [&](const float* x, float* out) {
        for (int i = 0; i < 3 * width; ++i) out[i] = unit(x[i] * d + bias);
    });
}

bool fusable(const Image& a, const Image& b) {
    return !a.isEmpty() && a.channels() == 3 && b.channels() == 3 && a.width() == b.width() &&
           a.height() == b.height() && a.extent() == b.extent();
}

namespace {

// The vignette's gain over one row: 1 - intensity x smoothstep((dist / radius - 1 + f) / 2f).
STAGE_KERNEL_CLONES void vignetteRow(const Vignette& v, const Rect& e, int h, int row, int w, float* __restrict gain) {
    const double dy = e.y + (h - 1 - row) + 0.5 - v.centreY;
    const double f = std::max(v.falloff, 1e-3);
    for (int i = 0; i < w; ++i) {
        const double dx = e.x + i + 0.5 - v.centreX;
        const double dist = std::sqrt(dx * dx + dy * dy) / v.radius;
        gain[i] = 1.0f - float(v.intensity) * smoothstep(float((dist - 1 + f) / (2 * f)));
    }
}

}  // namespace

Image maskedDetail(const Image& r, const Image& blurred, const Image& mask, float k,
                   const std::optional<Vignette>& vignette) {
    const int w = r.width(), h = r.height();
    const Rect e = r.extent();
    ImageBuilder out(w, h, 3);
    forRows(h, w, [&](int row) {
        const float* x = r.scanline(row);
        const float* g = blurred.scanline(row);
        const float* m = mask.scanline(row);
        float* d = out.scanline(row);
        for (int i = 0; i < w; ++i)
            for (int c = 0; c < 3; ++c) {
                const float v = x[3 * i + c];
                const float u = v + k * (v - g[3 * i + c]);
                d[3 * i + c] = v + (u - v) * m[i];
            }
        if (!vignette) return;
        thread_local std::vector<float> gains;
        gains.resize(std::size_t(w));
        vignetteRow(*vignette, e, h, row, w, gains.data());
        for (int i = 0; i < w; ++i)
            for (int c = 0; c < 3; ++c) d[3 * i + c] *= gains[std::size_t(i)];
    });
    return std::move(out).build(e.x, e.y);
}

Image luma(const Image& rgb) {
    const int w = rgb.width(), h = rgb.height();
    ImageBuilder out(w, h, 1);
    forRows(h, w, [&](int row) {
        const float* x = rgb.scanline(row);
        float* d = out.scanline(row);
        for (int i = 0; i < w; ++i) d[i] = 0.2126f * x[3 * i] + 0.7152f * x[3 * i + 1] + 0.0722f * x[3 * i + 2];
    });
    const Rect e = rgb.extent();
    return std::move(out).build(e.x, e.y, rgb.edgeMode());
}

Image lumaDetailAndVignette(const Image& r, const Image& y, const Image& blurredLuma, float k,
                            const std::optional<Vignette>& vignette) {
    const int w = r.width(), h = r.height();
    const Rect e = r.extent();
    ImageBuilder out(w, h, 3);
    forRows(h, w, [&](int row) {
        const float* x = r.scanline(row);
        const float* l = y.scanline(row);
        const float* g = blurredLuma.scanline(row);
        float* d = out.scanline(row);
        if (!vignette) {
            for (int i = 0; i < w; ++i) {
                const float detail = k * (l[i] - g[i]);
                for (int c = 0; c < 3; ++c) d[3 * i + c] = x[3 * i + c] + detail;
            }
            return;
        }
        const double dy = e.y + (h - 1 - row) + 0.5 - vignette->centreY;
        const double f = std::max(vignette->falloff, 1e-3);
        for (int i = 0; i < w; ++i) {
            const double dx = e.x + i + 0.5 - vignette->centreX;
            const double dist = std::sqrt(dx * dx + dy * dy) / vignette->radius;
            const float gain = 1.0f - float(vignette->intensity) * smoothstep(float((dist - 1 + f) / (2 * f)));
            const float detail = k * (l[i] - g[i]);
            for (int c = 0; c < 3; ++c) d[3 * i + c] = (x[3 * i + c] + detail) * gain;
        }
    });
    return std::move(out).build(e.x, e.y);
}

Image screenAndSoftLight(const Image& image, const Image* bloom, const float bloomGain[3], const Image* halation,
                         const float halationTint[3], const Image* grain) {
    const int w = image.width(), h = image.height();
    ImageBuilder out(w, h, 3);
    // One blend at a time over a row held in the output: each loop is branch-free and the
    // row stays in cache between them.
    forRows(h, w, [&](int row) {
        const float* x = image.scanline(row);
        float* d = out.scanline(row);
        std::copy(x, x + 3 * w, d);
        for (const auto& [layer, gain] : {std::pair{bloom, bloomGain}, std::pair{halation, halationTint}}) {
            if (!layer) continue;
            screenRow(layer->scanline(row), gain[0], gain[1], gain[2], d, w);
        }
        if (grain) softLightRow(grain->scanline(row), d, 3 * w);
    });
    const Rect e = image.extent();
    return std::move(out).build(e.x, e.y);
}

}  // namespace quorvel::StageKernels
