#include "render/RenderEffects.hpp"

#include "platform/imaging/Color.hpp"
#include "platform/imaging/Filters.hpp"
#include "platform/imaging/Geometry.hpp"
#include "render/RenderTestImages.hpp"
#include "render/SceneMasks.hpp"
#include "support/TestImages.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvel {
namespace {

using testing::texture;

// Largest |a - b| over the pixels of `region` (both images at the origin).
double maxDifference(const Image& a, const Image& b, const Rect& region) {
    double m = 0;
    for (int y = int(region.minY()); y < int(region.maxY()); ++y)
        for (int x = int(region.minX()); x < int(region.maxX()); ++x)
            for (int c = 0; c < 3; ++c) m = std::max(m, double(std::abs(a.at(x, y, c) - b.at(x, y, c))));
    return m;
}

TEST(RenderEffects, AlignmentAppliesTheShiftWithItsSignAndRejectsLargeOnes) {
    const Image scene = texture(Rect{0, 0, 700, 500}, 11, 3.0);
    const Image reference = imaging::crop(scene, Rect{120, 40, 512, 384}).placedAt(0, 0);
    // The moving frame shows the scene 20 px further right and 12 px further up.
    const Image moving = imaging::crop(scene, Rect{100, 28, 512, 384}).placedAt(0, 0);
    const auto [aligned, ok] = RenderEffects::align(moving, reference, 0.08);
    ASSERT_TRUE(ok);
    EXPECT_EQ(aligned.extent(), reference.extent());
    EXPECT_LT(maxDifference(aligned, reference, Rect{24, 16, 460, 340}), 0.01);
    EXPECT_GT(maxDifference(moving, reference, Rect{24, 16, 460, 340}), 0.1);  // the shift mattered

    // 100 working pixels is beyond 0.08 x 1024 = 81.92: the frame stays where it is.
    const Image far = imaging::crop(scene, Rect{20, 40, 512, 384}).placedAt(0, 0);
    const auto [kept, farOk] = RenderEffects::align(far, reference, 0.08);
    EXPECT_FALSE(farOk);
    EXPECT_EQ(kept.row(0), far.row(0));
}

TEST(RenderEffects, GrainIsFixedAndGreyWithoutChroma) {
    const Image grey = Image::filled(Rect{0, 0, 96, 64}, 3, {0.4f, 0.4f, 0.4f, 1});
    const Image colorless = RenderEffects::grain(grey, 100, 2, 0.5, 0);
    ASSERT_EQ(colorless.extent(), grey.extent());
    double swing = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x) {
            EXPECT_NEAR(colorless.at(x, y, 1), colorless.at(x, y, 0), 1e-6);
            EXPECT_NEAR(colorless.at(x, y, 2), colorless.at(x, y, 0), 1e-6);
            swing = std::max(swing, double(std::abs(colorless.at(x, y, 0) - 0.4f)));
        }
    EXPECT_GT(swing, 0.01);
    // The same picture gets the same grain every time (previews must not flicker).
    EXPECT_EQ(maxDifference(colorless, RenderEffects::grain(grey, 100, 2, 0.5, 0), grey.extent()), 0);
    const Image colored = RenderEffects::grain(grey, 100, 2, 1, 1);
    EXPECT_GT(std::abs(colored.at(10, 10, 0) - colored.at(10, 10, 1)) + std::abs(colored.at(20, 5, 0) - colored.at(20, 5, 2)), 1e-4);
}

TEST(RenderEffects, TexturesThatDoNothingReturnTheInput) {
    const Image image = texture(Rect{0, 0, 40, 30}, 3);
    const struct {
        const char* label;
        FilmTexture texture;
    } cases[] = {
        {"all zero", FilmTexture{}},
        {"negative and not finite", FilmTexture{.halation = -5, .bloom = std::nan(""), .grain = -1}},
        {"infinite grain", FilmTexture{.grain = -INFINITY}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(RenderEffects::filmTexture(image, c.texture, false).row(0), image.row(0));
    }
}

TEST(RenderEffects, HalationGlowsRedAroundHighlights) {
    // A bright square on black: halation adds mostly red around it, bloom its own colour.
    const Image image = testing::makeImage(200, 120, [](int x, int y, int) {
        return (std::abs(x - 100) < 10 && std::abs(y - 60) < 10) ? 1.0f : 0.0f;
    });
    const Image halo = RenderEffects::filmTexture(image, FilmTexture{.halation = 250}, false);
    const float r = halo.at(100, 60 + 14, 0), g = halo.at(100, 60 + 14, 1), b = halo.at(100, 60 + 14, 2);
    EXPECT_GT(r, 0.001f);
    EXPECT_NEAR(g / r, 0.055 / 0.24, 1e-3);  // halation 250 counts as 100
    EXPECT_NEAR(b / r, 0.008 / 0.24, 1e-3);
    const Image bloom = RenderEffects::filmTexture(image, FilmTexture{.bloom = 60}, false);
    EXPECT_GT(bloom.at(100, 60 + 14, 0), 0.001f);
    EXPECT_FLOAT_EQ(bloom.at(100, 60 + 14, 0), bloom.at(100, 60 + 14, 2));
    EXPECT_EQ(bloom.at(0, 0, 0), 0.0f);
}

TEST(RenderEffects, FlashBlendOfEqualFramesIsTheFlashFrame) {
    const Image flash = texture(Rect{0, 0, 160, 120}, 5, 2.0);
    for (FlashMode mode : {FlashMode::off, FlashMode::direct, FlashMode::fill}) {
        SCOPED_TRACE(std::string(rawValue(mode)));
        EXPECT_EQ(RenderEffects::flashBlend(flash, flash, mode, FlashGel::teal, 1).row(0), flash.row(0));
    }
    const Image blended = RenderEffects::flashBlend(flash, flash, FlashMode::blend, FlashGel::cto, 1);
    EXPECT_EQ(blended.extent(), flash.extent());
    EXPECT_LT(maxDifference(blended, flash, flash.extent()), 1e-3);
    // Drag keeps the lighter frame per channel: a darker ambient frame changes nothing.
    const Image darker = imaging::colorMatrix(flash, imaging::ColorMatrix::gain(0.25f));
    EXPECT_LT(maxDifference(RenderEffects::flashBlend(flash, darker, FlashMode::drag, FlashGel::cto, 1), flash,
                            flash.extent()),
              1e-3);
}

TEST(RenderEffects, FlashLightTakesTheGelColorOverTheAmbientLight) {
    // Flat frames: the flash adds 0.4 of light over an ambient 0.2. The result is the ambient
    // light plus the added light in the gel's colour (0.9 grey for blend); fill adds 12 % of
    // the light the flash frame lacks, here none.
    const Rect e{0, 0, 64, 48};
    const Image flash = Image::filled(e, 3, {0.6f, 0.6f, 0.6f, 1});
    const Image ambient = Image::filled(e, 3, {0.2f, 0.2f, 0.2f, 1});
    const Image dim = Image::filled(e, 3, {0.05f, 0.05f, 0.05f, 1});
    const struct {
        const char* label;
        Image result;
        Color expected;
    } cases[] = {
        {"teal", RenderEffects::flashBlend(flash, ambient, FlashMode::gel, FlashGel::teal, 1), {0.325f, 0.625f, 0.675f, 1}},
        {"blend", RenderEffects::flashBlend(flash, ambient, FlashMode::blend, FlashGel::teal, 1), {0.56f, 0.56f, 0.56f, 1}},
        {"drag, ratio 20 counts as 8", RenderEffects::flashBlend(ambient, dim, FlashMode::drag, FlashGel::cto, 20), {0.4f, 0.4f, 0.4f, 1}},
        {"fill", RenderEffects::fillFlash(flash, ambient, 1, 0.12), {0.6f, 0.6f, 0.6f, 1}},
        {"fill of a darker flash", RenderEffects::fillFlash(ambient, flash, 1, 0.12), {0.248f, 0.248f, 0.248f, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(c.result.extent(), e);
        for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(c.result.at(20, 30, ch), c.expected[ch], 1e-5);
    }
}

TEST(RenderEffects, DirectFlashDarkensMidTones) {
    const Image mid = Image::filled(Rect{0, 0, 101, 101}, 3, {0.5f, 0.5f, 0.5f, 1});
    EXPECT_NEAR(RenderEffects::directFlash(mid).at(50, 50, 1), 0.48f, 1e-4);
}

TEST(RenderEffects, CaptureExposureFromExif) {
    testing::JpegOptions withBoth;
    withBoth.exif = testing::ExifFields{.iso = 200, .exposureTime = 0.01};
    EXPECT_NEAR(RenderEffects::captureExposure(testing::makeJpeg(withBoth)).value_or(0), 2.0, 1e-9);
    testing::JpegOptions noIso;
    noIso.exif = testing::ExifFields{.exposureTime = 0.01};
    EXPECT_FALSE(RenderEffects::captureExposure(testing::makeJpeg(noIso)));
    const std::vector<std::uint8_t> garbage{1, 2, 3, 4};
    EXPECT_FALSE(RenderEffects::captureExposure(garbage));
}

TEST(SceneMasks, FastBlurMatchesAGaussianAndKeepsTheExtent) {
    const Image image = texture(Rect{10, 20, 300, 200}, 9, 1.0);
    for (double sigma : {15.9, 24.0, 40.0}) {
        SCOPED_TRACE(sigma);
        const Image fast = SceneMasks::fastBlur(image, sigma);
        ASSERT_EQ(fast.extent(), image.extent());
        const Image exact = imaging::crop(imaging::gaussianBlur(image.clampedToExtent(), sigma), image.extent());
        // Within two sigmas of an edge the replicated edge row weighs in, and the reduced copy
        // replicates an average of f rows instead: compare inside.
        const double m = 2 * sigma;
        EXPECT_LT(maxDifference(fast.placedAt(0, 0), exact.placedAt(0, 0), Rect{m, m, 300 - 2 * m, 200 - 2 * m}), 0.005);
    }
    EXPECT_EQ(SceneMasks::fastBlur(image, 0).row(0), image.row(0));
}

}  // namespace
}  // namespace quorvel
