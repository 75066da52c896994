#pragma once
// The settings window as the QML binds it: the library's place ("~" for the home folder), the
// missing-originals and cache details with their colours, the on-device language model's
// status, the HDR export default and the shortcuts reference; and the window's buttons. It
// owns the window's two view flags (checked, cleared), which only ever turn on.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <vector>

#include "platform/llm/LanguageModel.hpp"

namespace quorvel {

class AppModel;

struct DetailText {
    QString text;
    bool amber = false;  // else muted
};

struct IntelligenceStatus {
    QString title;
    QString detail;
};

struct ShortcutRow {
    QString keys;
    QString description;
};

struct ShortcutCard {
    QString title;
    std::vector<ShortcutRow> rows;
};

class SettingsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QString libraryPath READ libraryPath NOTIFY modelChanged)
    Q_PROPERTY(QString libraryPathFull READ libraryPathFull NOTIFY modelChanged)
    Q_PROPERTY(QString missingDetail READ missingDetail NOTIFY refreshed)
    Q_PROPERTY(bool missingDetailAmber READ missingDetailAmber NOTIFY refreshed)
    Q_PROPERTY(QString cacheDetail READ cacheDetail NOTIFY refreshed)
    Q_PROPERTY(bool cacheDetailAmber READ cacheDetailAmber NOTIFY refreshed)
    Q_PROPERTY(QString statusTitle READ statusTitle NOTIFY refreshed)
    Q_PROPERTY(QString statusDetail READ statusDetail NOTIFY refreshed)
    Q_PROPERTY(bool statusAvailable READ statusAvailable NOTIFY refreshed)
    Q_PROPERTY(bool exportHDR READ exportHDR WRITE setExportHDR NOTIFY refreshed)
    // Exports write no gain map here, so the switch is shown disabled with this note.
    Q_PROPERTY(QString exportHDRNote READ exportHDRNote CONSTANT)
    Q_PROPERTY(QVariantList shortcutCards READ shortcutCardList CONSTANT)

public:
    static constexpr const char* kExportHDRKey = "export.adaptiveHDR";

    explicit SettingsState(QObject* parent = nullptr);

    QObject* model() const;
    void setModel(QObject* model);
    QString libraryPath() const;
    QString libraryPathFull() const;
    QString missingDetail() const { return missing().text; }
    bool missingDetailAmber() const { return missing().amber; }
    QString cacheDetail() const { return cacheDetailText(cacheCleared_).text; }
    bool cacheDetailAmber() const { return cacheCleared_; }
    QString statusTitle() const { return status().title; }
    QString statusDetail() const { return status().detail; }
    bool statusAvailable() const;
    bool exportHDR() const;
    void setExportHDR(bool on);
    static QString exportHDRNote() { return QStringLiteral("HDR gain maps are not written on this system."); }
    QVariantList shortcutCardList() const;

    // "Check Now": starts the catalog's check; the detail reads "Checking originals on disk…"
    // until the newest check ends.
    Q_INVOKABLE void checkNow();
    // "Clear Cache": empties the decoded thumbnails of both tiers; every press clears again.
    Q_INVOKABLE void clearCache();
    // "Reveal in File Manager" on the library folder.
    Q_INVOKABLE void revealLibrary();

    // The missing-originals detail: the count form in amber, else by the press and the check.
    static DetailText missingOriginalsDetail(std::size_t missing, bool checkedMissing, bool checkRunning);
    static DetailText cacheDetailText(bool cacheCleared);
    static IntelligenceStatus intelligenceStatus(LanguageModelAvailability availability);
    // The four cards of the Shortcuts tab, with the keys written the Linux way.
    static const std::vector<ShortcutCard>& shortcutCards();

signals:
    void modelChanged();
    void refreshed();

private:
    DetailText missing() const;
    IntelligenceStatus status() const;

    QPointer<AppModel> model_;
    QMetaObject::Connection connections_[2];
    bool checkedMissing_ = false;
    bool cacheCleared_ = false;
};

}  // namespace quorvel
