#include "ImagingTestSupport.hpp"
#include "platform/imaging/Filters.hpp"
#include "platform/imaging/Geometry.hpp"
#include "platform/imaging/Statistics.hpp"

#include <algorithm>
#include <cmath>
#include <vector>
#include <numbers>

using namespace quorvel;
using namespace quorvel::imaging;
using namespace quorvel::test;

TEST(Filters, BlurIsANormalisedGaussianOnBothPaths) {
    // An impulse keeps its mass and takes the Gaussian's shape, on the direct path and on the
    // recursive one (whose approximation stays within 3 % of the peak).
    for (double sigma : {4.0, 20.0}) {
        const int n = 301, c = n / 2;
        ImageBuilder b(n, n, 1);
        std::fill_n(b.data(), n * n, 0.0f);
        b.scanline(c)[c] = 1.0f;
        const Image out = gaussianBlur(std::move(b).build(0, 0), sigma);
        double sum = 0, worst = 0;
        const double peak = out.scanline(c)[c];
        for (int i = 0; i < n; ++i) {
            for (int r = 0; r < n; ++r) sum += out.scanline(r)[i];
            const double d = i - c;
            worst = std::max(worst, std::abs(out.scanline(c)[i] / peak - std::exp(-d * d / (2 * sigma * sigma))));
        }
        EXPECT_NEAR(sum, 1.0, 2e-3) << sigma;
        EXPECT_NEAR(peak, 1.0 / (2 * std::numbers::pi * sigma * sigma), 0.05 * peak) << sigma;
        EXPECT_LT(worst, 0.03) << sigma;
    }
}

TEST(Filters, RecursiveBlurOfAClampedImageMatchesTheGaussianAtEveryEdge) {
    // Bright bands along two edges and a dark corner: the far ends of both passes must see
    // the edges extended, as the near ends do. Reference: a direct Gaussian in double with
    // the edges repeated.
    const int w = 160, h = 120;
    const double sigma = 24;
    auto value = [&](int x, int y) { return float((y >= h - 12 ? 1.0 : 0.0) + (x >= w - 9 ? 0.5 : 0.0) + 0.001 * x); };
    ImageBuilder b(w, h, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.scanline(y)[x] = value(x, y);
    const Image out = gaussianBlur(std::move(b).build(0, 0, EdgeMode::clamped), sigma);
    const int R = int(std::ceil(5 * sigma));
    std::vector<double> g(std::size_t(2 * R + 1));
    double total = 0;
    for (int i = -R; i <= R; ++i) total += g[std::size_t(i + R)] = std::exp(-i * i / (2 * sigma * sigma));
    auto reference = [&](int x, int y) {
        double sum = 0;
        for (int j = -R; j <= R; ++j)
            for (int i = -R; i <= R; ++i)
                sum += g[std::size_t(i + R)] * g[std::size_t(j + R)] * value(std::clamp(x + i, 0, w - 1), std::clamp(y + j, 0, h - 1));
        return sum / (total * total);
    };
    const struct {
        const char* where;
        int x, y;
    } points[] = {{"first row, first column", 0, 0},   {"first row, last column", w - 1, 0}, {"last row, first column", 0, h - 1},
                  {"last row, last column", w - 1, h - 1}, {"middle of the last row", w / 2, h - 1}, {"middle", w / 2, h / 2}};
    for (const auto& p : points) {
        SCOPED_TRACE(p.where);
        EXPECT_NEAR(out.scanline(p.y)[p.x], reference(p.x, p.y), 0.01);
    }
}

TEST(Filters, RecursiveBlurAtMidSizeSigmasStaysNearTheDirectKernel) {
    // A unit step across a clamped image: the documented worst differences from the direct
    // kernel, with a little room.
    const int w = 400, h = 8;
    ImageBuilder b(w, h, 3);
    for (int r = 0; r < h; ++r)
        for (int i = 0; i < w * 3; ++i) b.scanline(r)[i] = i / 3 >= w / 2 ? 1.0f : 0.0f;
    const Image step = std::move(b).build(0, 0).clampedToExtent();
    const struct {
        double sigma, bound;
    } cases[] = {{5, 0.013}, {12, 0.008}, {15, 0.007}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sigma);
        const Image direct = gaussianBlur(step, c.sigma), recursive = recursiveGaussianBlur(step, c.sigma);
        ASSERT_EQ(recursive.extent(), direct.extent());
        double worst = 0;
        for (int i = 0; i < w * 3; ++i) worst = std::max(worst, double(std::fabs(direct.scanline(4)[i] - recursive.scanline(4)[i])));
        EXPECT_LT(worst, c.bound);
        EXPECT_GT(worst, 0.0);  // it is the other path
    }
}

TEST(Filters, SharpeningAndSmoothingLeaveFlatAreasAlone) {
    const Image flat = constant(50, 40, 3, 0.3f).clampedToExtent();
    EXPECT_LT(maxDeviation(unsharpMask(flat, 3, 1.5), 0.3f), 1e-5);
    EXPECT_LT(maxDeviation(noiseReduction(flat, 0.05, 0.4), 0.3f), 1e-5);
    EXPECT_EQ(maxDeviation(highlightShadowAdjust(flat, 1, 0, 5), 0.3f), 0.0);
    const Image mask = constant(50, 40, 1, 0.6f);
    EXPECT_LT(maxDeviation(guidedFilter(mask, flat, 4, 0.0005), 0.6f), 1e-4);
    EXPECT_LT(maxDeviation(edgePreservingUpsample(flat, scale(flat, 0.5, ScaleQuality::area), 2, 0.05), 0.3f), 1e-5);

    // Noise is reduced; an unsharp mask steepens a step.
    const Image noisy = randomNoise(Rect{0, 0, 64, 64}, 3, 3);
    auto spread = [](const Image& i) {
        const auto h = areaHistogram(i, 8);
        return 1.0 - h[4 * 3] - h[4 * 4];  // share outside the two middle bins
    };
    EXPECT_LT(spread(noiseReduction(noisy.clampedToExtent(), 1.0, 0)), spread(noisy));
    const Image step = imageFromRows({{0, 0, 0, 1, 1, 1}}).clampedToExtent();
    const Image sharp = unsharpMask(step, 1, 1);
    EXPECT_LT(sharp.at(2, 0), 0.0f);
    EXPECT_GT(sharp.at(3, 0), 1.0f);
}

TEST(Filters, ToneAndUpsampleDirections) {
    const Image dark = imageFromRows({{0.05f, 0.05f, 0.05f, 0.9f, 0.9f, 0.9f}}, 3).clampedToExtent();
    const Image lifted = highlightShadowAdjust(dark, 1, 0.9, 0.5);
    EXPECT_GT(lifted.at(0, 0, 0), 0.05f);
    const Image recovered = highlightShadowAdjust(dark, 0.15, 0, 0.5);
    EXPECT_LT(recovered.at(1, 0, 0), 0.9f);

    // The upsample follows the full-size edge rather than smearing across it.
    const Image full = imageFromRows({{0, 0, 0, 0, 1, 1, 1, 1}});
    const Image small = imageFromRows({{0, 0, 1, 1}});
    const Image up = edgePreservingUpsample(full, small, 1, 0.05);
    EXPECT_LT(up.at(3, 0), 0.01f);
    EXPECT_GT(up.at(4, 0), 0.99f);
}

TEST(Filters, GeneratorsPlaceThemselvesWithYUp) {
    const Rect e{0, 0, 100, 100};
    const Image radial = radialGradient(e, 50, 50, 10, 40, {1, 1, 1, 1}, {0, 0, 0, 1});
    EXPECT_FLOAT_EQ(radial.at(50, 50, 0), 1.0f);
    EXPECT_FLOAT_EQ(radial.at(0, 0, 0), 0.0f);
    EXPECT_NEAR(radial.at(74, 49, 0), 0.5, 0.03);
    // White at the top (y near 100), black below the end point.
    const Image linear = linearGradient(e, 50, 95, 50, 30, {1, 1, 1, 1}, {0, 0, 0, 1}, 1);
    EXPECT_FLOAT_EQ(linear.at(10, 99), 1.0f);
    EXPECT_FLOAT_EQ(linear.at(10, 0), 0.0f);
    EXPECT_GT(linear.at(10, 70), linear.at(10, 50));
    // Vignette: centre untouched, corners darker; negative intensity brightens.
    const Image grey = constant(100, 100, 3, 0.5f);
    const Image v = vignetteEffect(grey, 50, 50, 40, 0.8, 0.5);
    EXPECT_FLOAT_EQ(v.at(50, 50, 0), 0.5f);
    EXPECT_LT(v.at(0, 0, 0), 0.2f);
    EXPECT_GT(vignetteEffect(grey, 50, 50, 40, -0.8, 0.5).at(0, 0, 0), 0.8f);
    // Noise is seeded, in range, and the same wherever two extents overlap.
    const Image n1 = randomNoise(Rect{0, 0, 64, 64}, 9), n2 = randomNoise(Rect{32, 32, 64, 64}, 9);
    EXPECT_EQ(n1.at(40, 40, 1), n2.at(8, 8, 1));
    EXPECT_NE(n1.at(40, 40, 1), randomNoise(Rect{0, 0, 64, 64}, 10).at(40, 40, 1));
    const auto mean = areaAverage(n1);
    EXPECT_NEAR((*mean)[0], 0.5, 0.02);
    const auto h = areaHistogram(n1, 2);
    EXPECT_NEAR(h[0], 0.5, 0.03);  // nothing below 0 or at/above 1 skews the halves
}
