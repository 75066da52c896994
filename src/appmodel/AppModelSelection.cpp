// Selection, activation and targets of AppModel, the source change and the before toggle.
// Every position lookup goes through the visible list's index map; only a change that hides
// the active photo searches the list it replaced.
#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"

namespace quorvel {

namespace {

// Keeps the selection and the active photo in step with the visible list, and derives from them
// the photos a command acts on. Direct choices go through select and moveActive, a change of
// source through reconcileSelection, and another change that hides the active photo through
// followActive. updateDerived ties these together: it brings the list up to date, follows the
// active photo, then announces the counts that changed. An id may be missing from the visible
// list, so a position lookup can come back empty.
std::optional<std::size_t> positionOf(const VisibleIDs& visible, const Uuid& id) {
    const auto it = visible.indexMap.find(id);
    if (it == visible.indexMap.end()) return std::nullopt;
    return it->second;
}

}  // namespace

void AppModel::select(const Uuid& id, bool extend, bool toggle) {
    // Toggle wins over extend, and the photo becomes active even when the toggle has just taken it
    // out of the selection.
    if (toggle) {
        PhotoIDSet next = selection_;
        if (!next.erase(id)) next.insert(id);
        setSelection(std::move(next));
        setActiveID(id);
    } else if (extend && activeID_) {
        const VisibleIDs& visible = visibleIDs();
        const auto anchor = positionOf(visible, *activeID_);
        const auto target = positionOf(visible, id);
        if (anchor && target) {
            // The range may run either way: anchor 5 and target 2 add positions 2 to 5 to what is
            // already selected. The active photo is not changed, so the next extension starts from
            // the same anchor. If either end is hidden, nothing is added.
            const auto [lo, hi] = std::minmax(*anchor, *target);
            PhotoIDSet next = selection_;
            for (std::size_t i = lo; i <= hi; ++i) next.insert(visible.ids[i]);
            setSelection(std::move(next));
        }
    } else {
        setSelection({id});
        setActiveID(id);
    }
    setBeforeToggle(false);
}

// An active photo remains selected on its own; the selection becomes empty only when there is
// none.
void AppModel::selectNone() {
    if (activeID_) setSelection({*activeID_});
    else setSelection({});
}

void AppModel::moveActive(std::int64_t offset, bool extendingSelection) {
    const VisibleIDs& visible = visibleIDs();
    if (visible.ids.empty()) return;
    const auto last = static_cast<std::int64_t>(visible.ids.size()) - 1;
    // -1 stands for no visible active photo, so a step of 1 lands on the first photo.
    std::int64_t current = -1;
    if (activeID_)
        if (const auto position = positionOf(visible, *activeID_)) current = static_cast<std::int64_t>(*position);
    // Clamped to the list without computing an out-of-range sum (current is at least -1).
    std::int64_t target = 0;
    // With last 9 and current 7, an offset of 5 exceeds the 2 places left and gives 9, while -8
    // passes neither test and leaves 0.
    if (offset > last - current) target = last;
    else if (offset >= -current) target = current + offset;
    const Uuid id = visible.ids[static_cast<std::size_t>(target)];
    if (extendingSelection) {
        // Only the photo landed on is added, not those jumped over. select is avoided because it
        // would replace the selection.
        PhotoIDSet next = selection_;
        next.insert(id);
        setSelection(std::move(next));
        setActiveID(id);
    } else {
        select(id);
    }
    // Also reached when clamping left the same photo active.
    if (editState_->canvasTool() == ActiveEditCanvasTool::crop) editState_->setCanvasTool(ActiveEditCanvasTool::none);
}

void AppModel::openInEditor(const Uuid& id) {
    // A photo inside the selection becomes active without breaking up the selection; one outside
    // replaces it.
    if (selection_.contains(id)) setActiveID(id);
    else select(id);
    setWorkspace(Workspace::edit);
}

void AppModel::reconcileSelection() {
    const VisibleIDs& visible = visibleIDs();
    PhotoIDSet kept;
    for (const Uuid& id : selection_)
        if (visible.indexMap.contains(id)) kept.insert(id);
    // Written even when nothing was dropped.
    setSelection(std::move(kept));
    if (!activeID_) return;
    const VisibleIDs& now = visibleIDs();
    if (now.indexMap.contains(*activeID_)) return;
    setActiveID(now.ids.empty() ? std::nullopt : std::optional<Uuid>(now.ids.front()));
}

// A photo already selected leaves the selection whole, so a command still acts on all of it.
void AppModel::selectForMenu(const Uuid& id) {
    if (selection_.contains(id) || !catalog_->index().contains(id)) return;
    select(id);
}

// Returns the targets in list order: selected photos at positions 7 and 2 come back as 2, 7, and
// hidden ones are left out. If no selected photo is visible, the active one is used, provided it
// is visible itself.
std::vector<Uuid> AppModel::targetIDs() {
    const VisibleIDs& visible = visibleIDs();
    auto fallback = [this, &visible] {
        if (activeID_ && visible.indexMap.contains(*activeID_)) return std::vector<Uuid>{*activeID_};
        return std::vector<Uuid>{};
    };
    if (selection_.empty()) return fallback();
    std::vector<std::pair<std::size_t, Uuid>> placed;
    placed.reserve(selection_.size());
    for (const Uuid& id : selection_)
        if (const auto position = positionOf(visible, id)) placed.emplace_back(*position, id);
    if (placed.empty()) return fallback();
    std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Uuid> ids;
    ids.reserve(placed.size());
    for (const auto& entry : placed) ids.push_back(entry.second);
    return ids;
}

// The active photo comes first and is included even when hidden; the other targets join only with
// autoSync_ on.
std::vector<Uuid> AppModel::recipeEditTargets() {
    if (!activeID_) return {};
    std::vector<Uuid> ids{*activeID_};
    if (!autoSync_) return ids;
    for (const Uuid& id : targetIDs())
        if (id != *activeID_) ids.push_back(id);
    return ids;
}

void AppModel::setSource(LibrarySource value) {
    const LibrarySource old = source_;
    // Keeps updateDerived from moving the active photo to a neighbour in the old source;
    // reconcileSelection chooses from the new list instead. The earlier value is put back, not
    // false, so an outer suspension stays in force.
    const bool suspended = std::exchange(followSuspended_, true);
    assign(source_, std::move(value));
    followSuspended_ = suspended;
    if (!(source_ == old)) reconcileSelection();
}

// Turning it off also releases a held before view, but leaves any mode other than toggle alone.
void AppModel::setBeforeToggle(bool on) {
    if (on) {
        if (editState_->beforeAfterMode() != BeforeAfterMode::toggle) editState_->setBeforeAfterMode(BeforeAfterMode::toggle);
        return;
    }
    editState_->setHoldBefore(false);
    if (editState_->beforeAfterMode() == BeforeAfterMode::toggle) editState_->setBeforeAfterMode(BeforeAfterMode::off);
}

void AppModel::followActive(const std::vector<Uuid>& before) {
    if (!activeID_) return;
    const VisibleIDs& now = visibleIDs();
    if (now.indexMap.contains(*activeID_)) return;
    const auto at = std::find(before.begin(), before.end(), *activeID_);
    // Hidden before the change too: not this change's doing.
    if (at == before.end()) return;
    const auto shown = [&now](const Uuid& id) { return now.indexMap.contains(id); };
    std::optional<Uuid> next;
    // Later neighbours are tried first, then earlier ones from the nearest outwards. If B was
    // active in A B C D, D is taken when C is hidden too, and A when both are.
    if (const auto after = std::find_if(at + 1, before.end(), shown); after != before.end()) {
        next = *after;
    } else if (const auto earlier = std::find_if(std::make_reverse_iterator(at), before.rend(), shown);
               earlier != before.rend()) {
        next = *earlier;
    } else if (!now.ids.empty()) {
        next = now.ids.front();
    }
    setActiveID(next);
}

void AppModel::updateDerived() {
    // The list is brought up to date first, and the list it replaced is taken before anything
    // is announced, so each change is followed once.
    visibleIDs();
    // The replaced list is taken even while following is suspended, so it is not left over to be
    // followed later.
    if (auto before = visibleCache_.takeReplacedIDs(); before && !followSuspended_) followActive(*before);
    Derived next;
    next.visibleCount = static_cast<int>(visibleIDs().ids.size());
    next.targetCount = static_cast<int>(targetIDs().size());
    next.selectedCount = static_cast<int>(selection_.size());
    // Asks the catalog, not the visible list: a hidden active photo still counts.
    next.hasActivePhoto = activeID_ && catalog_->index().contains(*activeID_);
    // Stored before any signal goes out, so a receiver of the first one already finds all the new
    // values.
    const Derived old = std::exchange(derived_, next);
    if (old.visibleCount != next.visibleCount) emit visibleCountChanged();
    if (old.targetCount != next.targetCount) emit targetCountChanged();
    if (old.selectedCount != next.selectedCount) emit selectedCountChanged();
    if (old.hasActivePhoto != next.hasActivePhoto) emit hasActivePhotoChanged();
}

}  // namespace quorvel
