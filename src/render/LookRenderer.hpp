#pragma once
// The look stage of the develop pipeline and the routines around it: the film look's cube at
// the recipe's strength followed by the look's finish filters, the compositing helpers they
// use, the coverage meter of masks and the reading of a capture's depth mattes. Every
// function keeps no state and may run on any render thread; images are linear working-space
// images (see platform/imaging/Color.hpp) and all stages are plain image operations.
#include "model/CapturedPhoto.hpp"
#include "model/LookRecipe.hpp"
#include "model/PhotoLook.hpp"
#include "platform/imaging/Image.hpp"
#include "render/LookLUT.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace quorvel {

// A look's finish: amount of local tone, and intensity factors of the large-radius clarity,
// the fine luminance sharpening and the vignette. All zero: the cube alone.
struct LookFinish {
    double localTone = 0;
    double clarity = 0;
    double sharpen = 0;
    double vignette = 0;
    bool isNone() const { return localTone == 0 && clarity == 0 && sharpen == 0 && vignette == 0; }
    bool operator==(const LookFinish&) const = default;
};

// The auxiliary mattes of a capture, each in the render's geometry and extent when present.
struct DepthMattes {
    std::optional<Image> portraitEffects;  // 1 on the person
    std::optional<Image> disparity;        // larger is nearer
    std::optional<Image> hair;
};

// Where mattes come from: one call per kind, on processed image data.
class MatteReader {
public:
    enum class Kind { portraitEffects, disparity, hair };
    virtual ~MatteReader() = default;
    // The matte upright (orientation applied), or nothing when the data has none.
    virtual std::optional<Image> read(std::span<const std::uint8_t> data, Kind kind) const = 0;
};

// Reads the auxiliary images of HEIF captures: the portrait effects matte and the hair
// segmentation matte by their auxiliary type URNs, the disparity from the file's depth image.
// Captures store that image as normalised disparity (near is bright), so it is taken as it is.
class HeifMatteReader final : public MatteReader {
public:
    std::optional<Image> read(std::span<const std::uint8_t> data, Kind kind) const override;
};

class LookRenderer {
public:
    // The recipe's look at its strength: strength s = 0.6 when not finite, else clamped to
    // 0...1, and 0 (or negative) returns the image unchanged; so do `natural` and `auto`.
    // Otherwise the look's cube (33 points, Display P3) cropped to the image's extent, then
    // the finish filters when the look has any. Throws RenderError::filterFailed("Look") when
    // the cube yields no image.
    static Image lookStage(const Image& image, const LookRecipe& recipe, LookInputSource source, bool reduced);
    static LookFinish lookFinish(PhotoLook look);
    // On the cube's output p (extent E, long side L; k = 0.35 when reduced, else 1), in order:
    // clamp to 0...1; local tone (the inverted grey blurred by 0.03 L in soft light, mixed at
    // localTone x s); clarity (unsharp mask of radius 0.012 L and intensity clarity x s x k,
    // kept off skin by the input's skin mask); sharpening (unsharp mask of radius
    // max(0.0005 L, 1) and intensity (0.5 s + 0.5) sharpen x k, only its luminance added);
    // vignette (centre of E, radius 0.62 L, intensity s x vignette, falloff 0.6); crop to E.
    static Image finishFilters(const Image& output, const Image& input, bool reduced, double strength,
                               const LookFinish& finish);
    // a at 0, b at 1, linear between; amount clamped to 0...1.
    static Image mix(const Image& a, const Image& b, double amount);
    // a - b per colour channel (may be negative), a's extent.
    static Image difference(const Image& a, const Image& b);
    // base + the Rec. 709 luminance of d in every colour channel, base's extent.
    static Image addLuminance(const Image& detail, const Image& base);
    // Mean of the red channel quantised to 1/255: a mask's coverage. Nothing for an empty image.
    static std::optional<double> areaAverage(const Image& image);
    // The capture's mattes brought into the render's geometry: read from the original when
    // it is a processed image, else from the processed preview (never from RAW data);
    // stretched over the upright size, given the recipe's crop (or frame aspect), then
    // stretched onto `extent`. Missing or unreadable mattes are absent; never fails.
    static DepthMattes depthMattes(const CapturedPhoto& photo, const LookRecipe& recipe, double uprightWidth,
                                   double uprightHeight, const Rect& extent, const MatteReader& reader);
    static DepthMattes depthMattes(const CapturedPhoto& photo, const LookRecipe& recipe, double uprightWidth,
                                   double uprightHeight, const Rect& extent);
};

}  // namespace quorvel
