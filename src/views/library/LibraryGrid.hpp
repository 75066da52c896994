#pragma once
// The library grid's decisions, for the QML grid to bind: the visible photos as a list model
// with each cell's roles (GridCellModel), the column layout for the measured width (the grid state's column count written only when
// it changes), the cell and row sizes, the bottom padding under the batch bar, the scroll
// request on each change of the active photo, and the prioritising of thumbnails for the
// cells that come on screen.
//
// Lives only while the grid is shown; main thread only.
#include <QAbstractItemModel>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>

#include "platform/base/Uuid.hpp"
#include "views/library/GridColumns.hpp"

namespace quorvel {

class AppModel;
class GridCellModel;
class VisiblePhotosModel;

class LibraryGrid : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    // One row per visible photo with the cells' roles (GridCellModel over VisiblePhotosModel);
    // null without a model.
    Q_PROPERTY(QAbstractItemModel* photos READ photos NOTIFY modelChanged)
    // The scroll area's width; set on first layout and on every resize.
    Q_PROPERTY(double areaWidth READ areaWidth WRITE setAreaWidth NOTIFY layoutChanged)
    Q_PROPERTY(int columns READ columns NOTIFY layoutChanged)
    Q_PROPERTY(double columnWidth READ columnWidth NOTIFY layoutChanged)
    // The columns and the spacing between them: the grid is exactly this wide, centred.
    Q_PROPERTY(double contentWidth READ contentWidth NOTIFY layoutChanged)
    // One cell: the square thumbnail area, the gap and the name line.
    Q_PROPERTY(double cellHeight READ cellHeight NOTIFY layoutChanged)
    // A cell and the spacing below it.
    Q_PROPERTY(double rowPitch READ rowPitch NOTIFY layoutChanged)
    // The grid's padding below its last row: room for the batch bar while it shows.
    Q_PROPERTY(double bottomPadding READ bottomPadding NOTIFY bottomPaddingChanged)

public:
    static constexpr double kPadding = 18;
    static constexpr double kColumnSpacing = 18;
    static constexpr double kRowSpacing = 20;
    static constexpr double kNameGap = 7;
    static constexpr double kNameLineHeight = 16;

    explicit LibraryGrid(QObject* parent = nullptr);
    ~LibraryGrid() override;

    QObject* model() const;
    void setModel(QObject* model);
    QAbstractItemModel* photos() const;
    VisiblePhotosModel* visiblePhotos() const { return photos_.get(); }
    GridCellModel* cells() const { return cells_.get(); }

    double areaWidth() const { return areaWidth_; }
    void setAreaWidth(double width);
    int columns() const { return static_cast<int>(layout_.count); }
    double columnWidth() const { return layout_.cellWidth; }
    double contentWidth() const;
    double cellHeight() const { return layout_.cellWidth + kNameGap + kNameLineHeight; }
    double rowPitch() const { return cellHeight() + kRowSpacing; }
    double bottomPadding() const;

    // The viewport over the rows (row 0 starts at 0) as the grid scrolls or resizes: the
    // photos of cells that came on screen get their thumbnails rendered next.
    Q_INVOKABLE void setViewport(double top, double height);
    // The row of a photo (upper-case UUID text), -1 when it has none.
    Q_INVOKABLE int rowOf(const QString& id) const;
    // A click on a cell.
    Q_INVOKABLE void select(const QString& id, bool extend, bool toggle);
    // A cell's double click: the photo opens in the editor.
    Q_INVOKABLE void openInEditor(const QString& id);
    // A cell's dots and hover buttons (GridCellLogic's actions).
    Q_INVOKABLE void rate(const QString& id, int rating);
    Q_INVOKABLE void togglePick(const QString& id);
    Q_INVOKABLE void toggleReject(const QString& id);
    // The text a cell's drag carries; empty when nothing may be dragged.
    Q_INVOKABLE QString dragPayload(const QString& id, bool selected) const;
    // The print (mount included) of a picture of `aspect` centred on a cell's square of `side`.
    Q_INVOKABLE QSizeF printSize(double side, double aspect) const;

signals:
    void modelChanged();
    void layoutChanged();
    void bottomPaddingChanged();
    // The active photo changed to one the grid shows: scroll the least distance that shows it.
    void scrollRequested(int index);

private:
    void relayout();
    void activeMayHaveChanged();
    void refreshViewport();

    QPointer<AppModel> model_;
    std::unique_ptr<VisiblePhotosModel> photos_;
    // Over photos_: declared after it, so it goes first.
    std::unique_ptr<GridCellModel> cells_;
    // The last measured width; before the first layout, a typical one.
    double areaWidth_ = 900;
    GridColumns layout_ = gridColumns(900, 185);
    std::optional<Uuid> shownActive_;
    bool batchBar_ = false;
    double viewportTop_ = 0;
    double viewportHeight_ = 0;
    std::unordered_set<Uuid> onScreen_;
};

}  // namespace quorvel
