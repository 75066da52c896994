// AdjustLUT: the three stage operations.
#include "render/AdjustLUT.hpp"

#include "platform/codecs/ImageProperties.hpp"
#include "platform/codecs/RawDecoder.hpp"
#include "platform/imaging/Blends.hpp"
#include "platform/imaging/Filters.hpp"
#include "platform/imaging/Geometry.hpp"
#include "render/DenoiseStage.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel::AdjustLUT {
namespace {

// 5500 K, the decoder neutral assumed when it reports none that is usable.
constexpr double kFallbackMireds = 181.8181818;
// 6500 K, the neutral of processed images.
constexpr double kProcessedMireds = 153.8461538;
// Never past 25,000 K.
constexpr double kMinimumMireds = 40;

double longSide(const Rect& e) { return std::max(e.width, e.height); }

}  // namespace

void configureRAWFilter(RawFilter& filter, const LookAdjustments& a) {
    RawSettings& s = filter.settings;
    if (a.temperature != 0) {
        // Works in mireds, where equal steps look about equally strong. From 5500 K, a temperature
        // of 50 gives 181.8 - 40 = 141.8 mireds, or about 7051 K.
        const double current = s.neutralTemperature;
        const double base = std::isfinite(current) && current > 1000 ? 1e6 / current : kFallbackMireds;
        s.neutralTemperature = 1e6 / std::max(base - 0.8 * a.temperature, kMinimumMireds);
    }
    if (a.tint != 0) s.neutralTint = (std::isfinite(s.neutralTint) ? s.neutralTint : 0.0) + 0.6 * a.tint;
    if (a.denoise) {
        applyDenoiseToRAW(*a.denoise, filter);
        return;
    }
    if (a.noiseReduction > 0) {
        const float amount = float(a.noiseReduction / 100);
        // Taking the larger value means the slider can only strengthen what the decoder already
        // set: 50 raises 0.2 to 0.5 but leaves 0.7 alone.
        s.luminanceNoiseReductionAmount = std::max(s.luminanceNoiseReductionAmount, amount);
        s.colorNoiseReductionAmount = std::max(s.colorNoiseReductionAmount, amount);
    }
}

Image builtinStages(const Image& image, const LookAdjustments& a, bool appliedAtDecode,
                    const ImageProperties& properties) {
    if (image.isEmpty()) return image;
    const Rect extent = image.extent();
    Image out = image;
    // Skipped after a RAW decode, where `configureRAWFilter` has already applied these settings;
    // running both would apply them twice.
    if (!appliedAtDecode) {
        if (a.temperature != 0 || a.tint != 0) {
            // A temperature of 50 gives 153.8 - 40 = 113.8 mireds, so the picture is treated as
            // shot at about 8784 K and mapped to 6500 K, which warms it.
            const double kelvin = 1e6 / std::max(kProcessedMireds - 0.8 * a.temperature, kMinimumMireds);
            out = imaging::temperatureAndTint(out, {kelvin, -0.6 * a.tint}, {6500, 0});
        }
        if (a.denoise) {
            out = denoisePostProcess(out, *a.denoise, properties);
        } else if (a.noiseReduction > 0) {
            // Clamped first, so the smoothing does not pull the borders towards black.
            out = imaging::crop(imaging::noiseReduction(out.clampedToExtent(), a.noiseReduction / 100 * 0.04 + 0.005, 0.4),
                                extent);
        }
    }
    // Only negative highlights and positive shadows are handled here. The opposite signs are
    // colour-only steps in `toneTable`, so each sign of a slider acts in exactly one place.
    const double recovery = a.highlights < 0 ? -a.highlights / 100 : 0.0;
    const double lift = a.shadows > 0 ? a.shadows / 100 : 0.0;
    // Highlights of -50 give a highlight amount of 1 - 0.425 = 0.575. The radius floor of 2
    // applies below a long side of about 333 pixels.
    if (recovery > 0 || lift > 0)
        out = imaging::highlightShadowAdjust(out, 1 - 0.85 * recovery, 0.9 * lift,
                                             std::max(0.006 * longSide(extent), 2.0));
    return imaging::crop(out, extent);
}

Image apply(const Image& image, const LookAdjustments& a, bool lookPreview, bool interactive) {
    if (image.isEmpty()) return image;
    const Rect extent = image.extent();
    const double L = longSide(extent);
    Image out = image;

    if (const LookAdjustments::CubeKey key = a.cubeKey(); !key.isIdentity()) {
        std::optional<Image> cubed;
        // `toneAxes` gives nothing once HSL, vibrance, saturation or grading is in use; `cubed`
        // then stays empty and the full cube is used.
        if (interactive)
            if (const std::optional<imaging::CubeAxes> axes = toneAxes(key))
                cubed = imaging::draftColorCubeWithColorSpace(out, *axes);
        // The shared pointer lives until the call returns, so the cube survives even if the cache
        // evicts it meanwhile.
        if (!cubed) cubed = imaging::colorCubeWithColorSpace(out, *cubeData(key));
        if (cubed) out = imaging::crop(*cubed, extent);
    }
    if (a.clarity > 0) {
        const double intensity = a.clarity / 100 * 0.9 * (lookPreview ? 0.4 : 1.0);
        // Clamping repeats the edge pixels outwards so the blur has real colours to read at the
        // border; the crop then restores the extent. Clarity of 50 gives an intensity of 0.45, or
        // 0.18 in a look preview.
        out = imaging::crop(imaging::unsharpMask(out.clampedToExtent(), 0.015 * L, intensity), extent);
    } else if (a.clarity < 0) {
        const Image blurred = imaging::crop(imaging::gaussianBlur(out.clampedToExtent(), 0.006 * L), extent);
        // Clarity of -100 mixes in 45 % of the blur; the cap matters only for values beyond the
        // slider's range.
        out = imaging::crop(imaging::dissolve(out, blurred, std::min(-a.clarity / 100 * 0.45, 1.0)), extent);
    }
    if (a.sharpening > 0) {
        const double intensity = a.sharpening / 100 * 1.2 * (lookPreview ? 0.35 : 1.0);
        // The radius scales with the picture so that sizes match, but stays at 1 pixel below a
        // long side of about 1667.
        out = imaging::crop(imaging::unsharpMask(out.clampedToExtent(), std::max(0.0006 * L, 1.0), intensity), extent);
    }
    if (a.vignette != 0)
        out = imaging::vignetteEffect(out, extent.midX(), extent.midY(), 0.6 * L, a.vignette / 100, 0.55);
    return imaging::crop(out, extent);
}

}  // namespace quorvel::AdjustLUT
