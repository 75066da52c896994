/*
 * Applies portrait lighting and background blur to a picture, at full quality or as a quick
 * preview. Each public step first picks its vision service through visionFor, so the faces come
 * from the photo's shared decision where one can be made, then finds the subject, blurs around it
 * and relights. Steps that find nothing to work on fall back to the picture they had, or to an
 * empty result in studio.
 */
#include "render/VisionPortraitStages.hpp"

#include "platform/base/Check.hpp"
#include "platform/imaging/Blends.hpp"
#include "platform/imaging/Color.hpp"
#include "platform/imaging/Geometry.hpp"
#include "render/StudioStage.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

// The fast quality is never chosen here; lookPreview asks for it directly.
MaskQuality qualityFor(bool accurate) { return accurate ? MaskQuality::accurate : MaskQuality::balanced; }

// The relight after a background blur never runs weaker than 0.35; not a number counts as 0.
double relightStrength(double strength) { return std::isnan(strength) ? 0.35 : std::max(strength, 0.35); }

double longSide(const Rect& e) { return std::max(e.width, e.height); }

}  // namespace

// The fallback decisions are built from the member `vision_`, since the parameter is moved from by
// then; `vision_` must therefore stay declared before `decisions_`.
VisionPortraitStages::VisionPortraitStages(std::shared_ptr<const VisionService> vision,
                                           std::shared_ptr<const FaceDecisions> decisions)
    : vision_(std::move(vision)),
      decisions_(decisions ? std::move(decisions) : std::make_shared<const FaceDecisions>(vision_)),
      meter_([](const Image& mask) { return LookRenderer::areaAverage(mask); }) {
    QUORVEL_CHECK(vision_ != nullptr);
}

// Without a subject or a mask source there is nothing to decide on, and a decision may also come
// back empty; both cases use the plain service. The key is formed as in the local mask stage, so a
// shared FaceDecisions gives both the same faces.
std::shared_ptr<const VisionService> VisionPortraitStages::visionFor(const PortraitSubject* subject) const {
    if (!subject || !subject->maskSource) return vision_;
    std::optional<FaceDecisions::UnitFaces> faces =
        decisions_->decide(FaceDecisions::key(subject->photo, subject->aspect, subject->crop), subject->maskSource,
                          subject->stop);
    if (!faces) return vision_;
    return std::make_shared<DecidedFacesVision>(*vision_, std::move(*faces));
}

std::optional<Image> VisionPortraitStages::studio(const Image& image, PhotoLook look, double strength, bool accurate,
                                                  const PortraitSubject* subject) const {
    const std::optional<StudioStage> params = StudioStage::presets(look);
    // Empty means the look has no lighting preset, which is settled before any vision work.
    if (!params) return std::nullopt;
    const std::shared_ptr<const VisionService> vision = visionFor(subject);
    // No mask exists from an earlier step, hence the empty argument. The strength goes in
    // unraised, unlike the relight after a blur.
    return StudioStage::apply(*vision, image, qualityFor(accurate), std::nullopt, *params, meter_, strength);
}

Image VisionPortraitStages::depthOfField(const Image& image, const LookRecipe& recipe, const DepthMattes& mattes,
                                         bool accurate, const PortraitSubject* portrait) const {
    // Without an aperture the look is not applied here either.
    if (!recipe.aperture || image.isEmpty()) return image;
    const std::shared_ptr<const VisionService> vision = visionFor(portrait);
    const MaskQuality quality = qualityFor(accurate);
    const Rect e = image.extent();
    // 2.
    const std::optional<SceneMasks::SubjectMask> subject =
        SceneMasks::subjectMask(*vision, image, mattes.portraitEffects, mattes.hair, quality, meter_);
    // Without a subject the picture is neither blurred nor relit.
    if (!subject) return image;
    // A copy to be widened by depth; `subject->mask` stays as found for the relight.
    Image mask = subject->mask;
    // 3. Everything as near as the subject joins it.
    if (mattes.disparity) {
        const Image d = SceneMasks::opaqueFromRed(SceneMasks::mapToGeometry(*mattes.disparity, e));
        // Averages disparity times mask over the whole frame; dividing by the coverage turns that
        // into the subject's own mean. With 0.15 over the frame and a coverage of 0.25, `dm` is
        // 0.6. The two thresholds keep tiny divisors out, and if either fails the mask stays the
        // subject alone.
        const std::optional<double> m = meter_(imaging::crop(imaging::multiplyCompositing(d, subject->mask), e));
        if (subject->coverage > 0.01 && m) {
            const double dm = *m / subject->coverage;
            if (dm > 0.001) {
                // Gain and bias form a ramp from 0 at 0.65 * dm to 1 at dm. For dm = 0.6 the gain
                // is 4.76 and the bias -1.86, so disparity 0.39 gives 0, 0.495 gives 0.5 and 0.6
                // gives 1. Anything nearer exceeds 1, which is why the result is clamped.
                const double g = 1 / (0.35 * dm);
                imaging::ColorMatrix matrix = imaging::ColorMatrix::gain(float(g));
                const float bias = float(1 - 1 / 0.35);
                matrix.bias = {bias, bias, bias, 0};
                const Image near = imaging::crop(imaging::colorClamp(imaging::colorMatrix(d, matrix)), e);
                const Image refinedNear = SceneMasks::guidedRefine(near, image, quality != MaskQuality::fast, {});
                // The maximum can only add to the subject's mask, so poor depth data never blurs
                // the subject more.
                mask = imaging::crop(imaging::maximumCompositing(mask, refinedNear), e);
            }
        }
    }
    // 4.-5.
    const double radius = SceneMasks::backgroundBlurRadius(longSide(e), *recipe.aperture);
    const Image blurred = SceneMasks::blurBackground(image, mask, radius);
    // 6. With the mask of step 2.
    if (const std::optional<StudioStage> params = StudioStage::presets(recipe.look)) {
        // Using the widened mask here would treat a near object, such as a table edge, as part of
        // the lit subject. If the relight yields nothing, the blurred picture still counts.
        if (std::optional<Image> lit = StudioStage::relight(*vision, blurred, quality, meter_, subject->mask,
                                                           relightStrength(recipe.strength), *params))
            return *lit;
    }
    return blurred;
}

Image VisionPortraitStages::lookPreview(const Image& image, const LookRecipe& recipe,
                                        const PortraitSubject* portrait) const {
    const std::optional<StudioStage> params = StudioStage::presets(recipe.look);
    // Past this line a missing aperture implies a preset, which the dereference of `params` in the
    // next branch relies on.
    if (!recipe.aperture && !params) return image;
    const std::shared_ptr<const VisionService> vision = visionFor(portrait);
    if (!recipe.aperture) {
        std::optional<Image> lit =
            StudioStage::apply(*vision, image, MaskQuality::fast, std::nullopt, *params, meter_, recipe.strength);
        return lit ? *lit : image;
    }
    // The preview passes no mattes and skips the disparity step, so near objects are blurred
    // unless the subject mask covers them.
    const std::optional<SceneMasks::SubjectMask> subject =
        SceneMasks::subjectMask(*vision, image, std::nullopt, std::nullopt, MaskQuality::fast, meter_);
    if (!subject) return image;
    const double radius = SceneMasks::backgroundBlurRadius(longSide(image.extent()), *recipe.aperture);
    const Image blurred = SceneMasks::blurBackground(image, subject->mask, radius);
    if (!params) return blurred;
    // Passing the blur's mask on makes the light follow the same subject outline. The strength
    // floor applies only on this path: 0.2 lights at 0.35 after a blur but at 0.2 without one.
    std::optional<Image> lit = StudioStage::apply(*vision, blurred, MaskQuality::fast, subject->mask, *params,
                                                  meter_, relightStrength(recipe.strength));
    return lit ? *lit : blurred;
}

}  // namespace quorvel
