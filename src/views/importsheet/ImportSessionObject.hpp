#pragma once
// The import sheet's view of one ImportSession: its published fields as properties, notified
// right after the session stores them, and the selection commands of the header and the
// cells. It shares the session with the run that may outlive the sheet.
//
// Threading: main thread only, like the session.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "import/ImportSession.hpp"
#include "platform/concurrency/Signal.hpp"

namespace quorvel {

class ImportSessionObject : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the import sheet's logic")
    Q_PROPERTY(QString sourceTitle READ sourceTitle CONSTANT)
    // "files", "card" or "camera".
    Q_PROPERTY(QString sourceKind READ sourceKind CONSTANT)
    Q_PROPERTY(int candidateCount READ candidateCount NOTIFY candidatesChanged)
    Q_PROPERTY(bool hasDayGroups READ hasDayGroups NOTIFY dayGroupsChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY changed)
    Q_PROPERTY(bool isImporting READ isImporting NOTIFY changed)
    Q_PROPERTY(int done READ done NOTIFY changed)
    Q_PROPERTY(int total READ total NOTIFY changed)
    Q_PROPERTY(QString current READ current NOTIFY changed)
    Q_PROPERTY(QStringList failures READ failures NOTIFY changed)
    Q_PROPERTY(bool copyIntoLibrary READ copyIntoLibrary WRITE setCopyIntoLibrary NOTIFY changed)
    Q_PROPERTY(bool skipDuplicates READ skipDuplicates WRITE setSkipDuplicates NOTIFY changed)
    Q_PROPERTY(bool skipSidecars READ skipSidecars WRITE setSkipSidecars NOTIFY changed)
    Q_PROPERTY(bool hideDuplicates READ hideDuplicates WRITE setHideDuplicates NOTIFY changed)
    Q_PROPERTY(bool ejectWhenDone READ ejectWhenDone WRITE setEjectWhenDone NOTIFY changed)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY candidatesChanged)
    Q_PROPERTY(qint64 selectedBytes READ selectedBytes NOTIFY candidatesChanged)

public:
    explicit ImportSessionObject(std::shared_ptr<ImportSession> session, QObject* parent = nullptr);
    ~ImportSessionObject() override;

    ImportSession& session() const { return *session_; }
    const std::shared_ptr<ImportSession>& shared() const { return session_; }

    QString sourceTitle() const;
    QString sourceKind() const;
    int candidateCount() const { return static_cast<int>(session_->candidates().size()); }
    bool hasDayGroups() const { return !session_->dayGroups().empty(); }
    bool isScanning() const { return session_->isScanning(); }
    bool isImporting() const { return session_->isImporting(); }
    int done() const { return session_->done(); }
    int total() const { return session_->total(); }
    QString current() const { return QString::fromStdString(session_->current()); }
    QStringList failures() const;
    bool copyIntoLibrary() const { return session_->copyIntoLibrary(); }
    void setCopyIntoLibrary(bool value) { session_->setCopyIntoLibrary(value); }
    bool skipDuplicates() const { return session_->skipDuplicates(); }
    void setSkipDuplicates(bool value) { session_->setSkipDuplicates(value); }
    bool skipSidecars() const { return session_->skipSidecars(); }
    void setSkipSidecars(bool value) { session_->setSkipSidecars(value); }
    bool hideDuplicates() const { return session_->hideDuplicates(); }
    void setHideDuplicates(bool value) { session_->setHideDuplicates(value); }
    bool ejectWhenDone() const { return session_->ejectWhenDone(); }
    void setEjectWhenDone(bool value) { session_->setEjectWhenDone(value); }
    int selectedCount() const { return session_->selectedCount(); }
    qint64 selectedBytes() const { return static_cast<qint64>(session_->selectedBytes()); }

    // A cell's checkbox or picture: `id` is the candidate's upper-case UUID text.
    Q_INVOKABLE void toggle(const QString& id, bool include);
    // Every candidate included, except duplicates while they are skipped (sidecars too).
    Q_INVOKABLE void checkAll();
    Q_INVOKABLE void uncheckAll();
    // "Stop": the run starts nothing more.
    Q_INVOKABLE void stop() { session_->setCancelled(true); }

signals:
    void changed();
    void candidatesChanged();
    void dayGroupsChanged();
    void lookChanged();

private:
    std::shared_ptr<ImportSession> session_;
    Connection connection_;
};

}  // namespace quorvel
