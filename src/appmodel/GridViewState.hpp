/*
 * Holds how the library is shown, as bindable properties. A write through a setter emits that
 * property's signal, which carries no value, so listeners read the getter again.
 */
#pragma once
// The library's view mode and grid layout. Never saved. Each property notifies only when its
// value really changes. Main thread only.
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

#include "catalog/LibraryViewMode.hpp"
#include "platform/base/Uuid.hpp"

namespace quorvel {

// The second photo of a comparison reads as text and has no WRITE accessor, so bindings can only
// follow it; C++ code sets it with an optional Uuid.
class GridViewState : public QObject {
    Q_OBJECT
    Q_PROPERTY(quorvel::LibraryViewMode viewMode READ viewMode WRITE setViewMode NOTIFY viewModeChanged)
    Q_PROPERTY(bool showRejected READ showRejected WRITE setShowRejected NOTIFY showRejectedChanged)
    // Upper-case UUID text, empty when absent.
    Q_PROPERTY(QString compareSecondaryID READ compareSecondaryIDText NOTIFY compareSecondaryIDChanged)
    Q_PROPERTY(qint64 columnCount READ columnCount WRITE setColumnCount NOTIFY columnCountChanged)
    Q_PROPERTY(double gridSize READ gridSize WRITE setGridSize NOTIFY gridSizeChanged)

public:
    explicit GridViewState(QObject* parent = nullptr);

    LibraryViewMode viewMode() const { return viewMode_; }
    bool showRejected() const { return showRejected_; }
    const std::optional<Uuid>& compareSecondaryID() const { return compareSecondaryID_; }
    QString compareSecondaryIDText() const;
    qint64 columnCount() const { return columnCount_; }
    double gridSize() const { return gridSize_; }

    void setViewMode(LibraryViewMode value);
    void setShowRejected(bool value);
    // std::nullopt clears the id. It is independent of the view mode: leaving a mode does not
    // clear it, and setting it does not switch modes.
    void setCompareSecondaryID(std::optional<Uuid> value);
    void setColumnCount(qint64 value);
    void setGridSize(double value);

signals:
    void viewModeChanged();
    void showRejectedChanged();
    void compareSecondaryIDChanged();
    void columnCountChanged();
    void gridSizeChanged();

private:
    LibraryViewMode viewMode_ = LibraryViewMode::grid;
    bool showRejected_ = false;
    std::optional<Uuid> compareSecondaryID_;
    // Columns and cell size are separate values with separate signals, and neither is computed
    // from the other here.
    qint64 columnCount_ = 4;
    double gridSize_ = 185.0;
};

}  // namespace quorvel
