#pragma once
// AppModel's handoff items as a Qt list model for the handoff import sheet, one row per item
// in the model's order. Roles: `id` (upper-case UUID text), `fileName`, `capturedAt` (a
// QDateTime in UTC), `format` (its raw value), `pixelWidth` and `pixelHeight` (0 when absent),
// `isSample`, `lookName` (the phone recipe's film look) and `sourceDevice`. The row texts
// themselves are the sheet's. Every new list resets the rows. Main thread only.
#include <QAbstractListModel>

#include <vector>

#include "link/RAWHandoffItem.hpp"

namespace quorvel {

class HandoffItemsModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        FileNameRole,
        CapturedAtRole,
        FormatRole,
        PixelWidthRole,
        PixelHeightRole,
        IsSampleRole,
        LookNameRole,
        SourceDeviceRole,
    };

    using QAbstractListModel::QAbstractListModel;

    void setItems(const std::vector<RAWHandoffItem>& items);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // Nothing for an index that is invalid or out of range.
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<RAWHandoffItem> items_;
};

}  // namespace quorvel
