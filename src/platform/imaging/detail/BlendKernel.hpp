#pragma once
// Private to the blend sources: one per-pixel function run over two inputs placed on the
// output grid. Inputs are read at the output's channel count (the larger of the two), so
// each operation compiles one pixel loop per output layout instead of one per combination
// of input and output layouts.
#include "platform/imaging/Image.hpp"
#include "platform/imaging/detail/BlendPlacement.hpp"
#include "platform/imaging/detail/Parallel.hpp"

#include <algorithm>

namespace quorvel::imaging::detail {

template <int C>
inline Px loadOr(const float* row, long col, bool& present) {
    present = row && col >= 0;
    return present ? load<C>(row + col * C) : Px{0, 0, 0, 0};
}

// missingIsZero: the absent side reads as transparent black and f still runs; otherwise the
// present side passes through unchanged.
template <class F>
Image combine(const Image& a, const Image& b, bool missingIsZero, F f) {
    // A missing side is filled from the other's extent; with neither, there is none.
    if (missingIsZero && a.isEmpty() && b.isEmpty()) return Image{};
    if (a.isEmpty()) return missingIsZero ? combine(Image::filled(b.extent(), b.channels(), {0, 0, 0, 0}), b, true, f) : b.withEdgeMode(EdgeMode::transparent);
    if (b.isEmpty()) return missingIsZero ? combine(a, Image::filled(a.extent(), a.channels(), {0, 0, 0, 0}), true, f) : a.withEdgeMode(EdgeMode::transparent);
    const Grid g = outputGrid(a, b);
    if (g.w <= 0 || g.h <= 0) return Image{};
    const int co = std::max(a.channels(), b.channels());
    ImageBuilder out(g.w, g.h, co);
    const Placed pa = place(a, g), pb = place(b, g);
    withChannels(co, [&]<int CO>() {
        forRows(g.h, out.stride(), [&](int r0, int r1) {
            RowReader readA(pa, CO), readB(pb, CO);
            for (int r = r0; r < r1; ++r) {
                const long j = g.h - 1 - r;
                const float* ra = readA.rowAt(j);
                const float* rb = readB.rowAt(j);
                float* d = out.scanline(r);
                for (int i = 0; i < g.w; ++i) {
                    bool ina, inb;
                    const Px x = loadOr<CO>(ra, ra ? pa.colAt(i) : -1, ina);
                    const Px y = loadOr<CO>(rb, rb ? pb.colAt(i) : -1, inb);
                    Px v;
                    if (missingIsZero || (ina && inb)) v = f(x, y);
                    else if (ina) v = x;
                    else if (inb) v = y;
                    else v = Px{0, 0, 0, 0};
                    store<CO>(d + i * CO, v);
                }
            }
        });
        return 0;
    });
    return std::move(out).build(g.x, g.y);
}

inline float over(float sa, float ba) { return sa + ba * (1 - sa); }

// A separable blend mode: f per colour channel, alpha source-over.
template <class F>
Image blendMode(const Image& s, const Image& b, F f) {
    return combine(s, b, false, [f](const Px& x, const Px& y) {
        return Px{f(x.r, y.r), f(x.g, y.g), f(x.b, y.b), over(x.a, y.a)};
    });
}

}  // namespace quorvel::imaging::detail
