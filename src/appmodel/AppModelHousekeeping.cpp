// Library housekeeping of AppModel: keywords, removal, snapshots, taking over a finished
// import, the develop tools' order and saving the active recipe as a preset. Only the
// snapshot restore is undoable.
#include <algorithm>
#include <utility>

#include "appmodel/AppModel.hpp"
#include "appmodel/CatalogLookup.hpp"
#include "catalog/UneditedRecipe.hpp"
#include "import/ImportMessages.hpp"
#include "model/PresetStore.hpp"

namespace quorvel {

namespace {

std::string trimmed(const std::string& text) {
    constexpr const char* kSpace = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::unordered_set<Uuid> asSet(const std::vector<Uuid>& ids) { return {ids.begin(), ids.end()}; }

}  // namespace

void AppModel::addKeyword(const std::string& keyword) {
    const std::string text = trimmed(keyword);
    if (text.empty()) return;
    catalog_->addKeyword(asSet(targetIDs()), text);
}

void AppModel::removeFromLibrary(bool moveOriginalsToTrash) {
    const std::unordered_set<Uuid> removed = asSet(targetIDs());
    catalog_->removePhotos(removed, moveOriginalsToTrash);
    PhotoIDSet kept;
    for (const Uuid& id : selection_)
        if (!removed.contains(id)) kept.insert(id);
    setSelection(std::move(kept));
    if (activeID_ && removed.contains(*activeID_)) {
        const VisibleIDs& visible = visibleIDs();
        setActiveID(visible.ids.empty() ? std::nullopt : std::optional<Uuid>(visible.ids.front()));
    }
}

void AppModel::restoreSnapshot(const Uuid& snapshotID) {
    if (!activeID_) return;
    const CatalogPhoto* photo = findPhoto(*catalog_, *activeID_);
    if (!photo) return;
    const auto snapshot = std::find_if(photo->snapshots.begin(), photo->snapshots.end(),
                                       [&](const PhotoSnapshot& s) { return s.id == snapshotID; });
    if (snapshot == photo->snapshots.end()) return;
    const std::string name = snapshot->name;
    if (!(snapshot->recipe == photo->recipe)) {
        const Uuid id = *activeID_;
        const LookRecipe current = photo->recipe;
        catalog_->restoreSnapshot(snapshotID, id);
        // Recorded only when the catalog took the recipe (it refuses one it could not save).
        const CatalogPhoto* after = findPhoto(*catalog_, id);
        if (after && !(after->recipe == current)) {
            pushUndo(UndoChange{.values = UndoChange::Recipes{{id, current}}});
            thumbnails_->enqueue({id});
        }
    }
    setMessage("Restored \u201C" + name + "\u201D");
}

void AppModel::deleteSnapshot(const Uuid& snapshotID) {
    if (!activeID_ || !catalog_->index().contains(*activeID_)) return;
    catalog_->updatePhoto(*activeID_, [&snapshotID](CatalogPhoto& photo) {
        std::erase_if(photo.snapshots, [&](const PhotoSnapshot& s) { return s.id == snapshotID; });
    });
}

void AppModel::didImport(const std::vector<Uuid>& ids) {
    if (ids.empty()) return;
    setSource(LibrarySource::lastImport());
    setSelection({});
    setActiveID(ids.front());
    setWorkspace(Workspace::library);
    std::vector<Uuid> edited;
    for (const Uuid& id : ids)
        if (const CatalogPhoto* photo = findPhoto(*catalog_, id); photo && isEditedRecipe(photo->recipe))
            edited.push_back(id);
    thumbnails_->enqueue(edited);
    setMessage(importedPhotosMessage(static_cast<int>(ids.size())));
}

void AppModel::moveTool(EditTool tool, std::int64_t offset) {
    std::vector<std::size_t> docked;  // positions in the full order
    for (std::size_t i = 0; i < toolOrder_.size(); ++i)
        if (!undocked_.contains(toolOrder_[i])) docked.push_back(i);
    const auto it = std::find_if(docked.begin(), docked.end(), [&](std::size_t i) { return toolOrder_[i] == tool; });
    if (it == docked.end()) return;
    const auto from = static_cast<std::int64_t>(it - docked.begin());
    if (offset < -from || offset >= static_cast<std::int64_t>(docked.size()) - from) return;
    EditToolList order = toolOrder_;
    std::swap(order[docked[static_cast<std::size_t>(from)]], order[docked[static_cast<std::size_t>(from + offset)]]);
    setToolOrder(std::move(order));
}

void AppModel::saveActiveRecipeAsPreset(const std::string& name) {
    if (!activeID_) return;
    if (const CatalogPhoto* photo = findPhoto(*catalog_, *activeID_)) {
        const LookRecipe recipe = photo->recipe;
        presets_->add(name, recipe);
    }
}

}  // namespace quorvel
