/*
 * Keeps one row per visible id and translates each change of the list into Qt model signals.
 * Catalog signals raise a photo's version and mark it dirty; sync() then compares the rows with
 * the current list. A new source or sort resets the model, and any other difference is applied as
 * removals, then one reordering, then insertions, each step relying on the one before.
 * refreshRoles() runs last and compares against the selection and active photo shown before, so
 * that only photos that may look different are checked.
 */
#include "appmodel/VisiblePhotosModel.hpp"

#include <algorithm>
#include <numeric>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"

namespace quorvel {

namespace {

// Each id with the number of times it occurred before in the list, so repeats match in order.
struct Occurrences {
    // Ascending for each id, as the list is read front to back: A, B, A gives A {0, 2} and B {1}.
    // So find(A, 1) is 2, and find(A, 2) is npos.
    std::unordered_map<Uuid, std::vector<std::size_t>> positions;

    explicit Occurrences(const std::vector<Uuid>& ids) {
        for (std::size_t i = 0; i < ids.size(); ++i) positions[ids[i]].push_back(i);
    }
    // The position of the k-th occurrence of id, or npos.
    std::size_t find(const Uuid& id, std::size_t k) const {
        const auto it = positions.find(id);
        if (it == positions.end() || k >= it->second.size()) return npos;
        return it->second[k];
    }
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
};

}  // namespace

VisiblePhotosModel::VisiblePhotosModel(AppModel& model, QObject* parent) : QAbstractListModel(parent), model_(model) {
    // The key, the thumbnail versions, the selection and the active photo are the baselines later
    // changes are measured against. The rows need no insert signals here, because no view can be
    // attached before the constructor ends.
    key_ = currentKey();
    thumbnailVersions_ = model_.catalog().thumbnailVersions();
    shownSelection_ = model_.selection();
    shownActive_ = model_.activeID();
    for (const Uuid& id : model_.visibleIDs().ids) rows_.push_back(makeRow(id));

    Catalog& catalog = model_.catalog();
    // The record signal comes before the structural one, which the model republishes.
    connections_.push_back(catalog.photoRecordsDidChange.connect([this](const std::unordered_set<Uuid>& ids) {
        // Only marks the photos; their new versions reach the rows with the next sync().
        for (const Uuid& id : ids) bump(id);
    }));
    connections_.push_back(catalog.recipesDidChange.connect([this](const std::unordered_set<Uuid>& ids) {
        for (const Uuid& id : ids) bump(id);
        // Syncs by itself instead of waiting for AppModel::changed, since a recipe change can
        // alter the list without it.
        sync();
    }));
    connections_.push_back(catalog.propertyDidChange.connect([this](CatalogProperty property) {
        if (property != CatalogProperty::thumbnailVersions) return;
        // The versions must be raised before sync(), which announces only what is already marked.
        bumpThumbnails();
        sync();
    }));
    connect(&model_, &AppModel::changed, this, &VisiblePhotosModel::sync);
    // showRejected is not part of the order key, so switching it removes or inserts rows and does
    // not reset the model.
    connect(model_.gridState(), &GridViewState::showRejectedChanged, this, &VisiblePhotosModel::sync);
}

VisiblePhotosModel::~VisiblePhotosModel() = default;

int VisiblePhotosModel::rowCount(const QModelIndex& parent) const {
    // A row of a flat list has no children, so a valid parent gives 0.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant VisiblePhotosModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() != 0 || index.row() < 0 ||
        static_cast<std::size_t>(index.row()) >= rows_.size())
        return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case IdRole: return QString::fromStdString(row.id.text());
        case SelectedRole: return row.selected;
        case ActiveRole: return row.active;
        case VersionRole: return QVariant::fromValue(static_cast<qulonglong>(row.version));
        default: return {};
    }
}

QHash<int, QByteArray> VisiblePhotosModel::roleNames() const {
    // Replaces Qt's default role names, so delegates can bind to these four names only.
    return {{IdRole, "id"}, {SelectedRole, "selected"}, {ActiveRole, "active"}, {VersionRole, "version"}};
}

std::vector<Uuid> VisiblePhotosModel::ids() const {
    std::vector<Uuid> out;
    out.reserve(rows_.size());
    for (const Row& row : rows_) out.push_back(row.id);
    return out;
}

int VisiblePhotosModel::rowOf(const Uuid& id) const {
    // The rows follow the visible list, so its map is right unless a sync is still due.
    const VisibleIDs& visible = model_.visibleIDs();
    if (const auto it = visible.indexMap.find(id); it != visible.indexMap.end() && it->second < rows_.size() &&
                                                     rows_[it->second].id == id)
        return static_cast<int>(it->second);
    // Searches from the back so that an id listed twice gives its last row, as the index map does.
    for (std::size_t i = rows_.size(); i > 0; --i)
        if (rows_[i - 1].id == id) return static_cast<int>(i - 1);
    return -1;
}

std::optional<Uuid> VisiblePhotosModel::idAt(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return std::nullopt;
    return rows_[static_cast<std::size_t>(row)].id;
}

// The filter is left out on purpose of the comparison in sync(): changing it moves through
// removals and insertions, and rows that stay keep their persistent indexes.
VisiblePhotosModel::OrderKey VisiblePhotosModel::currentKey() const {
    return {model_.source(), model_.sort(), model_.sortAscending()};
}

VisiblePhotosModel::Row VisiblePhotosModel::makeRow(const Uuid& id) const {
    Row row;
    row.id = id;
    row.selected = model_.selection().contains(id);
    row.active = model_.activeID() == id;
    // Entries of versions_ are not erased with their rows, so a photo that leaves and returns
    // continues its count. A photo that was never raised has version 0.
    const auto version = versions_.find(id);
    row.version = version == versions_.end() ? 0 : version->second;
    return row;
}

// The property signal names no photos, so the new map is compared with the last one seen. From
// {A:1, B:2} to {B:3, C:1}, B and C are raised by the first loop and A, which is gone, by the
// second.
void VisiblePhotosModel::bumpThumbnails() {
    const auto& current = model_.catalog().thumbnailVersions();
    for (const auto& [id, version] : current) {
        const auto seen = thumbnailVersions_.find(id);
        if (seen == thumbnailVersions_.end() || seen->second != version) bump(id);
    }
    for (const auto& [id, version] : thumbnailVersions_)
        if (!current.contains(id)) bump(id);
    thumbnailVersions_ = current;
}

void VisiblePhotosModel::sync() {
    const std::vector<Uuid> ids = model_.visibleIDs().ids;  // a copy: the next read may replace it
    const OrderKey key = currentKey();
    if (!(key == key_)) {
        beginResetModel();
        key_ = key;
        rows_.clear();
        for (const Uuid& id : ids) rows_.push_back(makeRow(id));
        // The rows were just made from the current state, so pending marks are settled and the
        // baselines move along with them.
        dirty_.clear();
        shownSelection_ = model_.selection();
        shownActive_ = model_.activeID();
        endResetModel();
        return;
    }
    // Most changes leave the order alone (a selection, a rating under the date sort).
    const bool sameOrder = rows_.size() == ids.size() &&
                           std::equal(ids.begin(), ids.end(), rows_.begin(), [](const Uuid& id, const Row& row) {
                               return id == row.id;
                           });
    if (sameOrder) {
        refreshRoles();
        return;
    }

    // Match old rows to new positions by id and occurrence.
    const Occurrences fresh(ids);
    // Counts how often each id has been met among the old rows. With rows A, B, C and the new list
    // C, D, A, newPosition becomes {2, npos, 0}, B is dropped and only D is new.
    std::unordered_map<Uuid, std::size_t> seen;
    std::vector<std::size_t> newPosition(rows_.size());
    std::vector<bool> kept(rows_.size());
    std::vector<bool> isNew(ids.size(), true);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // The postfix increment passes 0 for the first occurrence. When the new list holds an id
        // fewer times than the rows do, the surplus rows get npos and are removed.
        newPosition[i] = fresh.find(rows_[i].id, seen[rows_[i].id]++);
        kept[i] = newPosition[i] != Occurrences::npos;
        if (kept[i]) isNew[newPosition[i]] = false;
    }

    // Removal comes first so that the remaining rows match `survivors` entry for entry.
    removeRows(kept);
    std::vector<std::size_t> survivors;
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (kept[i]) survivors.push_back(newPosition[i]);
    // Ascending new positions, such as {0, 3, 5}, mean the kept rows already stand in the right
    // order and no layout change is needed. In the example above {2, 0} does need one.
    if (!std::is_sorted(survivors.begin(), survivors.end())) reorderRows(survivors);
    insertRows(ids, isNew);
    // Kept rows still carry their old roles, and they can be found through the list's index map
    // only now that rows and list agree.
    refreshRoles();
}

void VisiblePhotosModel::removeRows(const std::vector<bool>& kept) {
    // Back to front, one signal per run of removed rows.
    std::size_t end = kept.size();
    // Working from the back keeps the earlier entries of `kept` aligned with the rows still to be
    // handled. With kept {yes, no, no, yes, no} the signals are 4 to 4, then 1 to 2.
    while (end > 0) {
        if (kept[end - 1]) {
            --end;
            continue;
        }
        std::size_t begin = end - 1;
        while (begin > 0 && !kept[begin - 1]) --begin;
        // Qt expects the last removed row itself, while erase() takes the position after it.
        beginRemoveRows({}, static_cast<int>(begin), static_cast<int>(end - 1));
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(begin), rows_.begin() + static_cast<std::ptrdiff_t>(end));
        endRemoveRows();
        end = begin;
    }
}

void VisiblePhotosModel::reorderRows(const std::vector<std::size_t>& newPositionOfRow) {
    // Rank of each surviving row among the survivors' new positions.
    std::vector<std::size_t> order(rows_.size());
    // New positions are turned into ranks because the new rows are not in yet. Positions {5, 1, 3}
    // give order {1, 2, 0} and rankOfRow {2, 0, 1}. No two rows share a position, so an unstable
    // sort is enough.
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return newPositionOfRow[a] < newPositionOfRow[b]; });
    std::vector<std::size_t> rankOfRow(rows_.size());
    for (std::size_t rank = 0; rank < order.size(); ++rank) rankOfRow[order[rank]] = rank;

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<Row> reordered;
    reordered.reserve(rows_.size());
    for (std::size_t i : order) reordered.push_back(rows_[i]);
    rows_ = std::move(reordered);
    // Read after layoutAboutToBeChanged, because views and proxies may create persistent indexes
    // in answer to that signal.
    const QModelIndexList persistent = persistentIndexList();
    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (const QModelIndex& index : persistent) {
        const auto row = static_cast<std::size_t>(index.row());
        // Moves each persistent index to its photo's new row, so that a view's current item stays
        // on the same photo. Qt requires this before layoutChanged.
        moved.push_back(row < rankOfRow.size() ? createIndex(static_cast<int>(rankOfRow[row]), index.column())
                                               : QModelIndex());
    }
    changePersistentIndexList(persistent, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Expects the rows to be the kept ones in their final relative order; otherwise j would not be a
// valid place to insert.
void VisiblePhotosModel::insertRows(const std::vector<Uuid>& ids, const std::vector<bool>& isNew) {
    // Front to back: every row before position j is in place when the run at j goes in.
    std::size_t j = 0;
    while (j < ids.size()) {
        if (!isNew[j]) {
            ++j;
            continue;
        }
        std::size_t end = j;
        while (end < ids.size() && isNew[end]) ++end;
        beginInsertRows({}, static_cast<int>(j), static_cast<int>(end - 1));
        std::vector<Row> added;
        added.reserve(end - j);
        // New rows are built from the current state, so refreshRoles() finds nothing to announce
        // for them.
        for (std::size_t k = j; k < end; ++k) added.push_back(makeRow(ids[k]));
        rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(j), added.begin(), added.end());
        endInsertRows();
        j = end;
    }
}

void VisiblePhotosModel::refreshRoles() {
    // Only photos whose version moved, whose selection changed or that gained or lost the
    // active mark can show other roles.
    std::unordered_set<Uuid> touched = std::move(dirty_);
    // A moved-from set has no guaranteed content, so it is emptied explicitly.
    dirty_.clear();
    const PhotoIDSet& selection = model_.selection();
    for (const Uuid& id : selection)
        if (!shownSelection_.contains(id)) touched.insert(id);
    for (const Uuid& id : shownSelection_)
        if (!selection.contains(id)) touched.insert(id);
    // Both the previous and the current active photo are checked, one to lose the mark and one to
    // gain it. If they are the same photo, the comparison below finds no difference.
    if (shownActive_) touched.insert(*shownActive_);
    if (model_.activeID()) touched.insert(*model_.activeID());
    shownSelection_ = selection;
    shownActive_ = model_.activeID();
    if (touched.empty()) return;

    std::vector<std::pair<std::size_t, QList<int>>> changes;
    // Updates the row and records which roles differ, but emits nothing, so every row is current
    // before the first dataChanged goes out. Roles are added in a fixed order, which lets
    // emitRoleChanges() compare the lists directly.
    auto check = [&](std::size_t i) {
        const Row next = makeRow(rows_[i].id);
        QList<int> roles;
        if (next.selected != rows_[i].selected) roles.push_back(SelectedRole);
        if (next.active != rows_[i].active) roles.push_back(ActiveRole);
        if (next.version != rows_[i].version) roles.push_back(VersionRole);
        rows_[i] = next;
        if (!roles.isEmpty()) changes.emplace_back(i, std::move(roles));
    };
    // The list's index map finds each row, unless an id is listed twice.
    const VisibleIDs& visible = model_.visibleIDs();
    // A repeated id makes the map smaller than the list: A, B, A has three rows but two entries.
    // The map would then reach only the last copy, so all rows are scanned instead.
    const bool unique = visible.ids.size() == rows_.size() && visible.indexMap.size() == rows_.size();
    if (unique && touched.size() < rows_.size()) {
        for (const Uuid& id : touched) {
            const auto it = visible.indexMap.find(id);
            // A touched photo may not be in the visible list at all, for example a selected one
            // the filter hides.
            if (it != visible.indexMap.end() && rows_[it->second].id == id) check(it->second);
        }
        // The set is walked in no particular order, but runs of neighbouring rows can be found
        // only in ascending order. The full scan below is already ascending.
        std::sort(changes.begin(), changes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    } else {
        for (std::size_t i = 0; i < rows_.size(); ++i)
            if (touched.contains(rows_[i].id)) check(i);
    }
    emitRoleChanges(changes);
}

void VisiblePhotosModel::emitRoleChanges(const std::vector<std::pair<std::size_t, QList<int>>>& changes) {
    // One dataChanged per run of neighbouring rows with the same changed roles.
    std::size_t k = 0;
    // Expects changes in ascending row order. If rows 3 and 4 changed `selected` and row 5 changed
    // `active`, one signal covers 3 to 4 and another covers 5.
    while (k < changes.size()) {
        std::size_t end = k + 1;
        while (end < changes.size() && changes[end].first == changes[end - 1].first + 1 &&
               changes[end].second == changes[k].second)
            ++end;
        emit dataChanged(index(static_cast<int>(changes[k].first)), index(static_cast<int>(changes[end - 1].first)),
                         changes[k].second);
        k = end;
    }
}

}  // namespace quorvel
