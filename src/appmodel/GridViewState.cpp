/*
 * Passes each write of the library's view state to storeIfChanged together with the field and its
 * own signal. No setter limits its value or touches a second property: a column count of 0 is
 * stored as it is, and a new column count leaves the grid size alone.
 */
#include "appmodel/GridViewState.hpp"

#include "appmodel/StoreIfChanged.hpp"

namespace quorvel {

using detail::storeIfChanged;
using G = GridViewState;

GridViewState::GridViewState(QObject* parent) : QObject(parent) {}

QString G::compareSecondaryIDText() const {
    return compareSecondaryID_ ? QString::fromStdString(compareSecondaryID_->text()) : QString();
}

void G::setViewMode(LibraryViewMode v) { storeIfChanged(this, viewMode_, v, &G::viewModeChanged); }
void G::setShowRejected(bool v) { storeIfChanged(this, showRejected_, v, &G::showRejectedChanged); }
void G::setCompareSecondaryID(std::optional<Uuid> v) {
    storeIfChanged(this, compareSecondaryID_, std::move(v), &G::compareSecondaryIDChanged);
}
void G::setColumnCount(qint64 v) { storeIfChanged(this, columnCount_, v, &G::columnCountChanged); }
void G::setGridSize(double v) { storeIfChanged(this, gridSize_, v, &G::gridSizeChanged); }

}  // namespace quorvel
