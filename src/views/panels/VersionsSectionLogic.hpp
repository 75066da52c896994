#pragma once
// What the Versions section shows and does, for the photo the panels show (ActivePhoto):
// - a row per snapshot of the photo, oldest first: its name, its creation time (the medium
//   date and short time of the text locale), whether it is current (its recipe equals the
//   photo's, every field) and whether Restore is enabled (not current);
// - the badge (the snapshot count, none at 0), the modified flag (any snapshot) and whether
//   the explanatory text shows (no snapshot);
// - the name field's text, kept until a snapshot is created.
// Creating a snapshot trims the field's text, falls back to snapshotName(now), asks the model
// to save it and clears the field. Restore, delete and the virtual copy go to the model;
// only a restore is undoable. Without a photo nothing is saved, restored or deleted.
// Main thread only.
//
//   VersionsSectionLogic { model: Env.model; activePhoto: ActivePhoto }
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <string>
#include <unordered_map>

#include "platform/base/Date.hpp"
#include "platform/base/Uuid.hpp"
#include "views/panels/PanelLogic.hpp"
#include "views/panels/RowsModel.hpp"

namespace quorvel {

// A snapshot's creation time as its row shows it: ICU's medium date and short time in
// textLocale().
QString snapshotTimeText(Date date);
// The name a snapshot is saved under: the text trimmed of white space and line breaks, or
// snapshotName(now) when nothing remains.
QString snapshotNameFor(const QString& text, const QDateTime& now);

class VersionsSectionLogic : public PanelLogic {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY modelChanged)
    Q_PROPERTY(QObject* activePhoto READ activePhotoObject WRITE setActivePhotoObject NOTIFY modelChanged)
    // Roles: id (upper-case UUID text), name, created, current, canRestore.
    Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
    Q_PROPERTY(bool modified READ modified NOTIFY changed)
    Q_PROPERTY(QString badge READ badge NOTIFY changed)
    Q_PROPERTY(bool showsEmptyText READ showsEmptyText NOTIFY changed)
    Q_PROPERTY(QString fieldText READ fieldText WRITE setFieldText NOTIFY fieldTextChanged)
    Q_PROPERTY(QString virtualCopyHelp READ virtualCopyHelp CONSTANT)

public:
    static constexpr const char* kEmptyText =
        "Save named checkpoints of your develop settings to compare or return to anytime.";

    explicit VersionsSectionLogic(QObject* parent = nullptr);
    ~VersionsSectionLogic() override;

    // The clock of the fallback name; the local current time unless a test sets one.
    void setNow(std::function<QDateTime()> now) { now_ = std::move(now); }

    RowsModel& rows() { return rows_; }
    QObject* rowsObject() { return &rows_; }
    bool modified() const { return count_ > 0; }
    QString badge() const { return count_ > 0 ? QString::number(count_) : QString(); }
    bool showsEmptyText() const { return count_ == 0; }
    const QString& fieldText() const { return fieldText_; }
    void setFieldText(const QString& text);
    // "Create an independent develop copy sharing the same original file (Ctrl+')", the key
    // as the menu writes it.
    static QString virtualCopyHelp();

    // "Save" and Return in the field: the field's text.
    Q_INVOKABLE void createSnapshot();
    void createSnapshot(const QString& text);
    Q_INVOKABLE void restore(const QString& id);
    Q_INVOKABLE void remove(const QString& id);
    Q_INVOKABLE void createVirtualCopy();

signals:
    void modelChanged();
    void changed();
    void fieldTextChanged();

private:
    void shownPhotoChanged() override { refresh(); }
    void inputReplaced(Input) override;
    void refresh();
    QString timeText(const Uuid& id, Date date);

    std::size_t count_ = 0;
    QString fieldText_;
    std::function<QDateTime()> now_;
    // Formatted creation times by snapshot: ICU formatters are costly to make, and the rows
    // are rebuilt on every change of the photo.
    std::string cacheLocale_;
    std::unordered_map<Uuid, std::pair<Date, QString>> times_;
    RowsModel rows_;
};

}  // namespace quorvel
