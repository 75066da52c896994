#pragma once
// Operations on masks and images that several rendering stages share. A mask is a
// one-channel image (1 subject, 0 background) in the pixel coordinates of its photo, with
// that photo's extent. Free functions without state; none throws.
#include "platform/imaging/Image.hpp"
#include "platform/vision/MaskQuality.hpp"
#include "platform/vision/VisionService.hpp"

#include <functional>
#include <optional>
#include <vector>

namespace quorvel::SceneMasks {

// Gaussian blur of the image clamped to its extent, returned at the input's extent. Large
// sigmas run on a reduced copy so the cost does not grow with sigma: with
// f = max(floor(sigma / 8), 1), when f > 1 (sigma 16 and more) the copy is 1/f the size,
// blurred with sigma / f and stretched back onto the extent with linear sampling; otherwise
// the image is blurred directly. No change for sigma <= 0 or not finite.
Image fastBlur(const Image& image, double sigma);

// The image stretched onto `target` (whole pixels, bilinear) and cropped to it. An image with
// an empty extent comes back unchanged.
Image mapToGeometry(const Image& image, const Rect& target);
// A one-channel mask from the image's red channel.
Image opaqueFromRed(const Image& image);
// Per-pixel maximum of two masks; `b` alone when `a` is absent.
Image unite(const Image* a, const Image& b);
// Dilates a mask: blurred with max(radius, 1), gained by 6 and clamped to 0...1, so a pixel
// is fully subject where the blurred mask reaches 1/6. Cropped to the mask.
Image grow(const Image& mask, double radius);
// gain x value + bias on the colour channels, cropped to the image.
Image gainBias(const Image& image, double gain, double bias);
// Per-channel product and sum, cropped to `a`.
Image multiply(const Image& a, const Image& b);
Image add(const Image& a, const Image& b);
// Weighted local mean of `value`: blur(value x weight) / max(blur(weight), 0.02), cropped to
// the value image.
Image normalizedBlur(const Image& value, const Image& weight, double radius);

// ---- Subject masks and depth of field -------------------------------------------------------
// E is the image's extent and S its long side. Vision sees the image through
// StudioStage::visionInput (at most 1536 pixels); its failures give absent masks or empty
// face lists, never errors.

// Mean of a mask's red channel over its extent, 0...1; nothing when it cannot be measured.
using CoverageMeter = std::function<std::optional<double>(const Image&)>;
// A subject mask with its metered coverage.
struct SubjectMask {
    Image mask;
    double coverage = 0;
};

// The foreground objects' mask fitted onto E; nothing when vision finds none.
std::optional<Image> foregroundInstanceMask(const VisionService& vision, const Image& image);
// At most six face rectangles in vision's order, in E's coordinates: each box is taken
// relative to the vision input, scaled to E's size, truncated to whole pixels and offset by
// E's origin. Not enlarged.
std::vector<Rect> faceBoxes(const VisionService& vision, const Image& image);
// The subject: portrait matte, person segmentation (without a matte, or at accurate quality)
// and foreground instances (not at fast quality; without a matte or at accurate quality)
// united, hair matte added within the grown subject, refined (guided unless fast, with the
// faces unless fast), and accepted only when its metered coverage c is 0.04 < c < 0.92.
// An instance mask joins a subject only when c < 0.5, and alone only when 0.04 < c < 0.5.
std::optional<SubjectMask> subjectMask(const VisionService& vision, const Image& image,
                                       const std::optional<Image>& portraitMatte,
                                       const std::optional<Image>& hairMatte, MaskQuality quality,
                                       const CoverageMeter& meter);
// soft = the mask blurred with sigma 0.003 S. Unless `refine` is false (then soft): the mask
// blurred with max(0.0006 S, 1) through the guided filter (guide: the image clamped to 0...1,
// radius max(0.004 S, 4), epsilon 0.0005), gained by 1.2 less 0.05 and clamped; the result
// is the maximum of that and soft (refinement only adds), then of the hair matte of the
// faces when there is one.
Image guidedRefine(const Image& mask, const Image& image, bool refine, const std::vector<Rect>& faces);
// Soft alpha of fine structure (hair) around the heads of the faces, by a closed-form
// two-colour model on luminance within a band u = min(max(0.015 S, 0.35 maxW), 0.08 S) of
// the mask's edge; faces narrower than a third of the widest add no head region. Nothing
// without faces or head regions.
std::optional<Image> hairMatte(const Image& mask, const Image& image, const std::vector<Rect>& faces);
// The background (where the mask is 0) blurred by `radius`, from a clean plate whose subject
// area is filled with the surrounding background, so the subject's silhouette never bleeds
// into the blur; the subject stays sharp. Radius below 0.5: the image unchanged.
Image blurBackground(const Image& image, const Image& mask, double radius);
// S x 0.01 x 1.4 / A with A the aperture clamped to 1.4...4 (2.8 when not finite).
double backgroundBlurRadius(double longSide, double aperture);

}  // namespace quorvel::SceneMasks
