#pragma once
// The denoise stage: a recipe's `DenoiseSettings` become the RAW decoder's own noise
// reduction before decoding (`applyDenoiseToRAW`) or a noise-reduction chain on a decoded
// processed image (`denoisePostProcess`). Both reduce the settings to one effective strength
// d in 0...1 first; in automatic mode d follows the photo's ISO and exposure time. Pure
// functions of their inputs (apart from the filter they configure); nothing here fails:
// missing metadata counts as ISO 200 with no exposure term, controls the decoder does not
// support are left alone.
#include "model/DenoiseSettings.hpp"
#include "platform/imaging/Image.hpp"

namespace quorvel {

class RawFilter;
struct ImageProperties;

// Manual: strength / 100 clamped to 0...1 (0.5 for a non-finite strength). Automatic, from
// `properties.metadata.exif`: iso = the first ISO speed (200 when missing or not a positive
// finite number), t = the exposure time in seconds; d = clamp(0.12 max(log2(iso / 100), 0) +
// 0.12 + timeTerm, 0.12, 0.9) where timeTerm = min(log2(30 t) / 4, 1) x 0.15 when that is not
// negative and t is a positive finite number, else 0.
double denoiseEffectiveStrength(const DenoiseSettings& settings, const ImageProperties& properties);

// With d from the filter's own properties, each only where the filter reports support for
// it: luminance noise reduction d, colour noise reduction min(1.2 d, 1), detail
// 0.65 - 0.45 d (0 when d is 0).
void applyDenoiseToRAW(const DenoiseSettings& settings, RawFilter& filter);

// The image unchanged when d is 0. Otherwise N = `imaging::noiseReduction` of the image
// clamped to its extent (level 0.045 d + 0.005, sharpness 0.4 - 0.2 d); U =
// `imaging::edgePreservingUpsample` of N guided by N from an area-averaged half-size copy
// of N (spatial sigma 2 d + 1, luma sigma 0.07 d + 0.03); the result is N dissolved towards
// U by 0.35 d, with the input's extent.
Image denoisePostProcess(const Image& image, const DenoiseSettings& settings, const ImageProperties& properties);

}  // namespace quorvel
