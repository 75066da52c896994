#pragma once
// The inspector's list of docked tools, one row per tool (role `tool`: the raw value). It follows
// a new list by removing, inserting and moving rows, never by a reset, so the sections that stay
// keep their items (and a drag in progress). Main thread only.
#include <QAbstractListModel>

#include "appmodel/EditTool.hpp"

namespace quorvel {

class DockedToolsModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { ToolRole = Qt::UserRole + 1 };

    explicit DockedToolsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const EditToolList& tools() const { return tools_; }
    // Brings the rows to `tools` (no repeats) with the fewest signals it can.
    void update(const EditToolList& tools);

private:
    EditToolList tools_;
};

}  // namespace quorvel
