#pragma once
// Private to the imaging sources: row-parallel loops and per-pixel load/store helpers.
#include "platform/imaging/Image.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <stdexcept>

#if defined(__SANITIZE_THREAD__)
#define QUORVEL_TSAN_HINTS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUORVEL_TSAN_HINTS 1
#endif
#endif
#if defined(QUORVEL_TSAN_HINTS)
#include <sanitizer/tsan_interface.h>
#endif

namespace quorvel::imaging::detail {

// oneTBB hands each chunk to a worker and wakes the caller when all are done inside
// libtbb, which is not built with ThreadSanitizer, so the sanitizer sees neither edge and
// would call every pixel written in a chunk and read after the loop a race. These two
// hints state the edges the library guarantees; in other builds they are nothing.
inline void happensBefore([[maybe_unused]] const void* token) {
#if defined(QUORVEL_TSAN_HINTS)
    __tsan_release(const_cast<void*>(token));
#endif
}
inline void happensAfter([[maybe_unused]] const void* token) {
#if defined(QUORVEL_TSAN_HINTS)
    __tsan_acquire(const_cast<void*>(token));
#endif
}

// tbb::parallel_for over a range, with the fork and the join made visible to
// ThreadSanitizer. Every parallel loop of the image layer goes through here.
// Two tokens, so that chunks are ordered only after the caller and before its return, never
// after one another (a race between two chunks stays visible).
template <class Range, class Body>
void parallelFor(const Range& range, const Body& body) {
    const char fork = 0, join = 0;  // any two addresses owned by this call
    happensBefore(&fork);
    tbb::parallel_for(range, [&](const Range& r) {
        happensAfter(&fork);
        body(r);
        happensBefore(&join);
    });
    happensAfter(&join);
}

// body(i) for each i in [first, last), in parallel, one index per task at the finest.
template <class Body>
void parallelFor(int first, int last, const Body& body) {
    parallelFor(tbb::blocked_range<int>(first, last), [&](const tbb::blocked_range<int>& r) {
        for (int i = r.begin(); i != r.end(); ++i) body(i);
    });
}

// Calls body(first, last) on disjoint row ranges in parallel. Chunks hold at least
// ~64k floats so small images are not split into work items that cost more than they do.
template <class Body>
void forRows(int rows, std::ptrdiff_t floatsPerRow, Body&& body) {
    if (rows <= 0) return;
    const std::ptrdiff_t perChunk = std::max<std::ptrdiff_t>(1, 65536 / std::max<std::ptrdiff_t>(floatsPerRow, 1));
    parallelFor(tbb::blocked_range<int>(0, rows, int(std::min<std::ptrdiff_t>(perChunk, rows))),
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

// Marks an arithmetic-heavy block function to be compiled twice, for the baseline and for
// AVX2, with the build picked once at load time by the CPU (same IEEE results either way).
// Not under ThreadSanitizer: the load-time picker is instrumented too and runs before the
// sanitizer's runtime is set up, which crashes every program at start.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__linux__) && \
    !defined(__SANITIZE_THREAD__)
#define VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VECTOR_CLONES
#endif

// A run of up to kBlock pixels split into one array per component, so that per-pixel
// arithmetic runs as plain loops over arrays, which the compiler vectorises; the
// interleaved layout would otherwise leave it one pixel at a time.
inline constexpr int kBlock = 256;
struct Planes {
    alignas(64) float r[kBlock];
    alignas(64) float g[kBlock];
    alignas(64) float b[kBlock];
    alignas(64) float a[kBlock];
};

// Same reading rules as load(): grey fills r, g and b; alpha is 1 when absent.
template <int C>
inline void split(const float* __restrict s, int n, Planes& p) {
    int i = 0;
#if defined(__SSE2__)
    // The compiler leaves strided loads to single floats; shuffles move four pixels at once.
    if constexpr (C == 3) {
        for (; i + 4 <= n; i += 4) {
            const __m128 a = _mm_loadu_ps(s + i * 3), b = _mm_loadu_ps(s + i * 3 + 4), c = _mm_loadu_ps(s + i * 3 + 8);
            const __m128 t = _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 1, 2, 2));
            _mm_store_ps(p.r + i, _mm_shuffle_ps(a, t, _MM_SHUFFLE(2, 0, 3, 0)));
            _mm_store_ps(p.g + i, _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1)),
                                                 _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0)));
            _mm_store_ps(p.b + i, _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2)),
                                                 _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 0, 0)), _MM_SHUFFLE(2, 0, 2, 0)));
            _mm_store_ps(p.a + i, _mm_set1_ps(1.0f));
        }
    } else if constexpr (C == 4) {
        for (; i + 4 <= n; i += 4) {
            __m128 a = _mm_loadu_ps(s + i * 4), b = _mm_loadu_ps(s + i * 4 + 4);
            __m128 c = _mm_loadu_ps(s + i * 4 + 8), d = _mm_loadu_ps(s + i * 4 + 12);
            _MM_TRANSPOSE4_PS(a, b, c, d);
            _mm_store_ps(p.r + i, a);
            _mm_store_ps(p.g + i, b);
            _mm_store_ps(p.b + i, c);
            _mm_store_ps(p.a + i, d);
        }
    }
#endif
    for (; i < n; ++i) {
        if constexpr (C == 1) {
            p.r[i] = p.g[i] = p.b[i] = s[i];
            p.a[i] = 1.0f;
        } else {
            p.r[i] = s[i * C];
            p.g[i] = s[i * C + 1];
            p.b[i] = s[i * C + 2];
            p.a[i] = C == 4 ? s[i * C + 3] : 1.0f;
        }
    }
}

// Same writing rules as store(): a grey image keeps r.
template <int C>
inline void join(const Planes& p, int n, float* __restrict d) {
    int i = 0;
#if defined(__SSE2__)
    if constexpr (C == 3) {
        for (; i + 4 <= n; i += 4) {
            const __m128 r = _mm_load_ps(p.r + i), g = _mm_load_ps(p.g + i), b = _mm_load_ps(p.b + i);
            const __m128 lo = _mm_unpacklo_ps(r, g), hi = _mm_unpackhi_ps(r, g);  // r0 g0 r1 g1, r2 g2 r3 g3
            _mm_storeu_ps(d + i * 3, _mm_shuffle_ps(lo, _mm_shuffle_ps(b, lo, _MM_SHUFFLE(2, 2, 0, 0)), _MM_SHUFFLE(2, 0, 1, 0)));
            _mm_storeu_ps(d + i * 3 + 4, _mm_shuffle_ps(_mm_shuffle_ps(lo, b, _MM_SHUFFLE(1, 1, 3, 3)), hi, _MM_SHUFFLE(1, 0, 2, 0)));
            _mm_storeu_ps(d + i * 3 + 8, _mm_shuffle_ps(_mm_shuffle_ps(b, hi, _MM_SHUFFLE(2, 2, 2, 2)),
                                                        _mm_shuffle_ps(hi, b, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0)));
        }
    } else if constexpr (C == 4) {
        for (; i + 4 <= n; i += 4) {
            __m128 r = _mm_load_ps(p.r + i), g = _mm_load_ps(p.g + i), b = _mm_load_ps(p.b + i), a = _mm_load_ps(p.a + i);
            _MM_TRANSPOSE4_PS(r, g, b, a);
            _mm_storeu_ps(d + i * 4, r);
            _mm_storeu_ps(d + i * 4 + 4, g);
            _mm_storeu_ps(d + i * 4 + 8, b);
            _mm_storeu_ps(d + i * 4 + 12, a);
        }
    }
#endif
    for (; i < n; ++i) {
        if constexpr (C == 1) {
            d[i] = p.r[i];
        } else {
            d[i * C] = p.r[i];
            d[i * C + 1] = p.g[i];
            d[i * C + 2] = p.b[i];
            if constexpr (C == 4) d[i * C + 3] = p.a[i];
        }
    }
}

// Like mapPixels, with kernel(Planes&, n) transforming n pixels in place per call.
template <class K>
Image mapPlanes(const Image& in, K&& kernel) {
    if (in.isEmpty()) return in;
    ImageBuilder out(in.width(), in.height(), in.channels());
    withChannels(in.channels(), [&]<int C>() {
        forRows(in.height(), in.stride(), [&](int r0, int r1) {
            Planes p;
            for (int r = r0; r < r1; ++r) {
                const float* s = in.scanline(r);
                float* d = out.scanline(r);
                for (int i = 0; i < in.width(); i += kBlock) {
                    const int n = std::min(kBlock, in.width() - i);
                    split<C>(s + std::ptrdiff_t(i) * C, n, p);
                    kernel(p, n);
                    join<C>(p, n, d + std::ptrdiff_t(i) * C);
                }
            }
        });
        return 0;
    });
    return std::move(out).build(in.extent().x, in.extent().y, in.edgeMode());
}

}  // namespace quorvel::imaging::detail
