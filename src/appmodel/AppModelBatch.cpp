// Batch recipe operations of AppModel and the settings clipboard: each operation keeps only
// the photos whose recipe really changes, writes them in one call, records one undo step and
// asks for their thumbnails once.
#include <utility>

#include "appmodel/AppModel.hpp"
#include "appmodel/CatalogLookup.hpp"
#include "catalog/UneditedRecipe.hpp"
#include "model/ProfessionalPreset.hpp"
#include "model/UserPreset.hpp"

namespace quorvel {

// The result starts as a copy of the photo's recipe, so whatever the preset does not carry, flash
// and gel included, stays the photo's own.
LookRecipe recipeApplying(const LookRecipe& recipe, const UserPreset& preset) {
    LookRecipe out = recipe;
    out.look = preset.look;
    out.strength = preset.strength;
    out.exposure = preset.exposure;
    out.adjustments = preset.adjustments;
    return out;
}

// Works in two passes: it first collects the changes without writing, then writes them together
// and reads the catalog back. The transform runs before this returns, so callers may capture their
// arguments by reference.
void AppModel::updateRecipes(const std::vector<Uuid>& ids,
                             const std::function<LookRecipe(const LookRecipe&)>& transform) {
    if (ids.empty()) return;
    std::vector<Uuid> order;
    UndoChange::Recipes old;
    RecipeMap next;
    for (const Uuid& id : ids) {
        const CatalogPhoto* photo = findPhoto(*catalog_, id);
        // A repeated id that already has a change is skipped; otherwise it would stand twice in
        // the order and in the thumbnail request.
        if (!photo || old.contains(id)) continue;
        LookRecipe candidate = transform(photo->recipe);
        // Five photos of which two already have the wanted recipe lead to three writes, and undo
        // touches those three alone.
        if (candidate == photo->recipe) continue;
        order.push_back(id);
        old.emplace(id, photo->recipe);
        next.emplace(id, std::move(candidate));
    }
    if (next.empty()) return;
    catalog_->setRecipes(next);
    // The catalog refuses recipes it could not save (a number that is not finite) without a
    // word: only the photos that now hold their new recipe were changed.
    std::vector<Uuid> written;
    for (const Uuid& id : order) {
        const CatalogPhoto* photo = findPhoto(*catalog_, id);
        // The photo is looked up again because the write came in between. With three changes and
        // one refused, both the undo step and the thumbnail request end up with two photos.
        if (photo && photo->recipe == next.at(id)) written.push_back(id);
        else old.erase(id);
    }
    if (written.empty()) return;
    pushUndo(UndoChange{.values = std::move(old)});
    thumbnails_->enqueue(written);
}

void AppModel::pasteSettings(const RecipeClipboard& clipboard, const std::vector<Uuid>& ids) {
    applySyncGroups(clipboard.groups, clipboard.recipe, ids);
}

void AppModel::resetRecipes(const std::vector<Uuid>& ids) {
    updateRecipes(ids, [](const LookRecipe& current) {
        // Flash and gel survive a reset, so a photo that differs from the unedited recipe in these
        // alone counts as unchanged.
        LookRecipe reset = uneditedLookRecipe();
        reset.flash = current.flash;
        reset.gel = current.gel;
        return reset;
    });
}

void AppModel::applyLookToPhotos(PhotoLook look, const std::vector<Uuid>& ids) {
    updateRecipes(ids, [look](const LookRecipe& current) {
        LookRecipe out = current;
        out.look = look;
        // A new look brings its own default strength; the strength set for the previous look is
        // not kept.
        out.strength = defaultStrength(look);
        return out;
    });
}

void AppModel::applySyncGroups(const SyncGroupSet& groups, const LookRecipe& source, const std::vector<Uuid>& ids) {
    updateRecipes(ids, [&](const LookRecipe& current) { return applyingGroups(current, groups, source); });
}

void AppModel::applyProfessionalPreset(const ProfessionalPreset& preset, const std::vector<Uuid>& ids) {
    updateRecipes(ids, [&preset](const LookRecipe& current) { return preset.apply(current); });
}

// Takes finished recipes and, unlike updateRecipes, compares nothing: each id in the map is
// written and queued for a thumbnail. The old recipes have to be read before setRecipes replaces
// them.
void AppModel::applyRecipes(const RecipeMap& recipes) {
    if (recipes.empty()) return;
    UndoChange::Recipes old;
    std::vector<Uuid> ids;
    ids.reserve(recipes.size());
    for (const auto& [id, recipe] : recipes) {
        ids.push_back(id);
        if (const CatalogPhoto* photo = findPhoto(*catalog_, id)) old.emplace(id, photo->recipe);
    }
    pushUndo(UndoChange{.values = std::move(old)});
    catalog_->setRecipes(recipes);
    thumbnails_->enqueue(ids);
}

// No list means the active photo, through setRecipe, where auto sync can carry the change to the
// other targets. An empty list is still a list and changes nothing.
void AppModel::applyLook(PhotoLook look, const std::optional<std::vector<Uuid>>& ids) {
    if (ids) {
        applyLookToPhotos(look, *ids);
        return;
    }
    if (!activeID_) return;
    const CatalogPhoto* photo = findPhoto(*catalog_, *activeID_);
    if (!photo) return;
    LookRecipe recipe = photo->recipe;
    recipe.look = look;
    recipe.strength = defaultStrength(look);
    setRecipe(recipe);
}

void AppModel::applyPreset(const UserPreset& preset, const std::optional<std::vector<Uuid>>& ids) {
    if (ids) {
        // As in applyLook, a given list takes the batch path and skips auto sync.
        updateRecipes(*ids, [&preset](const LookRecipe& current) { return recipeApplying(current, preset); });
        return;
    }
    if (!activeID_) return;
    if (const CatalogPhoto* photo = findPhoto(*catalog_, *activeID_)) setRecipe(recipeApplying(photo->recipe, preset));
}

void AppModel::copySettings(const SyncGroupSet& groups) {
    if (!activeID_) return;
    const CatalogPhoto* photo = findPhoto(*catalog_, *activeID_);
    if (!photo) return;
    const LookRecipe recipe = photo->recipe;
    // The whole recipe goes onto the clipboard; the groups select from it only when pasteSettings
    // runs.
    setClipboard(RecipeClipboard{recipe, groups});
    setMessage("Copied " + settingsSummary(recipe, groups));
}

void AppModel::syncSettings(const SyncGroupSet& groups) {
    if (!activeID_) return;
    const CatalogPhoto* photo = findPhoto(*catalog_, *activeID_);
    if (!photo) return;
    // A copy, so the source stays the same while the batch write changes the catalog.
    const LookRecipe source = photo->recipe;
    std::vector<Uuid> others;
    for (const Uuid& id : targetIDs())
        if (id != *activeID_) others.push_back(id);
    applySyncGroups(groups, source, others);
}

}  // namespace quorvel
