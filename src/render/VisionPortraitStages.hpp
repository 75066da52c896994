#pragma once
// The develop pipeline's portrait steps on a VisionService: the studio stage of a studio look
// without aperture, the depth-of-field sequence of a recipe with an aperture, and the same two
// at fast quality for the look previews. Full-size renders work at accurate quality, previews
// with a long edge at balanced. Coverage is metered with LookRenderer::areaAverage. Given a
// portrait subject, every step sees that photo's one face decision (FaceDecisions), so all
// render sizes agree on who is in the picture.
// Stateless besides the shared service; safe on any number of render threads at once.
#include "platform/vision/VisionService.hpp"
#include "render/FaceDecisions.hpp"
#include "render/LookRenderer.hpp"
#include "render/SceneMasks.hpp"

#include <memory>

namespace quorvel {

class VisionPortraitStages final : public PortraitStages {
public:
    // `vision` is never null (LookRenderer::makeProduction stands in a blind one). The face
    // decisions may be shared with the local masks; none: the stages keep their own.
    explicit VisionPortraitStages(std::shared_ptr<const VisionService> vision,
                                  std::shared_ptr<const FaceDecisions> decisions = nullptr);

    std::optional<Image> studio(const Image& image, PhotoLook look, double strength, bool accurate,
                                const PortraitSubject* subject = nullptr) const override;
    // 1. the mattes as given; 2. the subject mask (none: the image unchanged); 3. with a
    // disparity matte, everything at least as near as the subject's mean disparity joins the
    // mask (nothing at 0.65 of it and below); 4.-5. the background blurred by
    // SceneMasks::backgroundBlurRadius; 6. a studio look relights the result with the mask of
    // step 2 at max(strength, 0.35).
    Image depthOfField(const Image& image, const LookRecipe& recipe, const DepthMattes& mattes, bool accurate,
                       const PortraitSubject* subject = nullptr) const override;
    Image lookPreview(const Image& image, const LookRecipe& recipe,
                      const PortraitSubject* subject = nullptr) const override;
    void purge() const override { decisions_->purge(); }

    const VisionService& vision() const { return *vision_; }
    const FaceDecisions& decisions() const { return *decisions_; }

private:
    // The service the steps see for `subject`: its photo's decided faces, else the plain one.
    std::shared_ptr<const VisionService> visionFor(const PortraitSubject* subject) const;

    std::shared_ptr<const VisionService> vision_;
    std::shared_ptr<const FaceDecisions> decisions_;
    SceneMasks::CoverageMeter meter_;
};

}  // namespace quorvel
