/*
 * Takes the mask list out of a recipe as a copy and puts a changed copy back, so callers edit
 * plain values and pass the resulting recipe on themselves.
 */
#include "views/editor/MaskList.hpp"

#include <algorithm>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"

namespace quorvel::MaskList {

std::vector<UserMask> masks(const LookRecipe& recipe) {
    const auto& list = recipe.resolvedAdjustments().masks;
    return list ? *list : std::vector<UserMask>{};
}

LookRecipe storing(LookRecipe recipe, std::vector<UserMask> masks, Store how) {
    LookAdjustments adjustments = recipe.resolvedAdjustments();
    // An edit that ends with no masks still stores a present, empty list; only a deletion resets
    // the field.
    if (how == Store::deletion && masks.empty()) adjustments.masks.reset();
    else adjustments.masks = std::move(masks);
    setResolvedAdjustments(recipe, std::move(adjustments));
    return recipe;
}

const UserMask* find(const std::vector<UserMask>& masks, const std::optional<Uuid>& id) {
    if (!id) return nullptr;
    const auto it = std::find_if(masks.begin(), masks.end(), [&](const UserMask& m) { return m.id == *id; });
    // The pointer aims into the caller's vector, so it lasts only until that vector reallocates or
    // goes away.
    return it == masks.end() ? nullptr : &*it;
}

UserMask* find(std::vector<UserMask>& masks, const std::optional<Uuid>& id) {
    return const_cast<UserMask*>(find(static_cast<const std::vector<UserMask>&>(masks), id));
}

std::optional<LookRecipe> activeRecipe(const AppModel& model) {
    const auto photo = model.catalog().photo(model.activeID());
    if (!photo) return std::nullopt;
    return photo->recipe;
}

}  // namespace quorvel::MaskList
