/*
 * Groups the surveyed photos into rows for a list view and sizes and handles their tiles. A model
 * signal leads to SurveyLogic's refresh, which picks the ids, derives columns and padding, and
 * passes ids and columns to SurveyRows; that resets the list or re-reads the rows already asked
 * for. Tile actions arrive as id text, are parsed, and go to static functions working on the
 * model. The geometry functions are pure arithmetic, with an aspect of 0 meaning nothing to draw.
 */
#include "views/library/SurveyLogic.hpp"

#include <algorithm>
#include <cmath>

#include "appmodel/AppModel.hpp"
#include "appmodel/CatalogLookup.hpp"
#include "catalog/Catalog.hpp"
#include "catalog/PhotoFlag.hpp"
#include "views/library/LoupeLogic.hpp"

namespace quorvel {

namespace {

// "none", "pick" or "reject".
QString flagText(PhotoFlag flag) {
    const std::string_view raw = rawValue(flag);
    return QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
}

std::optional<Uuid> parseID(const QString& text) { return Uuid::parse(text.toStdString()); }

}  // namespace

// ---- SurveyRows ------------------------------------------------------------------------------

int SurveyRows::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || ids_.empty()) return 0;
    // Rounds up so a partly filled last row counts: 7 photos in 3 columns give (7 + 2) / 3 = 3
    // rows.
    return static_cast<int>((ids_.size() + static_cast<std::size_t>(columns_) - 1) / static_cast<std::size_t>(columns_));
}

QHash<int, QByteArray> SurveyRows::roleNames() const {
    return {{TilesRole, "tiles"}, {TallestRole, "tallest"}};
}

QVariant SurveyRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    // The first request for a row reads its tiles and keeps them, so both roles share one reading.
    // The kept rows are also the ones `update` checks later.
    auto it = read_.find(index.row());
    if (it == read_.end()) it = read_.emplace(index.row(), tiles(index.row())).first;
    if (role == TilesRole) return it->second;
    if (role != TallestRole) return {};
    double tallest = 0;
    for (const QVariant& tile : it->second) {
        const QVariantMap map = tile.toMap();
        // An unknown tile has no aspect and would read as 0, pulling the whole row's minimum down
        // to 0.
        if (!map.value(QStringLiteral("known")).toBool()) continue;
        const double aspect = map.value(QStringLiteral("aspect")).toDouble();
        tallest = tallest == 0 ? aspect : std::min(tallest, aspect);
    }
    return tallest;
}

QVariantList SurveyRows::tiles(int row) const {
    QVariantList out;
    if (!model_) return out;
    const Catalog& catalog = model_->catalog();
    const std::size_t first = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_);
    // The last row may be short: with 7 ids in 3 columns, row 2 runs from 6 to min(7, 9) = 7.
    const std::size_t end = std::min(ids_.size(), first + static_cast<std::size_t>(columns_));
    for (std::size_t i = first; i < end; ++i) {
        const CatalogPhoto* photo = findPhoto(catalog, ids_[i]);
        if (!photo) {
            out.push_back(QVariantMap{{QStringLiteral("id"), QString::fromStdString(ids_[i].text())},
                                      {QStringLiteral("known"), false}});
            continue;
        }
        // `photoAspect` stays unclamped, unlike `aspect`: a 6000 x 2000 photo has 3.0 here but a
        // box of 1.8, and the picture is cropped to fit.
        const bool recorded = photo->pixelWidth >= 1 && photo->pixelHeight >= 1;
        out.push_back(QVariantMap{
            {QStringLiteral("id"), QString::fromStdString(photo->id.text())},
            {QStringLiteral("known"), true},
            {QStringLiteral("filename"), QString::fromStdString(photo->filename)},
            {QStringLiteral("rating"), photo->rating},
            {QStringLiteral("flag"), flagText(photo->flag)},
            {QStringLiteral("aspect"), SurveyLogic::tileAspect(photo->pixelWidth, photo->pixelHeight)},
            {QStringLiteral("photoAspect"),
             recorded ? static_cast<double>(photo->pixelWidth) / static_cast<double>(photo->pixelHeight) : 4.0 / 3.0},
            {QStringLiteral("active"), model_->activeID() == photo->id},
        });
    }
    return out;
}

void SurveyRows::update(const AppModel* model, std::vector<Uuid> ids, int columns) {
    // With other ids or columns, a row number stands for other photos, so the kept rows are
    // dropped inside the reset and read anew on request.
    if (model != model_ || ids != ids_ || columns != columns_) {
        beginResetModel();
        model_ = model;
        ids_ = std::move(ids);
        columns_ = columns;
        read_.clear();
        endResetModel();
        return;
    }
    for (auto& [row, tiles] : read_) {
        // `this->` is needed because the loop's `tiles` hides the method of that name.
        QVariantList fresh = this->tiles(row);
        if (fresh == tiles) continue;
        tiles = std::move(fresh);
        emit dataChanged(index(row), index(row), {TilesRole, TallestRole});
    }
}

// ---- SurveyLogic -----------------------------------------------------------------------------

SurveyLogic::SurveyLogic(QObject* parent)
    : ModelWatcher({&AppModel::changed, &AppModel::visibleCountChanged, &AppModel::selectedCountChanged,
                    &AppModel::targetCountChanged},
                   parent) {}

void SurveyLogic::refresh() {
    std::vector<Uuid> ids;
    std::size_t selected = 0;
    if (appModel()) {
        ids = surveyIDs(appModel()->targetIDs(), appModel()->visibleIDs().ids);
        selected = appModel()->selection().size();
    }
    const int columns = columnCount(ids.size());
    const double padding = bottomPadding(selected);
    // Compared before the members are overwritten. A changed rating or flag leaves the layout
    // alone, yet the rows are still updated below.
    const bool layout = ids != ids_ || columns != columns_ || padding != bottomPadding_;
    ids_ = ids;
    columns_ = columns;
    bottomPadding_ = padding;
    // The rows come before layoutChanged, so its handlers find rows that match the new column
    // count.
    rows_.update(appModel(), std::move(ids), columns);
    if (layout) emit layoutChanged();
}

void SurveyLogic::togglePick(const QString& photoID) {
    if (const auto id = parseID(photoID); id && appModel()) togglePick(*appModel(), *id);
}

void SurveyLogic::toggleReject(const QString& photoID) {
    if (const auto id = parseID(photoID); id && appModel()) toggleReject(*appModel(), *id);
}

void SurveyLogic::rate(const QString& photoID, int rating) {
    if (const auto id = parseID(photoID); id && appModel()) rate(*appModel(), *id, rating);
}

void SurveyLogic::tap(const QString& photoID, int tapCount) {
    const auto id = parseID(photoID);
    if (!id || !appModel()) return;
    // Even counts open and odd ones select, so four quick clicks act as two double clicks. If the
    // first click on A regroups the tiles and the second lands on B, A still opens; the remembered
    // id is then cleared.
    if (tapCount >= 2 && tapCount % 2 == 0) {
        const Uuid target = lastTappedID_.value_or(*id);
        lastTappedID_.reset();
        appModel()->openInEditor(target);
        return;
    }
    lastTappedID_ = id;
    appModel()->select(*id);
}

// Takes off both side margins and the gaps between columns: 972 wide with 3 columns gives (972 -
// 40 - 32) / 3 = 300. Narrow views stop at 10, and a column count below 1 is taken as 1.
double SurveyLogic::tileWidth(double viewWidth, int columns) {
    const double n = std::max(1, columns);
    return std::max(10.0, (viewWidth - 2 * kPadding - kSpacing * (n - 1)) / n);
}

double SurveyLogic::printHeight(double tileWidth, double aspect) {
    // Written as a negation so that NaN is turned away along with 0 and negative values.
    if (!(aspect > 0)) return 0;
    const double picture = std::max(0.0, tileWidth - 2 * kMount);
    // The mount surrounds the picture, so it comes off the width before dividing and goes back
    // onto the height: width 300 at aspect 1.5 gives 294 / 1.5 + 6 = 202.
    return picture / aspect + 2 * kMount;
}

double SurveyLogic::tileHeight(double tileWidth, double aspect) {
    if (!(aspect > 0)) return 0;
    return printHeight(tileWidth, aspect) + kNameRow;
}

double SurveyLogic::rowHeight(double tileWidth, double tallest) { return tileHeight(tileWidth, tallest); }

double SurveyLogic::printHeight(double tileWidth, double aspect, double visibleHeight) {
    const double natural = printHeight(tileWidth, aspect);
    // A print keeps at least its mount and a sliver of picture, however small the view.
    const double most = std::max(visibleHeight - kNameRow, 2 * kMount + 1);
    // With 150 visible, the 202 high print above is cut to 150 - 24 = 126, and its tile comes to
    // exactly 150. An aspect of 0 stays at height 0.
    return std::min(natural, most);
}

double SurveyLogic::tileHeight(double tileWidth, double aspect, double visibleHeight) {
    if (!(aspect > 0)) return 0;
    return printHeight(tileWidth, aspect, visibleHeight) + kNameRow;
}

double SurveyLogic::rowHeight(double tileWidth, double tallest, double visibleHeight) {
    return tileHeight(tileWidth, tallest, visibleHeight);
}

QSizeF SurveyLogic::fillSize(double boxWidth, double boxHeight, double photoAspect) {
    if (!(photoAspect > 0) || !std::isfinite(photoAspect)) return {boxWidth, boxHeight};
    // As wide as the box unless the picture would then fall short of its height.
    const double width = std::max(boxWidth, boxHeight * photoAspect);
    // In a 300 x 200 box, aspect 3 gives 600 x 200, cropped at the sides, and aspect 1 gives 300 x
    // 300, cropped above and below.
    return {width, width / photoAspect};
}

std::vector<Uuid> SurveyLogic::surveyIDs(const std::vector<Uuid>& targetIDs, const std::vector<Uuid>& visibleIDs) {
    if (targetIDs.size() >= 2) return targetIDs;
    // A single target isn't surveyed alone; the limit of six shrinks to the list's size when fewer
    // are visible.
    return {visibleIDs.begin(), visibleIDs.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(6, visibleIDs.size()))};
}

int SurveyLogic::columnCount(std::size_t surveyed) { return surveyed >= 5 ? 3 : 2; }

double SurveyLogic::tileAspect(int pixelWidth, int pixelHeight) {
    const double aspect = pixelWidth < 1 || pixelHeight < 1
                              ? 4.0 / 3.0
                              : static_cast<double>(pixelWidth) / static_cast<double>(pixelHeight);
    // Also applied to the 4:3 fallback, which lies within the limits. It keeps panoramas and very
    // tall photos from making extreme boxes.
    return std::clamp(aspect, kMinimumAspect, kMaximumAspect);
}

double SurveyLogic::bottomPadding(std::size_t selectedCount) { return kPadding + (selectedCount > 1 ? 64 : 12); }

double SurveyLogic::bottomInset(double bottomPadding, double batchBarSpace) {
    // Only while the bar shows (the larger padding): the grid's own padding above the bar.
    const bool barShown = bottomPadding > kPadding + 12;
    if (!barShown || !(batchBarSpace > 0)) return bottomPadding;
    return std::max(bottomPadding, batchBarSpace + kPadding);
}

void SurveyLogic::togglePick(AppModel& model, const Uuid& photo) {
    const CatalogPhoto* record = findPhoto(model.catalog(), photo);
    if (!record) return;
    // The new flag is worked out from this photo's record before the model is changed, and the
    // record isn't read again afterwards.
    const PhotoFlag flag = LoupeLogic::pickAction(record->flag);
    // Must come before setFlag, which names no photo and so relies on the selection made here.
    model.select(photo);
    model.setFlag(flag);
}

void SurveyLogic::toggleReject(AppModel& model, const Uuid& photo) {
    const CatalogPhoto* record = findPhoto(model.catalog(), photo);
    if (!record) return;
    const PhotoFlag flag = LoupeLogic::rejectAction(record->flag);
    model.select(photo);
    model.setFlag(flag);
}

// Needs no record, as the rating is passed on as given; a dot's clearing of the current rating
// isn't decided here.
void SurveyLogic::rate(AppModel& model, const Uuid& photo, int rating) {
    model.select(photo);
    model.setRating(rating);
}

}  // namespace quorvel
