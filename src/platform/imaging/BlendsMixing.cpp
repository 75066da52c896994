// Blends: mixing two images by a weight, fixed (dissolve) or per pixel (blend with mask).
#include "platform/imaging/Blends.hpp"

#include "platform/imaging/detail/BlendKernel.hpp"

#include <algorithm>

namespace quorvel::imaging {

using namespace detail;

// With from 0.2, to 0.6 and time 0.25 a channel becomes 0.3; a time of 1.5 extrapolates to 0.8.
Image dissolve(const Image& from, const Image& to, double time) {
    const float t = float(time);
    return combine(from, to, true, [t](const Px& x, const Px& y) {
        return Px{x.r + t * (y.r - x.r), x.g + t * (y.g - x.g), x.b + t * (y.b - x.b), x.a + t * (y.a - x.a)};
    });
}

Image blendWithMask(const Image& s, const Image& b, const Image& mask) {
    if (s.isEmpty() && b.isEmpty()) return Image{};
    // An empty image has no grid to offer, so the other one sets it alone; with both present, s
    // fixes the sub-pixel position.
    const Grid g = s.isEmpty() ? outputGrid(b, b) : b.isEmpty() ? outputGrid(s, s) : outputGrid(s, b);
    if (g.w <= 0 || g.h <= 0) return Image{};
    // An empty mask leaves pm.img null, which makes m 0 everywhere and the result the background.
    const Placed pm = mask.isEmpty() ? Placed{} : place(mask, g);
    const Placed ps = place(s, g), pb = place(b, g);
    const int sc = s.isEmpty() ? b.channels() : s.channels(), bc = b.isEmpty() ? s.channels() : b.channels();
    const int co = std::max(sc, bc);
    ImageBuilder out(g.w, g.h, co);
    withChannels(co, [&]<int CO>() {
        forRows(g.h, out.stride(), [&](int r0, int r1) {
            RowReader readS(ps, CO), readB(pb, CO);
            for (int r = r0; r < r1; ++r) {
                // Scanlines and grid rows count from opposite ends: with g.h 10, scanline 0 reads
                // row 9.
                const long j = g.h - 1 - r;
                const float* rs = readS.rowAt(j);
                const float* rb = readB.rowAt(j);
                const float* rm = pm.img ? pm.rowAt(j) : nullptr;
                const int mc = pm.img ? pm.img->channels() : 1;
                float* d = out.scanline(r);
                for (int i = 0; i < g.w; ++i) {
                    bool in;
                    const Px x = loadOr<CO>(rs, rs ? ps.colAt(i) : -1, in);
                    const Px y = loadOr<CO>(rb, rb ? pb.colAt(i) : -1, in);
                    // A row or column outside the mask gives -1 and so m = 0; inside, the column
                    // is scaled by the mask's own channel count to reach its first channel.
                    const long mcol = rm ? pm.colAt(i) : -1;
                    const float m = mcol >= 0 ? rm[mcol * mc] : 0.0f;
                    store<CO>(d + i * CO, Px{y.r + (x.r - y.r) * m, y.g + (x.g - y.g) * m, y.b + (x.b - y.b) * m,
                                             y.a + (x.a - y.a) * m});
                }
            }
        });
        return 0;
    });
    return std::move(out).build(g.x, g.y);
}

}  // namespace quorvel::imaging
