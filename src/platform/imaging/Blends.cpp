#include "platform/imaging/Blends.hpp"

#include "platform/imaging/detail/Parallel.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel::imaging {

using namespace detail;

namespace {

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

Rect coverage(const Image& a) { return a.extent(); }

Grid outputGrid(const Image& a, const Image& b) {
    const Rect u = coverage(a).unionWith(coverage(b));
    const Rect ea = a.extent();
    const double x0 = ea.x + std::round(u.minX() - ea.x), y0 = ea.y + std::round(u.minY() - ea.y);
    const double x1 = ea.x + std::round(u.maxX() - ea.x), y1 = ea.y + std::round(u.maxY() - ea.y);
    return {x0, y0, int(x1 - x0), int(y1 - y0)};
}

Placed place(const Image& img, const Grid& g) {
    const Rect e = img.extent();
    return {&img, std::lround(e.x - g.x), std::lround(e.y - g.y), img.edgeMode() == EdgeMode::clamped};
}

template <int C>
inline Px loadOr(const float* row, long col, bool& present) {
    present = row && col >= 0;
    return present ? load<C>(row + col * C) : Px{0, 0, 0, 0};
}

// missingIsZero: the absent side reads as transparent black and f still runs; otherwise the
// present side passes through unchanged.
template <class F>
Image combine(const Image& a, const Image& b, bool missingIsZero, F f) {
    if (a.isEmpty()) return missingIsZero ? combine(Image::filled(b.extent(), b.channels(), {0, 0, 0, 0}), b, true, f) : b.withEdgeMode(EdgeMode::transparent);
    if (b.isEmpty()) return missingIsZero ? combine(a, Image::filled(a.extent(), a.channels(), {0, 0, 0, 0}), true, f) : a.withEdgeMode(EdgeMode::transparent);
    const Grid g = outputGrid(a, b);
    if (g.w <= 0 || g.h <= 0) return Image{};
    const int co = std::max(a.channels(), b.channels());
    ImageBuilder out(g.w, g.h, co);
    const Placed pa = place(a, g), pb = place(b, g);
    withChannels(a.channels(), [&]<int CA>() {
        return withChannels(b.channels(), [&]<int CB>() {
            return withChannels(co, [&]<int CO>() {
                forRows(g.h, out.stride(), [&](int r0, int r1) {
                    for (int r = r0; r < r1; ++r) {
                        const long j = g.h - 1 - r;
                        const float* ra = pa.rowAt(j);
                        const float* rb = pb.rowAt(j);
                        float* d = out.scanline(r);
                        for (int i = 0; i < g.w; ++i) {
                            bool ina, inb;
                            const Px x = loadOr<CA>(ra, ra ? pa.colAt(i) : -1, ina);
                            const Px y = loadOr<CB>(rb, rb ? pb.colAt(i) : -1, inb);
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
        });
    });
    return std::move(out).build(g.x, g.y);
}

inline float over(float sa, float ba) { return sa + ba * (1 - sa); }

template <class F>
Image blendMode(const Image& s, const Image& b, F f) {
    return combine(s, b, false, [f](const Px& x, const Px& y) {
        return Px{f(x.r, y.r), f(x.g, y.g), f(x.b, y.b), over(x.a, y.a)};
    });
}

}  // namespace

Image screenBlend(const Image& s, const Image& b) {
    return blendMode(s, b, [](float x, float y) { return x + y - x * y; });
}

Image softLightBlend(const Image& s, const Image& b) {
    return blendMode(s, b, [](float cs, float cb) {
        if (cs <= 0.5f) return cb - (1 - 2 * cs) * cb * (1 - cb);
        const float d = cb <= 0.25f ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(std::max(cb, 0.0f));
        return cb + (2 * cs - 1) * (d - cb);
    });
}

Image lightenBlend(const Image& s, const Image& b) {
    return blendMode(s, b, [](float x, float y) { return std::max(x, y); });
}

Image additionCompositing(const Image& s, const Image& b) {
    return combine(s, b, false, [](const Px& x, const Px& y) { return Px{x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; });
}

Image linearDodgeBlend(const Image& s, const Image& b) {
    return blendMode(s, b, [](float x, float y) { return x + y; });
}

Image multiplyCompositing(const Image& s, const Image& b) {
    return combine(s, b, false, [](const Px& x, const Px& y) { return Px{x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; });
}

Image minimumCompositing(const Image& s, const Image& b) {
    return combine(s, b, false, [](const Px& x, const Px& y) {
        return Px{std::min(x.r, y.r), std::min(x.g, y.g), std::min(x.b, y.b), std::min(x.a, y.a)};
    });
}

Image maximumCompositing(const Image& s, const Image& b) {
    return combine(s, b, false, [](const Px& x, const Px& y) {
        return Px{std::max(x.r, y.r), std::max(x.g, y.g), std::max(x.b, y.b), std::max(x.a, y.a)};
    });
}

Image divideBlend(const Image& s, const Image& b) {
    return blendMode(s, b, [](float den, float num) { return std::fabs(den) < 1e-6f ? 0.0f : num / den; });
}

Image dissolve(const Image& from, const Image& to, double time) {
    const float t = float(time);
    return combine(from, to, true, [t](const Px& x, const Px& y) {
        return Px{x.r + t * (y.r - x.r), x.g + t * (y.g - x.g), x.b + t * (y.b - x.b), x.a + t * (y.a - x.a)};
    });
}

Image blendWithMask(const Image& s, const Image& b, const Image& mask) {
    if (s.isEmpty() && b.isEmpty()) return Image{};
    const Grid g = s.isEmpty() ? outputGrid(b, b) : b.isEmpty() ? outputGrid(s, s) : outputGrid(s, b);
    if (g.w <= 0 || g.h <= 0) return Image{};
    const Placed pm = mask.isEmpty() ? Placed{} : place(mask, g);
    const Placed ps = place(s, g), pb = place(b, g);
    const int sc = s.isEmpty() ? b.channels() : s.channels(), bc = b.isEmpty() ? s.channels() : b.channels();
    const int co = std::max(sc, bc);
    ImageBuilder out(g.w, g.h, co);
    withChannels(sc, [&]<int CS>() {
        return withChannels(bc, [&]<int CB>() {
            return withChannels(co, [&]<int CO>() {
                forRows(g.h, out.stride(), [&](int r0, int r1) {
                    for (int r = r0; r < r1; ++r) {
                        const long j = g.h - 1 - r;
                        const float* rs = ps.rowAt(j);
                        const float* rb = pb.rowAt(j);
                        const float* rm = pm.img ? pm.rowAt(j) : nullptr;
                        const int mc = pm.img ? pm.img->channels() : 1;
                        float* d = out.scanline(r);
                        for (int i = 0; i < g.w; ++i) {
                            bool in;
                            const Px x = loadOr<CS>(rs, rs ? ps.colAt(i) : -1, in);
                            const Px y = loadOr<CB>(rb, rb ? pb.colAt(i) : -1, in);
                            const long mcol = rm ? pm.colAt(i) : -1;
                            const float m = mcol >= 0 ? rm[mcol * mc] : 0.0f;
                            store<CO>(d + i * CO, Px{y.r + (x.r - y.r) * m, y.g + (x.g - y.g) * m, y.b + (x.b - y.b) * m,
                                                     y.a + (x.a - y.a) * m});
                        }
                    }
                });
                return 0;
            });
        });
    });
    return std::move(out).build(g.x, g.y);
}

}  // namespace quorvel::imaging
