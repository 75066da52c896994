#pragma once
// Private to the imaging sources: row-parallel loops and per-pixel load/store helpers.
#include "platform/imaging/Image.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <stdexcept>

namespace quorvel::imaging_detail {

// Calls body(first, last) on disjoint row ranges in parallel. Chunks hold at least
// ~64k floats so small images are not split into work items that cost more than they do.
template <class Body>
void forRows(int rows, std::ptrdiff_t floatsPerRow, Body&& body) {
    if (rows <= 0) return;
    const std::ptrdiff_t perChunk = std::max<std::ptrdiff_t>(1, 65536 / std::max<std::ptrdiff_t>(floatsPerRow, 1));
    tbb::parallel_for(tbb::blocked_range<int>(0, rows, int(std::min<std::ptrdiff_t>(perChunk, rows))),
                      [&](const tbb::blocked_range<int>& r) { body(r.begin(), r.end()); });
}

struct Px {
    float r, g, b, a;
};

template <int C>
inline Px load(const float* p) {
    if constexpr (C == 1) return {p[0], p[0], p[0], 1.0f};
    else if constexpr (C == 3) return {p[0], p[1], p[2], 1.0f};
    else return {p[0], p[1], p[2], p[3]};
}

template <int C>
inline void store(float* p, const Px& v) {
    if constexpr (C == 1) p[0] = v.r;
    else if constexpr (C == 3) { p[0] = v.r; p[1] = v.g; p[2] = v.b; }
    else { p[0] = v.r; p[1] = v.g; p[2] = v.b; p[3] = v.a; }
}

// Runs f.template operator()<C>() for the image's channel count, so pixel loops are
// compiled once per layout instead of branching per pixel.
template <class F>
decltype(auto) withChannels(int channels, F&& f) {
    switch (channels) {
    case 1: return f.template operator()<1>();
    case 3: return f.template operator()<3>();
    case 4: return f.template operator()<4>();
    default: throw std::invalid_argument("image channel count must be 1, 3 or 4");
    }
}

// Applies a per-pixel function to every pixel; the result has the input's extent,
// channels and edge mode.
template <class F>
Image mapPixels(const Image& in, F&& f) {
    if (in.isEmpty()) return in;
    ImageBuilder out(in.width(), in.height(), in.channels());
    withChannels(in.channels(), [&]<int C>() {
        forRows(in.height(), in.stride(), [&](int r0, int r1) {
            for (int r = r0; r < r1; ++r) {
                const float* s = in.scanline(r);
                float* d = out.scanline(r);
                const int w = in.width();
                for (int i = 0; i < w; ++i) store<C>(d + i * C, f(load<C>(s + i * C)));
            }
        });
        return 0;
    });
    return std::move(out).build(in.extent().x, in.extent().y, in.edgeMode());
}

}  // namespace quorvel::imaging_detail
