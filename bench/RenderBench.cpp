// The adjustment cube is rebuilt on every tick of a cube slider, so its build is measured
// in passes over a 1280-px preview: the time of a single-threaded memcpy of the preview's
// bytes. BM_Memcpy is the image layer's reference row (24 MP, as in bench_imaging); a pass
// over the preview is that time scaled to the preview's bytes, and BM_MemcpyPreview1280
// copies the preview itself for comparison.
#include "platform/imaging/Color.hpp"
#include "platform/imaging/Filters.hpp"
#include "render/AdjustLUT.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <cstdint>
#include <memory>
#include <vector>

using namespace quorvel;
using namespace quorvel::imaging;

namespace {

const Image& picture24MP() {
    static const Image img = randomNoise(Rect{0, 0, 6000, 4000}, 42, 3);
    return img;
}

const Image& preview1280() {
    static const Image img = randomNoise(Rect{0, 0, 1280, 853}, 7, 3);
    return img;
}

void copyLoop(benchmark::State& state, const Image& in) {
    std::unique_ptr<float[]> dst(new float[in.bytes() / sizeof(float)]);
    std::memset(dst.get(), 0, in.bytes());
    for (auto _ : state) {
        std::memcpy(dst.get(), in.scanline(0), in.bytes());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(2.0 * double(in.bytes()) * double(state.iterations())));
}

void BM_Memcpy(benchmark::State& state) { copyLoop(state, picture24MP()); }

void BM_MemcpyPreview1280(benchmark::State& state) { copyLoop(state, preview1280()); }

// Every per-point step on: tone sliders, all four curves, all HSL bands, positive vibrance
// (so the skin weight runs), saturation and both grading tints.
LookAdjustments::CubeKey worstCaseKey() {
    LookAdjustments::CubeKey k;
    k.contrast = 35;
    k.highlights = 40;
    k.shadows = -30;
    k.whites = 20;
    k.blacks = -15;
    k.vibrance = 45;
    k.saturation = 10;
    k.curves.master = {0.02, 0.27, 0.52, 0.78, 0.98};
    k.curves.red = {0, 0.26, 0.5, 0.74, 1};
    k.curves.green = {0, 0.24, 0.5, 0.76, 1};
    k.curves.blue = {0.03, 0.25, 0.49, 0.75, 0.97};
    k.hsl.hue = {10, -20, 15, 30, -10, 25, -5, 12};
    k.hsl.saturation = {20, 10, -30, 15, 25, -10, 5, 30};
    k.hsl.luminance = {-10, 15, 20, -25, 10, 5, -15, 10};
    k.grading.shadowAmount = 40;
    k.grading.highlightAmount = 30;
    k.grading.balance = -20;
    return k;
}

void BM_AdjustCubeBuildWorstCase(benchmark::State& state) {
    const auto key = worstCaseKey();
    for (auto _ : state) benchmark::DoNotOptimize(AdjustLUT::buildCube(key));
}

void BM_AdjustCubeBuildToneOnly(benchmark::State& state) {
    LookAdjustments::CubeKey key;
    key.contrast = 35;
    key.highlights = 40;
    for (auto _ : state) benchmark::DoNotOptimize(AdjustLUT::buildCube(key));
}

// A slider outside the cube key on the preview: the cube comes from the cache.
void BM_AdjustApplyPreview1280CachedCube(benchmark::State& state) {
    LookAdjustments a;
    a.contrast = 35;
    a.vibrance = 45;
    AdjustLUT::cubeData(a.cubeKey());
    for (auto _ : state) benchmark::DoNotOptimize(AdjustLUT::apply(preview1280(), a, false));
}

// A Contrast change on the preview: a new key each time, so the cube is built and applied,
// as a drag's tick (interactive) or the settled render after it does.
void contrastChanges(benchmark::State& state, bool interactive) {
    LookAdjustments a;
    int tick = 0;
    for (auto _ : state) {
        a.contrast = 1 + (tick++ % 98);
        benchmark::DoNotOptimize(AdjustLUT::apply(preview1280(), a, false, interactive));
    }
}

void BM_AdjustApplyPreview1280ContrastTick(benchmark::State& state) { contrastChanges(state, true); }

void BM_AdjustApplyPreview1280ContrastSettled(benchmark::State& state) { contrastChanges(state, false); }

// The last step of every draft: the preview to 8-bit sRGB RGBA.
void BM_Bitmap8Preview1280(benchmark::State& state) {
    std::vector<std::uint8_t> out(std::size_t(preview1280().width()) * preview1280().height() * 4);
    for (auto _ : state) {
        srgbEncodedInterleaved8(preview1280(), out.data(), std::size_t(preview1280().width()) * 4, 4);
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyPreview1280)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AdjustCubeBuildWorstCase)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AdjustCubeBuildToneOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AdjustApplyPreview1280CachedCube)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AdjustApplyPreview1280ContrastTick)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AdjustApplyPreview1280ContrastSettled)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Bitmap8Preview1280)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
