/*
 * Relights a portrait by treating subject and backdrop separately and joining them through a
 * subject mask. The subject is smoothed, lit and has its eyes sharpened in that order, while the
 * backdrop is made from the untouched input by exposure, saturation and a slight blur. Detection
 * runs on a reduced copy placed at the origin, and its masks and boxes are mapped back to the
 * image's own extent before use. One strength from 0 to 1 scales the adjustments, and an empty
 * optional tells the caller that no relighting took place.
 */
#include "render/StudioStage.hpp"

#include "platform/imaging/Blends.hpp"
#include "platform/imaging/Color.hpp"
#include "platform/imaging/Filters.hpp"
#include "platform/imaging/Geometry.hpp"
#include "render/LookLUT.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

// An upper limit only: smaller images are not enlarged to it.
constexpr double kVisionLongSide = 1536;
constexpr std::size_t kMaxFaces = 6;

double longSide(const Rect& e) { return std::max(e.width, e.height); }

}  // namespace

// The numbers are matched by position, so a change in the order of the members must be repeated
// here. Looks without a studio stage return nullopt.
std::optional<StudioStage> StudioStage::presets(PhotoLook look) {
    switch (look) {
    case PhotoLook::studioGrey: return StudioStage{-0.35, 0.7, 1.08, 0.93, {-0.9, 0.6}};
    case PhotoLook::lowKey: return StudioStage{-1.0, 0.75, 1.12, 0.82, {-1.4, 0.4}};
    case PhotoLook::highKey: return StudioStage{0.3, 0.65, 1.06, 1.03, {0.0, 0.8}};
    case PhotoLook::corvane: return StudioStage{-0.8, 0.8, 1.15, 0.75, {-1.1, 1.0}};
    default: return std::nullopt;
    }
}

double StudioStage::clampedStrength(double strength) {
    // std::clamp would let NaN through, since its comparisons with NaN are false. Infinities need
    // no such care and end at 0 or 1.
    if (std::isnan(strength)) return 0;
    return std::clamp(strength, 0.0, 1.0);
}

Image StudioStage::visionInput(const Image& image) {
    const Image atOrigin = image.placedAt(0, 0);
    // A long side of 6144 gives k = 0.25, while 1024 gives 1.5 and keeps its size. The negated
    // test also covers a k that is NaN.
    const double k = kVisionLongSide / longSide(image.extent());
    if (!(k < 1)) return atOrigin;
    return imaging::scale(atOrigin, k, imaging::ScaleQuality::area);
}

std::optional<Image> StudioStage::personMask(const VisionService& vision, const Image& image, MaskQuality quality) {
    if (image.isEmpty()) return std::nullopt;
    const std::optional<Image> mask = vision.personMask(visionInput(image), quality);
    if (!mask || mask->isEmpty()) return std::nullopt;
    // The mask has the size the service chose, so it is fitted to the image's extent before anyone
    // combines it with pixels.
    return SceneMasks::mapToGeometry(*mask, image.extent());
}

std::optional<Image> StudioStage::acceptedPersonMask(const VisionService& vision, const Image& image,
                                                     MaskQuality quality, const SceneMasks::CoverageMeter& meter) {
    const std::optional<Image> person = personMask(vision, image, quality);
    if (!person) return std::nullopt;
    const Rect e = image.extent();
    // The blur scales with the image, sigma 8 for a long side of 2000, so the edge softness looks
    // alike at different sizes.
    Image m = imaging::crop(imaging::gaussianBlur(person->clampedToExtent(), 0.004 * longSide(e)), e);
    // The reading is taken on the softened mask that is returned. No reading, or one at or beyond
    // 0.04 or 0.92, refuses the mask.
    const std::optional<double> c = meter(m);
    if (!c || !(*c > 0.04 && *c < 0.92)) return std::nullopt;
    return m;
}

std::vector<StudioStage::Face> StudioStage::faces(const VisionService& vision, const Image& image) {
    if (image.isEmpty()) return {};
    const Image input = visionInput(image);
    std::vector<VisionFace> found = vision.faces(input);
    // Widest first, because both the cut to kMaxFaces and the widest face read from the front
    // depend on it. Equal widths keep the service's order.
    std::stable_sort(found.begin(), found.end(),
                     [](const VisionFace& a, const VisionFace& b) { return a.bounds.width > b.bounds.width; });
    if (found.size() > kMaxFaces) found.resize(kMaxFaces);
    const Rect e = image.extent();
    const Rect in = input.extent();
    const double sx = e.width / in.width, sy = e.height / in.height;
    std::vector<Face> out;
    if (found.empty()) return out;
    const double widest = found.front().bounds.width;
    for (const VisionFace& f : found) {
        // Drops bystanders: beside a face 300 wide, one of 99 is skipped and one of 100 stays.
        if (f.bounds.width < widest / 3) continue;
        Face face;
        face.bounds = Rect{e.x + std::trunc((f.bounds.x - in.x) * sx), e.y + std::trunc((f.bounds.y - in.y) * sy),
                           std::trunc(f.bounds.width * sx), std::trunc(f.bounds.height * sy)};
        // An eye without points is left out, so a face can end up with no, one or two eye boxes.
        for (const std::vector<VisionPoint>* eye : {&f.leftEye, &f.rightEye}) {
            if (eye->empty()) continue;
            // Starting from infinities lets the first point set all four limits.
            double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
            for (const VisionPoint& p : *eye) {
                const double x = (p.x - in.x) * sx, y = (p.y - in.y) * sy;
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
            face.eyes.push_back(Rect{e.x + x0, e.y + y0, x1 - x0, y1 - y0});
        }
        out.push_back(std::move(face));
    }
    return out;
}

// Multiplies the image by a field of gains that is brightest near each face on the key side.
// Strength 0 would make both gains 1 and leave the image as it is.
Image StudioStage::lights(const Image& image, const std::vector<Face>& faces, const Rect& e, double strength,
                          const StudioStage& params) {
    std::vector<Rect> boxes;
    for (const Face& f : faces) boxes.push_back(f.bounds);
    // Stands in for a face when none was found or, in fast quality, none was looked for. In a 1000
    // x 1500 extent at the origin the box is 240 square and centred at (500, 1020), above the
    // middle since y points up.
    if (boxes.empty()) boxes.push_back(Rect{e.midX() - 0.12 * e.width, e.minY() + 0.6 * e.height, 0.24 * e.width,
                                            0.24 * e.width});
    // Gains move from 1 towards the preset: a key of 1.12 at strength 0.5 gives 1.06.
    const float kg = float(1 + (params.key - 1) * strength), fg = float(1 + (params.fill - 1) * strength);
    std::optional<Image> field;
    for (const Rect& b : boxes) {
        const double w = b.width;
        if (!(w > 0)) continue;
        // The key gain holds out to 0.7 face widths from the offset centre and reaches the fill
        // gain at 3.5.
        Image g = imaging::crop(imaging::radialGradient(e, b.midX() + w * params.keyOffset.x,
                                                        b.midY() + w * params.keyOffset.y, 0.7 * w, 3.5 * w,
                                                        {kg, kg, kg, 1}, {fg, fg, fg, 1}, 1),
                                e);
        if (g.isEmpty()) continue;
        // Taking the maximum, not the product, keeps the light of neighbouring faces from piling
        // up where they overlap.
        field = field ? imaging::maximumCompositing(g, *field) : g;
    }
    if (!field) return image;
    return imaging::crop(imaging::multiplyCompositing(image, *field), image.extent());
}

// Computes image - a (small - large), which weakens detail between the two blur sizes and leaves
// finer texture such as pores. With a = 0.45, a pixel of 0.5 whose small blur is 0.6 and large
// blur 0.5 becomes 0.455.
Image StudioStage::smoothSkin(const Image& image, double side, double strength) {
    const double a = 0.45 * strength;
    const Image clamped = image.clampedToExtent();
    const Image small = imaging::gaussianBlur(clamped, 0.0012 * side);
    const Image large = imaging::gaussianBlur(clamped, 0.006 * side);
    const Rect e = image.extent();
    const Image x = imaging::linearDodgeBlend(image, imaging::crop(imaging::colorMatrix(large, imaging::ColorMatrix::gain(float(a))), e));
    const Image y = imaging::crop(
        imaging::linearDodgeBlend(x, imaging::crop(imaging::colorMatrix(small, imaging::ColorMatrix::gain(float(-a))), e)), e);
    // Inverted because the smoothed picture is wanted where the cube's output is low; where it is
    // high the input shows through.
    const Image skin = imaging::colorInvert(LookLUT::colorCubeFilter(image));
    return imaging::blendWithMask(y, image, skin);
}

Image StudioStage::enhanceEyes(const Image& image, const Face& face, double strength) {
    if (face.eyes.empty()) return image;
    const Rect e = image.extent();
    // The padding of three radii gives the sharpening real neighbours around the eye. A face 400
    // wide has r = 8 and pad = 24, so an eye 60 wide gets rad = 54 and half = 78.
    const double r = 0.02 * face.bounds.width, pad = 3 * r;
    Image running = image;
    for (const Rect& eye : face.eyes) {
        // The floor of 1 keeps the gradient's outer radius positive when an eye box has no width.
        const double rad = std::max(0.9 * eye.width, 1.0), half = pad + rad;
        // CGRectIntegral: the smallest whole-pixel rectangle holding the square.
        const double x0 = std::floor(eye.midX() - half), y0 = std::floor(eye.midY() - half);
        const double x1 = std::ceil(eye.midX() + half), y1 = std::ceil(eye.midY() + half);
        // An eye near the border has its square cut to the image, and one wholly outside is
        // skipped.
        const Rect region = Rect{x0, y0, x1 - x0, y1 - y0}.intersection(e);
        if (region.isEmpty()) continue;
        const Image sharpened = imaging::unsharpMask(imaging::crop(image, region).clampedToExtent(), r, 0.5 * strength);
        const Image patch = imaging::crop(imaging::exposureAdjust(sharpened, 0.1 * strength), region);
        // The weight reaches zero at rad, which lies inside the square by the padding, so the
        // patch leaves no visible border.
        const Image weight = imaging::radialGradient(region, eye.midX(), eye.midY(), 0.3 * eye.width, rad,
                                                     {1, 1, 1, 1}, {0, 0, 0, 1}, 1);
        if (weight.isEmpty()) continue;
        // Each patch is cut from the input image but laid over the running result, which keeps the
        // eyes already done.
        running = imaging::crop(imaging::blendWithMask(patch, running, weight), e);
    }
    return running;
}

// Returns nullopt for zero strength, an empty image or a subject that cannot be accepted;
// otherwise the result covers the image's extent.
std::optional<Image> StudioStage::apply(const VisionService& vision, const Image& image, MaskQuality quality,
                                        const std::optional<Image>& mask, const StudioStage& params,
                                        const SceneMasks::CoverageMeter& meter, double strength) {
    const double s = clampedStrength(strength);
    if (!(s > 0) || image.isEmpty()) return std::nullopt;
    // 2. The subject.
    std::optional<Image> subject = mask;
    // A mask passed in is used as it is, without the blur and coverage check that
    // acceptedPersonMask applies.
    if (!subject) subject = acceptedPersonMask(vision, image, quality, meter);
    if (!subject) return std::nullopt;
    const Rect e = image.extent();
    const double side = longSide(e);
    // 3.-5. The restyled subject.
    std::vector<Face> found;
    Image base = image;
    if (quality != MaskQuality::fast) {
        found = faces(vision, image);
        base = smoothSkin(image, side, s);
    }
    Image lit = lights(base, found, e, s, params);
    // Runs after the lighting, so the eyes are sharpened and brightened from lit pixels.
    for (const Face& face : found) lit = enhanceEyes(lit, face, s);
    // 6. The backdrop, from the stage's input.
    const Image exposed = imaging::exposureAdjust(image, params.backgroundStops * s);
    // Strength blends from full saturation to the preset: 0.7 at strength 0.5 gives 0.85.
    const Image desaturated = imaging::colorControls(exposed, 1 - (1 - params.backgroundSaturation) * s);
    const Image backdrop = imaging::crop(imaging::gaussianBlur(desaturated.clampedToExtent(), 0.0006 * side * s), e);
    // 7.
    return imaging::crop(imaging::blendWithMask(lit, backdrop, *subject), e);
}

// Forwards to apply, which takes the same values in another order: here the meter comes before the
// mask and the strength before the parameters.
std::optional<Image> StudioStage::relight(const VisionService& vision, const Image& image, MaskQuality quality,
                                          const SceneMasks::CoverageMeter& meter, const std::optional<Image>& mask,
                                          double strength, const StudioStage& params) {
    return apply(vision, image, quality, mask, params, meter, strength);
}

}  // namespace quorvel
