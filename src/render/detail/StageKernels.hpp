#pragma once
// Private to the render sources: the per-pixel tails of the look's finish filters and of the
// film texture stage, each fused into one pass over the picture. Each computes, pixel by
// pixel and in the same float operations, what the documented chain of image operations
// computes (see the callers), so results match that chain to float rounding. Inputs must
// share one pixel grid (same size and extent) and have three channels; callers check
// `fusable` and otherwise run the chain of operations.
#include "platform/imaging/Image.hpp"

#include <optional>

namespace quorvel::StageKernels {

// Gaussian blur at the input's extent and edge mode for stages that run on every preview:
// the direct kernel up to sigma 4; above it the recursive Gaussian (its cost does not grow
// with sigma; it differs from the direct kernel by at most about 1.2 % of an edge's height,
// which the stages scale down by their intensities); from sigma 16 on, for a clamped image,
// SceneMasks::fastBlur's reduced copy (within about 0.7 % of an edge's height).
Image stageBlur(const Image& image, double sigma);

// The preview form of stageBlur for a clamped one- or three-channel image whose blur is wide
// against its pixels: the same Gaussian worked on f x f block means (f = floor(sigma / 4),
// the edge pixels repeated over the kernel's reach), blurred by the direct kernel and
// stretched back with linear sampling; within a level of the direct Gaussian (closer than
// stageBlur's recursive and reduced paths). Below sigma 8, or on other images, stageBlur.
Image previewBlur(const Image& image, double sigma);

// The preview form of the film texture's glow on a three-channel picture: its bright pass
// (each channel, or with `monochrome` the Rec. 709 luminance in every channel, through
// (v - t) / (1 - t) clamped to 0...1, t the threshold) blurred by sigma pixels of the picture
// itself, as previewBlur works it, the bright pass taken pixel by pixel while the blocks are
// summed. The full form blurs the bright pass of a copy reduced to the glow's working size
// and stretches it back; at preview sizes that copy is nearly the picture, and the two stay
// within a level. Nothing when the blur is too narrow for blocks (sigma below 8).
std::optional<Image> previewGlow(const Image& image, bool monochrome, double threshold, double sigma);

// Same size, same origin, three channels each.
bool fusable(const Image& a, const Image& b);

struct Vignette {
    double centreX, centreY, radius, intensity, falloff;
};

// Clarity kept off skin: u = r + k (r - blurred) (unsharp mask), then r + (u - r) m with m
// the mask's only channel (blend with mask); then, when given, the vignette as
// lumaDetailAndVignette applies it.
Image maskedDetail(const Image& r, const Image& blurred, const Image& mask, float k,
                   const std::optional<Vignette>& vignette = std::nullopt);

// The Rec. 709 luminance 0.2126 r + 0.7152 g + 0.0722 b as a one-channel image.
Image luma(const Image& rgb);

// Sharpening by luminance only, then the vignette. The unsharp mask's detail d = k (r -
// blur(r)) enters only through its luminance, and blur and luminance are both linear, so the
// luminance of d is k (y - blur(y)) with y the luminance of r: `blurredLuma` is blur(y), one
// channel instead of three. Result: r + k (y - blurredLuma) in every channel; then every
// channel times 1 - intensity x smoothstep((dist / radius - 1 + f) / 2f), f = max(falloff,
// 0.001).
Image lumaDetailAndVignette(const Image& r, const Image& y, const Image& blurredLuma, float k,
                            const std::optional<Vignette>& vignette);

// The film texture's blends: x screened with gain[c] x bloom (when given), then with
// tint[c] x halation (when given), then grain laid over in soft light (when given).
Image screenAndSoftLight(const Image& image, const Image* bloom, const float bloomGain[3], const Image* halation,
                         const float halationTint[3], const Image* grain);

}  // namespace quorvel::StageKernels
