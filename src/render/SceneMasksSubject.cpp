// SceneMasks: the subject mask, its guided refinement and hair matte, the face boxes and the
// background blur of the depth-of-field stage.
#include "platform/imaging/Blends.hpp"
#include "platform/imaging/Color.hpp"
#include "platform/imaging/Filters.hpp"
#include "platform/imaging/Geometry.hpp"
#include "render/SceneMasks.hpp"
#include "render/StudioStage.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel::SceneMasks {

namespace {

double longSide(const Rect& e) { return std::max(e.width, e.height); }

// Both limits are exclusive, and a reading that is absent or NaN counts as outside.
bool within(const std::optional<double>& c, double low, double high) { return c && *c > low && *c < high; }

Image maximum(const Image& a, const Image& b, const Rect& e) { return imaging::crop(imaging::maximumCompositing(a, b), e); }
Image minimum(const Image& a, const Image& b, const Rect& e) { return imaging::crop(imaging::minimumCompositing(a, b), e); }

// Repeating the edge pixels first keeps the blur from mixing in emptiness beyond the border; the
// crop then cuts the result back to e.
Image blurClamped(const Image& image, double sigma, const Rect& e) {
    return imaging::crop(imaging::gaussianBlur(image.clampedToExtent(), sigma), e);
}

}  // namespace

std::optional<Image> foregroundInstanceMask(const VisionService& vision, const Image& image) {
    if (image.isEmpty()) return std::nullopt;
    const std::optional<Image> mask = vision.foregroundMask(StudioStage::visionInput(image));
    if (!mask || mask->isEmpty()) return std::nullopt;
    return mapToGeometry(*mask, image.extent());
}

std::vector<Rect> faceBoxes(const VisionService& vision, const Image& image) {
    if (image.isEmpty()) return {};
    const Image input = StudioStage::visionInput(image);
    const std::vector<VisionFace> found = vision.faces(input);
    const Rect e = image.extent();
    // visionInput puts its copy at the origin, so a box needs only scaling and then a shift by e.x
    // and e.y. With a 3072 wide image and a 1536 wide input, sx is 2 and an x of 100.3 becomes e.x
    // + 200.
    const double sx = e.width / input.width(), sy = e.height / input.height();
    std::vector<Rect> boxes;
    // The first six faces are taken in the order the service gives them, with no sort by size.
    for (std::size_t i = 0; i < std::min<std::size_t>(found.size(), 6); ++i) {
        const Rect& b = found[i].bounds;
        boxes.push_back(Rect{e.x + std::trunc(b.x * sx), e.y + std::trunc(b.y * sy), std::trunc(b.width * sx),
                             std::trunc(b.height * sy)});
    }
    return boxes;
}

std::optional<SubjectMask> subjectMask(const VisionService& vision, const Image& image,
                                       const std::optional<Image>& portraitMatte,
                                       const std::optional<Image>& hairMatteImage, MaskQuality quality,
                                       const CoverageMeter& meter) {
    if (image.isEmpty()) return std::nullopt;
    const Rect e = image.extent();
    const double s = longSide(e);
    const bool accurate = quality == MaskQuality::accurate;
    std::optional<Image> base;
    // 1. Portrait matte and person segmentation.
    if (portraitMatte) base = opaqueFromRed(mapToGeometry(*portraitMatte, e));
    // With a portrait matte at hand, segmentation runs only in accurate quality, where it adds to
    // the matte.
    if (!portraitMatte || accurate) {
        if (std::optional<Image> person = StudioStage::personMask(vision, image, quality))
            base = unite(base ? &*base : nullptr, opaqueFromRed(*person));
    }
    // 2. Foreground instances.
    if (quality != MaskQuality::fast && (!portraitMatte || accurate)) {
        if (std::optional<Image> inst = foregroundInstanceMask(vision, image)) {
            const Image i = opaqueFromRed(*inst);
            const std::optional<double> c = meter(i);
            // An existing base survives whatever the meter says: instances covering half the frame
            // or more, or without a reading, are simply not added. Without a base they are the
            // only source, so a coverage outside 0.04 to 0.5 ends the call. A coverage of 0.6 is
            // thus ignored in the first case and returns nullopt in the second.
            if (base) {
                if (c && *c < 0.5) base = maximum(*base, i, e);
            } else if (within(c, 0.04, 0.5)) {
                base = i;
            } else {
                return std::nullopt;
            }
        }
    }
    // 3.
    if (!base) return std::nullopt;
    // 4. Hair counts only where it lies within the grown subject.
    if (hairMatteImage) {
        // For a long side of 2000 the subject grows by 40, and the minimum below drops hair found
        // farther out, such as that of a bystander.
        const Image g = grow(*base, 0.02 * s);
        const Image h = opaqueFromRed(mapToGeometry(*hairMatteImage, e));
        base = maximum(*base, minimum(h, g, e), e);
    }
    // 5.-7.
    const std::vector<Rect> faces = quality == MaskQuality::fast ? std::vector<Rect>() : faceBoxes(vision, image);
    // In fast quality faces is empty and refine is false, so this is a plain soft blur of the
    // base.
    Image refined = guidedRefine(*base, image, quality != MaskQuality::fast, faces);
    // Measured after refinement, so the coverage handed back belongs to the very mask it travels
    // with. Nearly empty and nearly full masks are refused.
    const std::optional<double> c = meter(refined);
    if (!within(c, 0.04, 0.92)) return std::nullopt;
    return SubjectMask{std::move(refined), *c};
}

// Builds up the mask by maxima: the soft blur is the floor, and the guided result and the hair
// matte can only raise it. Every early exit therefore still returns a usable mask.
Image guidedRefine(const Image& mask, const Image& image, bool refine, const std::vector<Rect>& faces) {
    const Rect e = image.extent();
    const double s = longSide(e);
    const Image l = imaging::crop(opaqueFromRed(mask), e);
    const Image soft = blurClamped(l, 0.003 * s, e);
    if (!refine) return soft;
    // The floor of 1 takes over when the long side is under about 1667, and the floor of 4 for the
    // filter below when it is under 1000.
    const Image input = blurClamped(l, std::max(0.0006 * s, 1.0), e);
    const Image guide = imaging::colorClamp(image).clampedToExtent();
    const Image filtered = imaging::guidedFilter(input, guide, std::max(0.004 * s, 4.0), 0.0005);
    if (filtered.isEmpty()) return soft;
    // Steepens the filtered edge: values up to about 0.042 become 0 and values from 0.875 become
    // 1.
    const Image g = imaging::crop(imaging::colorClamp(gainBias(opaqueFromRed(filtered), 1.2, -0.05)), e);
    Image r = maximum(g, soft, e);
    // hairMatte gets the unblurred mask and takes its working rectangle from the guide, hence the
    // crop. Without faces it returns nothing and r stands.
    if (std::optional<Image> hair = hairMatte(l, imaging::crop(guide, e), faces)) r = maximum(r, *hair, e);
    return r;
}

// Estimates how much of each pixel near a head is hair by placing its luminance between the local
// background and foreground luminances. p is the mask and q the picture; the result is confined to
// a band around the mask within the head regions.
std::optional<Image> hairMatte(const Image& p, const Image& q, const std::vector<Rect>& faces) {
    if (faces.empty() || q.isEmpty()) return std::nullopt;
    const Rect e = q.extent();
    const double s = longSide(e);
    double maxW = 0;
    for (const Rect& f : faces) maxW = std::max(maxW, f.width);
    if (!(maxW > 0)) return std::nullopt;
    // 2. The band around the mask's edge.
    const double u = std::min(std::max(0.015 * s, 0.35 * maxW), 0.08 * s);
    const Image dil = grow(p, 0.5 * u);
    // 3. Head regions.
    std::optional<Image> head;
    for (const Rect& f : faces) {
        if (f.width < maxW / 3) continue;
        const double r0 = 0.9 * std::max(f.width, f.height);
        // y points up, so the centre moves from the middle of the face towards the hair. The
        // region is full out to r0 and fades out over a further 1.5 u.
        const Image g = imaging::radialGradient(e, f.midX(), f.midY() + 0.15 * f.height, r0, r0 + 1.5 * u,
                                                {1, 1, 1, 1}, {0, 0, 0, 1}, 1);
        if (g.isEmpty()) continue;
        head = unite(head ? &*head : nullptr, g);
    }
    if (!head) return std::nullopt;
    // 4.-6.
    const Image limit = minimum(dil, *head, e);
    imaging::ColorMatrix luma;
    luma.r = luma.g = luma.b = {0.2126f, 0.7152f, 0.0722f, 0};
    luma.a = {0, 0, 0, 0};
    luma.bias = {0, 0, 0, 1};
    const Image lum = imaging::crop(imaging::extractChannel(imaging::colorMatrix(q, luma), 0), e);
    // Background weight, zero inside the grown mask so that uncertain edge pixels do not colour
    // the background estimate.
    const Image bw = gainBias(grow(p, 0.6 * u), -1, 1);
    // Only the deep interior counts as core: a blurred value of 0.9 gives 0, 0.95 gives 0.5 and 1
    // gives 1. Removing it from fw leaves foreground samples close to the edge, where hair is.
    const Image core = imaging::crop(imaging::colorClamp(gainBias(fastBlur(p, 0.5 * u), 10, -9)), e);
    const Image fw = multiply(p, gainBias(core, -1, 1));
    // 7. Local background and foreground luminance.
    const Image b = normalizedBlur(lum, bw, u);
    const Image f = normalizedBlur(lum, fw, u);
    // 8. alpha = ((B - L)(B - F) + 0.002 p) / ((B - F)^2 + 0.002).
    const Image bMinusL = add(b, gainBias(lum, -1, 0));
    // With B = 0.8, F = 0.2, L = 0.5 and p = 0 the quotient is 0.18 / 0.362, about 0.5. Where B
    // equals F luminance tells nothing, and the small terms make alpha fall back to p.
    const Image bMinusF = add(b, gainBias(f, -1, 0));
    const Image num = add(multiply(bMinusL, bMinusF), gainBias(p, 0.002, 0));
    const Image den = gainBias(multiply(bMinusF, bMinusF), 1, 0.002);
    // The divisor is the first argument. The clamp is needed because a pixel darker or brighter
    // than both estimates lands outside 0 to 1.
    const Image alpha = imaging::crop(imaging::colorClamp(imaging::divideBlend(den, num)), e);
    // 9.
    return minimum(blurClamped(alpha, std::max(0.00025 * s, 0.6), e), limit, e);
}

Image blurBackground(const Image& image, const Image& mask, double radius) {
    // Written as a negation so that a NaN radius also returns the image unchanged.
    if (!(radius >= 0.5) || image.isEmpty()) return image;
    const Rect e = image.extent();
    const double s = longSide(e);
    const Image subject = imaging::crop(opaqueFromRed(mask), e);
    const Image inv = imaging::colorInvert(subject);
    const Image bgCore = imaging::colorInvert(grow(subject, 0.006 * s));
    const Image black = Image::filled(e, 3, {0, 0, 0, 1});
    // 3. The subject's area filled with the colours of the background around it.
    const double fr = std::max(2 * radius, 0.02 * s);
    // Blacking out the subject before the blur keeps its colours from bleeding into the
    // background. Dividing by the equally blurred weight restores the brightness: a background of
    // 0.6 with half the weight gives 0.3 / 0.5 = 0.6.
    const Image p = imaging::crop(imaging::blendWithMask(image, black, bgCore), e);
    const Image num = fastBlur(p, fr);
    const Image den = fastBlur(imaging::crop(bgCore, e), fr);
    // The floor of 0.02 prevents division by almost nothing deep inside a large subject, where the
    // fill fades towards black instead.
    const Image fill = imaging::divideBlend(imaging::colorClamp(den, {0.02f, 0.02f, 0.02f, 1}, {1, 1, 1, 1}), num);
    // 4. A clean background plate.
    const Image plate = imaging::crop(imaging::blendWithMask(image, fill, bgCore), e);
    // 5. Deeper background blurred more.
    const Image half = fastBlur(plate, 0.5 * radius);
    const Image full = fastBlur(plate, radius);
    // The full blur shows where the subject mask is 0 and the half blur where it is 1, so a soft
    // edge pixel of 0.25 takes three quarters of the full blur.
    const Image mix = imaging::crop(imaging::blendWithMask(full, half, inv.clampedToExtent()), e);
    // 6. The subject stays sharp from the image itself.
    return imaging::crop(imaging::blendWithMask(image, mix, mask), e);
}

// A wider aperture gives a larger radius: for a side of 2000, 1.4 gives 20, 2.8 gives 10 and 4
// gives 7. Values beyond those ends are clamped, and a non-finite one counts as 2.8.
double backgroundBlurRadius(double side, double aperture) {
    const double a = std::isfinite(aperture) ? std::clamp(aperture, 1.4, 4.0) : 2.8;
    return side * 0.01 * 1.4 / a;
}

}  // namespace quorvel::SceneMasks
