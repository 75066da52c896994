#pragma once
// Private to the imaging sources: the sRGB transfer curve in branch-free float arithmetic,
// so that pixel loops over it vectorise. Covers the whole float range (negatives mirrored,
// values above 1 follow the curve, infinities and NaN pass through) with a relative error
// of a few 1e-6 against the exact curve.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace quorvel::imaging::detail {

// x^p for finite x >= 2^-126 as exp2(p log2 x), each by a short series: log2 through
// atanh of (m - 1) / (m + 1) with the mantissa m in [0.75, 1.5), exp2 on [-1/2, 1/2], both
// by least-squares fits of low degree. Relative error about 1e-6 while |p log2 x| stays below ~30.
inline float powPositive(float x, float p) {
    const std::int32_t bits = std::bit_cast<std::int32_t>(x);
    const std::int32_t e = (bits - 0x3f400000) >> 23;  // 0x3f400000 is 0.75
    const float m = std::bit_cast<float>(bits - (e << 23));
    const float s = (m - 1.0f) / (m + 1.0f), s2 = s * s;
    const float l = s * (2.88539007f + s2 * (0.961802196f + s2 * (0.576395560f + s2 * 0.439077724f)));
    const float t = std::min(p * (float(e) + l), 130.0f);
    const float k = (t + 12582912.0f) - 12582912.0f;  // round to nearest (1.5 x 2^23)
    const float f = t - k;
    const float ef = 1.00000007f + f * (0.693146949f + f * (0.240221218f + f * (0.0555074262f + f * (0.00967545975f + f * 0.00132669704f))));
    const std::int32_t ki = std::min(std::int32_t(k), 128);  // 128 builds infinity
    return ef * std::bit_cast<float>((ki + 127) << 23);
}

inline float withSignOf(float magnitude, float x) {
    return std::bit_cast<float>(std::bit_cast<std::int32_t>(magnitude) |
                                (std::bit_cast<std::int32_t>(x) & std::int32_t(0x80000000u)));
}

inline float srgbEncodeFast(float x) {
    const float a = std::fabs(x);
    const float curved = 1.055f * powPositive(std::max(a, 0.0031308f), 1.0f / 2.4f) - 0.055f;
    float v = a <= 0.0031308f ? 12.92f * a : curved;
    v = a <= std::numeric_limits<float>::max() ? v : a;
    return withSignOf(v, x);
}

inline float srgbDecodeFast(float x) {
    const float a = std::fabs(x);
    const float curved = powPositive((std::max(a, 0.04045f) + 0.055f) * (1.0f / 1.055f), 2.4f);
    float v = a <= 0.04045f ? a * (1.0f / 12.92f) : curved;
    v = a <= std::numeric_limits<float>::max() ? v : a;
    return withSignOf(v, x);
}

}  // namespace quorvel::imaging::detail
