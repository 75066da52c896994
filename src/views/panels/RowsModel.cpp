/*
 * Serves a list of maps as a flat Qt list model, where a role number is an offset into the role
 * names and update() compares new rows with held ones to tell views no more than needed.
 */
#include "views/panels/RowsModel.hpp"

namespace quorvel {

RowsModel::RowsModel(QList<QByteArray> roles, QObject* parent) : QAbstractListModel(parent), roles_(std::move(roles)) {}

int RowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }

QVariant RowsModel::data(const QModelIndex& index, int role) const {
    // Roles start at Qt::UserRole + 1, so Qt::UserRole + 3 is column 2; built-in roles such as
    // Qt::DisplayRole come out negative and give an empty value.
    const int column = role - Qt::UserRole - 1;
    if (!index.isValid() || index.row() >= rowCount() || column < 0 || column >= roles_.size()) return {};
    return rows_[index.row()].value(QString::fromLatin1(roles_[column]));
}

QHash<int, QByteArray> RowsModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (int i = 0; i < roles_.size(); ++i) names.insert(Qt::UserRole + 1 + i, roles_[i]);
    return names;
}

void RowsModel::update(QList<QVariantMap> rows) {
    if (rows.size() != rows_.size()) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        return;
    }
    for (int row = 0; row < rows.size(); ++row) {
        if (rows[row] == rows_[row]) continue;
        QList<int> changed;
        for (int i = 0; i < roles_.size(); ++i) {
            const QString key = QString::fromLatin1(roles_[i]);
            if (rows[row].value(key) != rows_[row].value(key)) changed << Qt::UserRole + 1 + i;
        }
        // Moved only after the roles were compared, since the move takes the new row's contents.
        rows_[row] = std::move(rows[row]);
        emit dataChanged(index(row), index(row), changed);
    }
}

}  // namespace quorvel
