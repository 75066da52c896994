#pragma once
// The crop section's recipe changes as pure functions. Every crop change starts from the
// recipe's box (the full frame when it has none) made valid, changes it, makes the result
// valid again, stores it and sets the print aspect back to native; a print aspect clears the
// crop. The section's own modified test and the print buttons' highlight read a recipe.
#include "model/FrameAspect.hpp"
#include "model/LookRecipe.hpp"

namespace quorvel {

struct CropEdits {
    // A quarter turn counter-clockwise, keeping the chosen part of the picture.
    static LookRecipe rotatedLeft(LookRecipe recipe);
    // A quarter turn clockwise.
    static LookRecipe rotatedRight(LookRecipe recipe);
    // Mirrored horizontally: the box moves to the mirrored place.
    static LookRecipe flippedHorizontally(LookRecipe recipe);
    // The straighten angle (limited to -45...45 by the final clamp).
    static LookRecipe setStraighten(LookRecipe recipe, double angle);
    // A print frame: no crop, that aspect.
    static LookRecipe setPrintAspect(LookRecipe recipe, FrameAspect aspect);
    // No crop, native aspect.
    static LookRecipe cropReset(LookRecipe recipe);
};

// Without a box: the aspect is not native. With one: the valid box is not the full frame (the
// aspect does not count).
bool cropSectionModified(const LookRecipe& recipe);

// The print button of `aspect` is lit: no crop box and that aspect.
bool printLit(const LookRecipe& recipe, FrameAspect aspect);

}  // namespace quorvel
