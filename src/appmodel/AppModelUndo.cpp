// Undo and redo of AppModel: one history for the window, steps moved between the two stacks
// as their inverses, each applied through the catalog's batch setters in one call.
#include <type_traits>
#include <utility>

#include "appmodel/AppModel.hpp"
#include "appmodel/CatalogLookup.hpp"

namespace quorvel {

namespace {

// Keeps undo and redo as two stacks of steps, each holding the values to write back. pushUndo
// records a new step and clears the redo stack; undo and redo share performUndo, which takes the
// last step off one stack, applies it and puts its inverse on the other. The inverse is read from
// the catalog before the write, so the order inside apply matters. Both routes end in
// updateUndoAvailability, which signals only what changed.
template <class Map>
std::vector<Uuid> keysOf(const Map& map) {
    std::vector<Uuid> ids;
    ids.reserve(map.size());
    for (const auto& entry : map) ids.push_back(entry.first);
    return ids;
}

}  // namespace

UndoStepID AppModel::pushUndo(UndoChange change) {
    change.id = ++lastUndoStepID_;
    const UndoStepID id = change.id;
    undoStack_.push_back(std::move(change));
    if (undoStack_.size() > kMaxUndoSteps)
        undoStack_.erase(undoStack_.begin(), undoStack_.begin() + static_cast<std::ptrdiff_t>(undoStack_.size() - kMaxUndoSteps));
    // A second limit, on the entries of all steps together. If it were 100, steps of 60, 50 and 30
    // entries would make 140, and dropping the oldest would leave 80.
    std::size_t total = 0;
    for (const UndoChange& step : undoStack_) total += step.size();
    // The newest step always stays, however large.
    std::size_t dropped = 0;
    while (total > kMaxUndoEntries && undoStack_.size() - dropped >= 2) total -= undoStack_[dropped++].size();
    undoStack_.erase(undoStack_.begin(), undoStack_.begin() + static_cast<std::ptrdiff_t>(dropped));
    redoStack_.clear();
    // Cleared by each push, so a caller that wants it set has to do so afterwards.
    editState_->setLastAIUndoAvailable(false);
    updateUndoAvailability();
    return id;
}

void AppModel::undo() { performUndo(undoStack_, redoStack_); }
void AppModel::redo() { performUndo(redoStack_, undoStack_); }

// Undoes the step only while it is the newest one, so later changes are not undone in its place.
bool AppModel::undoStep(UndoStepID id) {
    if (undoStack_.empty() || undoStack_.back().id != id) return false;
    undo();
    return true;
}

void AppModel::performUndo(std::vector<UndoChange>& from, std::vector<UndoChange>& to) {
    if (from.empty()) return;
    UndoChange step = std::move(from.back());
    from.pop_back();
    editState_->setLastAIUndoAvailable(false);
    to.push_back(apply(step));
    updateUndoAvailability();
}

UndoChange AppModel::apply(const UndoChange& change) {
    UndoChange inverse;
    // The id travels with the step, so after an undo and a redo undoStep still recognises it.
    inverse.id = change.id;
    // First the values the step overwrites, then the write itself.
    auto collect = [&](const auto& values, auto current) {
        // The same map type as the input, so the inverse takes the same branch when it is applied.
        // Photos no longer in the catalog get no entry.
        std::decay_t<decltype(values)> old;
        for (const auto& entry : values)
            if (const CatalogPhoto* photo = findPhoto(*catalog_, entry.first)) old.emplace(entry.first, current(*photo));
        return old;
    };
    std::visit(
        [&](const auto& values) {
            using Map = std::decay_t<decltype(values)>;
            if constexpr (std::is_same_v<Map, UndoChange::Recipes>) {
                inverse.values = collect(values, [](const CatalogPhoto& p) { return p.recipe; });
                catalog_->setRecipes(values);
                // Of the four kinds of change, only recipes queue new thumbnails.
                if (!values.empty()) thumbnails_->enqueue(keysOf(values));
            } else if constexpr (std::is_same_v<Map, UndoChange::Culling>) {
                inverse.values = collect(values, [](const CatalogPhoto& p) {
                    return PhotoCullingState{.flag = p.flag, .score = p.cullingScore.toOptional(), .rating = 0};
                });
                catalog_->setCullingResults(values);
            } else if constexpr (std::is_same_v<Map, UndoChange::Ratings>) {
                inverse.values = collect(values, [](const CatalogPhoto& p) { return p.rating; });
                catalog_->setRatings(values);
            } else {
                inverse.values = collect(values, [](const CatalogPhoto& p) { return p.colorLabel; });
                catalog_->setColorLabels(values);
            }
        },
        change.values);
    return inverse;
}

void AppModel::updateUndoAvailability() {
    const bool undoable = canUndo();
    const bool redoable = canRedo();
    // The new state is stored before the signal goes out, and a push onto a stack that already had
    // steps signals nothing here.
    if (std::exchange(couldUndo_, undoable) != undoable) emit canUndoChanged();
    if (std::exchange(couldRedo_, redoable) != redoable) emit canRedoChanged();
    const bool cullUndoable = canUndoAICull();
    if (std::exchange(couldUndoAICull_, cullUndoable) != cullUndoable) emit canUndoAICullChanged();
}

}  // namespace quorvel
