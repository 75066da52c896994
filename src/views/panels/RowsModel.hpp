#pragma once
// A list of rows for a Repeater, each a map from role name to value. A new list of the same
// length changes the rows in place (dataChanged for the rows that differ), so the delegates
// stay: a slider being dragged is never rebuilt by the value it writes. Only a change of
// length resets the model. Main thread only.
#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QVariantMap>

namespace quorvel {

class RowsModel : public QAbstractListModel {
    Q_OBJECT

public:
    // The role names, fixed for the model's life.
    explicit RowsModel(QList<QByteArray> roles, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<QVariantMap>& rows() const { return rows_; }
    void update(QList<QVariantMap> rows);

private:
    QList<QByteArray> roles_;
    QList<QVariantMap> rows_;
};

}  // namespace quorvel
