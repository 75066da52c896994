/*
 * Keeps the QML grid in step with the app model: it owns the list models, derives the column
 * layout, asks for scrolling and requests thumbnails. setModel builds the list models and the
 * connections; changes of width and cell size go through relayout, while scrolling, row changes
 * and layout changes end in setViewport. That method compares the photos now in view with
 * onScreen_ to find the newcomers. Actions from cells arrive as id text and do nothing without a
 * model or a valid id.
 */
#include "views/library/LibraryGrid.hpp"

#include <algorithm>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "appmodel/GridViewState.hpp"
#include "appmodel/VisiblePhotosModel.hpp"
#include "catalog/Catalog.hpp"
#include "views/library/GridCellLogic.hpp"
#include "views/library/GridCellModel.hpp"

namespace quorvel {

LibraryGrid::LibraryGrid(QObject* parent) : QObject(parent) {}

// Defaulted here because the header only forward-declares the list models, and unique_ptr needs
// their full types to delete them.
LibraryGrid::~LibraryGrid() = default;

QObject* LibraryGrid::model() const { return model_.data(); }

QAbstractItemModel* LibraryGrid::photos() const { return cells_.get(); }

void LibraryGrid::setModel(QObject* model) {
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_.data()) return;
    if (model_ != nullptr) {
        disconnect(model_, nullptr, this, nullptr);
        disconnect(model_->gridState(), nullptr, this, nullptr);
    }
    onScreen_.clear();
    // The cell model was built over photos_, so it has to go first.
    cells_.reset();
    photos_.reset();
    model_ = appModel;
    if (appModel != nullptr) {
        // Made before the connections below, so its rows follow a change before the grid reads them.
        photos_ = std::make_unique<VisiblePhotosModel>(*appModel);
        cells_ = std::make_unique<GridCellModel>(*appModel, *photos_);
        // Recorded now, so the first changed signal after this does not scroll to a photo that was
        // already active.
        shownActive_ = appModel->activeID();
        batchBar_ = appModel->selectedCount() >= 2;
        connect(appModel, &AppModel::changed, this, &LibraryGrid::activeMayHaveChanged);
        connect(appModel, &AppModel::selectedCountChanged, this, [this] {
            // Only crossing two selected photos matters: going from 1 to 2 signals, going from 2
            // to 3 does not.
            const bool shown = model_->selectedCount() >= 2;
            if (shown == batchBar_) return;
            batchBar_ = shown;
            emit bottomPaddingChanged();
        });
        connect(appModel->gridState(), &GridViewState::gridSizeChanged, this, &LibraryGrid::relayout);
        connect(photos_.get(), &QAbstractItemModel::modelReset, this, &LibraryGrid::refreshViewport);
        connect(photos_.get(), &QAbstractItemModel::layoutChanged, this, &LibraryGrid::refreshViewport);
        connect(photos_.get(), &QAbstractItemModel::rowsInserted, this, &LibraryGrid::refreshViewport);
        connect(photos_.get(), &QAbstractItemModel::rowsRemoved, this, &LibraryGrid::refreshViewport);
        connect(appModel, &QObject::destroyed, this, [this] {
            onScreen_.clear();
            cells_.reset();
            photos_.reset();
        });
    }
    emit modelChanged();
    relayout();
}

void LibraryGrid::setAreaWidth(double width) {
    areaWidth_ = width;
    relayout();
}

void LibraryGrid::relayout() {
    const double size = model_ ? model_->gridState()->gridSize() : 185;
    // Stays outside the comparison below, because a newly set model's grid state needs the count
    // even when layout_ comes out the same.
    if (model_) updateColumnCount(*model_->gridState(), areaWidth_, size);
    const GridColumns layout = gridColumns(areaWidth_, size);
    if (layout.count != layout_.count || layout.cellWidth != layout_.cellWidth) {
        layout_ = layout;
        emit layoutChanged();
        refreshViewport();
    }
}

double LibraryGrid::contentWidth() const {
    const auto n = static_cast<double>(layout_.count);
    // Spacing lies only between columns: 4 columns of 200 give 800 + 3 * 18 = 854.
    return n * layout_.cellWidth + (n - 1) * kColumnSpacing;
}

double LibraryGrid::bottomPadding() const { return kPadding + (batchBar_ ? 64 : 8); }

void LibraryGrid::activeMayHaveChanged() {
    if (!model_ || model_->activeID() == shownActive_) return;
    // Recorded before the row lookup, so an active photo that is filtered out now and shown again
    // later causes no scroll.
    shownActive_ = model_->activeID();
    if (!shownActive_ || !photos_) return;
    // A photo the list does not show (filtered out, or just removed) is not scrolled to.
    if (const int row = photos_->rowOf(*shownActive_); row >= 0) emit scrollRequested(row);
}

void LibraryGrid::setViewport(double top, double height) {
    viewportTop_ = top;
    viewportHeight_ = height;
    if (!model_ || !photos_) return;
    // The range includes its last index; when last is below first, the loop is skipped and
    // onScreen_ ends up empty.
    const IndexRange range = visibleIndexRange(top, height, layout_.count, cellHeight(), rowPitch(),
                                               static_cast<std::int64_t>(photos_->rowCount()));
    std::unordered_set<Uuid> now;
    std::vector<Uuid> arrived;
    for (std::int64_t i = range.first; i <= range.last; ++i) {
        const auto id = photos_->idAt(static_cast<int>(i));
        if (!id) continue;
        now.insert(*id);
        if (!onScreen_.contains(*id)) arrived.push_back(*id);
    }
    // Replaced rather than merged, so a photo that scrolled away counts as arrived when it comes
    // back. With rows 0 to 11 known and 4 to 15 in view, arrived holds 12 to 15 and is passed on
    // as 15, 14, 13, 12.
    onScreen_ = std::move(now);
    if (arrived.empty()) return;
    // The queue serves the last id first: the top-left cell that arrived goes last.
    std::reverse(arrived.begin(), arrived.end());
    model_->prioritizeThumbnails(arrived);
}

// The same viewport can cover other photos once rows or columns change; repeating it finds them.
void LibraryGrid::refreshViewport() { setViewport(viewportTop_, viewportHeight_); }

int LibraryGrid::rowOf(const QString& id) const {
    const auto uuid = Uuid::parse(id.toStdString());
    return uuid && photos_ ? photos_->rowOf(*uuid) : -1;
}

void LibraryGrid::select(const QString& id, bool extend, bool toggle) {
    const auto uuid = Uuid::parse(id.toStdString());
    if (model_ && uuid) model_->select(*uuid, extend, toggle);
}

namespace {

std::optional<Uuid> parseID(const QString& id) { return Uuid::parse(id.toStdString()); }

}  // namespace

void LibraryGrid::openInEditor(const QString& id) {
    const auto uuid = parseID(id);
    // A photo removed since the cell was drawn opens nothing.
    if (model_ && uuid && model_->catalog().photo(*uuid)) model_->openInEditor(*uuid);
}

void LibraryGrid::rate(const QString& id, int rating) {
    if (const auto uuid = parseID(id); model_ && uuid) rateFromCell(*model_, *uuid, rating);
}

void LibraryGrid::togglePick(const QString& id) {
    if (const auto uuid = parseID(id); model_ && uuid) togglePickFromCell(*model_, *uuid);
}

void LibraryGrid::toggleReject(const QString& id) {
    if (const auto uuid = parseID(id); model_ && uuid) toggleRejectFromCell(*model_, *uuid);
}

QString LibraryGrid::dragPayload(const QString& id, bool selected) const {
    const auto uuid = parseID(id);
    if (!model_ || !uuid) return {};
    // Qualified because the member of the same name hides the free function.
    return QString::fromStdString(quorvel::dragPayload(*uuid, selected, *model_));
}

QSizeF LibraryGrid::printSize(double side, double aspect) const {
    const GridCellPrint print = gridCellPrint(side, aspect);
    return {print.width, print.height};
}

}  // namespace quorvel
