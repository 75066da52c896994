// The look stage, its finish filters and helpers, the mask operations and the depth mattes.
#include "render/LookRenderer.hpp"
#include "render/RenderErrors.hpp"
#include "render/SceneMasks.hpp"

#include "platform/imaging/Color.hpp"
#include "platform/imaging/Geometry.hpp"
#include "RenderTestSupport.hpp"
#include "support/TestImages.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace quorvel {
namespace {

using testing::colorfulPicture;
using testing::maxDifference;

// Version, aspect, aperture and the other settings keep their defaults, so a test that uses this
// recipe varies the look and the strength alone.
LookRecipe recipe(PhotoLook look, double strength) {
    LookRecipe r;
    r.look = look;
    r.strength = strength;
    return r;
}

Image lookAt(const Image& image, PhotoLook look, double strength) {
    return LookRenderer::lookStage(image, recipe(look, strength), LookInputSource::processed, false);
}

TEST(LookStage, StrengthZeroNegativeAndNeutralLooksLeaveTheImage) {
    const Image picture = colorfulPicture(48, 32);
    struct Case {
        const char* label;
        PhotoLook look;
        double strength;
    } cases[] = {{"zero", PhotoLook::drama, 0}, {"negative", PhotoLook::drama, -0.4},
                 {"natural", PhotoLook::natural, 1}, {"auto", PhotoLook::auto_, 0.8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The difference must be exactly 0. Even an identity cube would leave small interpolation
        // errors, so these cases have to return before any filter runs.
        EXPECT_EQ(maxDifference(lookAt(picture, c.look, c.strength), picture), 0.0);
    }
}

TEST(LookStage, StrengthAboveOneActsAsOneAndNaNAsTheDefault) {
    const Image picture = colorfulPicture(48, 32);
    // The three looks take different routes: `hdr` has finish filters, `gallery` has none, and
    // `nightNeon` uses a parametric grade.
    for (PhotoLook look : {PhotoLook::hdr, PhotoLook::gallery, PhotoLook::nightNeon}) {
        SCOPED_TRACE(std::string(rawValue(look)));
        EXPECT_EQ(maxDifference(lookAt(picture, look, 1.7), lookAt(picture, look, 1.0)), 0.0);
        // LookLUT::percent turns NaN into 0, so the stage has to put in the default of 0.6 before
        // it asks for the cube. Otherwise the look would vanish.
        EXPECT_EQ(maxDifference(lookAt(picture, look, std::numeric_limits<double>::quiet_NaN()),
                                lookAt(picture, look, 0.6)),
                  0.0);
        // Without this check the two equalities above would also hold for a stage that did
        // nothing.
        EXPECT_GT(maxDifference(lookAt(picture, look, 1.0), picture), 0.01);
    }
}

TEST(LookStage, ALookWithoutFinishIsItsCubeAlone) {
    // The extent starts away from the origin, so a step that loses the picture's position shows up
    // in the comparison.
    const Image picture = colorfulPicture(40, 30).placedAt(5, 7);
    const Image out = lookAt(picture, PhotoLook::gallery, 0.8);
    const auto cube = LookLUT::cube(PhotoLook::gallery, LookInputSource::processed, 0.8);
    const Image expected = imaging::crop(*imaging::colorCubeWithColorSpace(picture, *cube), picture.extent());
    EXPECT_EQ(out.extent(), picture.extent());
    EXPECT_LT(maxDifference(out, expected), 1e-6);
}

TEST(LookStage, FinishValues) {
    // The third number drives the sharpening and the fourth the vignette, as the next test shows
    // by setting each alone. A finish of four zeros means that the look is its cube and nothing
    // more.
    struct Case {
        PhotoLook look;
        LookFinish finish;
    } cases[] = {{PhotoLook::natural, {}}, {PhotoLook::gallery, {}}, {PhotoLook::silver, {}},
                 {PhotoLook::corvane, {}}, {PhotoLook::hdr, {1, 1.4, 0.6, 0}}, {PhotoLook::drama, {0.45, 1.1, 0, 0.6}},
                 {PhotoLook::afterhours, {0, 0, 0.6, 0.25}}, {PhotoLook::mint, {0, 0, 0.6, 0}},
                 {PhotoLook::monograph, {0, 1, 0.6, 0.4}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.look)));
        EXPECT_EQ(LookRenderer::lookFinish(c.look), c.finish);
    }
}

TEST(LookStage, FinishFiltersKeepTheExtentAndDarkenCornersWithAVignette) {
    const Image flat = Image::filled(Rect{3, 4, 60, 40}, 3, {0.5f, 0.5f, 0.5f, 1});
    const Image out = LookRenderer::finishFilters(flat, flat, false, 0.8, {0, 0, 0, 0.25});
    ASSERT_EQ(out.extent(), flat.extent());
    // `at` counts from the picture's own corner, so (0, 0) is the pixel at (3, 4) and (30, 20) is
    // the centre. The picture is flat, so the vignette alone can make them differ.
    EXPECT_LT(out.at(0, 0), out.at(30, 20) - 0.01);
    // Sharpening a flat picture adds nothing.
    const Image sharpened = LookRenderer::finishFilters(flat, flat, false, 1, {0, 0, 0.6, 0});
    EXPECT_LT(maxDifference(sharpened, flat), 1e-5);
}

TEST(LookStage, DifferenceAndLuminanceHelpers) {
    const Image a = Image::filled(Rect{0, 0, 4, 4}, 3, {0.2f, 0.5f, 0.9f, 1});
    const Image b = Image::filled(Rect{0, 0, 4, 4}, 3, {0.4f, 0.5f, 0.1f, 1});
    const Image d = LookRenderer::difference(a, b);
    EXPECT_NEAR(d.at(1, 1, 0), -0.2, 1e-6);  // negative values survive
    EXPECT_NEAR(d.at(1, 1, 2), 0.8, 1e-6);
    // addLuminance adds the luminance of the first picture to each channel of the second. Here
    // that is -0.04252 + 0.05776 = 0.01524, so the red of `b` goes from 0.4 to 0.41524.
    const Image sum = LookRenderer::addLuminance(d, b);
    const double luma = 0.2126 * -0.2 + 0.7152 * 0 + 0.0722 * 0.8;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(sum.at(2, 2, c), b.at(2, 2, c) + luma, 1e-6);
    const Image mixed = LookRenderer::mix(a, b, 2.0);  // clamped to 1
    // A weight of 1 gives `b` alone. An unclamped weight of 2 would give 0.9 + 2 x (0.1 - 0.9) =
    // -0.7.
    EXPECT_NEAR(mixed.at(0, 0, 2), 0.1, 1e-6);
}

TEST(LookStage, AreaAverageIsTheQuantisedMeanOfRed) {
    const Image white = Image::filled(Rect{0, 0, 8, 8}, 1, {1, 1, 1, 1});
    const Image black = Image::filled(Rect{0, 0, 8, 8}, 1, {0, 0, 0, 1});
    ImageBuilder half(8, 8, 1);
    for (int r = 0; r < 8; ++r)
        for (int i = 0; i < 8; ++i) half.scanline(r)[i] = i < 4 ? 1.0f : 0.0f;
    EXPECT_EQ(LookRenderer::areaAverage(white), 1.0);
    EXPECT_EQ(LookRenderer::areaAverage(black), 0.0);
    const double h = *LookRenderer::areaAverage(std::move(half).build(0, 0));
    // Half of 255 is 127.5, so either neighbouring 8-bit step is accepted.
    EXPECT_TRUE(h == 128 / 255.0 || h == 127 / 255.0) << h;
    // An empty picture has no mean, and the missing value keeps it apart from a black one, whose
    // mean is 0.
    EXPECT_FALSE(LookRenderer::areaAverage(Image()).has_value());
}

TEST(SceneMasksOps, MapGrowAndWeightedMean) {
    const Image empty;
    // An absent mask stays absent: mapping it yields an empty image and not a blank mask of the
    // target size.
    EXPECT_TRUE(SceneMasks::mapToGeometry(empty, Rect{0, 0, 10, 10}).isEmpty());
    const Image small = Image::filled(Rect{2, 2, 4, 3}, 1, {0.5f, 0.5f, 0.5f, 1});
    const Image mapped = SceneMasks::mapToGeometry(small, Rect{10, 20, 40, 30});
    EXPECT_EQ(mapped.extent(), (Rect{10, 20, 40, 30}));
    EXPECT_NEAR(mapped.at(20, 15), 0.5, 1e-6);

    // One subject pixel: after growing, the nearby pixels whose blurred value reaches 1/6 are
    // fully subject; far ones stay background.
    ImageBuilder b(41, 41, 1);
    // The subject is the block of 11 x 11 pixels in columns and rows 15 to 25, so (20, 20) is its
    // centre and (14, 20) lies one pixel outside its left edge.
    for (int r = 0; r < 41; ++r)
        for (int i = 0; i < 41; ++i) b.scanline(r)[i] = (i >= 15 && i < 26 && r >= 15 && r < 26) ? 1.0f : 0.0f;
    const Image grown = SceneMasks::grow(std::move(b).build(0, 0), 3);
    EXPECT_EQ(grown.extent(), (Rect{0, 0, 41, 41}));
    EXPECT_FLOAT_EQ(grown.at(20, 20), 1.0f);
    EXPECT_FLOAT_EQ(grown.at(14, 20), 1.0f);  // just outside, blurred above 1/6
    // The corner is 15 pixels from the block in both directions, too far for a blur of 3 to lift
    // it to 1/6.
    EXPECT_FLOAT_EQ(grown.at(0, 0), 0.0f);

    const Image value = Image::filled(Rect{0, 0, 30, 30}, 1, {0.7f, 0.7f, 0.7f, 1});
    const Image weight = colorfulPicture(30, 30);
    // The weights vary from pixel to pixel but the value is constant, so dividing by the blurred
    // weight must cancel them and return 0.7. A plain blur of value times weight would follow the
    // pattern of the weights.
    const Image mean = SceneMasks::normalizedBlur(value, imaging::extractChannel(weight, 0), 4);
    EXPECT_NEAR(mean.at(15, 15), 0.7, 1e-4);
    // Gain comes before bias: 0.7 x 2 - 0.5 = 0.9.
    const Image gb = SceneMasks::gainBias(value, 2, -0.5);
    EXPECT_NEAR(gb.at(3, 3), 0.9, 1e-6);
    // The union takes the larger of 0.7 and 0.9; adding them would go past 1. A null first mask,
    // as below, leaves the second unchanged.
    const Image united = SceneMasks::unite(&value, gb);
    EXPECT_NEAR(united.at(3, 3), 0.9, 1e-6);
    EXPECT_NEAR(SceneMasks::unite(nullptr, value).at(1, 1), 0.7, 1e-6);
}

// Mattes come from a fake reader: libheif cannot write auxiliary images, so no generated file
// carries them.
class FakeMatteReader : public MatteReader {
public:
    std::optional<Image> portrait;
    // `mutable` because `read` is const in the interface. The count lets a test prove that the
    // reader was not asked at all.
    mutable int calls = 0;
    std::optional<Image> read(std::span<const std::uint8_t>, Kind kind) const override {
        ++calls;
        if (kind == Kind::portraitEffects) return portrait;
        return std::nullopt;
    }
};

TEST(DepthMattes, MattesFollowThePhotosFrameAndTheRenderExtent) {
    // A horizontal ramp matte at a quarter of the upright size.
    ImageBuilder ramp(40, 20, 1);
    // Each column holds the position of its centre as a fraction of the width, so a value read
    // from the result tells which part of the frame it came from.
    for (int r = 0; r < 20; ++r)
        for (int i = 0; i < 40; ++i) ramp.scanline(r)[i] = float((i + 0.5) / 40.0);
    FakeMatteReader reader;
    reader.portrait = std::move(ramp).build(0, 0);
    CapturedPhoto photo;
    photo.originalData = shareBytes(testing::makeHeic(32, 16));
    LookRecipe r = recipe(PhotoLook::cover, 0.6);
    r.aspect = FrameAspect::square;  // the centred 100 x 100 of the 200 x 100 upright frame
    const DepthMattes m = LookRenderer::depthMattes(photo, r, 200, 100, Rect{0, 0, 50, 50}, reader);
    ASSERT_TRUE(m.portraitEffects.has_value());
    EXPECT_FALSE(m.disparity.has_value());
    EXPECT_FALSE(m.hair.has_value());
    EXPECT_EQ(m.portraitEffects->extent(), (Rect{0, 0, 50, 50}));
    // The square keeps x from 50 to 150 of 200, the fractions 0.25 to 0.75, and maps them onto 50
    // pixels. The tolerance of 0.03 covers the half-pixel offset and the ramp's step of 1/40.
    EXPECT_NEAR(m.portraitEffects->at(0, 25), 0.25, 0.03);
    EXPECT_NEAR(m.portraitEffects->at(49, 25), 0.75, 0.03);

    // RAW data without a processed preview has no mattes, and the reader is not asked.
    CapturedPhoto raw;
    raw.format = CaptureFormat::bayerRAW;
    raw.originalData = shareBytes(testing::makeDng({}));
    // The count is reset because the call above already used the reader.
    reader.calls = 0;
    const DepthMattes none = LookRenderer::depthMattes(raw, r, 200, 100, Rect{0, 0, 50, 50}, reader);
    EXPECT_FALSE(none.portraitEffects.has_value());
    EXPECT_EQ(reader.calls, 0);
    // With a processed preview the preview is read.
    raw.processedPreviewData = testing::makeHeic(32, 16);
    EXPECT_TRUE(LookRenderer::depthMattes(raw, r, 200, 100, Rect{0, 0, 50, 50}, reader).portraitEffects.has_value());
}

TEST(DepthMattes, TheHeifReaderFindsNoMatteInAPlainFile) {
    CapturedPhoto photo;
    photo.originalData = shareBytes(testing::makeHeic(32, 16));
    // No reader is passed, so the default one reads the file. A photo without mattes must give
    // three empty results and not an error.
    const DepthMattes m = LookRenderer::depthMattes(photo, recipe(PhotoLook::cover, 0.6), 32, 16, Rect{0, 0, 32, 16});
    EXPECT_FALSE(m.portraitEffects || m.disparity || m.hair);
}

}  // namespace
}  // namespace quorvel
