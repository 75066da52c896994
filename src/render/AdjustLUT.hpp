#pragma once
// The develop stages that turn a photo's `LookAdjustments` into image operations, and the
// adjustment colour cube behind them. A namespace without instances:
//
//   configureRAWFilter(filter, a)   before a RAW decode: white balance and noise reduction
//   builtinStages(image, a, ...)    after decoding: white balance and noise reduction (unless
//                                   the decoder did them), then highlight recovery and
//                                   shadow lift on a blurred luma
//   apply(image, a, lookPreview)    the colour cube, then clarity, sharpening and vignette
//
// The cube holds every adjustment that maps one colour to another without looking at
// neighbours (contrast, whites, blacks, brightening highlights, darkening shadows, curves,
// HSL bands, vibrance, saturation, colour grading): 33 points per axis, indexed by Display
// P3 colours with the sRGB transfer curve. Built cubes are cached process-wide by
// `LookAdjustments::CubeKey` (12 at most, least recently used evicted), so sliders outside
// the key never rebuild one.
//
// Every stage returns an image with the input's extent, never fails and keeps no state; all
// of them may run on any thread at once. A cube is built outside the cache's lock, so a hit
// never waits for a build; two callers that miss on one key at once both build it and the
// first one stored is kept. Inputs are not range-checked: decoding of `LookAdjustments`
// clamps them.
#include "model/LookAdjustments.hpp"
#include "platform/imaging/Color.hpp"
#include "platform/imaging/Image.hpp"

#include <array>
#include <memory>
#include <optional>

namespace quorvel {

class RawFilter;
struct ImageProperties;

namespace AdjustLUT {

inline constexpr int kCubeDimension = 33;

// Hue centres of the eight HSL bands in degrees, in `ColorBand` order.
inline constexpr std::array<double, 8> bandCenters{0, 30, 60, 120, 180, 230, 275, 320};
// Distance from each centre to the previous (below) and next (above) band's centre around
// the hue circle, so a band's weight reaches 0 at its neighbours' centres.
inline constexpr std::array<double, 8> bandWidthsBelow{40, 30, 30, 60, 60, 50, 45, 45};
inline constexpr std::array<double, 8> bandWidthsAbove{30, 30, 60, 60, 50, 45, 45, 40};

// Y = 0.229 R + 0.6917 G + 0.0793 B on the cube's own (gamma-encoded Display P3) values.
inline constexpr std::array<double, 3> kLumaWeights{0.229, 0.6917, 0.0793};

// The cube parameters worked out from one key before the cube is filled.
struct Model {
    double contrast = 0, highlights = 0, shadows = 0, whites = 0, blacks = 0, vibrance = 0, saturation = 0;  // key / 100
    ToneCurves::Spline masterSpline, redSpline, greenSpline, blueSpline;
    std::array<bool, 4> curveOn{};  // master, red, green, blue: differs from the identity curve
    std::array<double, 8> hue{}, bandSat{}, bandLum{};  // key's HSL lists / 100 (missing entries 0)
    bool hslOn = false;
    ColorGrading grading;
    // HSV (hue, 1, 1) minus its own luma, so adding it changes no luma; zero when the
    // matching grading amount is 0.
    std::array<double, 3> shadowTintVec{}, highlightTintVec{};

    explicit Model(const LookAdjustments::CubeKey& key);
};

// The tone table T[0...32] of blacks, darkening shadows, brightening highlights, whites and
// contrast, applied to each lattice coordinate once.
std::array<double, kCubeDimension> toneTable(const Model& model);

// Builds the cube of `key`, bypassing the cache: RGBA floats, red fastest, then green, then
// blue; every channel clamped to 0...1, alpha 1. A pure function of the key.
imaging::ColorCube buildCube(const LookAdjustments::CubeKey& key);

// For a key of tone steps and curves alone, whose cube is each channel through its own
// table: the cube's entries along its axes (`buildCube` of the key holds exactly these).
// Nothing for any other key.
std::optional<imaging::CubeAxes> toneAxes(const LookAdjustments::CubeKey& key);

// The cube of `key`, from the cache or built and stored (see the concurrency rule above).
std::shared_ptr<const imaging::ColorCube> cubeData(const LookAdjustments::CubeKey& key);

// Forgets every cached cube.
void purgeCache();

// Before the decoder's output is taken. Temperature shifts the decoder's neutral by
// -0.8 x temperature mireds from its current value (5500 K when that is not finite or not
// above 1000 K), never past 40 mireds (25,000 K); tint adds 0.6 x tint to its neutral tint
// (from 0 when not finite). Then `denoise`, when present, sets the decoder's noise
// reduction (`applyDenoiseToRAW`) and `noiseReduction` is ignored; otherwise a positive
// `noiseReduction` raises the luminance and colour amounts to at least noiseReduction / 100.
void configureRAWFilter(RawFilter& filter, const LookAdjustments& adjustments);

// Unless `appliedAtDecode` (a RAW decode already did them): temperature and tint
// (`imaging::temperatureAndTint` from neutral (1e6 / max(153.8461538 - 0.8 temperature,
// 40), -0.6 tint) to (6500, 0)), then the denoise post-process when `denoise` is present,
// else `imaging::noiseReduction` with level noiseReduction / 100 x 0.04 + 0.005 and
// sharpness 0.4 on the image clamped to its extent. Always: recovery of negative
// highlights and lift of positive shadows by `imaging::highlightShadowAdjust` with
// highlightAmount 1 - 0.85 x recovery, shadowAmount 0.9 x lift and radius
// max(0.006 x long side, 2). `properties` are the photo's, for automatic denoise (the
// filter's own for RAW files; empty for a mask's copy).
Image builtinStages(const Image& image, const LookAdjustments& adjustments, bool appliedAtDecode,
                    const ImageProperties& properties);

// The cube (skipped when the key is the identity; a cube that gives no output leaves the
// image as it was), then clarity (positive: unsharp mask of radius 0.015 x long side and
// intensity clarity / 100 x 0.9; negative: a dissolve of up to 45 % towards a Gaussian blur
// of sigma 0.006 x long side), sharpening (unsharp mask of radius max(0.0006 x long side, 1)
// and intensity sharpening / 100 x 1.2) and vignette (centre of the extent, radius 0.6 x
// long side, intensity vignette / 100, falloff 0.55). `lookPreview` (the film-look picker's
// small previews) weakens clarity by 0.4 and sharpening by 0.35. `interactive` (a slider
// drag's preview) looks a cube of tone steps and curves alone up through the image layer's
// draft tables from its axes, within half an 8-bit level of the exact lookup that every other
// render uses, and neither builds nor caches the cube, so a drag's ticks leave the cache alone.
Image apply(const Image& image, const LookAdjustments& adjustments, bool lookPreview, bool interactive = false);

}  // namespace AdjustLUT
}  // namespace quorvel
