// Selection, activation and targets of AppModel, the source change and the before toggle.
// Every position lookup goes through the visible list's index map.
#include <algorithm>
#include <utility>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"

namespace quorvel {

namespace {

std::optional<std::size_t> positionOf(const VisibleIDs& visible, const Uuid& id) {
    const auto it = visible.indexMap.find(id);
    if (it == visible.indexMap.end()) return std::nullopt;
    return it->second;
}

}  // namespace

void AppModel::select(const Uuid& id, bool extend, bool toggle) {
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

void AppModel::selectNone() {
    if (activeID_) setSelection({*activeID_});
    else setSelection({});
}

void AppModel::moveActive(std::int64_t offset, bool extendingSelection) {
    const VisibleIDs& visible = visibleIDs();
    if (visible.ids.empty()) return;
    const auto last = static_cast<std::int64_t>(visible.ids.size()) - 1;
    std::int64_t current = -1;
    if (activeID_)
        if (const auto position = positionOf(visible, *activeID_)) current = static_cast<std::int64_t>(*position);
    // Clamped to the list without computing an out-of-range sum (current is at least -1).
    std::int64_t target = 0;
    if (offset > last - current) target = last;
    else if (offset >= -current) target = current + offset;
    const Uuid id = visible.ids[static_cast<std::size_t>(target)];
    if (extendingSelection) {
        PhotoIDSet next = selection_;
        next.insert(id);
        setSelection(std::move(next));
        setActiveID(id);
    } else {
        select(id);
    }
    if (editState_->canvasTool() == ActiveEditCanvasTool::crop) editState_->setCanvasTool(ActiveEditCanvasTool::none);
}

void AppModel::openInEditor(const Uuid& id) {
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

std::vector<Uuid> AppModel::targetIDs() {
    auto fallback = [this] { return activeID_ ? std::vector<Uuid>{*activeID_} : std::vector<Uuid>{}; };
    if (selection_.empty()) return fallback();
    const VisibleIDs& visible = visibleIDs();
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
    assign(source_, std::move(value));
    if (!(source_ == old)) reconcileSelection();
}

void AppModel::setBeforeToggle(bool on) {
    if (on) {
        if (editState_->beforeAfterMode() != BeforeAfterMode::toggle) editState_->setBeforeAfterMode(BeforeAfterMode::toggle);
        return;
    }
    editState_->setHoldBefore(false);
    if (editState_->beforeAfterMode() == BeforeAfterMode::toggle) editState_->setBeforeAfterMode(BeforeAfterMode::off);
}

void AppModel::updateDerived() {
    Derived next;
    next.visibleCount = static_cast<int>(visibleIDs().ids.size());
    next.targetCount = static_cast<int>(targetIDs().size());
    next.selectedCount = static_cast<int>(selection_.size());
    next.hasActivePhoto = activeID_ && catalog_->index().contains(*activeID_);
    const Derived old = std::exchange(derived_, next);
    if (old.visibleCount != next.visibleCount) emit visibleCountChanged();
    if (old.targetCount != next.targetCount) emit targetCountChanged();
    if (old.selectedCount != next.selectedCount) emit selectedCountChanged();
    if (old.hasActivePhoto != next.hasActivePhoto) emit hasActivePhotoChanged();
}

}  // namespace quorvel
