// The fused per-pixel passes of the look's finish and the film texture (detail/StageKernels.hpp).
#include "render/detail/StageKernels.hpp"

#include "platform/imaging/Filters.hpp"
#include "render/SceneMasks.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <utility>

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

inline float softLight(float cs, float cb) {
    if (cs <= 0.5f) return cb - (1 - 2 * cs) * cb * (1 - cb);
    const float d = cb <= 0.25f ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(std::max(cb, 0.0f));
    return cb + (2 * cs - 1) * (d - cb);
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

bool fusable(const Image& a, const Image& b) {
    return !a.isEmpty() && a.channels() == 3 && b.channels() == 3 && a.width() == b.width() &&
           a.height() == b.height() && a.extent() == b.extent();
}

Image maskedDetail(const Image& r, const Image& blurred, const Image& mask, float k) {
    const int w = r.width(), h = r.height();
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
    });
    const Rect e = r.extent();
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
            const float* l = layer->scanline(row);
            const float g0 = gain[0], g1 = gain[1], g2 = gain[2];
            for (int i = 0; i < w; ++i) {
                d[3 * i] = screen(g0 * l[3 * i], d[3 * i]);
                d[3 * i + 1] = screen(g1 * l[3 * i + 1], d[3 * i + 1]);
                d[3 * i + 2] = screen(g2 * l[3 * i + 2], d[3 * i + 2]);
            }
        }
        if (grain) {
            const float* g = grain->scanline(row);
            for (int i = 0; i < 3 * w; ++i) d[i] = softLight(g[i], d[i]);
        }
    });
    const Rect e = image.extent();
    return std::move(out).build(e.x, e.y);
}

}  // namespace quorvel::StageKernels
