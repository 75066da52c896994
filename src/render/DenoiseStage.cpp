/*
 * Reduces the denoise settings to one strength, which then drives either the RAW filter's controls
 * before decoding or a filter chain on an image already decoded. Both paths call
 * denoiseEffectiveStrength, so a change to its curve shifts them together.
 */
#include "render/DenoiseStage.hpp"

#include "platform/codecs/ImageProperties.hpp"
#include "platform/codecs/RawDecoder.hpp"
#include "platform/imaging/Blends.hpp"
#include "platform/imaging/Filters.hpp"
#include "platform/imaging/Geometry.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel {

double denoiseEffectiveStrength(const DenoiseSettings& settings, const ImageProperties& properties) {
    if (settings.mode == DenoiseMode::manual)
        return std::isfinite(settings.strength) ? std::clamp(settings.strength / 100, 0.0, 1.0) : 0.5;

    const PropertyDictionary& exif = properties.metadata.exif;
    double iso = 200;
    if (auto v = propertyNumber(exif, property::isoSpeedRatings); v && std::isfinite(*v) && *v > 0) iso = *v;
    const double isoTerm = std::max(std::log2(iso / 100), 0.0);
    double timeTerm = 0;
    if (auto t = propertyNumber(exif, property::exposureTime); t && std::isfinite(*t) && *t > 0) {
        const double k = std::log2(*t * 30) * 0.25;
        timeTerm = k < 0 ? 0 : std::min(k, 1.0) * 0.15;
    }
    // ISO 1600 at 1/15 s gives 0.12 x 4 + 0.12 + 0.0375 = 0.6375. The floor of 0.12 means
    // automatic mode never switches denoising off; manual strength 0 does.
    return std::min(std::max(0.12 * isoTerm + 0.12 + timeTerm, 0.12), 0.9);
}

void applyDenoiseToRAW(const DenoiseSettings& settings, RawFilter& filter) {
    const double d = denoiseEffectiveStrength(settings, filter.properties());
    const RawCapabilities supported = filter.capabilities();
    if (supported.luminanceNoiseReduction) filter.settings.luminanceNoiseReductionAmount = float(d);
    if (supported.colorNoiseReduction) filter.settings.colorNoiseReductionAmount = float(std::min(1.2 * d, 1.0));
    // Detail falls as the strength rises, 0.38 at d 0.6. Zero needs its own case, as the formula
    // would give 0.65 there.
    if (supported.detail) filter.settings.detailAmount = float(d > 0 ? 0.65 - 0.45 * d : 0.0);
}

Image denoisePostProcess(const Image& image, const DenoiseSettings& settings, const ImageProperties& properties) {
    const double d = denoiseEffectiveStrength(settings, properties);
    if (!(d > 0) || image.isEmpty()) return image;
    const Rect extent = image.extent();
    // Clamping gives the filter edge pixels to read beyond the border; the crop then restores the
    // input's extent.
    const Image reduced =
        imaging::crop(imaging::noiseReduction(image.clampedToExtent(), 0.045 * d + 0.005, 0.4 - 0.2 * d), extent);
    const Image half = imaging::scale(reduced, 0.5, imaging::ScaleQuality::area);
    const Image smoothed = imaging::edgePreservingUpsample(reduced, half, 2 * d + 1, 0.07 * d + 0.03);
    return imaging::crop(imaging::dissolve(reduced, smoothed, 0.35 * d), extent);
}

}  // namespace quorvel
