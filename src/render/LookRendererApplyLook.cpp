// LookRenderer: the look previews of the look picker.
#include "model/LookAdjustments.hpp"
#include "platform/codecs/ImageProperties.hpp"
#include "platform/imaging/Color.hpp"
#include "platform/imaging/Geometry.hpp"
#include "render/AdjustLUT.hpp"
#include "render/CropGeometry.hpp"
#include "render/LookRenderer.hpp"
#include "render/RenderEffects.hpp"
#include "render/RenderErrors.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel {

Image LookRenderer::applyLook(const Image& input, const LookRecipe& recipe, double edge,
                              const PortraitSubject* subject) const {
    // 1.
    if (recipe.version != LookRecipe::currentVersion || input.isEmpty()) return input;
    // The call is made only for its check: the returned size is dropped, and a RenderError means
    // the extent is unusable.
    try {
        validatedPixelSize(input.extent());
    } catch (const RenderError&) {
        return input;
    }
    Image image = input;
    // 2.-3. An edge below one pixel could never be reached by halving.
    if (std::isfinite(edge) && edge >= 1) {
        // Captures image by reference, so each pass measures the halved result. With edge 256 and
        // a long side of 2000, the loop gives 1000, then 500, and the last scale is 256 / 500 =
        // 0.512.
        auto side = [&] { return double(std::max(image.width(), image.height())); };
        while (side() > 2 * edge) image = imaging::scale(image, 0.5, imaging::ScaleQuality::linear);
        const double scale = edge / side();
        // An image already at or below the edge gives a scale of 1 or more and is never enlarged.
        if (scale < 1) image = imaging::scale(image, scale, imaging::ScaleQuality::lanczos);
    }
    // 4.
    const Image portrait = portraitStages->lookPreview(image, recipe, subject);
    // The portrait result stays separate as the fallback, so a failure below also discards
    // exposure and built-in adjustments.
    image = portrait;
    // 5. A look preview has no file to read properties from.
    const double ev = std::isfinite(recipe.exposure) ? std::clamp(recipe.exposure, -2.0, 2.0) : 0.0;
    const ImageProperties properties;
    if (ev != 0) {
        image = imaging::exposureAdjust(image, ev);
        if (image.isEmpty()) return portrait;
    }
    // 6.
    const bool adjusted = recipe.adjustments && !recipe.adjustments->isDefault();
    if (adjusted) image = AdjustLUT::builtinStages(image, *recipe.adjustments, false, properties);
    // 7.
    try {
        // No LookStageInput is passed, so this result is not kept for later renders.
        image = lookStage(image, recipe, LookInputSource::processed, true);
    } catch (const RenderError&) {
        return portrait;
    }
    // 8.-9.
    if (adjusted) image = AdjustLUT::apply(image, *recipe.adjustments, true);
    // Texture comes last, so the adjustment cube does not recolour the glow and grain.
    return RenderEffects::filmTexture(image, recipe.filmTexture(), true);
}

}  // namespace quorvel
