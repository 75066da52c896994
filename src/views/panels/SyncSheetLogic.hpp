#pragma once
// The sync and copy settings sheet: which settings groups travel from the active photo, made
// anew at every presentation. It holds only the choice (`groups`: the defaults, then the
// choice last confirmed, from the user default "sync.groups"); the counts, the source photo,
// the titles, the rows with their "modified on source" marks, the summary and the confirm
// button's state are derived from the model on every read and follow it while open.
//
// Confirming stores the choice first, then asks the model to sync or copy, then dismisses:
// always in that order, through SyncSheetCalls (the model's by default), so a test can log it.
// Cancelling leaves the stored choice and every photo alone. Main thread only.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model/LookRecipe.hpp"
#include "model/SyncGroup.hpp"

namespace quorvel {

class AppModel;

// What confirming reaches; each call is made once, in this order.
struct SyncSheetCalls {
    std::function<void(const std::string& names)> storeGroups;
    std::function<void(const SyncGroupSet&)> syncSettings;
    std::function<void(const SyncGroupSet&)> copySettings;
    std::function<void()> dismiss;
};

class SyncSheetLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    // "sync" or "copy" (anything else reads as sync).
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    // One map per group in display order: group (raw name), title, icon, checked, modified,
    // help (empty unless modified).
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool hasSource READ hasSource NOTIFY changed)
    Q_PROPERTY(bool showsModifiedOnly READ hasSource NOTIFY changed)
    Q_PROPERTY(bool summaryShown READ hasSource NOTIFY changed)
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY changed)
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY changed)
    Q_PROPERTY(bool confirmEnabled READ confirmEnabled NOTIFY changed)

public:
    enum class Mode { sync, copy };
    static constexpr std::string_view kStoredKey = "sync.groups";

    explicit SyncSheetLogic(QObject* parent = nullptr);

    QObject* model() const;
    // Also restores the stored choice (the sheet is being shown).
    void setModel(QObject* model);
    QString mode() const { return mode_ == Mode::copy ? QStringLiteral("copy") : QStringLiteral("sync"); }
    void setMode(const QString& mode);
    Mode modeValue() const { return mode_; }
    // Replaces the model's calls (tests).
    void setCalls(SyncSheetCalls calls) { calls_ = std::move(calls); }

    const SyncGroupSet& groups() const { return groups_; }
    // The targets other than the active photo (every target without one).
    int otherCount() const;
    // The active photo's recipe; none without one in the catalog.
    std::optional<LookRecipe> sourceRecipe() const;
    // The active photo's file name, else "this photo".
    QString sourceName() const;
    bool hasSource() const { return sourceRecipe().has_value(); }
    QString title() const;
    QString subtitle() const;
    QVariantList rows() const;
    QString summaryText() const;
    QString confirmTitle() const;
    bool confirmEnabled() const;
    // Whether the source holds an edit in the group; false without a source.
    bool isModified(SyncGroup group) const;

    // The quick choices.
    Q_INVOKABLE void chooseAll();
    Q_INVOKABLE void chooseNone();
    Q_INVOKABLE void chooseLookOnly();
    Q_INVOKABLE void chooseModifiedOnly();
    void toggle(SyncGroup group);
    // By raw name; an unknown name does nothing.
    Q_INVOKABLE void toggle(const QString& group);
    // Stores, syncs or copies, dismisses; nothing while the button is disabled.
    Q_INVOKABLE void apply();

    // ---- Pure ----------------------------------------------------------------------------
    // Raw names sorted by code point, joined by ",".
    static std::string storedNames(const SyncGroupSet& groups);
    // The groups a stored value names (exact raw names; empty and unknown pieces dropped);
    // the defaults when it names none.
    static SyncGroupSet restoredGroups(std::string_view text);

signals:
    void modelChanged();
    void changed();
    // Emitted by the model's dismiss call: the sheet asks its host to close it.
    void dismissRequested();

private:
    AppModel* appModel() const;
    void setGroups(SyncGroupSet groups);

    QPointer<QObject> model_;
    Mode mode_ = Mode::sync;
    SyncGroupSet groups_;
    std::optional<SyncSheetCalls> calls_;
};

}  // namespace quorvel
