#pragma once
// The survey view's decisions: which photos are surveyed (the targets when two or more
// photos are selected and visible, else the first six visible), the column count (3 from
// five photos up, else 2), the rows they make, each tile's print box (its own proportions
// clamped to 0.65 ... 1.8, 4:3 without a recorded size), the room left under the last row
// for the batch bar, and the tiles' actions: each selects the tile's photo alone first, then
// decides from that photo's own flag and applies to the targets.
//
// The rows are a list model, so the view builds only the rows near its viewport however many
// photos are selected; a change re-reads only the rows the view has asked for.
//
//   SurveyLogic { model: Env.model }
//   logic.rows          // a row per `columns` photos; role `tiles` (maps), role `tallest`
//   logic.togglePick(id)
#include <QAbstractListModel>
#include <QSizeF>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

#include "catalog/PhotoFlag.hpp"
#include "platform/base/Uuid.hpp"
#include "views/controls/ModelWatcher.hpp"

namespace quorvel {

class AppModel;
class Catalog;

// The survey's rows over the surveyed ids. A row's `tiles` holds, per id, a map with `id`,
// `known` (false: the catalog does not hold it; the cell draws nothing), `filename`,
// `rating`, `flag` ("none", "pick", "reject"), `aspect` (the print box), `photoAspect` (the
// picture's own proportions) and `active`; `tallest` is the smallest box aspect of the row's
// known tiles (0 when none is known).
class SurveyRows : public QAbstractListModel {
public:
    enum Role { TilesRole = Qt::UserRole + 1, TallestRole };

    explicit SurveyRows(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Regroups when the ids or the column count changed; otherwise re-reads the rows asked
    // for so far and announces those that differ.
    void update(const AppModel* model, std::vector<Uuid> ids, int columns);

private:
    QVariantList tiles(int row) const;

    const AppModel* model_ = nullptr;
    std::vector<Uuid> ids_;
    int columns_ = 2;
    mutable std::unordered_map<int, QVariantList> read_;
};

class SurveyLogic : public ModelWatcher {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel* rows READ rows CONSTANT)
    Q_PROPERTY(int columns READ columns NOTIFY layoutChanged)
    Q_PROPERTY(int count READ count NOTIFY layoutChanged)
    // The padding under the last row: 20, and 64 more while the batch bar shows, else 12.
    Q_PROPERTY(double bottomPadding READ bottomPadding NOTIFY layoutChanged)

public:
    static constexpr double kMinimumAspect = 0.65;
    static constexpr double kMaximumAspect = 1.8;
    static constexpr double kPadding = 20;
    static constexpr double kSpacing = 16;
    static constexpr double kMount = 3;
    static constexpr double kNameRow = 8 + 16;  // the stack's spacing and the name row

    explicit SurveyLogic(QObject* parent = nullptr);
    QAbstractItemModel* rows() { return &rows_; }
    int columns() const { return columns_; }
    int count() const { return static_cast<int>(ids_.size()); }
    double bottomPadding() const { return bottomPadding_; }
    // The padding under the last row with a batch bar that takes `batchBarSpace` at the bottom
    // (its height and margin): while it shows, the last row can always be scrolled clear of it.
    Q_INVOKABLE static double bottomInset(double bottomPadding, double batchBarSpace);

    // The tile's buttons and dots: select the photo alone, then act on the targets.
    Q_INVOKABLE void togglePick(const QString& photoID);
    Q_INVOKABLE void toggleReject(const QString& photoID);
    Q_INVOKABLE void rate(const QString& photoID, int rating);
    // A click selects the photo alone; the second click of a double click opens the photo the
    // first one selected (the survey may have regrouped under the pointer in between).
    Q_INVOKABLE void tap(const QString& photoID, int tapCount);

    // Geometry: the columns' width in a view of `viewWidth`; a print's and a whole tile's
    // height for its box aspect; a row's height for its tallest box (0: no known tile).
    Q_INVOKABLE static double tileWidth(double viewWidth, int columns);
    Q_INVOKABLE static double printHeight(double tileWidth, double aspect);
    Q_INVOKABLE static double tileHeight(double tileWidth, double aspect);
    Q_INVOKABLE static double rowHeight(double tileWidth, double tallest);
    // The same within a view that shows `visibleHeight` between its margins: no tile taller
    // than that, so a whole row can be seen at once; a taller print keeps its width and crops
    // its picture (the box fills, as for any clamped aspect).
    Q_INVOKABLE static double printHeight(double tileWidth, double aspect, double visibleHeight);
    Q_INVOKABLE static double tileHeight(double tileWidth, double aspect, double visibleHeight);
    Q_INVOKABLE static double rowHeight(double tileWidth, double tallest, double visibleHeight);
    // The picture's size when it fills a box (cropped by the box's clip), centred on it.
    Q_INVOKABLE static QSizeF fillSize(double boxWidth, double boxHeight, double photoAspect);

    // ---- Decisions ----------------------------------------------------------------------
    static std::vector<Uuid> surveyIDs(const std::vector<Uuid>& targetIDs, const std::vector<Uuid>& visibleIDs);
    static int columnCount(std::size_t surveyed);
    static double tileAspect(int pixelWidth, int pixelHeight);
    static double bottomPadding(std::size_t selectedCount);
    static void togglePick(AppModel& model, const Uuid& photo);
    static void toggleReject(AppModel& model, const Uuid& photo);
    static void rate(AppModel& model, const Uuid& photo, int rating);

signals:
    void layoutChanged();

private:
    void refresh() override;
    SurveyRows rows_;
    std::vector<Uuid> ids_;
    int columns_ = 2;
    double bottomPadding_ = kPadding + 12;
    std::optional<Uuid> lastTappedID_;
};

}  // namespace quorvel
