/*
 * Does the colour arithmetic on float images: transfer curves, changes of primaries, simple
 * adjustments, tone curves, 3D colour cubes and encoding to 8-bit bytes. The operations mostly
 * pass a small function to mapPixels or mapPlanes; the plane functions overwrite a block of up to
 * kBlock pixels in place. The colour-space cube paths chain such steps in a fixed order:
 * coordinates leave cell offsets and fractions in the planes, a blend turns the fractions into
 * cube results, and a decoding step returns to working colours. Tables shared between calls are
 * built on first use and then just read. Hand-written AVX2 forms are chosen at run time, with
 * scalar forms for block tails and other processors.
 */
#include "platform/imaging/Color.hpp"

#include "platform/imaging/detail/CurveTables.hpp"
#include "platform/imaging/detail/FastCurve.hpp"
#include "platform/imaging/detail/Parallel.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__linux__)
#include <immintrin.h>
// Compiles in the hand-written AVX2 forms. They carry their own target attribute, so they must be
// reached through a __builtin_cpu_supports test: a processor without AVX2 would stop on an illegal
// instruction.
#define QUORVEL_WIDE_CUBE 1
#else
#define QUORVEL_WIDE_CUBE 0
#endif

namespace quorvel::imaging {

using namespace detail;

// The matrix is stored row by row, m[0] to m[2] being the first row, and v is a column vector.
std::array<double, 3> Matrix3::apply(const std::array<double, 3>& v) const {
    return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
            m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

// The right-hand matrix acts first: (a * b) applied to v equals a applied to b applied to v. The
// products of colour matrices below are written in that order and read from right to left.
Matrix3 Matrix3::operator*(const Matrix3& o) const {
    Matrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i * 3 + j] = m[i * 3] * o.m[j] + m[i * 3 + 1] * o.m[3 + j] + m[i * 3 + 2] * o.m[6 + j];
    return r;
}

// Inverts by cofactors divided by the determinant. A determinant of exactly zero, or one that is
// not finite, returns a default-constructed Matrix3, so no infinity from the division gets into
// the result.
Matrix3 Matrix3::inverted() const {
    const auto& a = m;
    // These are the cofactors of the first row. They give the determinant and are used again as
    // the first column of the inverse.
    const double c0 = a[4] * a[8] - a[5] * a[7], c1 = a[5] * a[6] - a[3] * a[8], c2 = a[3] * a[7] - a[4] * a[6];
    const double det = a[0] * c0 + a[1] * c1 + a[2] * c2;
    if (det == 0.0 || !std::isfinite(det)) return Matrix3{};
    const double k = 1.0 / det;
    return Matrix3{{c0 * k, (a[2] * a[7] - a[1] * a[8]) * k, (a[1] * a[5] - a[2] * a[4]) * k, c1 * k,
                    (a[0] * a[8] - a[2] * a[6]) * k, (a[2] * a[3] - a[0] * a[5]) * k, c2 * k,
                    (a[1] * a[6] - a[0] * a[7]) * k, (a[0] * a[4] - a[1] * a[3]) * k}};
}

namespace color {

// The curve works on the magnitude and the sign is put back, so negative values outside the gamut
// survive instead of becoming NaN in pow. For example 0.002 is on the straight part and gives
// 0.02584, and -0.002 gives -0.02584.
double srgbEncode(double x) {
    const double a = std::fabs(x);
    const double e = a <= 0.0031308 ? 12.92 * a : 1.055 * std::pow(a, 1.0 / 2.4) - 0.055;
    return std::copysign(e, x);
}

// Undoes srgbEncode. The switch point is the same one seen from the encoded side, 12.92 x
// 0.0031308 being about 0.04045, so 0.02584 returns to 0.002 by the straight part.
double srgbDecode(double x) {
    const double a = std::fabs(x);
    const double l = a <= 0.04045 ? a / 12.92 : std::pow((a + 0.055) / 1.055, 2.4);
    return std::copysign(l, x);
}

const Matrix3& linearSrgbToXyz() {
    static const Matrix3 m{{0.4123907992659595, 0.3575843393838780, 0.1804807884018343, 0.2126390058715104,
                            0.7151686787677559, 0.0721923153607337, 0.0193308187155918, 0.1191947797946259,
                            0.9505321522496606}};
    return m;
}
// Computed from the forward matrix, so a change there carries over here. The function-local static
// is initialised once, on the first call, even when several threads arrive together.
const Matrix3& xyzToLinearSrgb() {
    static const Matrix3 m = linearSrgbToXyz().inverted();
    return m;
}
namespace {
const Matrix3& linearP3ToXyz() {
    static const Matrix3 m{{0.4865709486482162, 0.2656676931690931, 0.1982172852343625, 0.2289745640697488,
                            0.6917385218365064, 0.0792869140937450, 0.0, 0.0451133818589026, 1.0439443689009760}};
    return m;
}
}  // namespace
// Goes from linear sRGB to XYZ and then to P3. The rows of both XYZ matrices add up to about
// 0.9505, 1 and 1.0891, the same white, so no white adaptation is needed and grey stays grey up to
// rounding.
const Matrix3& linearSrgbToLinearP3() {
    static const Matrix3 m = linearP3ToXyz().inverted() * linearSrgbToXyz();
    return m;
}
const Matrix3& linearP3ToLinearSrgb() {
    static const Matrix3 m = linearSrgbToLinearP3().inverted();
    return m;
}

namespace {
// Krystek (1985): CIE 1960 uv of a black body.
std::array<double, 2> planckUv(double t) {
    const double u = (0.860117757 + 1.54118254e-4 * t + 1.28641212e-7 * t * t) / (1 + 8.42420235e-4 * t + 7.08145163e-7 * t * t);
    const double v = (0.317398726 + 4.22806245e-5 * t + 4.20481691e-8 * t * t) / (1 - 2.89741816e-5 * t + 1.61456053e-7 * t * t);
    return {u, v};
}
}  // namespace

// Gives the CIE xy of a black body at `kelvin`, moved sideways off the black-body curve by tint /
// 3000 in uv. Values that are not finite become 6500 and 0, and the temperature is limited to
// 1000...25000; the tint has no limit.
std::array<double, 2> chromaticity(double kelvin, double tint) {
    if (!std::isfinite(kelvin)) kelvin = 6500;
    if (!std::isfinite(tint)) tint = 0;
    const double t = std::clamp(kelvin, 1000.0, 25000.0);
    auto [u, v] = planckUv(t);
    // The point one kelvin further gives the direction of the curve by difference. Its tiny length
    // does not matter, because the normal is divided by its length before use.
    const auto [u2, v2] = planckUv(t + 1.0);
    double nu = -(v2 - v), nv = u2 - u;  // a normal of the locus
    // A curve has two normals. Choosing the one along which v falls makes the sign of the tint
    // mean the same side at any temperature.
    if (nv > 0) nu = -nu, nv = -nv;       // pointing away from green, towards magenta
    const double len = std::hypot(nu, nv);
    if (len > 0) {
        u += tint / 3000.0 * nu / len;
        v += tint / 3000.0 * nv / len;
    }
    // Converts uv to xy. With u 0.2 and v 0.3, d is 0.4 - 2.4 + 4 = 2, which gives x 0.3 and y
    // 0.3.
    const double d = 2 * u - 8 * v + 4;
    return {3 * u / d, 2 * v / d};
}

// Builds a matrix for linear sRGB values that moves the white `from` onto the white `to`. Read
// from the right it goes to XYZ, into the Bradford response, scales each response by destination
// over source, and comes back. Equal whites give the identity up to rounding.
Matrix3 bradfordAdaptation(const std::array<double, 2>& from, const std::array<double, 2>& to) {
    static const Matrix3 bradford{{0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296}};
    static const Matrix3 bradfordInv = bradford.inverted();
    // XYZ of a chromaticity at Y = 1: (0.3, 0.3) gives (1, 1, 1.333). The y value is a divisor, so
    // it must not be zero.
    auto xyz = [](const std::array<double, 2>& xy) {
        return std::array<double, 3>{xy[0] / xy[1], 1.0, (1 - xy[0] - xy[1]) / xy[1]};
    };
    const auto s = bradford.apply(xyz(from)), d = bradford.apply(xyz(to));
    const Matrix3 scale{{d[0] / s[0], 0, 0, 0, d[1] / s[1], 0, 0, 0, d[2] / s[2]}};
    return xyzToLinearSrgb() * bradfordInv * scale * bradford * linearSrgbToXyz();
}

}  // namespace colour

namespace {

// Planar forms of the transfer curve, over n pixels of a block.
// The curves are arithmetic-bound, so they also come in an AVX2 build chosen at run time.
VECTOR_CLONES void encodePlanes(Planes& p, int n) {
    // Alpha is left alone: the transfer curve applies to the three colour planes.
    for (int i = 0; i < n; ++i) {
        p.r[i] = srgbEncodeFast(p.r[i]);
        p.g[i] = srgbEncodeFast(p.g[i]);
        p.b[i] = srgbEncodeFast(p.b[i]);
    }
}
VECTOR_CLONES void decodePlanes(Planes& p, int n) {
    for (int i = 0; i < n; ++i) {
        p.r[i] = srgbDecodeFast(p.r[i]);
        p.g[i] = srgbDecodeFast(p.g[i]);
        p.b[i] = srgbDecodeFast(p.b[i]);
    }
}

// A Matrix3 narrowed to float once per operation, so the pixel loops do no double arithmetic or
// conversions.
struct M3f {
    float m[9];
    explicit M3f(const Matrix3& x) {
        for (int i = 0; i < 9; ++i) m[i] = float(x.m[i]);
    }
    Px operator()(const Px& p) const {
        return {m[0] * p.r + m[1] * p.g + m[2] * p.b, m[3] * p.r + m[4] * p.g + m[5] * p.b,
                m[6] * p.r + m[7] * p.g + m[8] * p.b, p.a};
    }
    void apply(Planes& p, int n) const {
        for (int i = 0; i < n; ++i) {
            // The three inputs are copied before any plane is written, because each output needs
            // all of them and the planes are overwritten in place.
            const float r = p.r[i], g = p.g[i], b = p.b[i];
            p.r[i] = m[0] * r + m[1] * g + m[2] * b;
            p.g[i] = m[3] * r + m[4] * g + m[5] * b;
            p.b[i] = m[6] * r + m[7] * g + m[8] * b;
        }
    }
};

float luma709(const Px& p) {
    return float(color::kRec709Luma[0]) * p.r + float(color::kRec709Luma[1]) * p.g + float(color::kRec709Luma[2]) * p.b;
}

}  // namespace

Image srgbEncoded(const Image& image) { return mapPlanes(image, encodePlanes); }

namespace {

// toInterleaved8's rounding: clamped to [0, 1] (NaN to 0), then to the nearest of 256 levels.
template <int Out>
VECTOR_CLONES void quantisePlanes8(const Planes& p, int n, std::uint8_t* __restrict out) {
    // Adding 0.5 before the truncating cast rounds to the nearest level: 0.5 gives 127.5 + 0.5 =
    // 128. The comparisons are written so that NaN fails the first one and lands on 0.
    auto q = [](float v) {
        v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
        return std::uint8_t(v * 255.0f + 0.5f);
    };
    for (int i = 0; i < n; ++i) {
        std::uint8_t* o = out + std::ptrdiff_t(i) * Out;
        o[0] = q(p.r[i]);
        // With one output channel the red plane alone is written, which suffices for a grey
        // picture because its three planes are equal.
        if constexpr (Out >= 3) {
            o[1] = q(p.g[i]);
            o[2] = q(p.b[i]);
        }
        if constexpr (Out == 4) o[3] = q(p.a[i]);
    }
}

// The encoded 8-bit level of a linear value (encodePlanes, then quantisePlanes8) rises with
// the value, one level at a time, so it is the number of level thresholds at or below the
// value. Knots at 256 to an octave from 2^-16 (below which the level is 0) to 1 are narrower
// than a level, so each holds at most one threshold: a knot's level plus one comparison give
// every value's level, the same bytes as the curve computed, without computing it.
struct LevelTables {
    static constexpr std::int32_t kFirst = 0x37800000;  // 2^-16
    // Shifting a positive float's bits right by 15 leaves the exponent and the top 8 mantissa
    // bits, hence 256 knots per octave. The extra knot is for the value 1 itself.
    static constexpr int kKnots = 16 * 256 + 1;         // 2^-16 ... 1
    // Per knot: the next level's threshold, then the level at the knot (its bits in a float).
    alignas(64) float knot[2 * kKnots];
    // Checked while the tables are built. If it ends up false, encodeRGBA8ByLevels declines and
    // the curve is computed for each pixel instead.
    bool holds = true;  // every knot holds at most one threshold

    // The first caller pays for the construction, about 30 bisection steps for each of 255
    // thresholds plus one evaluation per knot; later calls return the same object.
    static const LevelTables& shared() {
        static const LevelTables t;
        return t;
    }

    // Sends a single pixel through the same two functions the computed path uses, so the
    // thresholds follow their approximation and rounding. Taking the level from srgbEncode instead
    // could place a threshold at a slightly different float.
    static int level(float x) {
        Planes p;
        p.r[0] = p.g[0] = p.b[0] = x;
        p.a[0] = 1.0f;
        encodePlanes(p, 1);
        std::uint8_t out[1];
        quantisePlanes8<1>(p, 1, out);
        return out[0];
    }

private:
    LevelTables() {
        // threshold[k]: the smallest value in 0...1 whose level is at least k.
        std::array<float, 257> threshold{};
        // Level 255 has no successor. An infinite threshold above it means the comparison in
        // tableLevel can never add one and overflow the byte.
        threshold[256] = std::numeric_limits<float>::infinity();
        for (int k = 1; k <= 255; ++k) {
            // Floats from 0 upwards have the same order as their bit patterns read as integers.
            // Bisecting the patterns therefore finds the exact smallest float that reaches level
            // k.
            std::uint32_t lo = 0, hi = 0x3f800000u;  // bits of 0 and 1
            // The bisection takes for granted that its upper end reaches the level. If 1 does not,
            // no clamped value can, and the threshold is infinite.
            if (level(1.0f) < k) {
                threshold[std::size_t(k)] = std::numeric_limits<float>::infinity();
                continue;
            }
            while (lo < hi) {
                // The answer stays within lo...hi: a pattern that reaches level k becomes the new
                // upper end, and one that falls short is excluded by moving lo past it.
                const std::uint32_t mid = lo + (hi - lo) / 2;
                if (level(std::bit_cast<float>(mid)) >= k)
                    hi = mid;
                else
                    lo = mid + 1;
            }
            threshold[std::size_t(k)] = std::bit_cast<float>(lo);
        }
        for (int j = 0; j < kKnots; ++j) {
            // Adding j << 15 to the bits moves j knots up: j = 256 adds one to the exponent and
            // gives 2^-15.
            const float start = std::bit_cast<float>(kFirst + (j << 15));
            // The last knot starts at 1, the largest clamped input. The end value 2 closes its
            // interval for the check below.
            const float end = j + 1 < kKnots ? std::bit_cast<float>(kFirst + ((j + 1) << 15)) : 2.0f;
            const int l = level(start);
            knot[2 * j] = threshold[std::size_t(l) + 1];
            // The integer's bits are stored in the float slot, not its numeric value, so readers
            // must cast the bits back. This keeps a threshold and its level next to each other in
            // eight bytes, which the AVX2 form loads at once.
            knot[2 * j + 1] = std::bit_cast<float>(std::int32_t(l));
            // tableLevel makes one comparison and can add one level at most. A second threshold
            // inside the same knot would leave its result a level too low.
            if (l + 2 <= 256 && threshold[std::size_t(l) + 2] < end) holds = false;
            // Inputs below 2^-16 are all sent to knot 0, so that knot has to start at level 0.
            if (j == 0 && l != 0) holds = false;
        }
    }
};

// Finds the 8-bit level of a linear value with one table access and one comparison. For 0.5 the
// bits less kFirst are 0x07800000, which shifted by 15 is knot 3840, or 15 octaves of 256. Zero
// gives a negative knot, which the clamp brings to 0.
inline int tableLevel(const LevelTables& t, float x) {
    float a = x > 0.0f ? x : 0.0f;  // NaN -> 0
    a = a < 1.0f ? a : 1.0f;
    const std::int32_t j = std::clamp((std::bit_cast<std::int32_t>(a) - LevelTables::kFirst) >> 15, 0, LevelTables::kKnots - 1);
    return std::bit_cast<std::int32_t>(t.knot[2 * j + 1]) + (a >= t.knot[2 * j] ? 1 : 0);
}

// Alpha is stored linearly, so it is rounded directly and does not go through the level tables.
inline std::uint8_t alphaLevel(float v) {
    v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    return std::uint8_t(v * 255.0f + 0.5f);
}

// n pixels of a block to RGBA bytes through the level tables.
void levelsRGBA8(const LevelTables& t, const Planes& p, int from, int n, std::uint8_t* __restrict out) {
    // Starting at `from` lets levelsRGBA8Wide hand over the pixels left after its last group of
    // eight.
    for (int i = from; i < n; ++i) {
        std::uint8_t* o = out + std::ptrdiff_t(i) * 4;
        o[0] = std::uint8_t(tableLevel(t, p.r[i]));
        o[1] = std::uint8_t(tableLevel(t, p.g[i]));
        o[2] = std::uint8_t(tableLevel(t, p.b[i]));
        o[3] = alphaLevel(p.a[i]);
    }
}

#if QUORVEL_WIDE_CUBE
// In two passes over the block, knots first, so the table loads of many pixels overlap.
__attribute__((target("avx2"))) void levelsRGBA8Wide(const LevelTables& t, const Planes& p, int n,
                                                     std::uint8_t* __restrict out) {
    // Rounds down to a multiple of eight: with n = 29, 24 pixels go through the vectors and 5
    // through levelsRGBA8.
    const int whole = n & ~7;
    const float* plane[3] = {p.r, p.g, p.b};
    alignas(64) std::int32_t index[3][kBlock];
    alignas(64) float clamped[3][kBlock];
    const __m256 one = _mm256_set1_ps(1.0f);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < whole; i += 8) {
            // The operand order matters: _mm256_max_ps returns its second operand when either is
            // NaN, so NaN becomes 0 here as it does in tableLevel.
            const __m256 a = _mm256_min_ps(_mm256_max_ps(_mm256_load_ps(plane[c] + i), _mm256_setzero_ps()), one);
            // The clamped value is kept beside the knot index because the second pass compares it
            // with the knot's threshold.
            _mm256_store_ps(clamped[c] + i, a);
            _mm256_store_si256(reinterpret_cast<__m256i*>(index[c] + i),
                               knots8(a, LevelTables::kFirst, LevelTables::kKnots - 1).index);
        }
    for (int i = 0; i < whole; i += 8) {
        __m256i packed = _mm256_setzero_si256();
        for (int c = 0; c < 3; ++c) {
            const std::int32_t* k = index[c] + i;
            auto pairs = [&](int q) __attribute__((target("avx2"), always_inline)) {
                // Loads the threshold and level of two neighbouring pixels, eight bytes each, into
                // one 128-bit vector. The double type merely moves the bits.
                const __m128d lo = _mm_load_sd(reinterpret_cast<const double*>(t.knot + 2 * k[q]));
                return _mm_castpd_ps(_mm_loadh_pd(lo, reinterpret_cast<const double*>(t.knot + 2 * k[q + 1])));
            };
            const __m256 lo = _mm256_set_m128(pairs(2), pairs(0)), hi = _mm256_set_m128(pairs(6), pairs(4));
            // Collects the eight thresholds. The shuffle works within 128-bit lanes and yields
            // pixels 0 1 4 5 2 3 6 7, so the permute swaps the middle pairs to restore the order 0
            // to 7. The levels below are gathered in the same way from the odd positions.
            const __m256 th = _mm256_castpd_ps(_mm256_permute4x64_pd(
                _mm256_castps_pd(_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0))), _MM_SHUFFLE(3, 1, 2, 0)));
            const __m256i base = _mm256_castpd_si256(_mm256_permute4x64_pd(
                _mm256_castps_pd(_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1))), _MM_SHUFFLE(3, 1, 2, 0)));
            // A true comparison is all ones, -1: subtracting it adds the level.
            const __m256i level = _mm256_sub_epi32(
                base, _mm256_castps_si256(_mm256_cmp_ps(_mm256_load_ps(clamped[c] + i), th, _CMP_GE_OQ)));
            // Each level is at most 255, so shifting it by 8 bits per channel never touches a
            // neighbour. On this little-endian platform red ends up as the first byte in memory.
            packed = _mm256_or_si256(packed, _mm256_slli_epi32(level, 8 * c));
        }
        const __m256 av = _mm256_min_ps(_mm256_max_ps(_mm256_load_ps(p.a + i), _mm256_setzero_ps()), one);
        // Multiply, add 0.5 and truncate, the same steps as alphaLevel, so vector pixels and tail
        // pixels round alike.
        const __m256i alpha =
            _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(av, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
        packed = _mm256_or_si256(packed, _mm256_slli_epi32(alpha, 24));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + std::ptrdiff_t(i) * 4), packed);
    }
    levelsRGBA8(t, p, whole, n, out);
}
#endif

// Each block of up to kBlock pixels of `image`, split into planes, with the first byte of its
// output (`outChannels` bytes a pixel); rows in parallel.
template <int C, class Write>
void forEachBlock8(const Image& image, std::uint8_t* out, std::size_t rowBytes, int outChannels, Write write) {
    forRows(image.height(), image.stride(), [&](int r0, int r1) {
        // Each range of rows has its own scratch planes, so rows running in parallel share no
        // writable data but the output, where their rows are separate.
        Planes p;
        for (int r = r0; r < r1; ++r) {
            const float* s = image.scanline(r);
            std::uint8_t* d = out + std::size_t(r) * rowBytes;
            for (int i = 0; i < image.width(); i += kBlock) {
                // The last block of a row may be shorter: n is what is left of the width, and the
                // write function must not go beyond n pixels.
                const int n = std::min(kBlock, image.width() - i);
                split<C>(s + std::ptrdiff_t(i) * C, n, p);
                write(p, n, d + std::ptrdiff_t(i) * outChannels);
            }
        }
    });
}

// RGBA bytes through the level tables where they hold; false when they cannot be used here.
bool encodeRGBA8ByLevels(const Image& image, std::uint8_t* out, std::size_t rowBytes) {
#if QUORVEL_WIDE_CUBE
    static const bool wideOk = __builtin_cpu_supports("avx2");
    const LevelTables& t = LevelTables::shared();
    // Declines before a byte is written, so the caller can run the computed path over the same
    // output.
    if (!wideOk || !t.holds) return false;
    withChannels(image.channels(), [&]<int C>() {
        forEachBlock8<C>(image, out, rowBytes, 4,
                         [&](Planes& p, int n, std::uint8_t* d) { levelsRGBA8Wide(t, p, n, d); });
        return 0;
    });
    return true;
#else
    (void)image, (void)out, (void)rowBytes;
    return false;
#endif
}

template <int Out>
void encodeInterleaved8(const Image& image, std::uint8_t* out, std::size_t rowBytes) {
    // The level tables are used for RGBA output. One and three channel outputs, and RGBA where the
    // tables are declined, go through the computed curve below.
    if constexpr (Out == 4) {
        if (encodeRGBA8ByLevels(image, out, rowBytes)) return;
    }
    withChannels(image.channels(), [&]<int C>() {
        forEachBlock8<C>(image, out, rowBytes, Out, [](Planes& p, int n, std::uint8_t* d) {
            encodePlanes(p, n);  // a grey picture's split fills g and b with r
            quantisePlanes8<Out>(p, n, d);
        });
        return 0;
    });
}

}  // namespace

// Writes the encoded picture as rows of bytes, `rowBytes` apart, into memory the caller provides.
// Bytes in a row beyond width x outChannels are left as they were. An empty image returns before
// the other arguments are checked.
void srgbEncodedInterleaved8(const Image& image, std::uint8_t* out, std::size_t rowBytes, int outChannels) {
    if (image.isEmpty()) return;
    if (outChannels != 1 && outChannels != 3 && outChannels != 4)
        throw std::invalid_argument("output channel count must be 1, 3 or 4");
    if (outChannels == 1 && image.channels() != 1)
        throw std::invalid_argument("a colour image has no single-channel form here");
    if (rowBytes < std::size_t(image.width()) * std::size_t(outChannels)) throw std::invalid_argument("row bytes too small");
    if (outChannels == 1) {
        encodeInterleaved8<1>(image, out, rowBytes);
    } else if (outChannels == 3) {
        encodeInterleaved8<3>(image, out, rowBytes);
    } else {
        encodeInterleaved8<4>(image, out, rowBytes);
    }
}

Image srgbDecoded(const Image& image) { return mapPlanes(image, decodePlanes); }

// The matrix works on the values as they stand, so the image must be linear: colours do not mix
// correctly after the transfer curve.
Image convertPrimaries(const Image& image, const Matrix3& matrix) {
    const M3f m(matrix);
    return mapPlanes(image, [&m](Planes& p, int n) { m.apply(p, n); });
}

// The primaries are changed first, in linear light, and the result is encoded afterwards. Doing
// both within one block avoids an intermediate image.
Image toDisplayP3(const Image& image) {
    const M3f m(color::linearSrgbToLinearP3());
    return mapPlanes(image, [&m](Planes& p, int n) {
        m.apply(p, n);
        encodePlanes(p, n);
    });
}

// The mirror of toDisplayP3: decode first, because the matrix needs linear values, then change the
// primaries.
Image fromDisplayP3(const Image& image) {
    const M3f m(color::linearP3ToLinearSrgb());
    return mapPlanes(image, [&m](Planes& p, int n) {
        decodePlanes(p, n);
        m.apply(p, n);
    });
}

// Each output channel is a weighted sum of the four inputs plus its bias, so alpha can both
// influence the colours and be changed itself. The inputs are copied first because the planes are
// overwritten.
Image colorMatrix(const Image& image, const ColorMatrix& k) {
    return mapPlanes(image, [&k](Planes& p, int n) {
        for (int i = 0; i < n; ++i) {
            const float r = p.r[i], g = p.g[i], b = p.b[i], a = p.a[i];
            auto dot = [&](const Color& v, float bias) { return v[0] * r + v[1] * g + v[2] * b + v[3] * a + bias; };
            p.r[i] = dot(k.r, k.bias[0]);
            p.g[i] = dot(k.g, k.bias[1]);
            p.b[i] = dot(k.b, k.bias[2]);
            p.a[i] = dot(k.a, k.bias[3]);
        }
    });
}

Image extractChannel(const Image& image, int component) {
    if (component < 0 || component > 3) throw std::invalid_argument("colour component must be 0...3");
    // A grey image stands for equal red, green and blue, so any of these components is the image
    // itself. Alpha of a grey image goes on to the loop below.
    if (image.isEmpty() || (image.channels() == 1 && component < 3)) return image;
    ImageBuilder b(image.width(), image.height(), 1);
    withChannels(image.channels(), [&]<int C>() {
        forRows(image.height(), image.stride(), [&](int r0, int r1) {
            for (int r = r0; r < r1; ++r) {
                const float* s = image.scanline(r);
                float* d = b.scanline(r);
                const int w = image.width();
                // C is the number of stored channels. Component 3 of a three-channel image is not
                // stored, so 3 < 3 fails and the output is filled with 1, opaque.
                if (component < C)
                    for (int i = 0; i < w; ++i) d[i] = s[i * C + component];
                else
                    std::fill(d, d + w, 1.0f);  // alpha of an image without alpha
            }
        });
        return 0;
    });
    return std::move(b).build(image.extent().x, image.extent().y, image.edgeMode());
}

Image colorClamp(const Image& image, const Color& lo, const Color& hi) {
    return mapPixels(image, [lo, hi](const Px& p) {
        // max/min order also turns NaN into the lower bound.
        auto c = [](float v, float l, float h) { return std::min(std::max(v, l), h); };
        return Px{c(p.r, lo[0], hi[0]), c(p.g, lo[1], hi[1]), c(p.b, lo[2], hi[2]), c(p.a, lo[3], hi[3])};
    });
}

// One unit of ev doubles the light: 1 gives a factor of 2, -1 gives 0.5. Alpha is kept.
Image exposureAdjust(const Image& image, double ev) {
    const float k = float(std::exp2(ev));
    return mapPixels(image, [k](const Px& p) { return Px{p.r * k, p.g * k, p.b * k, p.a}; });
}

Image gammaAdjust(const Image& image, double power) {
    const float e = float(power);
    return mapPixels(image, [e](const Px& p) {
        // pow of a negative number with a fractional exponent is NaN, so the power is taken of the
        // magnitude and the sign restored: -0.25 with power 0.5 gives -0.5.
        auto g = [e](float v) { return std::copysign(std::pow(std::fabs(v), e), v); };
        return Px{g(p.r), g(p.g), g(p.b), p.a};
    });
}

Image colorControls(const Image& image, double saturation, double brightness, double contrast) {
    const float s = float(saturation), b = float(brightness), c = float(contrast);
    return mapPixels(image, [s, b, c](const Px& p) {
        const float y = luma709(p);
        // Saturation moves the value away from or towards the luma, then brightness is added, then
        // contrast scales around 0.5. With v 0.8, y 0.5, s 0.5, b 0.1 and c 2 the steps give 0.65,
        // 0.75 and 1.0. Another order would give another result.
        auto f = [&](float v) { return (y + s * (v - y) + b - 0.5f) * c + 0.5f; };
        return Px{f(p.r), f(p.g), f(p.b), p.a};
    });
}

Image vibrance(const Image& image, double amount) {
    const float k = float(amount);
    return mapPixels(image, [k](const Px& p) {
        const float y = luma709(p);
        // The spread of the channels measures how saturated the pixel already is, and the gain
        // shrinks as it grows. With k 0.5 a spread of 0.2 gives a gain of 1.4, while a spread of 1
        // or more leaves the pixel as it is.
        const float sat = std::clamp(std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}), 0.0f, 1.0f);
        const float g = 1.0f + k * (1.0f - sat);
        return Px{y + (p.r - y) * g, y + (p.g - y) * g, y + (p.b - y) * g, p.a};
    });
}

// Both pairs are a temperature and a tint. The image is adapted so that the white described by
// `neutral` becomes the white described by `target`.
Image temperatureAndTint(const Image& image, std::array<double, 2> neutral, std::array<double, 2> target) {
    const Matrix3 m = color::bradfordAdaptation(color::chromaticity(neutral[0], neutral[1]),
                                                 color::chromaticity(target[0], target[1]));
    return convertPrimaries(image, m);
}

Image colorInvert(const Image& image) {
    return mapPixels(image, [](const Px& p) { return Px{1 - p.r, 1 - p.g, 1 - p.b, p.a}; });
}

// The comparison is strict, so a value equal to the threshold gives 0, and so does NaN. Each
// colour channel is decided separately.
Image colorThreshold(const Image& image, double threshold) {
    const float t = float(threshold);
    return mapPixels(image, [t](const Px& p) {
        return Px{p.r > t ? 1.0f : 0.0f, p.g > t ? 1.0f : 0.0f, p.b > t ? 1.0f : 0.0f, p.a};
    });
}

Image minimumComponent(const Image& image) {
    return mapPixels(image, [](const Px& p) {
        const float v = std::min({p.r, p.g, p.b});
        return Px{v, v, v, p.a};
    });
}

Image maximumComponent(const Image& image) {
    return mapPixels(image, [](const Px& p) {
        const float v = std::max({p.r, p.g, p.b});
        return Px{v, v, v, p.a};
    });
}

// Draws a smooth curve through the points and applies it to red, green and blue alike. Points that
// are not finite are dropped, and with fewer than two distinct x values left the image is returned
// unchanged. The curve is evaluated exactly for a table and the pixels interpolate in that.
Image toneCurve(const Image& image, const std::vector<CurvePoint>& input) {
    std::vector<CurvePoint> pts;
    for (const auto& p : input)
        if (std::isfinite(p.x) && std::isfinite(p.y)) pts.push_back(p);
    std::sort(pts.begin(), pts.end(), [](auto& a, auto& b) { return a.x < b.x; });
    // Two points with the same x would make a segment of zero width and a division by zero in the
    // slopes, so one is kept. unique compares neighbours, hence the sort before it.
    pts.erase(std::unique(pts.begin(), pts.end(), [](auto& a, auto& b) { return a.x == b.x; }), pts.end());
    if (pts.size() < 2) return image;
    const std::size_t n = pts.size();
    // Fritsch-Carlson tangents.
    std::vector<double> d(n - 1), t(n);
    for (std::size_t i = 0; i + 1 < n; ++i) d[i] = (pts[i + 1].y - pts[i].y) / (pts[i + 1].x - pts[i].x);
    t[0] = d[0];
    t[n - 1] = d[n - 2];
    // Where the slopes change sign or one is flat the point is a local extreme, and a zero tangent
    // keeps the curve from overshooting it. Otherwise the mean is taken: slopes 1 and 3 give 2.
    for (std::size_t i = 1; i + 1 < n; ++i) t[i] = (d[i - 1] * d[i] <= 0) ? 0.0 : (d[i - 1] + d[i]) / 2;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // A level segment must have level tangents at both ends to stay level. Leaving early also
        // avoids the division by d[i].
        if (d[i] == 0) { t[i] = t[i + 1] = 0; continue; }
        const double a = t[i] / d[i], b = t[i + 1] / d[i], h = a * a + b * b;
        // Tangents too steep for their segment would make the cubic turn back. They are scaled so
        // that a and b lie within a circle of radius 3: with d 1 and tangents 4 and 3, h is 25 and
        // s is 0.6, giving 2.4 and 1.8.
        if (h > 9) { const double s = 3 / std::sqrt(h); t[i] = s * a * d[i]; t[i + 1] = s * b * d[i]; }
    }
    auto eval = [&](double x) {
        if (x <= pts[0].x) return pts[0].y + d[0] * (x - pts[0].x);
        if (x >= pts[n - 1].x) return pts[n - 1].y + d[n - 2] * (x - pts[n - 1].x);
        // upper_bound finds the first point beyond x, and the one before it starts the segment.
        // The two returns above guarantee that both i and i + 1 exist.
        std::size_t i = std::upper_bound(pts.begin(), pts.end(), x, [](double v, auto& p) { return v < p.x; }) - pts.begin() - 1;
        const double h = pts[i + 1].x - pts[i].x, s = (x - pts[i].x) / h;
        const double s2 = s * s, s3 = s2 * s;
        // The cubic Hermite form: s = 0 gives pts[i].y and s = 1 gives pts[i + 1].y. The tangents
        // are slopes per unit of x, so they are multiplied by the segment's width h.
        return (2 * s3 - 3 * s2 + 1) * pts[i].y + (s3 - 2 * s2 + s) * h * t[i] + (-2 * s3 + 3 * s2) * pts[i + 1].y + (s3 - s2) * h * t[i + 1];
    };
    // Tabulated over the points' span; outside it, the straight end segments.
    constexpr int kSize = 4096;
    const double x0 = pts[0].x, x1 = pts[n - 1].x, step = (x1 - x0) / kSize;
    std::vector<float> table(kSize + 2);
    for (int i = 0; i <= kSize; ++i) table[i] = float(eval(x0 + i * step));
    // Interpolation reads tb[i + 1]. Repeating the last entry keeps that read inside the table
    // when rounding makes i equal to kSize just below the upper end.
    table[kSize + 1] = table[kSize];
    const float fx0 = float(x0), fx1 = float(x1), inv = float(1 / step), y0 = float(pts[0].y), y1 = float(pts[n - 1].y);
    const float d0 = float(d[0]), d1 = float(d[n - 2]);
    const float* tb = table.data();
    auto f = [=](float x) {
        // The negated test also catches NaN, which then fails x <= fx0 and is returned unchanged,
        // so it never reaches the conversion to int.
        if (!(x > fx0)) return x <= fx0 ? y0 + d0 * (x - fx0) : x;
        if (x >= fx1) return y1 + d1 * (x - fx1);
        const float p = (x - fx0) * inv;
        const int i = std::min(int(p), kSize);
        return tb[i] + (p - float(i)) * (tb[i + 1] - tb[i]);
    };
    return mapPixels(image, [&f](const Px& p) { return Px{f(p.r), f(p.g), f(p.b), p.a}; });
}

// The lookups depend on these bounds. At least two entries per axis mean that each cell has a far
// side, the size check keeps the eight corners inside `data`, and 128 entries per axis give
// 8,388,608 floats, which fits the 32-bit offsets.
bool ColorCube::isValid() const {
    return dimension >= 2 && dimension <= 128 && data.size() == std::size_t(dimension) * dimension * dimension * 4;
}

// Sets the layout the lookups expect: RGBA entries with red changing fastest, then green, then
// blue, so entry (r, g, b) starts at 4 x (r + n x (g + n x b)). n must be at least 2, since n - 1
// is a divisor.
ColorCube ColorCube::identity(int n) {
    ColorCube c{n, std::vector<float>(std::size_t(n) * n * n * 4)};
    std::size_t k = 0;
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                c.data[k++] = float(r) / float(n - 1);
                c.data[k++] = float(g) / float(n - 1);
                c.data[k++] = float(b) / float(n - 1);
                c.data[k++] = 1.0f;
            }
    return c;
}

namespace {

// A compiler vector of four floats: arithmetic works element by element, and adding a scalar to
// V4{} copies it into each element.
typedef float V4 __attribute__((vector_size(16)));

inline V4 load4(const float* p) {
    V4 v;
    // Cube data is aligned for float and not necessarily for a 16-byte vector, so the bytes are
    // copied instead of reading through a cast pointer.
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Trilinear lookup over a block: cell offsets and fractions are found for the whole block
// first (vectorised), then each pixel blends its eight RGBA corners four components at a time.
struct CubeLookup {
    // Points into the cube's data without owning it, so the cube must outlive the lookup.
    const float* d;
    int n;
    // Replaces r, g, b by the fractions within the cell and gives the cell's first entry.
    static VECTOR_CLONES void cells(Planes& p, int count, int n, std::int32_t* __restrict offset) {
        // Cells run from 0 to n - 2, so the input 1 belongs to the last cell with fraction 1 and
        // no read goes past the cube. With n = 33, 1.0 becomes 32, cell 31 and fraction 1, while
        // 0.5 becomes cell 16 and fraction 0.
        const float scale = float(n - 1), top = float(n - 2);
        // Strides in floats, four per entry: with n = 33 one step in green is 132 and one in blue
        // 4356.
        const std::int32_t sg = n * 4, sb = sg * n;
        for (int i = 0; i < count; ++i) {
            auto coord = [&](float& v) {
                float x = v > 0.0f ? v : 0.0f;  // NaN -> 0
                x = (x < 1.0f ? x : 1.0f) * scale;
                const std::int32_t cell = std::int32_t(x < top ? x : top);
                v = x - float(cell);
                return cell;
            };
            const std::int32_t cr = coord(p.r[i]), cg = coord(p.g[i]), cb = coord(p.b[i]);
            offset[i] = cb * sb + cg * sg + cr * 4;
        }
    }
    void operator()(Planes& p, int count) const {
        alignas(64) std::int32_t offset[kBlock];
        cells(p, count, n, offset);
        blend(offset, p, count);
    }
    // Replaces r, g, b (fractions within the cells at `offset`) by the blended entry.
    void blend(const std::int32_t* offset, Planes& p, int count) const {
        const std::ptrdiff_t g = std::ptrdiff_t(n) * 4, b = g * n;
#if QUORVEL_WIDE_CUBE
        static const bool wide = __builtin_cpu_supports("avx2");
        if (wide) return blendWide(d, g, b, offset, p, count);
#endif
        for (int i = 0; i < count; ++i) {
            const float* c = d + offset[i];
            const V4 fr = V4{} + p.r[i], fg = V4{} + p.g[i], fb = V4{} + p.b[i];
            const V4 c000 = load4(c), c100 = load4(c + 4), c010 = load4(c + g), c110 = load4(c + g + 4);
            const V4 c001 = load4(c + b), c101 = load4(c + b + 4), c011 = load4(c + b + g), c111 = load4(c + b + g + 4);
            // Reduces the eight corners to four along red, then to two along green, then to one
            // along blue.
            const V4 c00 = c000 + fr * (c100 - c000), c10 = c010 + fr * (c110 - c010);
            const V4 c01 = c001 + fr * (c101 - c001), c11 = c011 + fr * (c111 - c011);
            const V4 c0 = c00 + fg * (c10 - c00), c1 = c01 + fg * (c11 - c01);
            const V4 v = c0 + fb * (c1 - c0);
            p.r[i] = v[0];
            p.g[i] = v[1];
            p.b[i] = v[2];
            // The cube's alpha scales the pixel's alpha, whereas the colours are replaced.
            p.a[i] *= v[3];
        }
    }
#if QUORVEL_WIDE_CUBE
    // A cell's two entries along red are adjacent, so one 8-wide load holds both; green
    // and blue are blended on the pair, then red on the halves. Four pixels go together so
    // their results transpose straight into the planes.
    __attribute__((target("avx2"), always_inline)) static inline __m128 blendOne(const float* c, std::ptrdiff_t g,
                                                                                std::ptrdiff_t b, float fr, float fg,
                                                                                float fb) {
        // Each load takes eight floats: the entry at the cell's near side in red, followed by its
        // neighbour in red. The four loads cover the corners in green and blue.
        const __m256 c0 = _mm256_loadu_ps(c), c1 = _mm256_loadu_ps(c + g);
        const __m256 c2 = _mm256_loadu_ps(c + b), c3 = _mm256_loadu_ps(c + b + g);
        const __m256 vg = _mm256_set1_ps(fg), vb = _mm256_set1_ps(fb);
        const __m256 y0 = c0 + vg * (c1 - c0), y1 = c2 + vg * (c3 - c2);
        const __m256 z = y0 + vb * (y1 - y0);
        const __m128 lo = _mm256_castps256_ps128(z), hi = _mm256_extractf128_ps(z, 1);
        // The halves are the near and far side in red, so the last blend is done on four floats.
        return lo + _mm_set1_ps(fr) * (hi - lo);
    }
    __attribute__((target("avx2"))) static void blendWide(const float* d, std::ptrdiff_t g, std::ptrdiff_t b,
                                                          const std::int32_t* offset, Planes& p, int count) {
        int i = 0;
        for (; i + 4 <= count; i += 4) {
            __m128 v0 = blendOne(d + offset[i], g, b, p.r[i], p.g[i], p.b[i]);
            __m128 v1 = blendOne(d + offset[i + 1], g, b, p.r[i + 1], p.g[i + 1], p.b[i + 1]);
            __m128 v2 = blendOne(d + offset[i + 2], g, b, p.r[i + 2], p.g[i + 2], p.b[i + 2]);
            __m128 v3 = blendOne(d + offset[i + 3], g, b, p.r[i + 3], p.g[i + 3], p.b[i + 3]);
            // Before this each vector holds the RGBA of one pixel; afterwards v0 holds four reds,
            // v1 greens, v2 blues and v3 alphas, which is how the planes store them.
            _MM_TRANSPOSE4_PS(v0, v1, v2, v3);
            _mm_store_ps(p.r + i, v0);
            _mm_store_ps(p.g + i, v1);
            _mm_store_ps(p.b + i, v2);
            // The aligned loads and stores rely on the alignment of the planes and on i being a
            // multiple of four.
            _mm_store_ps(p.a + i, _mm_load_ps(p.a + i) * v3);
        }
        for (; i < count; ++i) {
            const __m128 v = blendOne(d + offset[i], g, b, p.r[i], p.g[i], p.b[i]);
            p.r[i] = v[0];
            p.g[i] = v[1];
            p.b[i] = v[2];
            p.a[i] *= v[3];
        }
    }
#endif
};

}  // namespace

namespace {

#if QUORVEL_WIDE_CUBE
// One output channel of a matrix for eight pixels; `m` points at the three coefficients of that
// row. The products are added in the same order as in the scalar expressions.
__attribute__((target("avx2"), always_inline)) inline __m256 row8(const float* m, __m256 r, __m256 g, __m256 b) {
    return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(m[0]), r), _mm256_mul_ps(_mm256_set1_ps(m[1]), g)),
                         _mm256_mul_ps(_mm256_set1_ps(m[2]), b));
}
#endif

// Working colours to cells of a cube indexed by Display P3 with the transfer curve: the
// primaries change, the curve (from tables; the lookup clamps to [0, 1], so the curve only
// has to cover that range) and the cell search in one pass. r, g, b become the fractions
// within the cells, as CubeLookup::cells leaves them.
struct CubeCoordinates {
    const CurveTables& t;
    M3f k;
    int n;

    // `cells`, when given, receives each channel's cell too: kBlock entries per channel.
    void scalar(Planes& p, int from, int count, std::int32_t* __restrict offset,
                std::int32_t* __restrict cells = nullptr) const {
        const float* m = k.m;
        const float scale = float(n - 1), top = float(n - 2);
        const std::int32_t sg = n * 4, sb = sg * n;
        for (int i = from; i < count; ++i) {
            // The colours are copied first, since coord overwrites the planes with fractions while
            // the later channels still need the original values.
            const float r = p.r[i], g = p.g[i], b = p.b[i];
            auto coord = [&](float& v, float linear) {
                float x = tableEncodeUnit(t, linear);
                x = (x > 0.0f ? x : 0.0f);
                x = (x < 1.0f ? x : 1.0f) * scale;
                const std::int32_t cell = std::int32_t(x < top ? x : top);
                v = x - float(cell);
                return cell;
            };
            const std::int32_t cr = coord(p.r[i], m[0] * r + m[1] * g + m[2] * b);
            const std::int32_t cg = coord(p.g[i], m[3] * r + m[4] * g + m[5] * b);
            const std::int32_t cb = coord(p.b[i], m[6] * r + m[7] * g + m[8] * b);
            offset[i] = cb * sb + cg * sg + cr * 4;
            // A combined offset is enough for the eight-corner blend. SeparableBlend looks along
            // each axis separately and needs the three cell numbers.
            if (cells) {
                cells[i] = cr;
                cells[kBlock + i] = cg;
                cells[2 * kBlock + i] = cb;
            }
        }
    }
#if QUORVEL_WIDE_CUBE
    __attribute__((target("avx2"))) void wide(Planes& p, int count, std::int32_t* __restrict offset,
                                              std::int32_t* __restrict cells) const {
        const float* m = k.m;
        const int whole = count & ~7;
        float* plane[3] = {p.r, p.g, p.b};
        alignas(64) std::int32_t knot[3][kBlock];
        alignas(64) float fraction[3][kBlock];
        // The planes hold the clamped linear values until the last pass.
        for (int i = 0; i < whole; i += 8) {
            const __m256 r = _mm256_load_ps(p.r + i), g = _mm256_load_ps(p.g + i), b = _mm256_load_ps(p.b + i);
            for (int c = 0; c < 3; ++c) {
                // Each matrix row gives one P3 channel, clamped before its position in the curve
                // table is found. Writing to the planes is harmless because r, g and b already
                // hold this group's inputs.
                const __m256 a = encodeClamp8(row8(m + 3 * c, r, g, b));
                const Knots8 kn = encodeKnots8(a);
                _mm256_store_ps(plane[c] + i, a);
                _mm256_store_si256(reinterpret_cast<__m256i*>(knot[c] + i), kn.index);
                _mm256_store_ps(fraction[c] + i, kn.fraction);
            }
        }
        const __m256 scale = _mm256_set1_ps(float(n - 1)), top = _mm256_set1_ps(float(n - 2));
        const __m256i sg = _mm256_set1_epi32(n * 4), sb = _mm256_set1_epi32(n * n * 4);
        for (int i = 0; i < whole; i += 8) {
            __m256i cell[3];
            for (int c = 0; c < 3; ++c) {
                const __m256 a = _mm256_load_ps(plane[c] + i);
                __m256 x = encodeFinish8(a, interpolate8(t.encode, knot[c] + i, _mm256_load_ps(fraction[c] + i)));
                x = _mm256_mul_ps(_mm256_min_ps(_mm256_max_ps(x, _mm256_setzero_ps()), _mm256_set1_ps(1.0f)), scale);
                // Limiting to top before the conversion keeps the input 1 in the last cell, and
                // the line below then leaves it the fraction 1, as in the scalar form.
                cell[c] = _mm256_cvttps_epi32(_mm256_min_ps(x, top));
                _mm256_store_ps(plane[c] + i, _mm256_sub_ps(x, _mm256_cvtepi32_ps(cell[c])));
                if (cells) _mm256_store_si256(reinterpret_cast<__m256i*>(cells + c * kBlock + i), cell[c]);
            }
            // Blue and green cells are multiplied by their strides, and the shift by 2 multiplies
            // the red cell by the four floats of an entry.
            const __m256i o = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(cell[2], sb), _mm256_mullo_epi32(cell[1], sg)),
                                               _mm256_slli_epi32(cell[0], 2));
            _mm256_store_si256(reinterpret_cast<__m256i*>(offset + i), o);
        }
        // The passes above changed the first `whole` pixels alone, so the rest still hold their
        // input colours and can be done from the start by the scalar form.
        scalar(p, whole, count, offset, cells);
    }
#endif
    void operator()(Planes& p, int count, std::int32_t* offset, std::int32_t* cells = nullptr) const {
#if QUORVEL_WIDE_CUBE
        static const bool wideOk = __builtin_cpu_supports("avx2");
        if (wideOk) return wide(p, count, offset, cells);
#endif
        scalar(p, 0, count, offset, cells);
    }
};

// Cube results back to working colours: the decoding curve from tables, then the primaries.
// Only for results within the table's range, which cube entries of magnitude up to
// kDecodeLimit / 2 guarantee (a blend of entries stays within them).
struct FromCubeResult {
    const CurveTables& t;
    M3f k;

    void scalar(Planes& p, int from, int count) const {
        const float* m = k.m;
        for (int i = from; i < count; ++i) {
            // All three channels are decoded before the first plane is written, because the matrix
            // mixes them.
            const float r = tableDecode(t, p.r[i]), g = tableDecode(t, p.g[i]), b = tableDecode(t, p.b[i]);
            p.r[i] = m[0] * r + m[1] * g + m[2] * b;
            p.g[i] = m[3] * r + m[4] * g + m[5] * b;
            p.b[i] = m[6] * r + m[7] * g + m[8] * b;
        }
    }
#if QUORVEL_WIDE_CUBE
    __attribute__((target("avx2"))) void wide(Planes& p, int count) const {
        const float* m = k.m;
        const int whole = count & ~7;
        float* plane[3] = {p.r, p.g, p.b};
        alignas(64) std::int32_t knot[3][kBlock];
        alignas(64) float fraction[3][kBlock];
        for (int i = 0; i < whole; i += 8)
            for (int c = 0; c < 3; ++c) {
                const Knots8 kn = decodeKnots8(_mm256_load_ps(plane[c] + i));
                _mm256_store_si256(reinterpret_cast<__m256i*>(knot[c] + i), kn.index);
                _mm256_store_ps(fraction[c] + i, kn.fraction);
            }
        // The second pass reads the curve at the knots found in the first, then applies the
        // matrix. The planes still hold the encoded values at this point, and decodeFinish8 needs
        // them.
        for (int i = 0; i < whole; i += 8) {
            __m256 v[3];
            for (int c = 0; c < 3; ++c)
                v[c] = decodeFinish8(_mm256_load_ps(plane[c] + i), interpolate8(t.decode, knot[c] + i, _mm256_load_ps(fraction[c] + i)));
            _mm256_store_ps(p.r + i, row8(m, v[0], v[1], v[2]));
            _mm256_store_ps(p.g + i, row8(m + 3, v[0], v[1], v[2]));
            _mm256_store_ps(p.b + i, row8(m + 6, v[0], v[1], v[2]));
        }
        scalar(p, whole, count);
    }
#endif
    void operator()(Planes& p, int count) const {
#if QUORVEL_WIDE_CUBE
        static const bool wideOk = __builtin_cpu_supports("avx2");
        if (wideOk) return wide(p, count);
#endif
        scalar(p, 0, count);
    }
};

// The same for any result, with the curve computed (for cubes with entries beyond the tables).
VECTOR_CLONES void fromCubeResult(const M3f& k, Planes& p, int n) {
    const float* m = k.m;
    for (int i = 0; i < n; ++i) {
        const float r = srgbDecodeFast(p.r[i]), g = srgbDecodeFast(p.g[i]), b = srgbDecodeFast(p.b[i]);
        p.r[i] = m[0] * r + m[1] * g + m[2] * b;
        p.g[i] = m[3] * r + m[4] * g + m[5] * b;
        p.b[i] = m[6] * r + m[7] * g + m[8] * b;
    }
}

// A cube whose red output depends on the red coordinate alone, green on green and blue on
// blue, with alpha 1 throughout, as tone and curve adjustments make. Trilinear blending of
// such a cube leaves each channel at f(i) + fraction x (f(i + 1) - f(i)) along its own axis,
// bit for bit (the other axes blend equal entries: x + t x 0 is x), so one interpolation per
// channel replaces the eight-corner blend. Per axis and cell: the entry, then the step to the
// next, as one pair.
struct SeparableCube {
    std::array<std::vector<float>, 3> axis;
    int n = 0;

    // Nothing unless every entry matches its axes' entries bit for bit.
    static std::optional<SeparableCube> of(const ColorCube& cube) {
        // Compares each entry with those on the three axes through the cube's first entry: the red
        // of (r, g, b) with the red of (r, 0, 0), and likewise for green and blue. The first
        // mismatch ends the search, so a cube that is not separable is usually rejected quickly.
        const int n = cube.dimension;
        if (n < 2) return std::nullopt;
        const float* d = cube.data.data();
        const std::size_t sg = std::size_t(n) * 4, sb = sg * std::size_t(n);
        const float one = 1.0f;
        auto same = [](const float* a, const float* b) {
            // Comparing bits is stricter than ==: 0 and -0 count as different, so the shortcut is
            // taken for exact copies alone.
            return std::bit_cast<std::uint32_t>(*a) == std::bit_cast<std::uint32_t>(*b);
        };
        for (int b = 0; b < n; ++b)
            for (int g = 0; g < n; ++g)
                for (int r = 0; r < n; ++r) {
                    const float* e = d + std::size_t(b) * sb + std::size_t(g) * sg + std::size_t(r) * 4;
                    if (!same(e, d + std::size_t(r) * 4) || !same(e + 1, d + std::size_t(g) * sg + 1) ||
                        !same(e + 2, d + std::size_t(b) * sb + 2) || !same(e + 3, &one))
                        return std::nullopt;
                }
        SeparableCube s;
        s.n = n;
        // The distance in floats between neighbours along red, green and blue. Adding c below
        // selects the channel that belongs to the axis.
        const std::size_t stride[3] = {4, sg, sb};
        for (std::size_t c = 0; c < 3; ++c) {
            // n entries have n - 1 cells between them, and each cell stores two floats. The
            // highest cell number from CubeCoordinates is n - 2, the last pair here.
            s.axis[c].resize(2 * std::size_t(n - 1));
            for (std::size_t i = 0; i + 1 < std::size_t(n); ++i) {
                const float here = d[i * stride[c] + c], next = d[(i + 1) * stride[c] + c];
                s.axis[c][2 * i] = here;
                s.axis[c][2 * i + 1] = next - here;
            }
        }
        return s;
    }
};

// The blend of a separable cube at the cells and fractions CubeCoordinates left: per channel,
// entry + fraction x step, the float operations the eight-corner blend comes to.
struct SeparableBlend {
    const SeparableCube& cube;

    static void scalar(const float* __restrict axis, const std::int32_t* __restrict cell, float* __restrict v,
                       int from, int count) {
        for (int i = from; i < count; ++i) {
            // On entry v holds the fraction, on exit the result: an entry of 0.5 with step 0.1 and
            // fraction 0.25 gives 0.525.
            const float* e = axis + 2 * cell[i];
            v[i] = e[0] + v[i] * e[1];
        }
    }
#if QUORVEL_WIDE_CUBE
    __attribute__((target("avx2"))) static void wide(const float* axis, const std::int32_t* cell, float* v, int count) {
        const int whole = count & ~7;
        for (int i = 0; i < whole; i += 8) _mm256_store_ps(v + i, interpolate8(axis, cell + i, _mm256_load_ps(v + i)));
        scalar(axis, cell, v, whole, count);
    }
#endif
    // `cells` holds kBlock numbers per channel, one channel after the other, as CubeCoordinates
    // writes them. Alpha is not touched, since a separable cube has alpha 1 throughout.
    void operator()(const std::int32_t* cells, Planes& p, int count) const {
        float* plane[3] = {p.r, p.g, p.b};
#if QUORVEL_WIDE_CUBE
        static const bool wideOk = __builtin_cpu_supports("avx2");
        if (wideOk) {
            for (std::size_t c = 0; c < 3; ++c) wide(cube.axis[c].data(), cells + c * kBlock, plane[c], count);
            return;
        }
#endif
        for (std::size_t c = 0; c < 3; ++c) scalar(cube.axis[c].data(), cells + c * kBlock, plane[c], 0, count);
    }
};

// The draft lookup of a separable cube: per channel, one table from the Display P3 component
// (linear, clamped to 0...1) straight to the decoded result, so the transfer curve, the cell
// search, the blend and the decoding become one interpolation. Knots sit 256 to an octave from
// 2^-12 to 1, below which one straight segment runs from 0. Between knots the table is
// straight where the exact result bends at the cube's lattice points, by at most a quarter of
// a knot's width times the change of slope there; the bend limit keeps that within about
// half an 8-bit level.
struct DraftCube {
    static constexpr std::int32_t kFirst = 0x39800000;  // 2^-12
    static constexpr float kLow = 0x1p-12f;
    static constexpr int kKnots = 12 * 256 + 1;  // 2^-12 ... 1
    static constexpr double kBendLimit = 2.0;     // change of slope between cells, in encoded units
    // Larger entries, positive or negative, are refused, and `of` then returns nothing so that the
    // caller can take another path.
    static constexpr double kEntryLimit = 1.5;

    std::array<std::vector<float>, 3> table;  // per knot: the value and the step to the next
    // The straight piece below the first knot: the result at 0 and the slope from there to the
    // first knot.
    std::array<float, 3> zero{}, lowSlope{};

    // From the entries along each axis, n of them.
    static std::optional<DraftCube> of(const std::array<const float*, 3>& values, int n) {
        if (n < 2) return std::nullopt;
        for (const float* v : values)
            for (int i = 0; i < n; ++i) {
                if (!(std::fabs(v[i]) <= kEntryLimit)) return std::nullopt;  // NaN too
                // The difference between two neighbouring steps, times n - 1, is the change of
                // slope over the 0...1 range. With n = 33 and entries 0.50, 0.53 and 0.58 the
                // steps differ by 0.02, giving 0.64, which is within the limit.
                if (i > 0 && i + 1 < n &&
                    !(std::fabs((double(v[i + 1]) - v[i]) - (double(v[i]) - v[i - 1])) * (n - 1) <= kBendLimit))
                    return std::nullopt;
            }
        // The knots' encoded values, once.
        static const std::vector<double> encoded = [] {
            std::vector<double> e(kKnots + 1);
            for (int j = 0; j <= kKnots; ++j) e[std::size_t(j)] = color::srgbEncode(std::bit_cast<float>(kFirst + (j << 15)));
            return e;
        }();
        const CurveTables& t = CurveTables::shared();
        DraftCube d;
        for (std::size_t c = 0; c < 3; ++c) {
            const float* v = values[c];
            auto at = [&](double e) {
                const double x = std::clamp(e, 0.0, 1.0) * (n - 1);
                // The input 1 would start a cell past the end, so it is counted to the last cell
                // with fraction 1.
                const int cell = std::min(int(x), n - 2);
                return tableDecode(t, float(v[cell] + (x - cell) * (double(v[cell + 1]) - v[cell])));
            };
            std::vector<float>& table = d.table[c];
            table.resize(2 * std::size_t(kKnots));
            float value = at(encoded[0]);
            for (int j = 0; j < kKnots; ++j) {
                // The last knot is the value 1 and has no successor, so its step is 0 and the
                // largest input returns the stored value exactly.
                const float next = j + 1 < kKnots ? at(encoded[std::size_t(j) + 1]) : value;
                table[2 * std::size_t(j)] = value;
                table[2 * std::size_t(j) + 1] = next - value;
                value = next;
            }
            d.zero[c] = at(0.0);
            // The slope is chosen so that the line reaches table[0] at 2^-12, which makes it meet
            // the table without a step.
            d.lowSlope[c] = (table[0] - d.zero[c]) / kLow;
        }
        return d;
    }
};

// Takes a pixel from linear sRGB to P3 with `in`, replaces each channel through its draft table,
// and returns with `out`. The DraftCube is held by reference and must outlive the lookup.
struct DraftLookup {
    const DraftCube& cube;
    M3f in, out;

    float channel(std::size_t c, float a) const {
        // The bits above the low 15 number the knot and the low 15 give the position up to the
        // next one. For 0.75 the difference is 0x05c00000, which is knot 2944, or 11 octaves of
        // 256 plus 128, with fraction 0.
        const std::int32_t rel = std::bit_cast<std::int32_t>(a) - DraftCube::kFirst;
        const std::int32_t j = std::clamp(rel >> 15, 0, DraftCube::kKnots - 1);
        const float f = float(rel & 0x7fff) * (1.0f / 32768.0f);
        const float* e = cube.table[c].data() + 2 * j;
        // Below 2^-12 the difference above is negative and neither j nor f means anything, so the
        // straight piece is used instead.
        return a < DraftCube::kLow ? cube.zero[c] + a * cube.lowSlope[c] : e[0] + f * e[1];
    }
    void scalar(Planes& p, int from, int count) const {
        const float* m = in.m;
        for (int i = from; i < count; ++i) {
            const float r = p.r[i], g = p.g[i], b = p.b[i];
            float v[3];
            for (int c = 0; c < 3; ++c) {
                float a = m[3 * c] * r + m[3 * c + 1] * g + m[3 * c + 2] * b;
                a = a > 0.0f ? a : 0.0f;  // NaN -> 0
                v[c] = channel(std::size_t(c), a < 1.0f ? a : 1.0f);
            }
            const float* k = out.m;
            p.r[i] = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
            p.g[i] = k[3] * v[0] + k[4] * v[1] + k[5] * v[2];
            p.b[i] = k[6] * v[0] + k[7] * v[1] + k[8] * v[2];
        }
    }
#if QUORVEL_WIDE_CUBE
    // In passes over the block, so each pass's loads overlap across pixels.
    __attribute__((target("avx2"))) void wide(Planes& p, int count) const {
        const int whole = count & ~7;
        float* plane[3] = {p.r, p.g, p.b};
        alignas(64) std::int32_t knot[3][kBlock];
        alignas(64) float fraction[3][kBlock];
        for (int i = 0; i < whole; i += 8) {
            const __m256 r = _mm256_load_ps(p.r + i), g = _mm256_load_ps(p.g + i), b = _mm256_load_ps(p.b + i);
            for (int c = 0; c < 3; ++c) {
                const __m256 a = encodeClamp8(row8(in.m + 3 * c, r, g, b));
                const Knots8 kn = knots8(a, DraftCube::kFirst, DraftCube::kKnots - 1);
                // The clamped value is kept because the straight piece and the choice between it
                // and the table both need it in the next pass.
                _mm256_store_ps(plane[c] + i, a);
                _mm256_store_si256(reinterpret_cast<__m256i*>(knot[c] + i), kn.index);
                _mm256_store_ps(fraction[c] + i, kn.fraction);
            }
        }
        for (std::size_t c = 0; c < 3; ++c) {
            const __m256 zero = _mm256_set1_ps(cube.zero[c]), slope = _mm256_set1_ps(cube.lowSlope[c]);
            const __m256 low = _mm256_set1_ps(DraftCube::kLow);
            for (int i = 0; i < whole; i += 8) {
                const __m256 a = _mm256_load_ps(plane[c] + i);
                const __m256 v = interpolate8(cube.table[c].data(), knot[c] + i, _mm256_load_ps(fraction[c] + i));
                const __m256 straight = _mm256_add_ps(zero, _mm256_mul_ps(a, slope));
                // Both results are computed for all eight pixels, and the mask takes the straight
                // one where a is below the first knot, the same choice as in channel.
                _mm256_store_ps(plane[c] + i, _mm256_blendv_ps(v, straight, _mm256_cmp_ps(a, low, _CMP_LT_OQ)));
            }
        }
        // The matrix mixes channels, so it has to wait until the loop above has finished all three
        // planes.
        for (int i = 0; i < whole; i += 8) {
            const __m256 r = _mm256_load_ps(p.r + i), g = _mm256_load_ps(p.g + i), b = _mm256_load_ps(p.b + i);
            _mm256_store_ps(p.r + i, row8(out.m, r, g, b));
            _mm256_store_ps(p.g + i, row8(out.m + 3, r, g, b));
            _mm256_store_ps(p.b + i, row8(out.m + 6, r, g, b));
        }
        scalar(p, whole, count);
    }
#endif
    void operator()(Planes& p, int count) const {
#if QUORVEL_WIDE_CUBE
        static const bool wideOk = __builtin_cpu_supports("avx2");
        if (wideOk) return wide(p, count);
#endif
        scalar(p, 0, count);
    }
};

// Tells whether the colours in the cube stay in the range the decoding table covers, which decides
// between FromCubeResult and fromCubeResult. Alpha is not decoded and so is not checked.
bool withinDecodeTables(const ColorCube& cube) {
    for (std::size_t k = 0; k < cube.data.size(); k += 4)
        for (std::size_t c = 0; c < 3; ++c)
            if (!(std::fabs(cube.data[k + c]) <= CurveTables::kDecodeLimit / 2)) return false;  // NaN too
    return true;
}

}  // namespace

// Indexes the cube with the image's values as they are, without a transfer curve or change of
// primaries. An invalid cube gives no result, so no lookup runs outside its data.
std::optional<Image> colorCube(const Image& image, const ColorCube& cube) {
    if (!cube.isValid()) return std::nullopt;
    return mapPlanes(image, CubeLookup{cube.data.data(), cube.dimension});
}

// Converts to encoded P3, looks up the cube and converts back to linear sRGB, all within one
// block. The cube's content selects one of three routes with the same purpose: per-axis blending
// with table decoding, the eight-corner blend with table decoding, or that blend with the curve
// computed.
std::optional<Image> colorCubeWithColorSpace(const Image& image, const ColorCube& cube) {
    if (!cube.isValid()) return std::nullopt;
    const CubeLookup lookup{cube.data.data(), cube.dimension};
    const CurveTables& tables = CurveTables::shared();
    const CubeCoordinates in{tables, M3f(color::linearSrgbToLinearP3()), cube.dimension};
    const M3f out(color::linearP3ToLinearSrgb());
    const FromCubeResult outFromTables{tables, out};
    const bool tabulated = withinDecodeTables(cube);
    // The per-axis route decodes from tables alone, so it is tried just for cubes whose entries
    // are in range.
    if (tabulated) {
        if (const std::optional<SeparableCube> separable = SeparableCube::of(cube)) {
            const SeparableBlend blend{*separable};
            return mapPlanes(image, [&](Planes& p, int n) {
                alignas(64) std::int32_t offset[kBlock];
                alignas(64) std::int32_t cells[3 * kBlock];
                // The order is fixed: coordinates replace the colours by fractions, the blend
                // replaces the fractions by encoded results, and the last step decodes those.
                in(p, n, offset, cells);
                blend(cells, p, n);
                outFromTables(p, n);
            });
        }
    }
    return mapPlanes(image, [&](Planes& p, int n) {
        alignas(64) std::int32_t offset[kBlock];
        in(p, n, offset);
        lookup.blend(offset, p, n);
        if (tabulated)
            outFromTables(p, n);
        else
            fromCubeResult(out, p, n);
    });
}

namespace {

// The arrays behind `values` are read while the tables are built and not afterwards. No result
// means the cube is unsuited to the draft form, and the caller has to use the exact one.
std::optional<Image> draftLookup(const Image& image, const std::array<const float*, 3>& values, int n) {
    const std::optional<DraftCube> draft = DraftCube::of(values, n);
    if (!draft) return std::nullopt;
    return mapPlanes(image, DraftLookup{*draft, M3f(color::linearSrgbToLinearP3()), M3f(color::linearP3ToLinearSrgb())});
}

}  // namespace

std::optional<Image> draftColorCubeWithColorSpace(const Image& image, const ColorCube& cube) {
    // The separable form is needed here as a test only; the axes are then read straight from the
    // cube.
    if (!cube.isValid() || !SeparableCube::of(cube)) return std::nullopt;
    const std::size_t n = std::size_t(cube.dimension);
    std::array<std::vector<float>, 3> axes;
    // Strides in floats along red, green and blue. Starting from the first entry, they collect the
    // n values of each channel along its own axis.
    const std::size_t stride[3] = {4, 4 * n, 4 * n * n};
    for (std::size_t c = 0; c < 3; ++c)
        for (std::size_t i = 0; i < n; ++i) axes[c].push_back(cube.data[i * stride[c] + c]);
    return draftLookup(image, {axes[0].data(), axes[1].data(), axes[2].data()}, cube.dimension);
}

std::optional<Image> draftColorCubeWithColorSpace(const Image& image, const CubeAxes& axes) {
    const std::size_t n = axes.red.size();
    // The three axes share one size n in the draft tables, so their lengths must agree, and a cell
    // needs two entries.
    if (n < 2 || axes.green.size() != n || axes.blue.size() != n) return std::nullopt;
    return draftLookup(image, {axes.red.data(), axes.green.data(), axes.blue.data()}, int(n));
}

namespace {

// One channel of a grey cube (one float per entry) at the cells and fractions CubeCoordinates
// left in the planes; `sg`, `sb` the green and blue strides in entries.
VECTOR_CLONES void greyCubeChannel(const float* __restrict cube, std::ptrdiff_t sg, std::ptrdiff_t sb,
                                   const std::int32_t* __restrict offset, const Planes& p, int from, int n,
                                   float* __restrict out) {
    for (int k = from; k < n; ++k) {
        // Offsets count floats in a cube of RGBA entries, and this cube has one float per entry.
        // With n = 33 the offset 4488 becomes 1122, which is one step in blue (1089) plus one in
        // green (33).
        const float* c = cube + offset[k] / 4;
        const float fr = p.r[k], fg = p.g[k], fb = p.b[k];
        const float c00 = c[0] + fr * (c[1] - c[0]), c10 = c[sg] + fr * (c[sg + 1] - c[sg]);
        const float c01 = c[sb] + fr * (c[sb + 1] - c[sb]);
        const float c11 = c[sb + sg] + fr * (c[sb + sg + 1] - c[sb + sg]);
        const float c0 = c00 + fg * (c10 - c00), c1 = c01 + fg * (c11 - c01);
        out[k] = c0 + fb * (c1 - c0);
    }
}

// A grey result decoded from tables and taken through the primaries' first row.
void decodeGrey(const CurveTables& t, float m0, float m1, float m2, float* __restrict v, int from, int n) {
    for (int k = from; k < n; ++k) {
        const float dv = tableDecode(t, v[k]);
        // Written as three products, although m0 + m1 + m2 would do mathematically, so that the
        // rounding follows that of a colour pixel with equal channels.
        v[k] = m0 * dv + m1 * dv + m2 * dv;
    }
}

#if QUORVEL_WIDE_CUBE
// The same two steps eight pixels at a time, in the same float operations; `offset` and the
// planes are aligned blocks. The tail goes the scalar way.
__attribute__((target("avx2"))) void greyMaskWide(const float* __restrict cube, std::ptrdiff_t sg, std::ptrdiff_t sb,
                                                  const std::int32_t* __restrict offset, const Planes& p, int n,
                                                  const CurveTables& t, float m0, float m1, float m2,
                                                  float* __restrict out) {
    const int whole = n & ~7;
    const __m256i g = _mm256_set1_epi32(std::int32_t(sg)), b = _mm256_set1_epi32(std::int32_t(sb));
    const __m256i one = _mm256_set1_epi32(1);
    const __m256 w0 = _mm256_set1_ps(m0), w1 = _mm256_set1_ps(m1), w2 = _mm256_set1_ps(m2);
    alignas(32) std::int32_t knot[8];
    for (int k = 0; k < whole; k += 8) {
        // Offsets count 4-float entries and are never negative.
        const __m256i i = _mm256_srli_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(offset + k)), 2);
        // Entry numbers of the neighbours in green, in blue and in both; the red neighbour of each
        // is one further. The gathers multiply by 4 because a float has four bytes.
        const __m256i ig = _mm256_add_epi32(i, g), ib = _mm256_add_epi32(i, b), ibg = _mm256_add_epi32(ib, g);
        const __m256 c000 = _mm256_i32gather_ps(cube, i, 4), c100 = _mm256_i32gather_ps(cube, _mm256_add_epi32(i, one), 4);
        const __m256 c010 = _mm256_i32gather_ps(cube, ig, 4), c110 = _mm256_i32gather_ps(cube, _mm256_add_epi32(ig, one), 4);
        const __m256 c001 = _mm256_i32gather_ps(cube, ib, 4), c101 = _mm256_i32gather_ps(cube, _mm256_add_epi32(ib, one), 4);
        const __m256 c011 = _mm256_i32gather_ps(cube, ibg, 4),
                     c111 = _mm256_i32gather_ps(cube, _mm256_add_epi32(ibg, one), 4);
        const __m256 fr = _mm256_load_ps(p.r + k), fg = _mm256_load_ps(p.g + k), fb = _mm256_load_ps(p.b + k);
        const __m256 c00 = c000 + fr * (c100 - c000), c10 = c010 + fr * (c110 - c010);
        const __m256 c01 = c001 + fr * (c101 - c001), c11 = c011 + fr * (c111 - c011);
        const __m256 c0 = c00 + fg * (c10 - c00), c1 = c01 + fg * (c11 - c01);
        const __m256 v = c0 + fb * (c1 - c0);
        const Knots8 kn = decodeKnots8(v);
        _mm256_store_si256(reinterpret_cast<__m256i*>(knot), kn.index);
        const __m256 dv = decodeFinish8(v, interpolate8(t.decode, knot, kn.fraction));
        // The output is a position in an image row, for which no 32-byte alignment is assumed
        // here, unlike for the planes.
        _mm256_storeu_ps(out + k, w0 * dv + w1 * dv + w2 * dv);
    }
    // The tail is blended into `out` first and then decoded there in place, so the two calls must
    // keep this order.
    greyCubeChannel(cube, sg, sb, offset, p, whole, n, out);
    decodeGrey(t, m0, m1, m2, out, whole, n);
}
#endif

}  // namespace

// Applies a colour cube and a grey mask cube in one pass and returns both images. The cubes must
// have the same dimension because one search for cells and fractions serves both. An empty image,
// an invalid cube or a mask cube that is not grey gives no result.
std::optional<std::pair<Image, Image>> colorCubeWithColorSpaceAndMask(const Image& image, const ColorCube& cube,
                                                                      const ColorCube& maskCube) {
    if (image.isEmpty() || !cube.isValid() || !maskCube.isValid() || maskCube.dimension != cube.dimension)
        return std::nullopt;
    // The fast path reads one channel of the mask, which stands for all three just when they are
    // equal in each entry. NaN is unequal to itself and is refused too. The mask cube's alpha is
    // ignored.
    for (std::size_t k = 0; k < maskCube.data.size(); k += 4)
        if (!(maskCube.data[k] == maskCube.data[k + 1] && maskCube.data[k] == maskCube.data[k + 2])) return std::nullopt;
    const CubeLookup lookup{cube.data.data(), cube.dimension};
    const CurveTables& tables = CurveTables::shared();
    const CubeCoordinates in{tables, M3f(color::linearSrgbToLinearP3()), cube.dimension};
    const M3f out(color::linearP3ToLinearSrgb());
    const FromCubeResult outFromTables{tables, out};
    const bool tabulated = withinDecodeTables(cube);
    const bool maskTabulated = withinDecodeTables(maskCube);
    // The mask's first channel alone, one float per entry: offsets of the colour cube's
    // 4-float entries divided by 4 index it.
    std::vector<float> mask(maskCube.data.size() / 4);
    for (std::size_t i = 0; i < mask.size(); ++i) mask[i] = maskCube.data[4 * i];
    const std::ptrdiff_t sg = cube.dimension, sb = sg * cube.dimension;
    // The mask's result in its first channel goes through the same decoding and primaries as
    // a colour would: with r = g = b = v, red is m0 v + m1 v + m2 v.
    const float m0 = out.m[0], m1 = out.m[1], m2 = out.m[2];
    // The mask's values of n pixels, at the cells and fractions CubeCoordinates left.
    const auto greyMask = [&](const Planes& p, int n, const std::int32_t* offset, float* to) {
#if QUORVEL_WIDE_CUBE
        static const bool wide = __builtin_cpu_supports("avx2");
        if (wide && maskTabulated) return greyMaskWide(mask.data(), sg, sb, offset, p, n, tables, m0, m1, m2, to);
#endif
        greyCubeChannel(mask.data(), sg, sb, offset, p, 0, n, to);
        if (maskTabulated) return decodeGrey(tables, m0, m1, m2, to, 0, n);
        // For mask entries beyond the table's range the curve is computed, followed by the same
        // sum as in decodeGrey.
        for (int k = 0; k < n; ++k) {
            const float dv = srgbDecodeFast(to[k]);
            to[k] = m0 * dv + m1 * dv + m2 * dv;
        }
    };
    ImageBuilder graded(image.width(), image.height(), image.channels());
    ImageBuilder masked(image.width(), image.height(), 1);
    withChannels(image.channels(), [&]<int C>() {
        forRows(image.height(), image.stride(), [&](int r0, int r1) {
            Planes p;
            alignas(64) std::int32_t offset[kBlock];
            for (int r = r0; r < r1; ++r) {
                const float* src = image.scanline(r);
                float* d = graded.scanline(r);
                float* md = masked.scanline(r);
                for (int i = 0; i < image.width(); i += kBlock) {
                    const int n = std::min(kBlock, image.width() - i);
                    split<C>(src + std::ptrdiff_t(i) * C, n, p);
                    in(p, n, offset);
                    // The mask has to be read before the colour blend: both need the fractions in
                    // the planes, and lookup.blend overwrites them with colours.
                    greyMask(p, n, offset, md + i);
                    lookup.blend(offset, p, n);
                    if (tabulated)
                        outFromTables(p, n);
                    else
                        fromCubeResult(out, p, n);
                    join<C>(p, n, d + std::ptrdiff_t(i) * C);
                }
            }
        });
        return 0;
    });
    const Rect e = image.extent();
    // Both images get the source's position and edge mode, so the mask lies exactly over the
    // graded picture.
    return std::pair{std::move(graded).build(e.x, e.y, image.edgeMode()),
                     std::move(masked).build(e.x, e.y, image.edgeMode())};
}

}  // namespace quorvel::imaging
