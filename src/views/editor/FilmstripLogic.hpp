#pragma once
// The filmstrip's decisions, for the QML strip to bind: the visible photos as the grid's cell
// model (one row per visible photo, the cells made lazily by the ListView), whether more than
// one photo is selected, each cell's look (FilmstripCellLogic), the clicks and the selection
// toggle through the model, and a scroll request on each change of the active photo after the
// first value (never when it becomes absent or is not in the list).
//
//   FilmstripLogic { id: strip; model: Env.model }
//   ListView { model: strip.photos; ... }
//   strip.click(id, tap.point.modifiers)
//
// Lives only while the strip is shown; main thread only.
#include <QAbstractItemModel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

#include "platform/base/Uuid.hpp"

namespace quorvel {

class AppModel;
class GridCellModel;
class VisiblePhotosModel;

// A cell click's selection flags: Ctrl toggles (and wins over Shift), Shift extends; Alt and
// Meta are ignored.
struct FilmstripClick {
    bool extend = false;
    bool toggle = false;
    bool operator==(const FilmstripClick&) const = default;
};
FilmstripClick filmstripClick(Qt::KeyboardModifiers modifiers);

class FilmstripLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    // One row per visible photo with the grid cell model's roles; null without a model.
    Q_PROPERTY(QAbstractItemModel* photos READ photos NOTIFY modelChanged)
    Q_PROPERTY(int selectionSize READ selectionSize NOTIFY selectionSizeChanged)

public:
    explicit FilmstripLogic(QObject* parent = nullptr);
    ~FilmstripLogic() override;

    QObject* model() const;
    void setModel(QObject* model);
    QAbstractItemModel* photos() const;
    int selectionSize() const { return selectionSize_; }

    // A cell's look from its roles: pickBadge, rejectBadge, toggle, toggleSymbol, toggleHelp,
    // border ("none", "selected", "active"), borderWidth, background (a palette name),
    // thumbnailOpacity, ratingDots, editedMark, labelStrip, bottomPadding.
    Q_INVOKABLE QVariantMap cell(int selectionSize, bool selected, bool active, const QString& flag, int rating,
                                 int colorLabel, bool edited) const;
    // A click on a cell with the click's own modifiers.
    Q_INVOKABLE void click(const QString& id, Qt::KeyboardModifiers modifiers);
    // The selection toggle: adds or removes the photo; the photo becomes active either way.
    Q_INVOKABLE void toggleSync(const QString& id);
    // The row of a photo (upper-case UUID text), -1 when it has none.
    Q_INVOKABLE int rowOf(const QString& id) const;
    // The content position that centres `row` in a strip of `viewWidth`.
    Q_INVOKABLE double centredX(int row, double viewWidth) const;

signals:
    void modelChanged();
    void selectionSizeChanged();
    // The active photo changed to one the strip shows: centre this row.
    void scrollRequested(int row);

private:
    void activeMayHaveChanged();

    QPointer<AppModel> model_;
    std::unique_ptr<VisiblePhotosModel> visible_;
    // Over visible_: declared after it, so it goes first.
    std::unique_ptr<GridCellModel> cells_;
    std::optional<Uuid> shownActive_;
    int selectionSize_ = 0;
};

}  // namespace quorvel
