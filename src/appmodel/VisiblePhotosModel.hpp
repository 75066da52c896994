#pragma once
// The visible photo list as a Qt list model for the library grid: one row per id of
// AppModel::visibleIDs(). Roles: `id` (upper-case UUID text), `selected`, `active` and
// `version`, which changes whenever the photo's record or its thumbnail changes, so a cell
// re-reads what it shows.
//
// The rows follow every change that can move them, with the smallest signals that describe
// it: rows whose relative order holds get dataChanged for the roles that changed, rows that
// left or came are removed or inserted, any other reordering is one layoutChanged, and only
// a change of source, sort key or direction resets the model. An id listed twice is matched
// by id and occurrence. The rows follow the visible list itself, so a smart collection that
// reads recipes drops a photo on a recipe change even when the model does not republish.
//
// Main thread only; must not outlive the AppModel it shows.
#include <QAbstractListModel>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "appmodel/LibrarySource.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/concurrency/Signal.hpp"

namespace quorvel {

class AppModel;

class VisiblePhotosModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { IdRole = Qt::UserRole + 1, SelectedRole, ActiveRole, VersionRole };

    explicit VisiblePhotosModel(AppModel& model, QObject* parent = nullptr);
    ~VisiblePhotosModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // Nothing for an index that is invalid or no longer in range.
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The ids of the rows, in row order.
    std::vector<Uuid> ids() const;
    // The row of a photo through the visible list's id-to-position map; -1 when no row shows
    // it. A photo listed twice gives its last row.
    int rowOf(const Uuid& id) const;
    // The id of a row; none for a row out of range.
    std::optional<Uuid> idAt(int row) const;

private:
    struct Row {
        Uuid id;
        bool selected = false;
        bool active = false;
        std::uint64_t version = 0;
    };
    // What resets the rows when it changes.
    struct OrderKey {
        LibrarySource source;
        LibrarySort sort = LibrarySort::captureDate;
        bool ascending = true;
        bool operator==(const OrderKey&) const = default;
    };

    OrderKey currentKey() const;
    Row makeRow(const Uuid& id) const;
    void bump(const Uuid& id) {
        ++versions_[id];
        dirty_.insert(id);
    }
    void bumpThumbnails();
    // Brings the rows in line with the visible list.
    void sync();
    void removeRows(const std::vector<bool>& kept);
    void reorderRows(const std::vector<std::size_t>& newPositionOfRow);
    void insertRows(const std::vector<Uuid>& ids, const std::vector<bool>& isNew);
    void refreshRoles();
    void emitRoleChanges(const std::vector<std::pair<std::size_t, QList<int>>>& changes);

    AppModel& model_;
    OrderKey key_;
    std::vector<Row> rows_;
    // Per photo: raised by every change of its record or thumbnail.
    std::unordered_map<Uuid, std::uint64_t> versions_;
    std::unordered_map<Uuid, int> thumbnailVersions_;
    // What the roles were last computed from: only these photos' roles can have changed since.
    std::unordered_set<Uuid> dirty_;
    std::unordered_set<Uuid> shownSelection_;
    std::optional<Uuid> shownActive_;
    std::vector<Connection> connections_;
};

}  // namespace quorvel
