// The adjustment stages around the cube: white balance, highlight/shadow recovery, noise
// reduction, clarity, sharpening and vignette, on processed images and RAW decoders.
#include "platform/codecs/ImageProperties.hpp"
#include "platform/codecs/RawDecoder.hpp"
#include "platform/imaging/Blends.hpp"
#include "platform/imaging/Filters.hpp"
#include "platform/imaging/Geometry.hpp"
#include "render/AdjustLUT.hpp"
#include "render/DenoiseStage.hpp"
#include "render/RenderTestSupport.hpp"
#include "support/FakeRawDecoder.hpp"
#include "support/TestImages.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace quorvel {
namespace {

using testing::colorfulPicture;
using testing::maxDifference;

// 500 x 300: the long side L is 500.
const Image& picture() {
    // Built on the first call and then shared by the tests, which get it by const reference. It
    // also serves as the unchanged input that results are compared with.
    static const Image image = colorfulPicture(500, 300);
    return image;
}

// A negative highlights or positive shadows value is handled by the spatial filter, and the
// opposite signs by the cube. The filter amounts are linear in the slider: highlights -40 give 1 -
// 0.0085 x 40 = 0.66 and -100 give 0.15, while shadows +30 give 0.009 x 30 = 0.27 and +100 give
// 0.9.
TEST(AdjustStages, HighlightsAndShadowsSplitBetweenTheFilterAndTheCube) {
    struct Case {
        const char* label;
        double highlights, shadows;
        double highlightAmount, shadowAmount;  // the filter's; (1, 0) is no filter at all
        bool inCube;
    };
    const Case cases[] = {
        {"highlights -40 recover in the filter", -40, 0, 0.66, 0, false},
        {"highlights +40 go to the cube", 40, 0, 1, 0, true},
        {"shadows +30 lift in the filter", 0, 30, 1, 0.27, false},
        {"shadows -30 go to the cube", 0, -30, 1, 0, true},
        {"both recover and lift", -100, 100, 0.15, 0.9, false},
    };
    const Image& in = picture();
    const double radius = 3.0;  // max(0.006 x 500, 2)
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LookAdjustments a;
        a.highlights = c.highlights;
        a.shadows = c.shadows;
        // An identity key means the cube has nothing to do, so a slider the filter takes over must
        // not show up in the key too, or it would be applied twice.
        EXPECT_EQ(!a.cubeKey().isIdentity(), c.inCube);
        // Highlight and shadow recovery is expected for both values of the flag: unlike the noise
        // reduction slider, it is not skipped when a RAW decoder has already applied its share.
        for (bool appliedAtDecode : {false, true}) {
            // builtinStages does not run the cube, so for the rows with inCube set the expected
            // image is the input itself, which amounts (1, 0) stand for.
            const Image got = AdjustLUT::builtinStages(in, a, appliedAtDecode, ImageProperties{});
            const Image want = imaging::highlightShadowAdjust(in, c.highlightAmount, c.shadowAmount, radius);
            EXPECT_EQ(maxDifference(got, want), 0.0) << "appliedAtDecode " << appliedAtDecode;
        }
    }
}

// These settings belong to other stages. If one leaked into cubeKey, the cube would stop being an
// identity and shift colours that its own stage also changes. The last row sets a hue but leaves
// its amount at the default, which has to count as no grading.
TEST(AdjustStages, SlidersOutsideTheCubeKeyLeaveItsColorsAlone) {
    struct Case {
        const char* label;
        std::function<void(LookAdjustments&)> set;
    };
    const Case cases[] = {
        {"temperature", [](LookAdjustments& a) { a.temperature = 60; }},
        {"tint", [](LookAdjustments& a) { a.tint = -60; }},
        {"grain", [](LookAdjustments& a) { a.grain = 80; }},
        {"noise reduction", [](LookAdjustments& a) { a.noiseReduction = 50; }},
        {"denoise", [](LookAdjustments& a) { a.denoise = DenoiseSettings{DenoiseMode::manual, 70}; }},
        {"halation", [](LookAdjustments& a) { a.halation = 0.5; }},
        {"grading hue without amount", [](LookAdjustments& a) { a.grading.shadowHue = 90; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LookAdjustments a;
        c.set(a);
        EXPECT_TRUE(a.cubeKey().isIdentity());
        // The difference has to be exactly zero, so apply may not even introduce rounding by
        // sending the picture through an identity cube.
        EXPECT_EQ(maxDifference(AdjustLUT::apply(picture(), a, false), picture()), 0.0);
    }
}

TEST(AdjustStages, ClaritySharpeningAndVignetteUseTheirStrengths) {
    const Image& in = picture();
    const Rect e = in.extent();
    // Clamping comes before the mask so that pixels near the border have neighbours to read, and
    // the crop brings the result back to the picture's own extent.
    auto unsharp = [&](double radius, double intensity) {
        return imaging::crop(imaging::unsharpMask(in.clampedToExtent(), radius, intensity), e);
    };
    struct Case {
        const char* label;
        std::function<void(LookAdjustments&)> set;
        bool lookPreview;
        // A function and not an Image, so a reference is rendered only when its row is reached.
        // The lambdas capture in, e and unsharp by reference, which is fine while they run inside
        // this test.
        std::function<Image()> want;
    };
    // The look preview keeps the radius and lowers only the intensity: clarity drops from 0.9 to
    // 0.36 and sharpening from 1.2 to 0.42. Negative clarity takes another route, a partial
    // dissolve towards a blurred copy. In the vignette row 250, 150 is the middle of the 500 x 300
    // picture and -0.5 is the slider over 100.
    const Case cases[] = {
        {"clarity 100", [](LookAdjustments& a) { a.clarity = 100; }, false, [&] { return unsharp(7.5, 0.9); }},
        {"clarity 100 in a look preview", [](LookAdjustments& a) { a.clarity = 100; }, true,
         [&] { return unsharp(7.5, 0.36); }},
        {"clarity -100 dissolves 45 % towards a blur", [](LookAdjustments& a) { a.clarity = -100; }, false,
         [&] {
             const Image blurred = imaging::crop(imaging::gaussianBlur(in.clampedToExtent(), 3.0), e);
             return imaging::crop(imaging::dissolve(in, blurred, 0.45), e);
         }},
        {"sharpening 100", [](LookAdjustments& a) { a.sharpening = 100; }, false, [&] { return unsharp(1.0, 1.2); }},
        {"sharpening 100 in a look preview", [](LookAdjustments& a) { a.sharpening = 100; }, true,
         [&] { return unsharp(1.0, 0.42); }},
        {"vignette -50 brightens the edges", [](LookAdjustments& a) { a.vignette = -50; }, false,
         [&] { return imaging::vignetteEffect(in, 250, 150, 300, -0.5, 0.55); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LookAdjustments a;
        c.set(a);
        const Image got = AdjustLUT::apply(in, a, c.lookPreview);
        EXPECT_LE(maxDifference(got, c.want()), 1e-6);
        // Without this lower bound a stage that does nothing would pass whenever the reference
        // filter did nothing either.
        EXPECT_GT(maxDifference(got, in), 1e-3);
    }
}

// The same slider is rendered three ways: on a processed image, on one whose noise reduction was
// done at decode, and with denoise settings present. Only the first may run the built-in filter.
TEST(AdjustStages, BuiltInNoiseReductionGivesWayToDenoiseSettings) {
    const Image& in = picture();
    LookAdjustments a;
    a.noiseReduction = 50;
    const Image slider = AdjustLUT::builtinStages(in, a, false, ImageProperties{});
    EXPECT_LE(maxDifference(slider, imaging::crop(imaging::noiseReduction(in.clampedToExtent(), 0.025, 0.4), in.extent())),
              1e-6);
    // With appliedAtDecode set, the decoder has already used the slider, so the picture has to
    // come back unchanged instead of being smoothed a second time.
    EXPECT_EQ(maxDifference(AdjustLUT::builtinStages(in, a, true, ImageProperties{}), in), 0.0);

    // noiseReduction stays at 50 on purpose. The result must equal the denoise chain alone, which
    // shows that the settings replace the slider and are not added to it.
    a.denoise = DenoiseSettings{DenoiseMode::manual, 40};
    const Image settings = AdjustLUT::builtinStages(in, a, false, ImageProperties{});
    EXPECT_LE(maxDifference(settings, denoisePostProcess(in, *a.denoise, ImageProperties{})), 1e-6);
    EXPECT_GT(maxDifference(settings, slider), 1e-4);
}

// Temperature moves on the reciprocal scale, 1e6 / K, by 0.8 per slider step. From 3000 K, +100
// gives 333.3 - 80 = 253.3, or about 3947 K. From 30000 K the same step gives 33.3 - 80, which is
// negative, and the expected result is the 25000 K limit. Tint is a plain sum: 10 + 0.6 x 50 = 40.
TEST(AdjustStages, ConfigureRAWFilterShiftsWhiteBalanceAndNoiseControls) {
    struct Case {
        const char* label;
        double asShotTemperature, asShotTint;
        std::function<void(LookAdjustments&)> set;
        double wantTemperature, wantTint;
        float wantLuminance, wantColor, wantDetail;  // from 0.7, 0 and 0.5 before
    };
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"temperature +100 on 3000 K", 3000, 0, [](LookAdjustments& a) { a.temperature = 100; },
         1e6 / (1e6 / 3000 - 80), 0, 0.7f, 0, 0.5f},
        {"an 800 K decoder counts as 5500 K", 800, 0, [](LookAdjustments& a) { a.temperature = 100; },
         1e6 / (181.8181818 - 80), 0, 0.7f, 0, 0.5f},
        {"a non-finite decoder temperature counts as 5500 K", nan, 0,
         [](LookAdjustments& a) { a.temperature = -100; }, 1e6 / (181.8181818 + 80), 0, 0.7f, 0, 0.5f},
        {"never past 25,000 K", 30000, 0, [](LookAdjustments& a) { a.temperature = 100; }, 25000, 0, 0.7f, 0, 0.5f},
        {"tint adds 0.6 per step", 5000, 10, [](LookAdjustments& a) { a.tint = 50; }, 5000, 40, 0.7f, 0, 0.5f},
        {"a non-finite tint starts from 0", 5000, nan, [](LookAdjustments& a) { a.tint = -50; }, 5000, -30, 0.7f, 0,
         0.5f},
        {"noise reduction only raises", 5000, 0, [](LookAdjustments& a) { a.noiseReduction = 50; }, 5000, 0, 0.7f,
         0.5f, 0.5f},
        {"denoise overrides noise reduction", 5000, 0,
         [](LookAdjustments& a) {
             // Noise reduction alone would raise both amounts to 1.0. Luminance is expected at
             // 0.9, below that, so the denoise strength is what ends up in the filter.
             a.noiseReduction = 100;
             a.denoise = DenoiseSettings{DenoiseMode::manual, 90};
         },
         5000, 0, 0.9f, 1.0f, 0.245f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testing::FakeRawDecoder decoder;
        decoder.asShotTemperature = c.asShotTemperature;
        decoder.asShotTint = c.asShotTint;
        // All three controls are reported as supported, because denoise leaves an unsupported one
        // at its old value and the expected numbers would not be reached.
        decoder.capabilities.luminanceNoiseReduction = decoder.capabilities.colorNoiseReduction =
            decoder.capabilities.detail = true;
        auto filter = decoder.makeFilter(testing::Bytes{1}, ImageType::dng);
        // Starting at 0.7 shows the raise-only rule: slider 50 asks for 0.5, so luminance stays at
        // 0.7 while colour, which starts at 0, goes up to 0.5.
        filter->settings.luminanceNoiseReductionAmount = 0.7f;
        filter->settings.detailAmount = 0.5f;
        LookAdjustments a;
        c.set(a);
        AdjustLUT::configureRAWFilter(*filter, a);
        EXPECT_NEAR(filter->settings.neutralTemperature, c.wantTemperature, 1e-6);
        EXPECT_NEAR(filter->settings.neutralTint, c.wantTint, 1e-12);
        EXPECT_NEAR(filter->settings.luminanceNoiseReductionAmount, c.wantLuminance, 1e-6);
        EXPECT_NEAR(filter->settings.colorNoiseReductionAmount, c.wantColor, 1e-6);
        EXPECT_NEAR(filter->settings.detailAmount, c.wantDetail, 1e-6);
    }
}

// (R + B) / 2 - G and R - B of a picture's mean colour: the magenta and warm directions.
std::array<double, 2> magentaAndWarmth(const Image& image) {
    const auto m = testing::meanColor(image);
    // Both values are 0 for a neutral grey, so a change in either comes from a colour shift and
    // not from brightness alone.
    return {(m[0] + m[2]) / 2 - m[1], m[0] - m[2]};
}

// White balance is applied by builtinStages for a processed image but by the decoder's filter for
// a RAW file. The two use different maths, so the test compares only the direction of the shift,
// not its size.
TEST(AdjustStages, TintAndTemperatureGoTheSameWayOnBothPaths) {
    struct Case {
        const char* label;
        double temperature, tint;
        // Used directly as the index into the array that magentaAndWarmth returns.
        int direction;  // 0: magenta, 1: warmth
    };
    const Case cases[] = {
        {"tint +50 goes magenta", 0, 50, 0},
        {"tint -50 goes green", 0, -50, 0},
        {"temperature +50 warms", 50, 0, 1},
        {"temperature -50 cools", -50, 0, 1},
    };
    // One neutral patch fills the frame, so the mean colour is not mixed with other colours.
    testing::DngOptions dng;
    dng.patches = {{0.18, 0.18, 0.18}};
    dng.patchColumns = dng.patchRows = 1;
    const testing::Bytes raw = testing::makeDng(dng);
    const auto decoder = makeLibRawDecoder(1);
    // The RAW baseline comes from the same decoder with untouched settings, because its rendering
    // of the grey need not match the processed 0.18 image.
    const Image asShot = decoder->makeFilter(raw, ImageType::dng)->outputImage();
    const Image processed = Image::filled(Rect{0, 0, 32, 32}, 3, {0.18f, 0.18f, 0.18f, 1});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LookAdjustments a;
        a.temperature = c.temperature;
        a.tint = c.tint;
        // One of the two sliders is 0 in each row, so the sum has the sign of the other one.
        // Multiplying by it turns a green or cool shift into a positive number too.
        const double sign = c.temperature + c.tint > 0 ? 1 : -1;

        const Image developed = AdjustLUT::builtinStages(processed, a, false, ImageProperties{});
        EXPECT_GT(sign * (magentaAndWarmth(developed)[c.direction] - magentaAndWarmth(processed)[c.direction]), 0.005)
            << "processed";

        // A new filter per row, so that the settings of the previous row do not carry over.
        auto filter = decoder->makeFilter(raw, ImageType::dng);
        AdjustLUT::configureRAWFilter(*filter, a);
        // The filter has to be configured before outputImage is called, and the flag then tells
        // builtinStages that the decoder has done its share.
        const Image decoded = AdjustLUT::builtinStages(filter->outputImage(), a, true, filter->properties());
        EXPECT_GT(sign * (magentaAndWarmth(decoded)[c.direction] - magentaAndWarmth(asShot)[c.direction]), 0.005)
            << "RAW";
    }
}

// Contrast reaches the cube, highlights the recovery filter, and clarity and vignette the stages
// in apply. With all of them set, neither call can return early just because there is nothing to
// adjust.
TEST(AdjustStages, EmptyImagesPassThrough) {
    LookAdjustments a;
    a.contrast = 40;
    a.highlights = -50;
    a.clarity = 30;
    a.vignette = 20;
    EXPECT_TRUE(AdjustLUT::builtinStages(Image{}, a, false, ImageProperties{}).isEmpty());
    EXPECT_TRUE(AdjustLUT::apply(Image{}, a, false).isEmpty());
}

}  // namespace
}  // namespace quorvel
