#pragma once
// The floating batch bar as the QML binds it: whether it shows (two or more photos selected),
// the count text, the rating, label and film entries and the preset sections; and its
// actions, which go through the model's operations on AppModel::targetIDs.
//
// Edit opens the active photo, else the first target, else the first selected photo in the
// catalog's order, so the choice never depends on the selection set's iteration order.
//
//   BatchBarLogic { model: Env.model }
//   logic.texts.countText           // "2 selected"
//   logic.applyFilm("kiosk")        // the look on every target, one undo step
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>

#include "platform/base/Uuid.hpp"
#include "views/controls/ModelWatcher.hpp"

namespace quorvel {

class AppModel;

class BatchBarLogic : public ModelWatcher {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY countTextChanged)
    // "None", "★" ... "★★★★★": rating 0 ... 5.
    Q_PROPERTY(QStringList ratingEntries READ ratingEntries CONSTANT)
    // "None", "Red" ... "Purple": ColorLabel's cases in order.
    Q_PROPERTY(QStringList labelEntries READ labelEntries CONSTANT)
    // {id, title} per film.
    Q_PROPERTY(QVariantList filmEntries READ filmEntries CONSTANT)
    // The preset menu's rows in order: {kind: "header", title}, then {kind: "entry", id, title,
    // user, enabled} per entry, with {kind: "separator"} between sections.
    Q_PROPERTY(QVariantList presetItems READ presetItems NOTIFY presetItemsChanged)

public:
    explicit BatchBarLogic(QObject* parent = nullptr);
    bool shown() const { return shown_; }
    QString countText() const { return countText_; }
    static QStringList ratingEntries();
    static QStringList labelEntries();
    static QVariantList filmEntries();
    QVariantList presetItems() const { return presetItems_; }

    Q_INVOKABLE void pick();
    Q_INVOKABLE void reject();
    Q_INVOKABLE void rate(int rating);
    // 0 none, 1 red ... 5 purple.
    Q_INVOKABLE void label(int label);
    // A film's raw value; an unknown one does nothing.
    Q_INVOKABLE void applyFilm(const QString& look);
    // A built-in preset's id, or a user preset's UUID text (`user`); unknown ones do nothing.
    Q_INVOKABLE void applyPreset(const QString& id, bool user);
    Q_INVOKABLE void sync();
    Q_INVOKABLE void compare();
    Q_INVOKABLE void survey();
    Q_INVOKABLE void edit();

    // "2 selected".
    static std::string countText(std::size_t selected);
    // The photo Edit opens; none without an active photo, targets or selection.
    static std::optional<Uuid> editTarget(AppModel& model);

signals:
    void shownChanged();
    void countTextChanged();
    void presetItemsChanged();

private:
    void refresh() override;
    bool shown_ = false;
    QString countText_;
    QVariantList presetItems_;
};

}  // namespace quorvel
