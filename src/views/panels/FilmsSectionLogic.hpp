#pragma once
// What the Films section shows and does, for the photo the panels show (ActivePhoto):
// - the listed looks: the current films without `auto`, then the photo's own look when it is
//   a legacy film (a 25th tile, last);
// - per tile its look's raw value, name, tagline (the tooltip) and whether it is current (the
//   photo's look); `auto` is never a tile, so an `auto` photo has no current tile;
// - the Strength slider, shown while the look is not `natural`: the recipe's strength in
//   percent, reset to the look's default strength x 100;
// - modified: the look is not `natural`.
// A tile and Reset apply their look to the active photo at its default strength (one undo
// step); a Strength value v is written as strength v / 100 through the recipe binding; Auto
// asks the automatic film choice for the photo alone. Without a photo nothing is written.
// Main thread only.
//
//   FilmsSectionLogic { model: Env.model; activePhoto: ActivePhoto }
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

#include "model/PhotoLook.hpp"
#include "views/panels/PanelLogic.hpp"
#include "views/panels/RowsModel.hpp"

namespace quorvel {

// The looks the section lists for a photo whose recipe names `photoLook`.
std::vector<PhotoLook> filmsListedLooks(PhotoLook photoLook);

class FilmsSectionLogic : public PanelLogic {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY changed)
    Q_PROPERTY(QObject* activePhoto READ activePhotoObject WRITE setActivePhotoObject NOTIFY changed)
    // Roles: look (raw value), name, tagline, current.
    Q_PROPERTY(QObject* tiles READ tilesObject CONSTANT)
    // The raw value of the current tile's look; "" when no tile is current.
    Q_PROPERTY(QString currentTile READ currentTile NOTIFY changed)
    Q_PROPERTY(bool modified READ modified NOTIFY changed)
    Q_PROPERTY(bool showsStrength READ showsStrength NOTIFY changed)
    Q_PROPERTY(double strength READ strength NOTIFY changed)
    Q_PROPERTY(double strengthReset READ strengthReset NOTIFY changed)
    Q_PROPERTY(bool canAutoChoose READ canAutoChoose NOTIFY changed)

public:
    explicit FilmsSectionLogic(QObject* parent = nullptr);
    ~FilmsSectionLogic() override;

    RowsModel& tiles() { return tiles_; }
    QObject* tilesObject() { return &tiles_; }
    const std::vector<PhotoLook>& listedLooks() const { return listed_; }
    QString currentTile() const { return currentTile_; }
    bool modified() const { return look_ != PhotoLook::natural; }
    bool showsStrength() const { return look_ != PhotoLook::natural; }
    double strength() const { return strength_; }
    double strengthReset() const;
    bool canAutoChoose() const;
    // The grid's adaptive columns for a width: at least 76 points each, 6 between them; a
    // cell is a tile and the space after it, in whole points.
    Q_INVOKABLE static int gridColumns(double width);
    Q_INVOKABLE static double gridCellWidth(double width);

    // A tile's look (raw value): the active photo gets it at its default strength.
    Q_INVOKABLE void choose(const QString& look);
    // The Strength slider's value in percent.
    Q_INVOKABLE void writeStrength(double percent);
    // Natural at its default strength; the rest of the recipe stays.
    Q_INVOKABLE void reset();
    Q_INVOKABLE void autoChoose();

signals:
    void changed();

private:
    void shownPhotoChanged() override { refresh(); }
    void inputReplaced(Input) override;
    void refresh();

    bool present_ = false;
    PhotoLook look_ = PhotoLook::natural;
    double strength_ = 0;
    std::vector<PhotoLook> listed_;
    QString currentTile_;
    RowsModel tiles_;
};

}  // namespace quorvel
