#pragma once
// Copied settings (AppModel's clipboard), and the recipe rules that copying, syncing and
// applying a preset share.
#include <optional>
#include <set>

#include "model/LookRecipe.hpp"
#include "model/SyncGroup.hpp"

namespace quorvel {

struct UserPreset;

// Copied settings: a recipe and the groups of it that a paste applies.
struct RecipeClipboard {
    LookRecipe recipe;
    std::set<SyncGroup> groups;
    bool operator==(const RecipeClipboard&) const = default;
};
using OptionalRecipeClipboard = std::optional<RecipeClipboard>;

// The set of groups whose copy from `to` into `from` changes `from`; empty when the recipes
// agree in every group, even if they differ in fields no group carries (heal spots, version).
SyncGroupSet changedSyncGroups(const LookRecipe& from, const LookRecipe& to);

// The recipe with look, strength, exposure and the whole adjustments (masks included) taken
// from the preset; aspect, flash, gel, aperture, crop, version and heal spots kept.
LookRecipe recipeApplying(const LookRecipe& recipe, const UserPreset& preset);

}  // namespace quorvel
