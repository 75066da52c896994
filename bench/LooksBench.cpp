// Film looks. First writes a contact sheet, so the looks can be judged by eye: every look at
// full strength on a generated portrait-like scene above a colour chart, one tile per look in
// PhotoLook order (natural first, auto left out), eight tiles a row, as one JPEG named
// "look-contact-sheet.jpg" in the working folder (or the path in QUORVEL_CONTACT_SHEET).
// `--contact-sheet-only` stops there.
//
// Then measures what a look strength slider costs: building a look's end pair (35,937 grade
// evaluations) and blending a cube from cached ends, against BM_MemcpyCube, a copy of one
// cube's bytes (the reference the ratios are stated against).
#include "platform/codecs/ImageEncoder.hpp"
#include "platform/imaging/Color.hpp"
#include "render/LookLUT.hpp"
#include "render/LookRenderer.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

using namespace quorvel;

namespace {

constexpr int kTileWidth = 240, kSceneHeight = 180, kChartHeight = 60, kGap = 6, kColumns = 8;

double smooth(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Encoded sRGB colour of the scene at (u, v), both 0...1, v from the top: sky over foliage,
// a face with shaded skin, dark hair, a red shirt.
std::array<double, 3> scene(double u, double v) {
    std::array<double, 3> c;
    const double sky = 1 - smooth(0.5, 0.6, v);
    for (int i = 0; i < 3; ++i) {
        const double skyC[3] = {0.45 + 0.2 * v, 0.65 + 0.15 * v, 0.92};
        const double leaf[3] = {0.22 + 0.15 * u, 0.42 + 0.1 * std::sin(20 * u) * 0.5, 0.15};
        c[i] = sky * skyC[i] + (1 - sky) * leaf[i];
    }
    const double dx = (u - 0.5) / 0.16, dy = (v - 0.45) / 0.24;
    const double face = 1 - smooth(0.9, 1.0, std::sqrt(dx * dx + dy * dy));
    const double shade = 0.75 + 0.25 * (1 - u);  // light from the left
    const double skin[3] = {0.86 * shade, 0.62 * shade, 0.5 * shade};
    for (int i = 0; i < 3; ++i) c[i] = face * skin[i] + (1 - face) * c[i];
    const double hx = (u - 0.5) / 0.2, hy = (v - 0.3) / 0.2;
    const double hair = (1 - smooth(0.9, 1.0, std::sqrt(hx * hx + hy * hy))) * (1 - smooth(0.25, 0.32, v));
    const double hairC[3] = {0.18, 0.12, 0.08};
    for (int i = 0; i < 3; ++i) c[i] = hair * hairC[i] + (1 - hair) * c[i];
    const double shirt = smooth(0.74, 0.78, v) * (1 - smooth(0.23, 0.27, std::fabs(u - 0.5)));
    const double shirtC[3] = {0.72, 0.12, 0.14};
    for (int i = 0; i < 3; ++i) c[i] = shirt * shirtC[i] + (1 - shirt) * c[i];
    return c;
}

// Encoded sRGB values of a colour chart: the 18 colour patches and 6 greys of the usual chart.
constexpr double kChart[24][3] = {
    {0.45, 0.32, 0.26}, {0.76, 0.59, 0.51}, {0.38, 0.48, 0.61}, {0.34, 0.42, 0.26}, {0.52, 0.50, 0.69}, {0.40, 0.74, 0.67},
    {0.84, 0.48, 0.17}, {0.31, 0.36, 0.65}, {0.76, 0.33, 0.38}, {0.36, 0.24, 0.42}, {0.62, 0.73, 0.25}, {0.88, 0.63, 0.18},
    {0.17, 0.24, 0.58}, {0.28, 0.58, 0.29}, {0.69, 0.19, 0.22}, {0.93, 0.78, 0.12}, {0.73, 0.33, 0.58}, {0.00, 0.52, 0.63},
    {0.95, 0.95, 0.95}, {0.78, 0.78, 0.78}, {0.63, 0.63, 0.63}, {0.48, 0.48, 0.48}, {0.33, 0.33, 0.33}, {0.20, 0.20, 0.20},
};

Image tileSource() {
    ImageBuilder b(kTileWidth, kSceneHeight + kChartHeight, 3);
    for (int r = 0; r < b.height(); ++r) {
        float* row = b.scanline(r);
        for (int i = 0; i < kTileWidth; ++i) {
            std::array<double, 3> c;
            if (r < kSceneHeight) {
                c = scene((i + 0.5) / kTileWidth, (r + 0.5) / kSceneHeight);
            } else {
                const int col = i * 6 / kTileWidth, line = (r - kSceneHeight) * 4 / kChartHeight;
                for (int k = 0; k < 3; ++k) c[k] = kChart[line * 6 + col][k];
            }
            for (int k = 0; k < 3; ++k) row[i * 3 + k] = float(imaging::color::srgbDecode(c[k]));
        }
    }
    return std::move(b).build(0, 0);
}

void writeContactSheet() {
    std::vector<PhotoLook> looks;
    for (PhotoLook look : allPhotoLooks())
        if (look != PhotoLook::auto_) looks.push_back(look);
    const int rows = int(looks.size() + kColumns - 1) / kColumns;
    const int tileHeight = kSceneHeight + kChartHeight;
    const int width = kColumns * (kTileWidth + kGap) + kGap, height = rows * (tileHeight + kGap) + kGap;
    ImageBuilder sheet(width, height, 3);
    std::fill(sheet.data(), sheet.data() + std::size_t(width) * height * 3, 0.02f);
    const Image source = tileSource();
    for (std::size_t n = 0; n < looks.size(); ++n) {
        LookRecipe recipe;
        recipe.look = looks[n];
        recipe.strength = 1;
        const Image tile = LookRenderer::lookStage(source, recipe, LookInputSource::processed, false);
        const int x0 = kGap + int(n % kColumns) * (kTileWidth + kGap), y0 = kGap + int(n / kColumns) * (tileHeight + kGap);
        for (int r = 0; r < tileHeight; ++r)
            std::memcpy(sheet.scanline(y0 + r) + x0 * 3, tile.scanline(r), sizeof(float) * 3 * kTileWidth);
    }
    const char* env = std::getenv("QUORVEL_CONTACT_SHEET");
    const std::string path = env && *env ? env : "look-contact-sheet.jpg";
    writeImageFile(path, encodeJPEG(std::move(sheet).build(0, 0), 0.9));
    std::cerr << "look contact sheet: " << path << "\n";
}

void BM_MemcpyCube(benchmark::State& state) {
    std::vector<float> src(LookLUT::kCubeFloats, 0.5f), dst(LookLUT::kCubeFloats);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size() * sizeof(float));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyCube);

void BM_BuildEnds(benchmark::State& state) {
    const PhotoLook look = state.range(0) == 0 ? PhotoLook::cover : PhotoLook::goldenPortrait;
    for (auto _ : state) benchmark::DoNotOptimize(LookLUT::buildEnds(look, LookInputSource::processed));
}
BENCHMARK(BM_BuildEnds)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A strength slider tick: a fresh percent blended from cached ends.
void BM_BlendCube(benchmark::State& state) {
    LookLUT::ends(PhotoLook::cover, LookInputSource::processed);
    int percent = 0;
    for (auto _ : state) {
        // 24 cached cubes: stepping through 97 percents always misses.
        percent = (percent + 1) % 97;
        benchmark::DoNotOptimize(LookLUT::cube(PhotoLook::cover, LookInputSource::processed, percent / 100.0));
    }
}
BENCHMARK(BM_BlendCube);

}  // namespace

int main(int argc, char** argv) {
    writeContactSheet();
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--contact-sheet-only") return 0;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
