// Recipe edit transactions of AppModel: a gesture's values become one undo step and one
// thumbnail request at its end; with auto sync the groups an edit changed reach the other
// targets. Whether anything changed is read from the catalog after the write, since the
// catalog silently refuses recipes it could not save.
#include <utility>

#include "appmodel/AppModel.hpp"
#include "appmodel/CatalogLookup.hpp"
#include "catalog/UneditedRecipe.hpp"

namespace quorvel {

SyncGroupSet changedSyncGroups(const LookRecipe& from, const LookRecipe& to) {
    SyncGroupSet changed;
    for (const SyncGroup group : kAllSyncGroups)
        if (!(applyingGroups(from, {group}, to) == from)) changed.insert(group);
    return changed;
}

LookRecipe RecipeBinding::get() const {
    if (const auto model = model_.lock()) {
        const AppModel& m = **model;
        if (m.activeID())
            if (const CatalogPhoto* photo = findPhoto(m.catalog(), *m.activeID())) return photo->recipe;
    }
    return uneditedLookRecipe();
}

void RecipeBinding::set(const LookRecipe& recipe) const {
    if (const auto model = model_.lock()) (*model)->setRecipe(recipe);
}

void AppModel::beginRecipeEdit() {
    if (pendingUndo_) return;
    editState_->setInteracting(true);
    std::vector<std::pair<Uuid, LookRecipe>> start;
    for (const Uuid& id : recipeEditTargets())
        if (const CatalogPhoto* photo = findPhoto(*catalog_, id)) start.emplace_back(id, photo->recipe);
    pendingUndo_ = std::move(start);
}

void AppModel::setRecipe(const LookRecipe& recipe) {
    if (!activeID_) return;
    const CatalogPhoto* active = findPhoto(*catalog_, *activeID_);
    if (!active || active->recipe == recipe) return;
    const bool opened = !pendingUndo_;
    if (opened) beginRecipeEdit();

    RecipeMap changes{{*activeID_, recipe}};
    if (autoSync_) {
        const SyncGroupSet groups = changedSyncGroups(active->recipe, recipe);
        for (const Uuid& id : recipeEditTargets()) {
            if (id == *activeID_) continue;
            if (const CatalogPhoto* photo = findPhoto(*catalog_, id))
                changes.emplace(id, applyingGroups(photo->recipe, groups, recipe));
        }
    }
    catalog_->setRecipes(changes);
    if (opened) commitRecipeEdit();
}

std::optional<UndoStepID> AppModel::commitRecipeEdit() {
    if (!pendingUndo_) return std::nullopt;
    const auto start = std::exchange(pendingUndo_, std::nullopt).value();
    editState_->setInteracting(false);

    bool changed = false;
    for (const auto& [id, recipe] : start) {
        const CatalogPhoto* photo = findPhoto(*catalog_, id);
        if (!photo || !(photo->recipe == recipe)) {
            changed = true;
            break;
        }
    }
    if (!changed) return std::nullopt;

    UndoChange step;
    step.values = UndoChange::Recipes(start.begin(), start.end());
    const UndoStepID id = pushUndo(std::move(step));
    std::vector<Uuid> render;
    render.reserve(start.size());
    for (const auto& entry : start)
        if (!(workspace_ == Workspace::edit && activeID_ && entry.first == *activeID_)) render.push_back(entry.first);
    if (!render.empty()) thumbnails_->enqueue(render);
    return id;
}

void AppModel::revertLastAIEdit() {
    if (!editState_->lastAIUndoAvailable() || undoStack_.empty()) return;
    // Only the AI edit's own step, never a user step recorded around it.
    const std::optional<UndoStepID> step = std::exchange(lastAIStep_, std::nullopt);
    const bool undone = step && undoStep(*step);
    editState_->setLastAIUndoAvailable(false);
    if (undone) editState_->setAiNote("Reverted AI edit");
}

}  // namespace quorvel
