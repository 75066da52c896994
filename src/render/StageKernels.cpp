// The fused per-pixel passes of the look's finish and the film texture (detail/StageKernels.hpp).
#include "render/detail/StageKernels.hpp"

#include "platform/imaging/Filters.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>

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
    constexpr double kDirectUpTo = 4;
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

Image lumaDetailAndVignette(const Image& r, const Image& blurred, float k, const std::optional<Vignette>& vignette) {
    const int w = r.width(), h = r.height();
    const Rect e = r.extent();
    ImageBuilder out(w, h, 3);
    forRows(h, w, [&](int row) {
        const float* x = r.scanline(row);
        const float* g = blurred.scanline(row);
        float* d = out.scanline(row);
        double dy = 0, f = 1;
        if (vignette) {
            dy = e.y + (h - 1 - row) + 0.5 - vignette->centreY;
            f = std::max(vignette->falloff, 1e-3);
        }
        for (int i = 0; i < w; ++i) {
            float diff[3];
            for (int c = 0; c < 3; ++c) {
                const float v = x[3 * i + c];
                diff[c] = (v + k * (v - g[3 * i + c])) - v;
            }
            const float luma = 0.2126f * diff[0] + 0.7152f * diff[1] + 0.0722f * diff[2];
            float gain = 1.0f;
            if (vignette) {
                const double dx = e.x + i + 0.5 - vignette->centreX;
                const double dist = std::sqrt(dx * dx + dy * dy) / vignette->radius;
                gain = 1.0f - float(vignette->intensity) * smoothstep(float((dist - 1 + f) / (2 * f)));
            }
            for (int c = 0; c < 3; ++c) d[3 * i + c] = (x[3 * i + c] + luma) * gain;
        }
    });
    return std::move(out).build(e.x, e.y);
}

Image screenAndSoftLight(const Image& image, const Image* bloom, const float bloomGain[3], const Image* halation,
                         const float halationTint[3], const Image* grain) {
    const int w = image.width(), h = image.height();
    ImageBuilder out(w, h, 3);
    forRows(h, w, [&](int row) {
        const float* x = image.scanline(row);
        const float* b = bloom ? bloom->scanline(row) : nullptr;
        const float* hl = halation ? halation->scanline(row) : nullptr;
        const float* gr = grain ? grain->scanline(row) : nullptr;
        float* d = out.scanline(row);
        for (int i = 0; i < 3 * w; ++i) {
            const int c = i % 3;
            float v = x[i];
            if (b) v = screen(bloomGain[c] * b[i], v);
            if (hl) v = screen(halationTint[c] * hl[i], v);
            if (gr) v = softLight(gr[i], v);
            d[i] = v;
        }
    });
    const Rect e = image.extent();
    return std::move(out).build(e.x, e.y);
}

}  // namespace quorvel::StageKernels
