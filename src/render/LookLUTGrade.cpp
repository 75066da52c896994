// LookLUT: the colour science of one grid colour (tone, parameter grade, hue bands, and the
// parametric grade).
#include "render/LookLUT.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel {
namespace {

using LookLUT::RGB;

// The weights add up to 1, so a grey keeps its own value as luma. They also serve as the mix for
// mono looks that have none.
constexpr RGB kLuma{0.229, 0.6917, 0.0793};

double luma(const RGB& c) { return kLuma[0] * c[0] + kLuma[1] * c[1] + kLuma[2] * c[2]; }

// NaN becomes lo.
double clampTo(double x, double lo, double hi) {
    if (!(x >= lo)) return lo;
    return std::min(x, hi);
}

// t^2 (3 - 2t) with t clamped to 0...1 first (NaN 0).
double ss(double t) {
    t = clampTo(t, 0, 1);
    return t * t * (3 - 2 * t);
}

RGB hsvToRgb(double hue, double s, double v) {
    double h = std::fmod(hue, 360.0);
    // fmod keeps the sign, so negative hues are lifted here. A tiny negative hue can round to 360
    // and give sector 6, which the % 6 below brings back to 0. Hue 210 gives h = 3.5, so with s
    // and v at 1 the result is {0, 0.5, 1}.
    if (h < 0) h += 360;
    h /= 60;
    const double i = std::floor(h), f = h - i;
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (int(i) % 6) {
        case 0: return {v, t, p};
        case 1: return {q, v, p};
        case 2: return {p, v, t};
        case 3: return {p, q, v};
        case 4: return {t, p, v};
        default: return {v, p, q};
    }
}

double linearise(double x) {
    if (!(x >= 0)) return 0;
    if (x >= 1) return 1;
    if (x <= 0.04045) return x / 12.92;
    return std::pow((x + 0.055) / 1.055, 2.4);
}

// The inverse of linearise() within 0...1; values outside are clamped first.
double encode(double x) {
    x = clampTo(x, 0, 1);
    return x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
}

}  // namespace

namespace LookLUT {

// Applies gamma, contrast, a highlight shoulder and the black and white levels, in that order.
// Input 0 ends at black and input 1 at white.
double Params::tone(double x, LookInputSource source) const {
    x = clampTo(x, 0, 1);
    if (gamma != 1) x = std::pow(x, gamma);
    const double s = x * x * (3 - 2 * x);
    // Blends towards an S-curve that leaves 0, 0.5 and 1 in place. With contrast 0.4, 0.25 falls
    // to 0.2125 and 0.75 rises to 0.7875.
    double a = x + contrast * (s - x);
    const double k = source == LookInputSource::processed ? 0.84 : 0.76;
    const double m = source == LookInputSource::processed ? 0.5 : 0.2;
    if (a > k) {
        const double d = (a - k) / (1 - k), d2 = d * d, d3 = d2 * d;
        // A cubic Hermite piece from (k, k) with slope 1 to (1, 1) with slope m, so it joins the
        // part below k without a kink. For a processed source, a = 0.92 gives d = 0.5 and the
        // result 0.93.
        a = k * (2 * d3 - 3 * d2 + 1) + (1 - k) * (d3 - 2 * d2 + d) + (3 * d2 - 2 * d3) + (1 - k) * m * (d3 - d2);
    }
    return black + (white - black) * a;
}

RGB Params::applyBands(const RGB& c) const {
    const double v = std::max({c[0], c[1], c[2]});
    const double chroma = v - std::min({c[0], c[1], c[2]});
    double h = 0, s = 0;
    // A grey keeps h and s at 0. Hue 0 would otherwise match the red bands, but the gate below is
    // then 0 and no band acts.
    if (chroma > 1e-9) {
        s = chroma / v;
        double sixths;
        if (c[0] == v) sixths = (c[1] - c[2]) / chroma;
        else if (c[1] == v) sixths = (c[2] - c[0]) / chroma + 2;
        else sixths = (c[0] - c[1]) / chroma + 4;
        h = 60 * sixths;
        if (h < 0) h += 360;
    }
    const double gate = ss(s / 0.08);
    double satMul = 1, valMul = 1, shift = 0;
    for (const Band& band : bands) {
        // Distance around the hue circle in units of the band's width. Hue 350 against a band at
        // 10 gives 880 mod 360 = 160, then 160 - 180, so 20 degrees and not 340.
        const double dist = std::fabs(std::fmod(h - band.hue + 540, 360.0) - 180) / band.width;
        const double w = (1 - ss(dist)) * gate;
        // The weight is 1 at the band's centre and 0 from one width away. Overlapping bands
        // multiply their saturation and value factors but add their shifts.
        satMul *= 1 + (band.saturation - 1) * w;
        valMul *= 1 + (band.value - 1) * w;
        shift += w * band.shift;
    }
    return hsvToRgb(h + shift, clampTo(s * satMul, 0, 1), clampTo(v * valMul, 0, 1));
}

RGB Params::grade(const RGB& c, LookInputSource source) const {
    if (mono) {
        const RGB w = monoMix.value_or(kLuma);
        const double l = clampTo(w[0] * c[0] + w[1] * c[1] + w[2] * c[2], 0, 1);
        // The tint weight e is 1 at d = 0.5 and 0 at both ends, so pure black and white stay
        // untinted.
        const double d = tone(l, source), e = 4 * d * (1 - d);
        return {clampTo(d + e * monoTint[0], 0, 1), clampTo(d + e * monoTint[1], 0, 1), clampTo(d + e * monoTint[2], 0, 1)};
    }
    RGB toned;
    for (int i = 0; i < 3; ++i) {
        const double x = channelGamma[i] == 1 ? c[i] : std::pow(clampTo(c[i], 0, 1), channelGamma[i]);
        toned[i] = tone(x, source);
    }
    double y = luma(toned);
    RGB color;
    for (int i = 0; i < 3; ++i) color[i] = y + saturation * (toned[i] - y);
    if (!bands.empty()) {
        // applyBands() works in HSV and needs channels in 0...1, which the saturation step can
        // leave.
        for (double& x : color) x = clampTo(x, 0, 1);
        color = applyBands(color);
        // The bands can change the brightness, and the tint weights below must follow the new one.
        y = luma(color);
    }
    // Shadow weight is 1 at black and gone by 0.55. With cleanBlack it also falls to 0 at black
    // itself, so the shadow offset cannot colour it.
    const double ws = (1 - ss(y / 0.55)) * (cleanBlack ? ss(y / 0.1) : 1);
    const double wm = 4 * y * (1 - y);
    const double wh = ss(2 * (y - 0.5));
    for (int i = 0; i < 3; ++i) color[i] = clampTo(color[i] + ws * shadow[i] + wm * mid[i] + wh * highlight[i], 0, 1);
    // Judged on the ungraded input, so the grade cannot move a colour in or out of the skin range.
    // Full skin goes 75 percent of the way back to the toned colour, before saturation, bands and
    // tints.
    const double p = 0.75 * skinWeight(c[0], c[1], c[2]);
    for (int i = 0; i < 3; ++i) color[i] += p * (toned[i] - color[i]);
    return color;
}

}  // namespace LookLUT

double GeminiGrade::curveValue(double x) const {
    const std::size_t n = curve.size();
    if (n == 0) return clampTo(x, 0, 1);
    if (n == 1) return curve[0].y;
    std::vector<double> d(n - 1), m(n);
    // The points must rise strictly in x, since each slope divides by the gap between neighbours.
    for (std::size_t k = 0; k + 1 < n; ++k) d[k] = (curve[k + 1].y - curve[k].y) / (curve[k + 1].x - curve[k].x);
    m[0] = d[0];
    m[n - 1] = d[n - 2];
    // The tangent is flat where the slopes change sign or one is 0, otherwise their mean: slopes
    // 0.98 and 1.04 give 1.01.
    for (std::size_t k = 1; k + 1 < n; ++k) m[k] = d[k - 1] * d[k] <= 0 ? 0 : (d[k - 1] + d[k]) / 2;
    x = clampTo(x, 0, 1);
    // The last segment is the default; the loop only looks for an earlier one.
    std::size_t k = n - 2;
    for (std::size_t j = 0; j + 2 < n; ++j)
        if (x <= curve[j + 1].x) {
            k = j;
            break;
        }
    const double delta = curve[k + 1].x - curve[k].x;
    const double t = (x - curve[k].x) / delta, t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * curve[k].y + (t3 - 2 * t2 + t) * delta * m[k] + (3 * t2 - 2 * t3) * curve[k + 1].y +
           (t3 - t2) * delta * m[k + 1];
}

// Works in linear light up to the tints, then encodes each channel and runs it through the curve.
LookLUT::RGB GeminiGrade::apply(const LookLUT::RGB& input) const {
    RGB c;
    for (int i = 0; i < 3; ++i) c[i] = linearise(input[i]);
    const double e = std::exp2(exposureEV);
    // Exposure that keeps 0 and 1 in place: one stop up takes 0.5 to 1 / 1.5, about 0.667, instead
    // of clipping it.
    for (double& x : c) x = x * e / (x * (e - 1) + 1);
    const double t = temperatureK / 1000;
    RGB gains{1 + 0.08 * t, 1 - 0.004 * tint, 1 - 0.1 * t};
    // Dividing by the luma of the gains lets the white balance tint a grey without changing its
    // luma.
    const double gl = luma(gains);
    for (int i = 0; i < 3; ++i) c[i] *= gains[i] / gl;
    RGB mixed;
    for (int i = 0; i < 3; ++i)
        mixed[i] = clampTo(matrix[i][0] * c[0] + matrix[i][1] * c[1] + matrix[i][2] * c[2], 0, 1.5);
    c = mixed;
    const double y = luma(c);
    for (double& x : c) x = y + saturation * (x - y);
    if (vibrance != 0) {
        const double mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]});
        const double s = mx > 1e-6 ? (mx - mn) / mx : 0;
        // skinWeight() is used on encoded colours elsewhere, so the linear values are encoded
        // first.
        const double k = LookLUT::skinWeight(encode(c[0]), encode(c[1]), encode(c[2]));
        // Acts most on weakly saturated colours and at 30 percent on full skin. With vibrance 0.2
        // and s = 0.5 the factor is 1.1 off skin and 1.03 on it.
        const double factor = 1 + vibrance * (1 - std::min(s, 1.0)) * (1 - 0.7 * k);
        for (double& x : c) x = y + factor * (x - y);
    }
    for (double& x : c) x = clampTo(x, 0, 1.5);
    const double y2 = luma(c);
    const double b = clampTo(balance, 0.1, 0.9);
    // Clamping the balance to 0.1...0.9 keeps this range at least 0.4 wide, so the division below
    // cannot meet 0.
    const double lo = std::max(b - 0.3, 0.0), hi = std::min(b + 0.3, 1.0);
    const double w = ss((std::sqrt(clampTo(y2, 0, 1)) - lo) / (hi - lo));
    for (int i = 0; i < 3; ++i) {
        // A tint of 0.5 is neutral; 0.55 gives a gain of 1.07.
        const double gs = 1 + 1.4 * (shadowTint[i] - 0.5), gh = 1 + 1.4 * (highlightTint[i] - 0.5);
        c[i] *= gs + (gh - gs) * w;
    }
    // Brings the luma back to its value before the tints. The floor avoids dividing by 0 for
    // black.
    const double keep = y2 / std::max(luma(c), 1e-5);
    for (double& x : c) x = clampTo(curveValue(encode(x * keep)), 0, 1);
    return c;
}

}  // namespace quorvel
