// RenderEffects: the film texture stage (bloom, halation and grain).
#include "render/RenderEffects.hpp"

#include "platform/imaging/Blends.hpp"
#include "platform/imaging/Color.hpp"
#include "platform/imaging/Filters.hpp"
#include "platform/imaging/Geometry.hpp"

#include <algorithm>
#include <cmath>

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
Image glow(const Image& brightParts, double sigma, const Rect& e, int width, int height) {
    const Image blurred = imaging::crop(imaging::gaussianBlur(brightParts.clampedToExtent(), sigma), brightParts.extent());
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

Image grain(const Image& image, double amount, double size, double roughness, double chroma) {
    if (image.isEmpty()) return image;
    const Rect e = image.extent();
    const double L = std::max(e.width, e.height);
    const double r = unitClamped(roughness), c = unitClamped(chroma);
    const double S = (0.5 * r + 0.75) * unitStrength(amount) * kGrainAmountScale;
    if (S == 0) return image;  // mid-grey grain: soft light would change nothing
    const double k = std::isfinite(size) ? std::max(size * L / kGrainReferenceSize, kGrainSmallestCell) : kGrainSmallestCell;

    // One noise cell per k pixels: the noise grid covering e / k, stretched by k onto e.
    const double nx = std::floor(e.minX() / k), ny = std::floor(e.minY() / k);
    const Rect cells{nx, ny, std::ceil(e.maxX() / k) - nx + 1, std::ceil(e.maxY() / k) - ny + 1};
    Image noise = imaging::affine(imaging::randomNoise(cells, kGrainSeed, 3).clampedToExtent(),
                                  imaging::AffineTransform::scaling(k, k), e);
    const double softening = (1 - r) * k * kGrainSofteningSigma;
    if (softening > 0.01) noise = imaging::crop(imaging::gaussianBlur(noise.clampedToExtent(), softening), e);

    const float s = f(S), cs = f(c * S), gs = f((1 - c) * S), bias = f(0.5 - 0.5 * S);
    const ColorMatrix m{{s, 0, 0, 0}, {gs, cs, 0, 0}, {gs, 0, cs, 0}, {0, 0, 0, 1}, {bias, bias, bias, 0}};
    const Image grainLayer = imaging::crop(imaging::colorMatrix(noise, m), e);
    return imaging::crop(imaging::softLightBlend(grainLayer, image), e);
}

Image filmTexture(const Image& image, const FilmTexture& texture, bool lookPreview) {
    if (image.isEmpty()) return image;
    const double H = unitStrength(texture.halation), B = unitStrength(texture.bloom);
    Image result = image;
    if (H > 0 || B > 0) {
        const Rect e = image.extent();
        const double L = std::max(e.width, e.height);
        const double s = std::min((lookPreview ? kPreviewGlowWorkingSize : kGlowWorkingSize) / L, 1.0);
        const Image small = s < 1 ? imaging::scale(image, s, imaging::ScaleQuality::area) : image;
        const double Ls = L * s;
        if (B > 0) {
            const Image g = glow(brightPass(small, false, kBloomThreshold), kBloomSigma * Ls, e, image.width(), image.height());
            result = imaging::crop(imaging::screenBlend(imaging::colorMatrix(g, ColorMatrix::gain(f(B))), result), e);
        }
        if (H > 0) {
            const Image g = glow(brightPass(small, true, kHalationThreshold), kHalationSigma * Ls, e, image.width(), image.height());
            const ColorMatrix tint{{f(kHalationColor[0] * H), 0, 0, 0},
                                    {0, f(kHalationColor[1] * H), 0, 0},
                                    {0, 0, f(kHalationColor[2] * H), 0},
                                    {0, 0, 0, 1},
                                    {0, 0, 0, 0}};
            result = imaging::crop(imaging::screenBlend(imaging::colorMatrix(g, tint), result), e);
        }
    }
    if (std::isfinite(texture.grain) && texture.grain > 0)
        result = grain(result, texture.grain, texture.grainSize, texture.grainRoughness, texture.grainChroma);
    return result;
}

}  // namespace quorvel::RenderEffects
