// The denoise stage: effective strength, RAW decoder controls and the processed-file chain.
#include "platform/codecs/ImageProperties.hpp"
#include "platform/codecs/RawDecoder.hpp"
#include "platform/imaging/Blends.hpp"
#include "platform/imaging/Filters.hpp"
#include "platform/imaging/Geometry.hpp"
#include "render/DenoiseStage.hpp"
#include "render/RenderTestSupport.hpp"
#include "support/FakeRawDecoder.hpp"
#include "support/TestImages.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace quorvel {
namespace {

PropertyDictionary exifOf(std::optional<PropertyValue> iso, std::optional<double> exposureTime) {
    // A missing argument leaves its key out altogether, which is a different case from a key
    // holding an unusable value such as an empty list.
    PropertyDictionary exif;
    if (iso) exif.emplace(std::string(property::isoSpeedRatings), *iso);
    if (exposureTime) exif.emplace(std::string(property::exposureTime), *exposureTime);
    return exif;
}

ImageProperties propertiesWith(PropertyDictionary exif) {
    ImageProperties p;
    p.metadata.exif = std::move(exif);
    return p;
}

// The ISO part is 0.12 x (1 + log2(ISO / 100)), not below 0.12: ISO 800 gives 0.48 and ISO 3200
// gives 0.72. Exposures longer than 1/30 s add 0.15 x log2(30 t) / 4, at most 0.15. ISO 6400 at 1
// s comes to 0.84 + 0.15 = 0.99 and is capped at 0.9.
TEST(DenoiseStage, AutomaticStrengthFollowsIsoAndExposureTime) {
    struct Case {
        const char* label;
        PropertyDictionary exif;
        double want;
    };
    using Isos = std::vector<double>;
    // The ISO is given as a list, an integer, a floating-point number and a text. The first three
    // are read, a list by its first entry, so {800, 400} counts as 800; the text falls back to
    // 200.
    const Case cases[] = {
        {"ISO 100 at 1/60 s", exifOf(Isos{100}, 1.0 / 60), 0.12},
        {"ISO 3200 at 1/30 s", exifOf(Isos{3200}, 1.0 / 30), 0.72},
        {"ISO 800 at 1/4 s", exifOf(Isos{800, 400}, 0.25), 0.36 + 0.12 + 0.15 * std::log2(7.5) / 4},
        {"ISO 1600 at 2 s", exifOf(std::int64_t{1600}, 2.0), 0.75},
        {"ISO 6400 at 1 s is capped", exifOf(6400.0, 1.0), 0.9},
        {"no EXIF counts as ISO 200", {}, 0.24},
        {"ISO 50 stays at the floor", exifOf(Isos{50}, {}), 0.12},
        {"an empty ISO list counts as 200", exifOf(Isos{}, {}), 0.24},
        {"ISO 0 counts as 200", exifOf(0.0, {}), 0.24},
        {"a non-finite ISO counts as 200", exifOf(std::numeric_limits<double>::infinity(), {}), 0.24},
        {"a text ISO counts as 200", exifOf(std::string("800"), {}), 0.24},
        {"a negative exposure adds nothing", exifOf(Isos{200}, -4.0), 0.24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_NEAR(denoiseEffectiveStrength(DenoiseSettings{DenoiseMode::auto_, 0}, propertiesWith(c.exif)), c.want,
                    1e-12);
    }
    // Repeats the ISO 800 row with a plain number in place of a list and a literal result, 0.48 +
    // 0.109, which does not depend on the formula written in the table.
    EXPECT_NEAR(denoiseEffectiveStrength({DenoiseMode::auto_, 0}, propertiesWith(exifOf(800.0, 0.25))), 0.589, 5e-4);
}

// The slider is divided by 100 and clamped to 0...1. Infinity gives 0.5 and not 1, so non-finite
// values have to be caught before the clamp.
TEST(DenoiseStage, ManualStrengthIsTheSliderClamped) {
    const std::pair<double, double> cases[] = {
        {40, 0.4}, {150, 1}, {-5, 0}, {0, 0}, {std::numeric_limits<double>::quiet_NaN(), 0.5},
        {std::numeric_limits<double>::infinity(), 0.5}};
    const ImageProperties noisy = propertiesWith(exifOf(6400.0, 1.0));  // ignored in manual mode
    for (auto [strength, want] : cases) {
        SCOPED_TRACE(strength);
        EXPECT_DOUBLE_EQ(denoiseEffectiveStrength({DenoiseMode::manual, strength}, noisy), want);
    }
}

// Luminance takes the strength d itself, colour 1.2 d up to 1, and detail 0.65 - 0.45 d. For d =
// 0.72 that is 0.864 and 0.326. Strength 0 is a special case: detail becomes 0, not the 0.65 the
// formula would give.
TEST(DenoiseStage, RawControlsFollowTheStrengthWhereSupported) {
    struct Case {
        const char* label;
        DenoiseSettings settings;
        PropertyDictionary exif;
        RawCapabilities supported;
        float luminance, colour, detail;  // 0.77 where left alone
    };
    RawCapabilities all, luminanceOnly, detailOnly;
    all.luminanceNoiseReduction = all.colorNoiseReduction = all.detail = true;
    luminanceOnly.luminanceNoiseReduction = true;
    detailOnly.detail = true;
    const Case cases[] = {
        {"manual 90, all supported", {DenoiseMode::manual, 90}, {}, all, 0.9f, 1.0f, 0.245f},
        {"manual 0 turns everything off", {DenoiseMode::manual, 0}, {}, all, 0, 0, 0},
        {"automatic from the filter's EXIF", {DenoiseMode::auto_, 0}, exifOf(3200.0, 1.0 / 30), all, 0.72f, 0.864f,
         0.326f},
        {"only luminance supported", {DenoiseMode::manual, 50}, {}, luminanceOnly, 0.5f, 0.77f, 0.77f},
        {"only detail supported", {DenoiseMode::manual, 50}, {}, detailOnly, 0.77f, 0.77f, 0.425f},
        {"nothing supported", {DenoiseMode::manual, 50}, {}, RawCapabilities{}, 0.77f, 0.77f, 0.77f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testing::FakeRawDecoder decoder;
        decoder.capabilities = c.supported;
        // The automatic row passes no properties to applyDenoiseToRAW, so the strength has to come
        // from the EXIF data that the filter carries.
        decoder.exif = c.exif;
        auto filter = decoder.makeFilter(testing::Bytes{1}, ImageType::dng);
        // None of the rows computes 0.77 as a result, so finding it afterwards proves that the
        // control was not written.
        filter->settings.luminanceNoiseReductionAmount = filter->settings.colorNoiseReductionAmount =
            filter->settings.detailAmount = 0.77f;
        applyDenoiseToRAW(c.settings, *filter);
        EXPECT_NEAR(filter->settings.luminanceNoiseReductionAmount, c.luminance, 1e-6);
        EXPECT_NEAR(filter->settings.colorNoiseReductionAmount, c.colour, 1e-6);
        EXPECT_NEAR(filter->settings.detailAmount, c.detail, 1e-6);
    }
}

// Rebuilds the chain by hand: reduce noise, smooth through a half-size copy, then mix a little of
// the smooth version back in.
TEST(DenoiseStage, ProcessedChainUsesTheStrengthsNumbers) {
    const Image in = testing::colorfulPicture(120, 80);
    const Rect e = in.extent();
    // d = 0.24 (automatic, no EXIF): noise level 0.0158, sharpness 0.352, spatial sigma
    // 1.48, luma sigma 0.0468, dissolve 0.084.
    const Image reduced = imaging::crop(imaging::noiseReduction(in.clampedToExtent(), 0.0158, 0.352), e);
    // The reduced picture is also the guide for the enlargement, which lets its edges survive
    // while flat areas take the averaged values of the half-size copy.
    const Image smooth = imaging::edgePreservingUpsample(
        reduced, imaging::scale(reduced, 0.5, imaging::ScaleQuality::area), 1.48, 0.0468);
    const Image want = imaging::crop(imaging::dissolve(reduced, smooth, 0.084), e);

    const Image got = denoisePostProcess(in, {DenoiseMode::auto_, 0}, ImageProperties{});
    EXPECT_EQ(got.extent(), e);
    EXPECT_LE(testing::maxDifference(got, want), 1e-6);
    // Guards against both sides being equal only because no step changed the picture.
    EXPECT_GT(testing::maxDifference(got, in), 1e-3);

    // Strength 0 has to return the input exactly. Running the chain with very small amounts would
    // still leave rounding differences.
    EXPECT_EQ(testing::maxDifference(denoisePostProcess(in, {DenoiseMode::manual, 0}, ImageProperties{}), in), 0.0);
}

}  // namespace
}  // namespace quorvel
