/*
 * Holds the baseline recipe in a function-local static and returns a reference to that one object.
 */
#include "catalog/UneditedRecipe.hpp"

namespace quorvel {

const LookRecipe& uneditedLookRecipe() {
    static const LookRecipe unedited = [] {
        LookRecipe r;
        // Set explicitly, so these seven values don't follow changes to the defaults of
        // `LookRecipe`.
        r.look = PhotoLook::natural;
        r.strength = 0;
        r.exposure = 0;
        r.aspect = FrameAspect::native;
        r.flash = FlashMode::off;
        r.gel = FlashGel::cto;
        r.version = LookRecipe::currentVersion;
        return r;
    }();
    return unedited;
}

}  // namespace quorvel
