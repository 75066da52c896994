/*
 * Turns the session's day groups into a flat list of header rows and candidate rows. A new
 * session, the session's dayGroupsChanged or a new column count leads to rebuild(), which builds a
 * full set of rows and compares it with the one on show. That comparison decides between a model
 * reset and single row updates. The views read the stored rows through data(), so a change in a
 * candidate becomes visible only after a rebuild.
 */
#include "views/importsheet/DayListModel.hpp"

#include <QVariantMap>

#include <algorithm>

#include "views/importsheet/ImportSheetRules.hpp"

namespace quorvel {

DayListModel::DayListModel(QObject* parent) : QAbstractListModel(parent) {}

void DayListModel::setSession(ImportSessionObject* session) {
    if (session_ == session) return;
    // Without this the former session would go on triggering rebuilds of a list that no longer
    // shows it.
    if (session_) disconnect(session_, nullptr, this, nullptr);
    session_ = session;
    if (session_) connect(session_, &ImportSessionObject::dayGroupsChanged, this, &DayListModel::rebuild);
    emit sessionChanged();
    rebuild();
}

void DayListModel::setWidth(double width) {
    if (width_ == width) return;
    width_ = width;
    const int columns = candidateColumns(width);
    const bool countChanged = columns != columns_;
    // Stored before layoutChanged, so a binding that reads cellWidth() during the signal gets the
    // new width together with the new column count. The rows depend on the count alone, so a
    // resize within the same count leaves them untouched.
    columns_ = columns;
    emit layoutChanged();
    if (countChanged) rebuild();
}

double DayListModel::cellWidth() const { return candidateCellWidth(width_, columns_); }

std::vector<DayListModel::Row> DayListModel::buildRows() const {
    std::vector<Row> rows;
    if (!session_) return rows;
    for (const ImportSession::DayGroup& group : session_->session().dayGroups()) {
        const int duplicates = static_cast<int>(
            std::count_if(group.items.begin(), group.items.end(), [](const ImportCandidate& c) { return c.isDuplicate; }));
        Row header;
        header.header = true;
        header.title = QString::fromStdString(group.title);
        header.countText = QString::fromStdString(dayCountText(static_cast<int>(group.items.size()), duplicates));
        rows.push_back(std::move(header));
        // Seven candidates in three columns give rows of 3, 3 and 1; the last row is not padded.
        // The step is columns_, which has to be at least 1 for the loop to advance.
        for (std::size_t start = 0; start < group.items.size(); start += static_cast<std::size_t>(columns_)) {
            Row row;
            const std::size_t end = std::min(group.items.size(), start + static_cast<std::size_t>(columns_));
            for (std::size_t i = start; i < end; ++i) {
                const ImportCandidate& candidate = group.items[i];
                const CandidateCellLook look = candidateCellLook(candidate.isDuplicate, candidate.isSidecar, candidate.include,
                                                                 candidate.unreadableReason.has_value());
                const QString name = QString::fromStdString(candidate.name);
                // Filled in step with cells; rebuild() compares these IDs to tell whether a row
                // still holds the same candidates in the same order.
                row.ids.push_back(candidate.id);
                row.cells.append(QVariantMap{
                    {QStringLiteral("id"), QString::fromStdString(candidate.id.text())},
                    {QStringLiteral("name"), name},
                    {QStringLiteral("isRAW"), candidate.isRAW},
                    {QStringLiteral("include"), candidate.include},
                    {QStringLiteral("opacity"), look.opacity},
                    {QStringLiteral("amberBorder"), look.amberBorder},
                    {QStringLiteral("mark"), QString::fromStdString(look.mark)},
                    {QStringLiteral("unreadableReason"), QString::fromStdString(candidate.unreadableReason.value_or(""))},
                    {QStringLiteral("accessibleName"), QStringLiteral("Include ") + name},
                });
            }
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

void DayListModel::rebuild() {
    std::vector<Row> rows = buildRows();
    // Looks, names and counts are left out of this test on purpose of the in-place path: toggling
    // one candidate's include keeps all IDs equal, so only its row is replaced below. An added,
    // removed or moved candidate, or a new column count that regroups them, leads to the reset.
    const bool sameShape = rows.size() == rows_.size() &&
                           std::equal(rows.begin(), rows.end(), rows_.begin(), [](const Row& a, const Row& b) {
                               return a.header == b.header && a.ids == b.ids;
                           });
    if (!sameShape) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        return;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].cells == rows_[i].cells && rows[i].countText == rows_[i].countText && rows[i].title == rows_[i].title)
            continue;
        // The new row must be in place before dataChanged, because views call data() while
        // handling the signal. No roles are named, which tells them that every role may have
        // changed.
        rows_[i] = std::move(rows[i]);
        const QModelIndex at = index(static_cast<int>(i));
        emit dataChanged(at, at);
    }
}

int DayListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat, so a valid parent, meaning a row, has no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant DayListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || static_cast<std::size_t>(index.row()) >= rows_.size()) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case headerRole: return row.header;
        case titleRole: return row.title;
        case countTextRole: return row.countText;
        case cellsRole: return row.cells;
        case cellCountRole: return static_cast<int>(row.ids.size());
        default: return {};
    }
}

QHash<int, QByteArray> DayListModel::roleNames() const {
    // QML delegates refer to these strings, so a renamed entry has to be renamed there too.
    return {{headerRole, "isHeader"}, {titleRole, "title"}, {countTextRole, "countText"}, {cellsRole, "cells"},
            {cellCountRole, "cellCount"}};
}

}  // namespace quorvel
