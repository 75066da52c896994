#pragma once
// The photo context menu as the QML binds it. `open()` reads the model once
// (ContextMenuModel) and publishes the entries and the submenus' rows; every action reads the
// model again when it runs.
//
// Batch actions act on AppModel::targetIDs of that moment, never on the clicked photo; with no
// targets they change nothing. Photo actions act on the clicked photo and do nothing once it
// has left the library. "Remove from Collection" uses the collection that was the source when
// the menu opened; a collection deleted since changes nothing.
//
//   PhotoContextMenuLogic { model: Env.model; photoID: cell.photoID }
//   logic.takeClick()             // the click selects what it hit
//   logic.open()                  // before the menu shows
//   logic.trigger("aiCullSelected")  // a button by its key, the command it runs
//   logic.setFlag(1)              // Flag ▸ "Pick" on the targets
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "platform/base/Uuid.hpp"
#include "views/library/ContextMenuModel.hpp"
#include "views/library/PhotoDesktopActions.hpp"

namespace quorvel {

class AppModel;

class PhotoContextMenuLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    // The clicked photo's id as upper-case UUID text.
    Q_PROPERTY(QString photoID READ photoID WRITE setPhotoID NOTIFY photoIDChanged)
    // The 24 entries in order: {key, kind ("button", "divider", "submenu"), title, shown,
    // enabled, destructive}.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY opened)
    // {id, title} per film.
    Q_PROPERTY(QVariantList filmEntries READ filmEntries CONSTANT)
    // The Preset submenu's rows: {kind: "header", title}, then {kind: "entry", id, title, user,
    // enabled} per entry, with {kind: "separator"} between the sections.
    Q_PROPERTY(QVariantList presetItems READ presetItems NOTIFY opened)
    // {id, title} per manual collection, in stored order.
    Q_PROPERTY(QVariantList collectionEntries READ collectionEntries NOTIFY opened)
    Q_PROPERTY(QStringList ratingEntries READ ratingEntries CONSTANT)
    Q_PROPERTY(QStringList flagEntries READ flagEntries CONSTANT)
    Q_PROPERTY(QStringList labelEntries READ labelEntries CONSTANT)

public:
    explicit PhotoContextMenuLogic(QObject* parent = nullptr);
    QObject* model() const;
    void setModel(QObject* model);
    QString photoID() const;
    void setPhotoID(const QString& id);
    // The reveal and the Film Card link go through these actions; without them, through the
    // ones installed in this object's QML engine.
    void setDesktopActions(PhotoDesktopActions* actions) { desktop_ = actions; }

    // The menu as read at the last open(); nothing before the first.
    const std::optional<ContextMenuModel>& menu() const { return menu_; }
    QVariantList entries() const { return entries_; }
    static QVariantList filmEntries();
    QVariantList presetItems() const { return presetItems_; }
    QVariantList collectionEntries() const { return collectionEntries_; }
    static QStringList ratingEntries();
    static QStringList flagEntries();
    static QStringList labelEntries();

    // The secondary click (or the menu key) that opens the menu acts on what was clicked: a
    // photo outside the selection becomes the active photo and the only selected one; one
    // inside the selection keeps it. Called before open().
    Q_INVOKABLE void takeClick();
    // Reads the model for this opening (no model or photo: an empty menu).
    Q_INVOKABLE void open();
    // A button entry by its key, which is the name of the command it runs (views/controls/
    // Commands.hpp); unknown keys, dividers, submenus, hidden or disabled entries do nothing.
    Q_INVOKABLE void trigger(const QString& key);
    // A film's raw value (the automatic look and unknown ones do nothing).
    Q_INVOKABLE void applyFilm(const QString& look);
    // A built-in preset's id, or a user preset's UUID text (`user`).
    Q_INVOKABLE void applyPreset(const QString& id, bool user);
    // 0 ... 5.
    Q_INVOKABLE void setRating(int rating);
    // 0 unflagged, 1 pick, 2 reject.
    Q_INVOKABLE void setFlag(int flag);
    // 0 none, 1 red ... 5 purple.
    Q_INVOKABLE void setColorLabel(int label);
    // A collection's UUID text.
    Q_INVOKABLE void addToCollection(const QString& collectionID);
    // "New Collection…": the targets, in target order, in a new collection the library shows.
    Q_INVOKABLE void newCollection();

signals:
    void modelChanged();
    void photoIDChanged();
    // The entries were read again.
    void opened();

private:
    // Runs a command of the command table on the clicked photo, the targets and the menu's
    // source collection, with this menu's desktop actions.
    void run(const std::string& command);

    QPointer<AppModel> model_;
    std::optional<Uuid> photoID_;
    QPointer<PhotoDesktopActions> desktop_;
    std::optional<ContextMenuModel> menu_;
    QVariantList entries_;
    QVariantList presetItems_;
    QVariantList collectionEntries_;
};

}  // namespace quorvel
