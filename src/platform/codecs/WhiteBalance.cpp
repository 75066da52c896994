/*
 * Converts between a light's temperature and tint, its xy chromaticity and the raw camera values
 * of white. The forward path evaluates the locus directly, while the inverse searches it
 * numerically and then measures the tint as a signed offset. Both directions flip the tint's sign
 * at the image layer, so they must change together.
 */
#include "platform/codecs/WhiteBalance.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel::whitebalance {
namespace {

// CIE 1960 uv, where distances to the locus are measured; xy (1/3, 1/3) gives about (0.211,
// 0.316).
std::array<double, 2> uvOf(const std::array<double, 2>& xy) {
    const double d = -2 * xy[0] + 12 * xy[1] + 3;
    return {4 * xy[0] / d, 6 * xy[1] / d};
}

}  // namespace

std::array<double, 2> chromaticityOf(const TemperatureTint& n) {
    // The image layer counts tint towards magenta; here positive means a greener light.
    return imaging::color::chromaticity(n.temperature, -n.tint);
}

TemperatureTint temperatureTintOf(const std::array<double, 2>& xy) {
    const auto uv = uvOf(xy);
    auto distance = [&](double mired) {
        const auto p = uvOf(imaging::color::chromaticity(1e6 / mired, 0));
        return std::hypot(uv[0] - p[0], uv[1] - p[1]);
    };
    // The distance to the locus is unimodal along it: golden-section search in mireds.
    double lo = 1e6 / 25000.0, hi = 1e6 / 1000.0;
    // Since g * g = 1 - g, one inner point is reused after each cut, so a step costs one new
    // distance.
    const double g = (std::sqrt(5.0) - 1) / 2;
    double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
    double fa = distance(a), fb = distance(b);
    for (int i = 0; i < 80; ++i) {
        if (fa < fb) {
            hi = b, b = a, fb = fa;
            a = hi - g * (hi - lo), fa = distance(a);
        } else {
            lo = a, a = b, fa = fb;
            b = lo + g * (hi - lo), fb = distance(b);
        }
    }
    const double kelvin = 1e6 / ((lo + hi) / 2);
    const auto onLocus = uvOf(imaging::color::chromaticity(kelvin, 0));
    const auto magenta = uvOf(imaging::color::chromaticity(kelvin, 3000));  // one uv unit away
    const double nu = magenta[0] - onLocus[0], nv = magenta[1] - onLocus[1];
    const double len = std::hypot(nu, nv);
    // Projects the offset onto the unit magenta direction; 0.01 uv towards magenta returns tint
    // -30.
    const double towardsMagenta = len > 0 ? ((uv[0] - onLocus[0]) * nu + (uv[1] - onLocus[1]) * nv) / len : 0.0;
    return {kelvin, -towardsMagenta * 3000.0};
}

std::array<double, 3> cameraNeutral(const imaging::Matrix3& xyzToCamera, const TemperatureTint& light) {
    const auto xy = chromaticityOf(light);
    const std::array<double, 3> xyz{xy[0] / xy[1], 1.0, (1 - xy[0] - xy[1]) / xy[1]};
    return xyzToCamera.apply(xyz);
}

TemperatureTint lightOfNeutral(const imaging::Matrix3& xyzToCamera, const std::array<double, 3>& neutral) {
    // The neutral's scale cancels in the division by the sum below.
    const auto xyz = xyzToCamera.inverted().apply(neutral);
    const double sum = xyz[0] + xyz[1] + xyz[2];
    // The negated test also catches NaN; such input yields the default 6500 K, tint 0.
    if (!(std::fabs(sum) > 0) || !std::isfinite(sum)) return {};
    return temperatureTintOf({xyz[0] / sum, xyz[1] / sum});
}

}  // namespace quorvel::whitebalance
