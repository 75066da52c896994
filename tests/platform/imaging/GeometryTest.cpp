#include "ImagingTestSupport.hpp"
#include "platform/imaging/Blends.hpp"
#include "platform/imaging/Color.hpp"
#include "platform/imaging/Filters.hpp"
#include "platform/imaging/Geometry.hpp"
#include "platform/imaging/Registration.hpp"

#include <cmath>
#include <functional>
#include <numbers>

using namespace quorvel;
using namespace quorvel::imaging;
using namespace quorvel::test;

namespace {
// Six distinct pixels, top row 1 2 3, bottom row 4 5 6.
const Image kAsym = imageFromRows({{1, 2, 3}, {4, 5, 6}});
}  // namespace

TEST(Geometry, OrientationsGiveTheEightUprightLayouts) {
    const std::vector<std::vector<std::vector<float>>> expected = {
        {{1, 2, 3}, {4, 5, 6}},          // 1
        {{3, 2, 1}, {6, 5, 4}},          // 2 mirrored
        {{6, 5, 4}, {3, 2, 1}},          // 3 half turn
        {{4, 5, 6}, {1, 2, 3}},          // 4 flipped
        {{1, 4}, {2, 5}, {3, 6}},        // 5 transposed
        {{4, 1}, {5, 2}, {6, 3}},        // 6 quarter turn clockwise
        {{6, 3}, {5, 2}, {4, 1}},        // 7 transverse
        {{3, 6}, {2, 5}, {1, 4}},        // 8 quarter turn counter-clockwise
    };
    for (int o = 1; o <= 8; ++o) {
        const Image out = oriented(kAsym.placedAt(5, 7), o);
        EXPECT_EQ(rowsOf(out), expected[o - 1]) << "orientation " << o;
        EXPECT_EQ(out.extent().x, o == 1 ? 5 : 0);
    }
}

TEST(Geometry, PositiveRotationIsCounterClockwiseWithYUp) {
    // +90 degrees about the origin moves (x, y) to (-y, x): extent (0,0,3,2) -> (-2,0,2,3).
    const Image out = affine(kAsym.clampedToExtent(), AffineTransform::rotation(std::numbers::pi / 2), Rect{-2, 0, 2, 3});
    EXPECT_EQ(rowsOf(out), (std::vector<std::vector<float>>{{3, 6}, {2, 5}, {1, 4}}));
    // Straighten keeps the frame and, at zero angle and zoom 1, the pixels.
    EXPECT_EQ(rowsOf(straighten(kAsym, 0, 1)), rowsOf(kAsym));
    const Image turned = straighten(constant(40, 30, 3, 0.25f), 7.5, 1.2);
    EXPECT_EQ(turned.extent(), (Rect{0, 0, 40, 30}));
    EXPECT_LT(maxDeviation(turned, 0.25f), 1e-6);  // replicated edges: no empty corners
}

TEST(Geometry, CropTranslateAndClampThenCrop) {
    const Image img = kAsym.placedAt(10, 20);
    const Image c = crop(img, Rect{11, 20, 5, 1});  // transparent: cut to the overlap
    EXPECT_EQ(c.extent(), (Rect{11, 20, 2, 1}));
    EXPECT_EQ(rowsOf(c), (std::vector<std::vector<float>>{{5, 6}}));
    EXPECT_EQ(translate(img, -10, 2.5).extent(), (Rect{0, 22.5, 3, 2}));
    const Image grown = clampThenCrop(img, Rect{9, 19, 5, 4});  // clamped: edges extended
    EXPECT_EQ(rowsOf(grown), (std::vector<std::vector<float>>{
                                 {1, 1, 2, 3, 3}, {1, 1, 2, 3, 3}, {4, 4, 5, 6, 6}, {4, 4, 5, 6, 6}}));
    EXPECT_TRUE(crop(img, Rect{0, 0, 5, 5}).isEmpty());
}

TEST(Geometry, ScalingSizesAndValues) {
    const Image big = constant(4000, 3000, 3, 1.5f, 100, 50);
    for (auto q : {ScaleQuality::area, ScaleQuality::lanczos, ScaleQuality::linear}) {
        const Image s = scale(big, 256.0 / 4000.0, q);
        EXPECT_EQ(s.extent(), (Rect{6.4, 3.2, 256, 192}));
        EXPECT_LT(maxDeviation(s, 1.5f), 1e-5);  // >1 values survive resampling
    }
    // Area downsampling averages whole blocks.
    const Image half = scale(imageFromRows({{0, 1, 2, 3}, {4, 5, 6, 7}}), 0.5, ScaleQuality::area);
    EXPECT_EQ(rowsOf(half), (std::vector<std::vector<float>>{{2.5f, 4.5f}}));
    // A fractional ratio weighs each source pixel by the share of the footprint it covers:
    // three pixels into two, the middle one split between both.
    const Image third = resize(imageFromRows({{0, 3, 6}, {0, 3, 6}, {0, 3, 6}}), 2, 2, ScaleQuality::area);
    for (int r = 0; r < 2; ++r) {
        EXPECT_NEAR(third.scanline(r)[0], 1.0f, 1e-6);
        EXPECT_NEAR(third.scanline(r)[1], 5.0f, 1e-6);
    }
    EXPECT_EQ(resize(big, 10, 20, ScaleQuality::linear).extent(), (Rect{100, 50, 10, 20}));
}

namespace {
// Variance of the 4-neighbour Laplacian over the inner pixels of a grey image, on the
// 0...255 scale: the usual sharpness measure, which aliased detail inflates.
double laplacianVariance(const Image& img) {
    double sum = 0, sumSq = 0;
    double n = 0;
    for (int r = 1; r + 1 < img.height(); ++r)
        for (int i = 1; i + 1 < img.width(); ++i) {
            const double l = 255.0 * (img.scanline(r - 1)[i] + img.scanline(r + 1)[i] + img.scanline(r)[i - 1] +
                                      img.scanline(r)[i + 1] - 4.0 * img.scanline(r)[i]);
            sum += l;
            sumSq += l * l;
            ++n;
        }
    return sumSq / n - (sum / n) * (sum / n);
}

// Where the values along a run rise through 0.5, in pixel units with centres at i + 0.5.
double risingCrossing(const std::vector<float>& v) {
    for (std::size_t i = 0; i + 1 < v.size(); ++i)
        if (v[i] < 0.5f && v[i + 1] >= 0.5f) return double(i) + 0.5 + (0.5 - v[i]) / (v[i + 1] - v[i]);
    return -1;
}
}  // namespace

TEST(Geometry, LanczosShrinkFiltersFineDetailAndKeepsFlatAreasAndEdges) {
    // A 1-pixel checkerboard has no detail that survives at 512 px: it must come out flat grey,
    // not as a coarser pattern.
    ImageBuilder board(1600, 1600, 1);
    for (int r = 0; r < 1600; ++r)
        for (int i = 0; i < 1600; ++i) board.scanline(r)[i] = float((r + i) % 2);
    const Image small = resize(std::move(board).build(0, 0), 512, 512, ScaleQuality::lanczos);
    EXPECT_LT(laplacianVariance(small), 1.0);
    EXPECT_LT(maxDeviation(crop(small, Rect{3, 3, 506, 506}), 0.5f), 1e-3);  // the edge pixels repeat outward

    for (double factor : {0.5, 0.3127, 0.1}) {
        for (int channels : {1, 3, 4}) {
            SCOPED_TRACE(testing::Message() << "factor " << factor << ", channels " << channels);
            const Image flat = scale(Image::filled(Rect{0, 0, 997, 643}, channels, {0.7f, 0.7f, 0.7f, 0.7f}), factor,
                                     ScaleQuality::lanczos);
            EXPECT_EQ(flat.width(), std::lround(997 * factor));
            EXPECT_LT(maxDeviation(flat, 0.7f), 1e-6);
        }
        // A step from 0 to 1 at source pixel 517, across columns and across rows: the edge
        // lands where the factor puts it, to within half an output pixel.
        ImageBuilder across(1000, 1000, 1), down(1000, 1000, 1);
        for (int r = 0; r < 1000; ++r)
            for (int i = 0; i < 1000; ++i) {
                across.scanline(r)[i] = i >= 517 ? 1.0f : 0.0f;
                down.scanline(r)[i] = r >= 517 ? 1.0f : 0.0f;
            }
        const Image a = scale(std::move(across).build(0, 0), factor, ScaleQuality::lanczos);
        const Image d = scale(std::move(down).build(0, 0), factor, ScaleQuality::lanczos);
        const double expected = 517.0 * a.width() / 1000.0;
        std::vector<float> row(a.scanline(a.height() / 2), a.scanline(a.height() / 2) + a.width()), column;
        for (int r = 0; r < d.height(); ++r) column.push_back(d.scanline(r)[d.width() / 2]);
        SCOPED_TRACE(testing::Message() << "step, factor " << factor);
        EXPECT_NEAR(risingCrossing(row), expected, 0.5);
        EXPECT_NEAR(risingCrossing(column), expected, 0.5);
    }
}

TEST(Geometry, EveryOpKeepsTheExtentItPromises) {
    const Rect e{10, 20, 40, 30};
    const Image img = constant(40, 30, 3, 0.4f, e.x, e.y);
    const Image mask = constant(40, 30, 1, 0.5f, e.x, e.y);
    const std::vector<std::pair<const char*, std::function<Image(const Image&)>>> ops = {
        {"colorMatrix", [](auto& i) { return colorMatrix(i, ColorMatrix::gain(2)); }},
        {"exposure", [](auto& i) { return exposureAdjust(i, 1); }},
        {"temperature", [](auto& i) { return temperatureAndTint(i, {5000, 10}); }},
        {"cube", [](auto& i) { return *colorCubeWithColorSpace(i, ColorCube::identity(33)); }},
        {"toneCurve", [](auto& i) { return toneCurve(i, {{0, 0}, {0.5, 0.4}, {1, 1}}); }},
        {"blur", [](auto& i) { return gaussianBlur(i.clampedToExtent(), 3); }},
        {"largeBlur", [](auto& i) { return gaussianBlur(i, 20); }},
        {"unsharp", [](auto& i) { return unsharpMask(i, 2, 0.5); }},
        {"vignette", [](auto& i) { return vignetteEffect(i, 30, 35, 20, 0.5, 0.5); }},
        {"highlightShadow", [](auto& i) { return highlightShadowAdjust(i, 0.5, 0.5, 3); }},
        {"noiseReduction", [](auto& i) { return noiseReduction(i, 0.02, 0.4); }},
        {"guided", [&](auto& i) { return guidedFilter(mask, i, 4, 0.0005); }},
        {"upsample", [](auto& i) { return edgePreservingUpsample(i, scale(i, 0.5, ScaleQuality::area), 2, 0.05); }},
        {"straighten", [](auto& i) { return straighten(i, 3, 1.1); }},
        {"softLight", [](auto& i) { return softLightBlend(i, i); }},
        {"blendWithMask", [&](auto& i) { return blendWithMask(i, i, mask); }},
        {"dissolve", [](auto& i) { return dissolve(i, i, 0.3); }},
    };
    for (const auto& [name, op] : ops) EXPECT_EQ(op(img).extent(), e) << name;
}

TEST(Geometry, ClampedBlurHasNoDarkEdges) {
    for (double sigma : {2.0, 16.0, 40.0}) {
        const Image flat = constant(120, 80, 3, 0.7f);
        const Image out = crop(gaussianBlur(flat.clampedToExtent(), sigma), flat.extent());
        EXPECT_EQ(out.extent(), flat.extent());
        EXPECT_LT(maxDeviation(out, 0.7f), 1e-5) << "sigma " << sigma;
        // Without clamping the outside is transparent, so the corners darken.
        EXPECT_LT(gaussianBlur(flat, sigma).at(0, 0, 0), 0.6f) << "sigma " << sigma;
    }
}

TEST(Registration, RecoversAShiftWithTheYUpSign) {
    const Image noise = randomNoise(Rect{0, 0, 256, 256}, 7, 3);
    const Image reference = gaussianBlur(noise.clampedToExtent(), 2.0);
    for (auto [dx, dy] : std::vector<std::pair<double, double>>{{20, 0}, {0, 20}, {-20, 7}}) {
        // The moving frame shows the scene moved by (dx, dy); undoing that is (-dx, -dy).
        const Image moving = crop(translate(reference.clampedToExtent(), dx, dy), reference.extent());
        const auto r = registerTranslation(reference, moving);
        ASSERT_TRUE(r);
        EXPECT_NEAR(r->tx, -dx, 0.5) << dx << "," << dy;
        EXPECT_NEAR(r->ty, -dy, 0.5) << dx << "," << dy;
    }
    EXPECT_FALSE(registerTranslation(reference, Image{}));
}
