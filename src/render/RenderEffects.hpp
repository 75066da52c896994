#pragma once
// The film texture stage (bloom, halation, grain) and the flash stages (merging a flash
// frame with its ambient frame, the direct-flash look). Stateless operations on images;
// every result has the extent of its first image, and none throws.
#include "model/FilmTexture.hpp"
#include "model/FlashGel.hpp"
#include "model/FlashMode.hpp"
#include "platform/imaging/Image.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

namespace quorvel::RenderEffects {

// ---- Film texture ----

// The grain's noise comes from this one seed, so the same photo gets the same grain in every
// render and previews do not flicker while a slider moves.
inline constexpr std::uint64_t kGrainSeed = 0x51A7'6A1E'F11B'0C0DULL;

// The bright parts of the image stretched to 0...1: each channel (or, with `monochrome`, the
// Rec. 709 luma into all three) becomes (v - t) / (1 - t), clamped to 0...1. Alpha is 1.
Image brightPass(const Image& image, bool monochrome, double threshold);

// Grain laid over the image by soft light: fixed-seed uniform noise, cells of
// k = max(size x L / 4000, 0.65) pixels (L the long side), softened by a blur of sigma
// (1 - r) k 0.45 when that is above 0.01, turned into 0.5 + S (noise - 0.5) with
// S = (0.5 r + 0.75) min(amount, 100) / 100 x 0.28. Chroma 0 uses one noise for all three
// channels (colourless grain), 1 independent noise per channel. Roughness and chroma are
// clamped to 0...1; a negative or non-finite amount counts as 0.
Image grain(const Image& image, double amount, double size, double roughness, double chroma);

// Bloom (threshold 0.5, blur 0.012 of the working long side), then halation (luma threshold
// 0.65, blur 0.018, colour (0.24, 0.055, 0.008) H), both worked out on a copy at most 1024
// pixels long (512 with `lookPreview`) and screened over the image; then grain when
// `texture.grain` > 0. Halation and bloom count only when finite and >= 0, capped at 100.
// A texture without any of the three returns the input itself.
// Every result has the input's extent; a three-channel picture is blended in one fused pass.
// The grain layer depends only on the extent and the grain settings; with `keepsGrain` it is
// kept for the two most recent combinations (previews up to 96 MB), so preview ticks do not
// remake it. Kept layers are used by any caller. `previewSized` (an editor preview) blurs the
// glows in their preview form (StageKernels::previewGlow: the bright parts of the picture
// itself blurred by the same Gaussian on blocks of pixels, as wide blurs allow); full-size and
// export renders never use it.
Image filmTexture(const Image& image, const FilmTexture& texture, bool lookPreview, bool keepsGrain = false,
                  bool previewSized = false);
// Forgets the kept grain layers (the renderer's purge).
void purgeGrainCache();

// ---- Flash ----

// Exposure time x ISO of a picture file's EXIF; nothing when the file cannot be read or
// either value is missing or not positive.
std::optional<double> captureExposure(std::span<const std::uint8_t> bytes);

// `moving` shifted onto `reference` by a translational registration worked out on copies at
// most 1024 pixels long, and whether the shift was applied. A failed registration or one whose
// shift reaches maxShift x 1024 working pixels on either axis leaves `moving` as it is
// (false). An applied shift resamples `moving` (edges extended) onto the reference's extent.
std::pair<Image, bool> align(const Image& moving, const Image& reference, double maxShift);

// a + b (addition), alpha 1, on a's extent.
Image add(const Image& a, const Image& b);
// Color clamped to 0...m, alpha forced to 1.
Image clampColor(const Image& image, double max);

// Merge for the modes blend, gel and drag (others return `flash` untouched). The ambient frame
// is aligned onto the flash frame and brought to its exposure by the ratio (clamped to
// 0.125...8, 1 when not finite). Blend and gel: flash - Fs + As + T, Fs and As the frames'
// smooth light (fastBlur of 0.03 of the long side when aligned, 0.08 when not) and T the
// flash's added light max(Fs - As, 0...64) coloured by the gel (0.9 grey for blend). Drag:
// the lighter of flash and ambient per channel. Clamped to 0...1.
Image flashBlend(const Image& flash, const Image& ambient, FlashMode mode, FlashGel gel, double exposureRatio);
// The flash frame plus `amount` of the smooth light the ambient frame has beyond it, clamped
// to 0...1.
Image fillFlash(const Image& flash, const Image& ambient, double exposureRatio, double amount);
// Darker lower tones (a tone curve through (0.25, 0.17), (0.5, 0.48), (0.75, 0.78)) and a
// vignette (radius 0.7 of the long side, intensity 0.35, falloff 0.5).
Image directFlash(const Image& image);

}  // namespace quorvel::RenderEffects
