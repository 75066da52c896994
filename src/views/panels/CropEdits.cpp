/*
 * Computes new recipes for crop gestures without touching any model: each function takes a recipe
 * by value and returns the changed copy. Box edits run from startBox through storing, so both ends
 * are clamped. Positions and sizes are fractions of the frame, which is why mirrored edges are
 * computed as 1 minus the far edge.
 */
#include "views/panels/CropEdits.hpp"

#include <utility>

namespace quorvel {

namespace {

// The box a change starts from: the recipe's, or the full frame, made valid.
CropBox startBox(const LookRecipe& recipe) { return recipe.crop.value_or(CropBox::identity()).clamped(); }

LookRecipe storing(LookRecipe recipe, const CropBox& box) {
    recipe.crop = box.clamped();
    recipe.aspect = FrameAspect::native;
    return recipe;
}

}  // namespace

// With quarterTurns 0, x 0.1, y 0.2, width 0.3 and height 0.4 become x 0.2, y 0.6, width 0.4 and
// height 0.3. Adding 3 steps back one turn without a negative remainder, so 0 becomes 3.
LookRecipe CropEdits::rotatedLeft(LookRecipe recipe) {
    const CropBox c = startBox(recipe);
    CropBox r = c;
    r.x = c.y;
    r.y = 1 - (c.x + c.width);
    r.width = c.height;
    r.height = c.width;
    r.quarterTurns = (c.quarterTurns + 3) % 4;
    return storing(std::move(recipe), r);
}

// The inverse of rotatedLeft: applied to its example result, it gives the first box and
// quarterTurns 0 again.
LookRecipe CropEdits::rotatedRight(LookRecipe recipe) {
    const CropBox c = startBox(recipe);
    CropBox r = c;
    r.x = 1 - (c.y + c.height);
    r.y = c.x;
    r.width = c.height;
    r.height = c.width;
    r.quarterTurns = (c.quarterTurns + 1) % 4;
    return storing(std::move(recipe), r);
}

LookRecipe CropEdits::flippedHorizontally(LookRecipe recipe) {
    CropBox r = startBox(recipe);
    // x 0.1 with width 0.3 moves to 0.6.
    r.x = 1 - (r.x + r.width);
    r.flipped = !r.flipped;
    return storing(std::move(recipe), r);
}

LookRecipe CropEdits::setStraighten(LookRecipe recipe, double angle) {
    CropBox r = startBox(recipe);
    r.angle = angle;
    return storing(std::move(recipe), r);
}

LookRecipe CropEdits::setPrintAspect(LookRecipe recipe, FrameAspect aspect) {
    recipe.crop.reset();
    recipe.aspect = aspect;
    return recipe;
}

LookRecipe CropEdits::cropReset(LookRecipe recipe) { return setPrintAspect(std::move(recipe), FrameAspect::native); }

bool cropSectionModified(const LookRecipe& recipe) {
    if (!recipe.crop) return recipe.aspect != FrameAspect::native;
    // A stored box equal to the full frame counts as unmodified.
    return !(recipe.crop->clamped() == CropBox::identity());
}

bool printLit(const LookRecipe& recipe, FrameAspect aspect) { return !recipe.crop && recipe.aspect == aspect; }

}  // namespace quorvel
