#pragma once
// Private to the imaging sources: the sRGB transfer curve as piecewise-linear tables for the
// colour cube's per-pixel conversions, where a power per component costs as much as the
// lookup itself. Knots sit 256 to an octave (a float's exponent and top 8 mantissa bits
// index them), so the interpolation error is relative: at most ~5e-7 of the value.
//
// Each curve has a scalar form and an AVX2 block form doing the same IEEE operations in the
// same order (no fused multiply-add), so both give identical results. The block form finds
// a run of values' knots first and then fetches them with plain loads (gathers cost more
// than the arithmetic they replace on common CPUs).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__linux__)
#include <immintrin.h>
#define QUORVEL_CURVE_TABLES_AVX2 1
#else
#define QUORVEL_CURVE_TABLES_AVX2 0
#endif

namespace quorvel::imaging::detail {

struct CurveTables {
    // Encoding over [0, 1]: knots from 2^-9, below which the curve is 12.92 x.
    static constexpr std::int32_t kEncodeFirst = 0x3b000000;  // 2^-9
    static constexpr float kEncodeLow = 0x1p-9f;
    static constexpr int kEncodeKnots = 9 * 256 + 1;  // 2^-9 ... 1
    // Decoding over |x| < 16: knots from 2^-5, below which the curve is x / 12.92. The
    // table holds decode(x) / (x + 0.055)^2, which bends far less than the curve itself.
    static constexpr std::int32_t kDecodeFirst = 0x3d000000;  // 2^-5
    static constexpr float kDecodeLow = 0x1p-5f;
    static constexpr float kDecodeLimit = 16.0f;
    static constexpr int kDecodeKnots = 9 * 256 + 1;  // 2^-5 ... 16

    // Per knot: the value and the step to the next knot, side by side so one load fetches both.
    alignas(64) float encode[2 * kEncodeKnots];
    alignas(64) float decode[2 * kDecodeKnots];

    static const CurveTables& shared() {
        static const CurveTables t;
        return t;
    }

private:
    CurveTables() {
        auto enc = [](double a) { return a <= 0.0031308 ? 12.92 * a : 1.055 * std::pow(a, 1.0 / 2.4) - 0.055; };
        auto dec = [](double a) {
            const double l = a <= 0.04045 ? a / 12.92 : std::pow((a + 0.055) / 1.055, 2.4);
            return l / ((a + 0.055) * (a + 0.055));
        };
        auto fill = [](float* table, int knots, std::int32_t first, auto f) {
            auto knot = [&](int j) { return double(std::bit_cast<float>(first + (j << 15))); };
            for (int j = 0; j < knots; ++j) {
                table[2 * j] = float(f(knot(j)));
                table[2 * j + 1] = float(f(knot(j + 1)) - double(table[2 * j]));
            }
        };
        fill(encode, kEncodeKnots, kEncodeFirst, enc);
        fill(decode, kDecodeKnots, kDecodeFirst, dec);
    }
};

// The encoding curve for inputs clamped to [0, 1] (NaN counts as 0).
inline float tableEncodeUnit(const CurveTables& t, float x) {
    float a = x > 0.0f ? x : 0.0f;
    a = a < 1.0f ? a : 1.0f;
    const std::int32_t rel = std::bit_cast<std::int32_t>(a) - CurveTables::kEncodeFirst;
    const std::int32_t j = std::max(rel >> 15, 0);
    const float f = float(rel & 0x7fff) * (1.0f / 32768.0f);
    const float curved = t.encode[2 * j] + f * t.encode[2 * j + 1];
    return a < CurveTables::kEncodeLow ? a * 12.92f : curved;
}

// The decoding curve, mirrored for negatives. Exact to the tables' error for |x| below
// kDecodeLimit only; larger values and NaN give some value (never read outside the table).
inline float tableDecode(const CurveTables& t, float x) {
    const float a = std::fabs(x);
    const std::int32_t rel = std::bit_cast<std::int32_t>(a) - CurveTables::kDecodeFirst;
    const std::int32_t j = std::clamp(rel >> 15, 0, CurveTables::kDecodeKnots - 1);
    const float f = float(rel & 0x7fff) * (1.0f / 32768.0f);
    const float s = a + 0.055f;
    const float curved = (s * s) * (t.decode[2 * j] + f * t.decode[2 * j + 1]);
    const float v = a < CurveTables::kDecodeLow ? a * (1.0f / 12.92f) : curved;
    return std::bit_cast<float>(std::bit_cast<std::int32_t>(v) | (std::bit_cast<std::int32_t>(x) & std::int32_t(0x80000000u)));
}

#if QUORVEL_CURVE_TABLES_AVX2
// A value's knot and the fraction of the way to the next one (from the float's low mantissa bits).
struct Knots8 {
    __m256i index;
    __m256 fraction;
};

__attribute__((target("avx2"), always_inline)) inline Knots8 knots8(__m256 a, std::int32_t first, std::int32_t last) {
    const __m256i rel = _mm256_sub_epi32(_mm256_castps_si256(a), _mm256_set1_epi32(first));
    const __m256i j = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(rel, 15), _mm256_setzero_si256()),
                                       _mm256_set1_epi32(last));
    const __m256 f = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(rel, _mm256_set1_epi32(0x7fff))),
                                   _mm256_set1_ps(1.0f / 32768.0f));
    return {j, f};
}

// value + fraction x step at knots index[0...7], fetched pair by pair with plain loads.
__attribute__((target("avx2"), always_inline)) inline __m256 interpolate8(const float* table, const std::int32_t* index,
                                                                        __m256 fraction) {
    auto pairs = [table, index](int k) __attribute__((target("avx2"), always_inline)) {
        const __m128d lo = _mm_load_sd(reinterpret_cast<const double*>(table + 2 * index[k]));
        return _mm_castpd_ps(_mm_loadh_pd(lo, reinterpret_cast<const double*>(table + 2 * index[k + 1])));
    };
    const __m256 lo = _mm256_set_m128(pairs(2), pairs(0)), hi = _mm256_set_m128(pairs(6), pairs(4));
    // Within each 128-bit half: values of pairs 0 1 4 5 (then 2 3 6 7); the permute restores the order.
    const __m256 v = _mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)), s = _mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
    const __m256 value = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(v), _MM_SHUFFLE(3, 1, 2, 0)));
    const __m256 step = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(s), _MM_SHUFFLE(3, 1, 2, 0)));
    return _mm256_add_ps(value, _mm256_mul_ps(fraction, step));
}

// tableEncodeUnit in steps: clamp, find knots, interpolate8, then finish.
__attribute__((target("avx2"), always_inline)) inline __m256 encodeClamp8(__m256 x) {
    return _mm256_min_ps(_mm256_max_ps(x, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));  // NaN -> 0
}
__attribute__((target("avx2"), always_inline)) inline Knots8 encodeKnots8(__m256 clamped) {
    return knots8(clamped, CurveTables::kEncodeFirst, CurveTables::kEncodeKnots - 1);
}
__attribute__((target("avx2"), always_inline)) inline __m256 encodeFinish8(__m256 clamped, __m256 interpolated) {
    const __m256 low = _mm256_cmp_ps(clamped, _mm256_set1_ps(CurveTables::kEncodeLow), _CMP_LT_OQ);
    return _mm256_blendv_ps(interpolated, _mm256_mul_ps(clamped, _mm256_set1_ps(12.92f)), low);
}

// tableDecode likewise.
__attribute__((target("avx2"), always_inline)) inline Knots8 decodeKnots8(__m256 x) {
    return knots8(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), x), CurveTables::kDecodeFirst, CurveTables::kDecodeKnots - 1);
}
__attribute__((target("avx2"), always_inline)) inline __m256 decodeFinish8(__m256 x, __m256 interpolated) {
    const __m256 signBit = _mm256_set1_ps(-0.0f);
    const __m256 a = _mm256_andnot_ps(signBit, x);
    const __m256 s = _mm256_add_ps(a, _mm256_set1_ps(0.055f));
    const __m256 curved = _mm256_mul_ps(_mm256_mul_ps(s, s), interpolated);
    const __m256 low = _mm256_cmp_ps(a, _mm256_set1_ps(CurveTables::kDecodeLow), _CMP_LT_OQ);
    const __m256 v = _mm256_blendv_ps(curved, _mm256_mul_ps(a, _mm256_set1_ps(1.0f / 12.92f)), low);
    return _mm256_or_ps(v, _mm256_and_ps(x, signBit));
}
#endif

}  // namespace quorvel::imaging::detail
