// RenderEffects: the film texture stage (bloom, halation and grain).
#include "render/RenderEffects.hpp"

#include "platform/imaging/Blends.hpp"
#include "platform/imaging/Color.hpp"
#include "platform/imaging/Filters.hpp"
#include "platform/imaging/Geometry.hpp"
#include "platform/concurrency/LruCache.hpp"
#include "render/detail/StageKernels.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace quorvel::RenderEffects {

using imaging::ColorMatrix;

namespace {

constexpr double kGlowWorkingSize = 1024;
constexpr double kPreviewGlowWorkingSize = 512;
constexpr double kBloomThreshold = 0.5;
constexpr double kBloomSigma = 0.012;
constexpr double kHalationThreshold = 0.65;
constexpr double kHalationSigma = 0.018;
constexpr double kHalationColor[3] = {0.24, 0.055, 0.008};
constexpr double kGrainAmountScale = 0.28;
constexpr double kGrainReferenceSize = 4000;
constexpr double kGrainSmallestCell = 0.65;
constexpr double kGrainSofteningSigma = 0.45;

// Strength in 0...1 from a 0...100 value; anything not finite or negative counts as 0.
double unitStrength(double v) { return std::isfinite(v) && v >= 0 ? std::min(v, 100.0) / 100.0 : 0.0; }

double unitClamped(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

float f(double v) { return float(v); }

// A blurred bright pass of the small copy, stretched back over the full extent `e`.
Image glow(const Image& brightParts, double sigma, const Rect& e, int width, int height, bool previewSized) {
    const Image clamped = brightParts.clampedToExtent();
    const Image blurred = imaging::crop(
        previewSized ? StageKernels::previewBlur(clamped, sigma) : StageKernels::stageBlur(clamped, sigma),
        brightParts.extent());
    if (blurred.width() == width && blurred.height() == height) return blurred.placedAt(e.x, e.y);
    return imaging::resize(blurred.clampedToExtent(), width, height, imaging::ScaleQuality::linear)
        .withEdgeMode(EdgeMode::transparent)
        .placedAt(e.x, e.y);
}

}  // namespace

Image brightPass(const Image& image, bool monochrome, double threshold) {
    const double t = std::clamp(std::isfinite(threshold) ? threshold : 0.0, 0.0, 0.999);
    const float d = f(1 / (1 - t)), bias = f(-t / (1 - t));
    ColorMatrix m;
    if (monochrome) {
        const Color luma{f(0.2126 * d), f(0.7152 * d), f(0.0722 * d), 0};
        m.r = m.g = m.b = luma;
    } else {
        m.r = {d, 0, 0, 0};
        m.g = {0, d, 0, 0};
        m.b = {0, 0, d, 0};
    }
    m.a = {0, 0, 0, 1};
    m.bias = {bias, bias, bias, 0};
    return imaging::colorClamp(imaging::colorMatrix(image, m), {0, 0, 0, 1}, {1, 1, 1, 1});
}

namespace {

// Everything the grain layer depends on: it is the same for every render of one size, so
// slider ticks of a preview reuse it instead of generating noise again.
struct GrainKey {
    Rect extent;
    double strength, cell, softening, chroma;
    bool operator==(const GrainKey&) const = default;
};

struct GrainKeyHash {
    std::size_t operator()(const GrainKey& k) const {
        std::size_t h = 0;
        for (double v : {k.extent.x, k.extent.y, k.extent.width, k.extent.height, k.strength, k.cell, k.softening, k.chroma})
            h = h * 1'000'003u ^ std::hash<double>{}(v);
        return h;
    }
};

// Two layers (a preview and its zoomed neighbour), none above 96 MB: full-size layers are
// made once per export and not kept.
LruCache<GrainKey, Image, GrainKeyHash>& grainCache() {
    static LruCache<GrainKey, Image, GrainKeyHash> cache(2, std::size_t(96) << 20);
    return cache;
}

// The grain layer 0.5 + S (noise - 0.5) over extent `e`, or an empty image when S is 0.
Image grainLayer(const Rect& e, double amount, double size, double roughness, double chroma, bool keep) {
    const double L = std::max(e.width, e.height);
    const double r = unitClamped(roughness), c = unitClamped(chroma);
    const double S = (0.5 * r + 0.75) * unitStrength(amount) * kGrainAmountScale;
    if (S == 0) return Image{};  // mid-grey grain: soft light would change nothing
    const double k = std::isfinite(size) ? std::max(size * L / kGrainReferenceSize, kGrainSmallestCell) : kGrainSmallestCell;
    const double softening = (1 - r) * k * kGrainSofteningSigma;
    const GrainKey key{e, S, k, softening, c};
    if (auto cached = grainCache().find(key)) return *cached;

    // One noise cell per k pixels: the noise grid covering e / k, stretched by k onto e. The
    // colour matrix goes on the cells before the stretch and the softening: both are
    // weighted means with weights summing to 1, so the order does not change the layer and
    // the matrix runs on k^2 times fewer pixels.
    const double nx = std::floor(e.minX() / k), ny = std::floor(e.minY() / k);
    const Rect cells{nx, ny, std::ceil(e.maxX() / k) - nx + 1, std::ceil(e.maxY() / k) - ny + 1};
    const float s = f(S), cs = f(c * S), gs = f((1 - c) * S), bias = f(0.5 - 0.5 * S);
    const ColorMatrix m{{s, 0, 0, 0}, {gs, cs, 0, 0}, {gs, 0, cs, 0}, {0, 0, 0, 1}, {bias, bias, bias, 0}};
    const Image noiseCells = imaging::colorMatrix(imaging::randomNoise(cells, kGrainSeed, 3), m);
    Image layer = imaging::affine(noiseCells.clampedToExtent(), imaging::AffineTransform::scaling(k, k), e);
    if (softening > 0.01) layer = StageKernels::stageBlur(layer.clampedToExtent(), softening);
    layer = imaging::crop(layer, e);
    return keep ? grainCache().insertIfAbsent(key, layer, layer.bytes()) : layer;
}

}  // namespace

void purgeGrainCache() { grainCache().clear(); }

Image grain(const Image& image, double amount, double size, double roughness, double chroma) {
    if (image.isEmpty()) return image;
    const Image layer = grainLayer(image.extent(), amount, size, roughness, chroma, false);
    if (layer.isEmpty()) return image;
    return imaging::crop(imaging::softLightBlend(layer, image), image.extent());
}

Image filmTexture(const Image& image, const FilmTexture& texture, bool lookPreview, bool keepsGrain,
                  bool previewSized) {
    if (image.isEmpty()) return image;
    const double H = unitStrength(texture.halation), B = unitStrength(texture.bloom);
    const Rect e = image.extent();
    std::optional<Image> bloom, halation;
    if (H > 0 || B > 0) {
        const double L = std::max(e.width, e.height);
        // An editor preview blurs its own bright parts on blocks of pixels; this skips the
        // reduced copy and its stretch back, two passes over the picture each.
        if (previewSized && !lookPreview) {
            if (B > 0) bloom = StageKernels::previewGlow(image, false, kBloomThreshold, kBloomSigma * L);
            if (H > 0) halation = StageKernels::previewGlow(image, true, kHalationThreshold, kHalationSigma * L);
        }
        const double s = std::min((lookPreview ? kPreviewGlowWorkingSize : kGlowWorkingSize) / L, 1.0);
        const bool needsSmall = (B > 0 && !bloom) || (H > 0 && !halation);
        const Image small = !needsSmall ? Image{} : s < 1 ? imaging::scale(image, s, imaging::ScaleQuality::area) : image;
        const double Ls = L * s;
        if (B > 0 && !bloom)
            bloom = glow(brightPass(small, false, kBloomThreshold), kBloomSigma * Ls, e, image.width(), image.height(),
                         previewSized);
        if (H > 0 && !halation)
            halation = glow(brightPass(small, true, kHalationThreshold), kHalationSigma * Ls, e, image.width(),
                            image.height(), previewSized);
    }
    Image grainImage;
    if (std::isfinite(texture.grain) && texture.grain > 0)
        grainImage =
            grainLayer(e, texture.grain, texture.grainSize, texture.grainRoughness, texture.grainChroma, keepsGrain);
    if (!bloom && !halation && grainImage.isEmpty()) return image;

    const float bloomGain[3] = {f(B), f(B), f(B)};
    const float halationTint[3] = {f(kHalationColor[0] * H), f(kHalationColor[1] * H), f(kHalationColor[2] * H)};
    const bool fused = (!bloom || StageKernels::fusable(image, *bloom)) &&
                       (!halation || StageKernels::fusable(image, *halation)) &&
                       (grainImage.isEmpty() || StageKernels::fusable(image, grainImage));
    if (fused)
        return StageKernels::screenAndSoftLight(image, bloom ? &*bloom : nullptr, bloomGain,
                                                halation ? &*halation : nullptr, halationTint,
                                                grainImage.isEmpty() ? nullptr : &grainImage);
    // Other layouts (a grey or alpha picture): the same blends one operation at a time.
    Image result = image;
    if (bloom) result = imaging::crop(imaging::screenBlend(imaging::colorMatrix(*bloom, ColorMatrix::gain(f(B))), result), e);
    if (halation) {
        const ColorMatrix tint{{halationTint[0], 0, 0, 0}, {0, halationTint[1], 0, 0}, {0, 0, halationTint[2], 0},
                               {0, 0, 0, 1}, {0, 0, 0, 0}};
        result = imaging::crop(imaging::screenBlend(imaging::colorMatrix(*halation, tint), result), e);
    }
    if (!grainImage.isEmpty()) result = imaging::crop(imaging::softLightBlend(grainImage, result), e);
    return result;
}

}  // namespace quorvel::RenderEffects
