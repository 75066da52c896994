/*
 * Turns the editor state and the canvas size into values that say what to render, so a caller can
 * compare keys to tell whether the picture changed. renderKey combines the recipe, the edge and
 * the full-size choice; beforeKey describes the unedited side, and beforeRecipe turns that key
 * back into a recipe. previewRequest stamps a render key with its revision and deadline, and
 * settlingDraftKey may put a quick draft ahead of a settled render. The functions keep no state
 * between calls.
 */
#include "views/editor/RenderKeys.hpp"

#include <algorithm>
#include <cmath>

#include "catalog/UneditedRecipe.hpp"

namespace quorvel::CanvasKeys {

namespace {

double sane(double value) { return std::isfinite(value) && value > 0 ? value : 0; }

}  // namespace

double targetEdge(double width, double height, double scale) {
    // 1000 x 700 at scale 2 gives 2000, which is 7.8 steps of 256 and so rounds up to 2048.
    // Resizes within one step leave the edge, and with it the key, unchanged.
    const double longSide = std::max(sane(width), sane(height)) * sane(scale);
    const double rounded = std::ceil(longSide / kEdgeStep) * kEdgeStep;
    return std::min(std::max(rounded, kMinimumEdge), kMaximumEdge);
}

double renderEdge(double target, bool interacting) { return interacting ? std::min(target, kInteractiveEdge) : target; }

bool showsOriginal(const CanvasEditInputs& inputs) {
    return inputs.canvasTool != ActiveEditCanvasTool::crop &&
           (inputs.holdBefore || inputs.beforeAfterMode == BeforeAfterMode::toggle);
}

LookRecipe recipeToRender(const LookRecipe& photoRecipe, const CanvasEditInputs& inputs) {
    if (showsOriginal(inputs)) return uneditedLookRecipe();
    LookRecipe recipe = photoRecipe;
    if (inputs.canvasTool == ActiveEditCanvasTool::crop) {
        CropBox frame = CropBox::identity();
        if (photoRecipe.crop) {
            frame.angle = photoRecipe.crop->angle;
            frame.quarterTurns = photoRecipe.crop->quarterTurns;
            frame.flipped = photoRecipe.crop->flipped;
        }
        recipe.aspect = FrameAspect::native;
        recipe.crop = frame;
    }
    return recipe;
}

bool wantsFull(const CanvasEditInputs& inputs) {
    // Interacting is not looked at here, so a key can be full and interactive at once;
    // settlingDraftKey turns away such a previous key.
    return !inputs.zoomToFit && inputs.zoomScale >= 1.0 && inputs.canvasTool != ActiveEditCanvasTool::crop &&
           !showsOriginal(inputs) && inputs.beforeAfterMode != BeforeAfterMode::sideBySide;
}

RenderKey renderKey(const Uuid& id, const LookRecipe& photoRecipe, const CanvasEditInputs& inputs, double width,
                    double height, double scale) {
    return RenderKey{id, recipeToRender(photoRecipe, inputs),
                     renderEdge(targetEdge(width, height, scale), inputs.interacting), wantsFull(inputs),
                     inputs.interacting};
}

BeforeKey beforeKey(const Uuid& id, const LookRecipe& recipe, const CanvasEditInputs& inputs, double width,
                    double height, double scale) {
    const BeforeAfterMode mode =
        inputs.canvasTool == ActiveEditCanvasTool::crop ? BeforeAfterMode::off : inputs.beforeAfterMode;
    return BeforeKey{id, mode, targetEdge(width, height, scale), recipe.crop.toOptional(), recipe.aspect};
}

LookRecipe beforeRecipe(const BeforeKey& key) {
    LookRecipe recipe = uneditedLookRecipe();
    recipe.crop = key.crop;
    recipe.aspect = key.aspect;
    return recipe;
}

PreviewRequest previewRequest(const RenderKey& key, std::uint64_t revision, double issuedAt) {
    return PreviewRequest{key.id,
                          revision,
                          key.edge,
                          key.full ? kFullDeadline : kDraftDeadline,
                          key.full ? PreviewThermalPolicy::fixed : PreviewThermalPolicy::reduceWhenHot,
                          issuedAt};
}

bool beforeDraftCovers(int draftLongSide, double edge) {
    // For an edge of 2048 the limit is 1536: a draft 1536 long is kept, one of 1535 is not.
    return static_cast<double>(draftLongSide) >= std::floor(0.75 * edge);
}

std::optional<RenderKey> settlingDraftKey(const std::optional<RenderKey>& previous, const RenderKey& next,
                                          CaptureFormat format) {
    if (!previous || !previous->interactive || previous->full || previous->id != next.id) return std::nullopt;
    if (next.interactive || next.full || format == CaptureFormat::processed) return std::nullopt;
    RenderKey first = next;
    first.interactive = true;
    // After a drag drawn at 1280, a settled edge of 2048 gives 1280; if the canvas shrank to 768
    // meanwhile, the draft takes 768, so it is never larger than the render it precedes.
    first.edge = std::min(previous->edge, next.edge);
    return first;
}

}  // namespace quorvel::CanvasKeys
