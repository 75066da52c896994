/*
 * Serves the handoff items to a Qt view from its own copy of the list. The view asks rowCount for
 * the length and data for one field of one row, and QML finds the fields by the names in
 * roleNames. A new role therefore needs an entry in the enumeration, in data and in roleNames.
 */
#include "appmodel/HandoffItemsModel.hpp"

#include <QDateTime>
#include <QString>

#include <cmath>

#include "model/CaptureFormat.hpp"
#include "model/PhotoLook.hpp"

namespace quorvel {

namespace {

QString text(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

void HandoffItemsModel::setItems(const std::vector<RAWHandoffItem>& items) {
    // The list may only be replaced between these two calls; views then drop their old rows and
    // indexes, even when the new list is equal.
    beginResetModel();
    items_ = items;
    endResetModel();
}

int HandoffItemsModel::rowCount(const QModelIndex& parent) const {
    // A flat list has no rows below a row, so a valid parent gives 0.
    return parent.isValid() ? 0 : int(items_.size());
}

QVariant HandoffItemsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || std::size_t(index.row()) >= items_.size()) return {};
    const RAWHandoffItem& item = items_[std::size_t(index.row())];
    switch (role) {
    case IdRole:
        return QString::fromStdString(item.id.text());
    case FileNameRole:
        return text(item.info.originalFilename);
    case CapturedAtRole:
        // Rounds fractional milliseconds since 1970 to the nearest whole one: 1500.6 becomes 1501,
        // where a cast would give 1500.
        return QDateTime::fromMSecsSinceEpoch(std::llround(item.info.capturedAt), Qt::UTC);
    case FormatRole:
        return text(rawValue(item.info.format));
    case PixelWidthRole:
        return qlonglong(item.info.pixelWidth.value_or(0));
    case PixelHeightRole:
        return qlonglong(item.info.pixelHeight.value_or(0));
    case IsSampleRole:
        return item.info.isSample;
    case LookNameRole:
        return text(displayName(item.edit.recipe.look));
    case SourceDeviceRole:
        return text(item.edit.sourceDeviceName);
    default:
        return {};
    }
}

QHash<int, QByteArray> HandoffItemsModel::roleNames() const {
    return {{IdRole, "id"},
            {FileNameRole, "fileName"},
            {CapturedAtRole, "capturedAt"},
            {FormatRole, "format"},
            {PixelWidthRole, "pixelWidth"},
            {PixelHeightRole, "pixelHeight"},
            {IsSampleRole, "isSample"},
            {LookNameRole, "lookName"},
            {SourceDeviceRole, "sourceDevice"}};
}

}  // namespace quorvel
