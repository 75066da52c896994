/*
 * Turns the chosen look into a starting recipe and hashes it for use as a key. Both methods branch
 * on kind(), which is the index of the payload variant, so the order of Kind and of the variant's
 * types must stay the same.
 */
#include "import/ImportLook.hpp"

#include "catalog/UneditedRecipe.hpp"
#include "model/ProfessionalPreset.hpp"

#include <string_view>

namespace quorvel {

LookRecipe ImportLook::baseRecipe(std::span<const UserPreset> userPresets) const {
    LookRecipe recipe = uneditedLookRecipe();
    switch (kind()) {
    case Kind::natural:
        break;
    case Kind::professional:
        // An unknown id gives null, and the unedited recipe stands.
        if (const ProfessionalPreset* preset = ProfessionalPreset::preset(professionalID()))
            recipe = preset->apply(recipe);
        break;
    case Kind::film:
        // Only look and strength change; the other fields stay unedited.
        recipe.look = filmLook();
        recipe.strength = defaultStrength(filmLook());
        break;
    case Kind::preset:
        // The first preset with the id wins; without a match the recipe stays unedited.
        for (const UserPreset& preset : userPresets) {
            if (preset.id != presetID()) continue;
            recipe.look = preset.look;
            recipe.strength = preset.strength;
            recipe.exposure = preset.exposure;
            recipe.adjustments = preset.adjustments;
            break;
        }
        break;
    }
    return recipe;
}

std::size_t ImportLook::hash() const {
    // The case first, then the payload (a film look by its raw value).
    std::size_t h = std::hash<std::size_t>{}(payload_.index());
    std::size_t p = 0;
    switch (kind()) {
    case Kind::natural:
        break;
    case Kind::professional:
        p = std::hash<std::string>{}(professionalID());
        break;
    case Kind::film:
        p = std::hash<std::string_view>{}(rawValue(filmLook()));
        break;
    case Kind::preset:
        p = std::hash<Uuid>{}(presetID());
        break;
    }
    // Mixing in the case's hash helps keep equal payload hashes of different cases apart.
    return h ^ (p + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2));
}

}  // namespace quorvel
