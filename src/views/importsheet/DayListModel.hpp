#pragma once
// The day list as rows a ListView can keep lazily: per day group a header row, then rows of
// `columns` candidates, the column count following the available width. Only a change of the
// rows' candidates rebuilds the list; a changed include or mark updates the rows in place, so
// the cells (and their preview loads) stay.
//
// Threading: main thread only.
#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

#include "platform/base/Uuid.hpp"
#include "views/importsheet/ImportSessionObject.hpp"

namespace quorvel {

class DayListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quorvel::ImportSessionObject* session READ session WRITE setSession NOTIFY sessionChanged)
    // The width the grid lays out in.
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY layoutChanged)
    Q_PROPERTY(int columns READ columns NOTIFY layoutChanged)
    Q_PROPERTY(double cellWidth READ cellWidth NOTIFY layoutChanged)

public:
    enum Role { headerRole = Qt::UserRole + 1, titleRole, countTextRole, cellsRole, cellCountRole };

    explicit DayListModel(QObject* parent = nullptr);

    ImportSessionObject* session() const { return session_.data(); }
    void setSession(ImportSessionObject* session);
    double width() const { return width_; }
    void setWidth(double width);
    int columns() const { return columns_; }
    double cellWidth() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void sessionChanged();
    void layoutChanged();

private:
    struct Row {
        bool header = false;
        QString title;
        QString countText;
        std::vector<Uuid> ids;
        QVariantList cells;
    };
    std::vector<Row> buildRows() const;
    void rebuild();

    QPointer<ImportSessionObject> session_;
    double width_ = 0;
    int columns_ = 1;
    std::vector<Row> rows_;
};

}  // namespace quorvel
