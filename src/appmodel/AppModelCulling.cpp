// Culling commands of AppModel: rating, flag and colour label on the targets, one catalog
// write and one undo step for exactly the photos that change, and the editor's move past a
// rejected photo.
#include <algorithm>
#include <optional>
#include <utility>

#include "appmodel/AppModel.hpp"
#include "appmodel/CatalogLookup.hpp"

namespace quorvel {

namespace {

template <class Map>
std::unordered_set<Uuid> keySet(const Map& map) {
    std::unordered_set<Uuid> ids;
    for (const auto& entry : map) ids.insert(entry.first);
    return ids;
}

}  // namespace

void AppModel::setRating(int rating) {
    rating = std::clamp(rating, 0, 5);
    UndoChange::Ratings old;
    for (const Uuid& id : targetIDs())
        if (const CatalogPhoto* photo = findPhoto(*catalog_, id); photo && photo->rating != rating)
            old.emplace(id, photo->rating);
    if (old.empty()) return;
    catalog_->setRating(keySet(old), rating);
    pushUndo(UndoChange{.values = std::move(old)});
}

void AppModel::setColorLabel(ColorLabel label) {
    UndoChange::ColorLabels old;
    for (const Uuid& id : targetIDs())
        if (const CatalogPhoto* photo = findPhoto(*catalog_, id); photo && photo->colorLabel != label)
            old.emplace(id, photo->colorLabel);
    if (old.empty()) return;
    catalog_->setColorLabel(keySet(old), label);
    pushUndo(UndoChange{.values = std::move(old)});
}

void AppModel::setFlag(PhotoFlag flag) {
    const bool advances =
        flag == PhotoFlag::reject && source_.kind() != LibrarySource::Kind::rejected && workspace_ == Workspace::edit;
    const std::optional<Uuid> activeBefore = activeID_;

    UndoChange::Culling old;
    for (const Uuid& id : targetIDs())
        if (const CatalogPhoto* photo = findPhoto(*catalog_, id); photo && photo->flag != flag)
            old.emplace(id, PhotoCullingState{.flag = photo->flag, .score = photo->cullingScore.toOptional(), .rating = 0});
    if (!old.empty()) {
        catalog_->setFlag(keySet(old), flag);
        pushUndo(UndoChange{.values = std::move(old)});
    }
    if (!advances) return;
    // A rejected photo that dropped out of the list has already handed the activity to the
    // photo that followed it (the one before at the end); the editor shows that one alone.
    if (activeID_ != activeBefore) {
        if (activeID_) activateAlone(*activeID_);
        return;
    }
    moveActive(1, false);
}

void AppModel::activateAlone(const Uuid& id) {
    select(id);
    if (editState_->canvasTool() == ActiveEditCanvasTool::crop) editState_->setCanvasTool(ActiveEditCanvasTool::none);
}

}  // namespace quorvel
