// The HDR gain map's pixel rule: the brightness an HDR display may add over the SDR picture.
#include "platform/imaging/Geometry.hpp"
#include "render/RendererEntryPoints.hpp"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quorvel {

namespace {

double luminance(const Color& c) { return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]; }

Color pixel(const float* p, int channels) {
    if (channels < 3) return {p[0], p[0], p[0], 1};
    return {p[0], p[1], p[2], 1};
}

}  // namespace

double gainMapValue(const Color& hdr, const Color& sdr) {
    // HDR luminance is taken over 8 so the map covers up to three stops of headroom; the SDR
    // floor keeps black pixels from dividing by zero.
    const double hdrL = std::clamp(luminance(hdr) / 8, 0.0, 1.0);
    const double sdrL = std::clamp(luminance(sdr), 0.01, 1.0);
    const double ratio = hdrL / sdrL;
    const double encoded = std::clamp((8 * ratio - 1) / 7, 0.0, 1.0);
    return std::pow(encoded, 0.55);
}

Image hdrGainMap(const Image& hdr, const Image& sdr) {
    if (hdr.width() != sdr.width() || hdr.height() != sdr.height())
        throw std::invalid_argument("hdrGainMap: the two images differ in size");
    ImageBuilder out(hdr.width(), hdr.height(), 1);
    tbb::parallel_for(0, hdr.height(), [&](int r) {
        const float* h = hdr.scanline(r);
        const float* s = sdr.scanline(r);
        float* o = out.scanline(r);
        for (int i = 0; i < hdr.width(); ++i)
            o[i] = float(gainMapValue(pixel(h + i * hdr.channels(), hdr.channels()),
                                      pixel(s + i * sdr.channels(), sdr.channels())));
    });
    return std::move(out).build(hdr.extent().x, hdr.extent().y);
}

}  // namespace quorvel
