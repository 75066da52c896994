#pragma once
// The info panel's sections for QML: "Culling & Labels", "On-Device Culling", "Keywords",
// "Versions" and the develop block. They show the active photo and, apart from the snapshot,
// the virtual copy and the Film Card link, act on the model's targets. The decisions are
// CullingSectionLogic's and DevelopSectionLogic's; this object follows the model and calls it.
//
// Main thread only.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

#include "platform/concurrency/Signal.hpp"
#include "views/library/CullingSectionLogic.hpp"
#include "views/library/DevelopSectionLogic.hpp"
#include "views/library/PhotoDesktopActions.hpp"

namespace quorvel {

class AppModel;

class InfoSectionsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(bool present READ present NOTIFY changed)
    Q_PROPERTY(int rating READ rating NOTIFY changed)
    // 0 none, 1 pick, 2 reject.
    Q_PROPERTY(int flag READ flag NOTIFY changed)
    // 0 none, 1 red ... 5 purple.
    Q_PROPERTY(int colorLabel READ colorLabel NOTIFY changed)
    Q_PROPERTY(QString note READ note NOTIFY changed)
    Q_PROPERTY(bool hasScore READ hasScore NOTIFY changed)
    // One map per row: title, fraction, value, color.
    Q_PROPERTY(QVariantList scoreRows READ scoreRows NOTIFY changed)
    Q_PROPERTY(QStringList chips READ chips NOTIFY changed)
    Q_PROPERTY(QStringList keywords READ keywords NOTIFY changed)
    Q_PROPERTY(QString snapshotCount READ snapshotCount NOTIFY changed)
    Q_PROPERTY(QString developTitle READ developTitle NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(bool pasteEnabled READ pasteEnabled NOTIFY changed)
    Q_PROPERTY(bool syncEnabled READ syncEnabled NOTIFY changed)
    // Enabled whenever the develop block shows; the choice itself runs in the model.
    Q_PROPERTY(bool autoFilmEnabled READ autoFilmEnabled NOTIFY changed)
    // {id, title} per film, the automatic look left out.
    Q_PROPERTY(QVariantList filmEntries READ filmEntries CONSTANT)
    // {kind: "header", title}, {kind: "entry", id, title, user, enabled}, {kind: "separator"}.
    Q_PROPERTY(QVariantList presetItems READ presetItems NOTIFY changed)

public:
    explicit InfoSectionsState(QObject* parent = nullptr);
    ~InfoSectionsState() override;

    QObject* model() const;
    void setModel(QObject* model);

    bool present() const { return culling_.has_value(); }
    int rating() const { return culling_ ? culling_->rating : 0; }
    int flag() const { return culling_ ? static_cast<int>(culling_->flag) : 0; }
    int colorLabel() const { return culling_ ? static_cast<int>(culling_->colorLabel) : 0; }
    QString note() const { return culling_ ? culling_->note : QString(); }
    bool hasScore() const { return culling_ && culling_->hasScore; }
    QVariantList scoreRows() const;
    QStringList chips() const { return culling_ ? culling_->chips : QStringList(); }
    QStringList keywords() const { return develop_ ? develop_->keywords : QStringList(); }
    QString snapshotCount() const { return develop_ ? develop_->snapshotCount : QString(); }
    QString developTitle() const { return develop_ ? develop_->title : QString(); }
    QString summary() const { return develop_ ? develop_->summary : QString(); }
    bool pasteEnabled() const { return develop_ && develop_->pasteEnabled; }
    bool syncEnabled() const { return develop_ && develop_->syncEnabled; }
    bool autoFilmEnabled() const { return develop_.has_value(); }
    static QVariantList filmEntries();
    QVariantList presetItems() const { return presetItems_; }

    // Help texts of the fixed controls.
    Q_INVOKABLE static QString starHelp(int n) { return CullingSectionLogic::starHelp(n); }
    Q_INVOKABLE static QString swatchHelp(int label);

    // Culling & Labels: star 1 ... 5; flag 1 pick, 2 reject; swatch 0 none ... 5 purple.
    Q_INVOKABLE void clickStar(int n);
    Q_INVOKABLE void clickFlag(int flag);
    Q_INVOKABLE void clickSwatch(int label);
    // Keywords: the field's text unchanged (the model trims it); a chip's keyword.
    Q_INVOKABLE void addKeyword(const QString& text);
    Q_INVOKABLE void removeKeyword(const QString& keyword);
    // Versions, on the active photo.
    Q_INVOKABLE void saveSnapshot();
    Q_INVOKABLE void createVirtualCopy();
    // The develop block, on the targets.
    Q_INVOKABLE void applyFilm(const QString& look);
    Q_INVOKABLE void applyPreset(const QString& id, bool user);
    Q_INVOKABLE void autoFilm();
    Q_INVOKABLE void reset();
    Q_INVOKABLE void copyFilmCard();
    Q_INVOKABLE void copySettings();
    Q_INVOKABLE void paste();
    Q_INVOKABLE void sync();
    Q_INVOKABLE void openInEdit();

    // The Film Card link goes through these actions; without them, through the ones installed
    // in this object's QML engine.
    void setDesktopActions(PhotoDesktopActions* actions) { desktop_ = actions; }

signals:
    void modelChanged();
    void changed();

private:
    void refresh();

    QPointer<AppModel> model_;
    QPointer<PhotoDesktopActions> desktop_;
    std::optional<CullingSectionLogic> culling_;
    std::optional<DevelopSectionLogic> develop_;
    std::optional<CatalogPhoto> photo_;
    QVariantList presetItems_;
    std::vector<Connection> connections_;
};

}  // namespace quorvel
