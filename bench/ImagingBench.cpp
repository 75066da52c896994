// Time and effective bandwidth (bytes read + bytes written per second) of the image
// layer's hot kernels on a 24 MP float picture, next to copies of the same bytes measured
// in the same run: a single-threaded memcpy and a row-parallel one (the machine's limit).
#include "platform/imaging/Color.hpp"
#include "platform/imaging/Filters.hpp"
#include "platform/imaging/Geometry.hpp"

#include <benchmark/benchmark.h>
#include <tbb/parallel_for.h>

#include <cstring>
#include <memory>

using namespace quorvel;
using namespace quorvel::imaging;

namespace {

// 6000 x 4000 is 24,000,000 pixels. The two shrinking benchmarks divide 2560 by kWidth, so a
// change here also changes their scale factor.
constexpr int kWidth = 6000, kHeight = 4000;

// Built on the first call and then shared read-only, so the kernels and the copies work on the
// same pixels. The benchmarks call it before their loops, which keeps the generation out of the
// measured time.
const Image& picture() {
    static const Image img = [] {
        const Image noise = randomNoise(Rect{0, 0, kWidth, kHeight}, 42, 3);
        return colorMatrix(noise, ColorMatrix::gain(1.2f));  // a little beyond 1 as well
    }();
    return img;
}

double inOutBytes(const Image& in, const Image& out) { return double(in.bytes()) + double(out.bytes()); }

// Both figures need the total over the run, hence the product with the iteration count; kIsRate
// then divides by the elapsed time. GB here is 1e9 bytes, not 2^30.
void report(benchmark::State& state, double bytesPerIteration) {
    state.SetBytesProcessed(int64_t(bytesPerIteration * double(state.iterations())));
    state.counters["GB/s"] = benchmark::Counter(bytesPerIteration * double(state.iterations()) / 1e9,
                                                benchmark::Counter::kIsRate);
}

void BM_Memcpy(benchmark::State& state) {
    const Image& in = picture();
    std::unique_ptr<float[]> dst(new float[in.bytes() / sizeof(float)]);
    // new float[] leaves the memory untouched. Writing it once here makes the system map the pages
    // now, so that page faults do not land in the first timed copy.
    std::memset(dst.get(), 0, in.bytes());
    for (auto _ : state) {
        // One copy from the first row over bytes() bytes: this relies on the rows lying one after
        // another in memory.
        std::memcpy(dst.get(), in.scanline(0), in.bytes());
        benchmark::ClobberMemory();
    }
    // A copy reads and writes each byte, so it counts twice, the same measure inOutBytes gives the
    // kernels.
    report(state, 2.0 * double(in.bytes()));
}

void BM_MemcpyParallel(benchmark::State& state) {
    const Image& in = picture();
    std::unique_ptr<float[]> dst(new float[in.bytes() / sizeof(float)]);
    std::memset(dst.get(), 0, in.bytes());
    // The stride counts floats, so it is turned into bytes before it serves as an offset.
    const std::size_t rowBytes = std::size_t(in.stride()) * sizeof(float);
    for (auto _ : state) {
        // Each row goes to its own range of dst, so the tasks need no lock. The offset is computed
        // in std::size_t, because rowBytes has that type.
        tbb::parallel_for(0, in.height(), [&](int r) {
            std::memcpy(reinterpret_cast<char*>(dst.get()) + r * rowBytes, in.scanline(r), rowBytes);
        });
        benchmark::ClobberMemory();
    }
    report(state, 2.0 * double(in.bytes()));
}

void BM_ColorMatrix(benchmark::State& state) {
    const Image& in = picture();
    const ColorMatrix m{{1.1f, 0.05f, 0, 0}, {0, 0.9f, 0.1f, 0}, {0.02f, 0, 1.0f, 0}, {0, 0, 0, 1}, {0.01f, 0, 0, 0}};
    double bytes = 0;
    for (auto _ : state) {
        // The result is made anew in each iteration, so its allocation and release are part of the
        // time, unlike in the copies above, which reuse dst.
        Image out = colorMatrix(in, m);
        bytes = inOutBytes(in, out);
        benchmark::DoNotOptimize(out);
    }
    report(state, bytes);
}

ColorCube lookCube() {
    ColorCube c = ColorCube::identity(33);
    // A step of 4 changes just the first value of each group of four: 0 becomes 0.05 and 1 becomes
    // 0.95.
    for (std::size_t k = 0; k < c.data.size(); k += 4) c.data[k] = c.data[k] * 0.9f + 0.05f;  // not the identity
    return c;
}

void BM_ColorCube33(benchmark::State& state) {
    const Image& in = picture();
    const ColorCube cube = lookCube();
    double bytes = 0;
    for (auto _ : state) {
        auto out = colorCube(in, cube);
        bytes = inOutBytes(in, *out);
        benchmark::DoNotOptimize(out);
    }
    report(state, bytes);
}

void BM_ColorCube33WithColorSpace(benchmark::State& state) {
    const Image& in = picture();
    const ColorCube cube = lookCube();
    double bytes = 0;
    for (auto _ : state) {
        // Same picture and same cube as BM_ColorCube33, so the difference between the two times is
        // the cost of the colour-space variant.
        auto out = colorCubeWithColorSpace(in, cube);
        bytes = inOutBytes(in, *out);
        benchmark::DoNotOptimize(out);
    }
    report(state, bytes);
}

void BM_GaussianBlurSigma20(benchmark::State& state) {
    const Image in = picture().clampedToExtent();
    double bytes = 0;
    for (auto _ : state) {
        Image out = gaussianBlur(in, 20.0);
        bytes = inOutBytes(in, out);
        benchmark::DoNotOptimize(out);
    }
    report(state, bytes);
}

void BM_DownsampleTo2560(benchmark::State& state) {
    const Image& in = picture();
    double bytes = 0;
    for (auto _ : state) {
        // The factor is 2560 / 6000, about 0.427 per side, which leaves about 18% of the pixels.
        // The output's share of the counted bytes is therefore small.
        Image out = scale(in, 2560.0 / kWidth, ScaleQuality::area);
        bytes = inOutBytes(in, out);
        benchmark::DoNotOptimize(out);
    }
    report(state, bytes);
}

void BM_LanczosShrinkTo2560(benchmark::State& state) {
    const Image& in = picture();
    double bytes = 0;
    for (auto _ : state) {
        Image out = scale(in, 2560.0 / kWidth, ScaleQuality::lanczos);
        bytes = inOutBytes(in, out);
        benchmark::DoNotOptimize(out);
    }
    report(state, bytes);
}

}  // namespace

// The parallel work runs on other threads too, so the rates use wall-clock time; the CPU time of
// the calling thread alone would miss it.
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyParallel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColorMatrix)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColorCube33)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColorCube33WithColorSpace)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GaussianBlurSigma20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DownsampleTo2560)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanczosShrinkTo2560)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
