#pragma once
// The import sheet's state and decisions: the roll fields of one presentation (the options
// column binds them), what the main area, the header and the footer show in each phase, the
// roll name suggestion, and the import with its album and trip.
//
// The sheet is built for the model's import source of the moment: setting `model` makes the
// session for it. A started import holds its own session and a copy of the roll fields, so
// it finishes (records, album, trip) also when the sheet was replaced by a newer source or
// closed meanwhile; its final close clears the model's import source only while that is
// still the source it imported from.
//
// Threading: main thread only.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "import/ImportSession.hpp"
#include "intelligence/TripContext.hpp"
#include "views/importsheet/ImportSessionObject.hpp"
#include "views/importsheet/ImportSheetRules.hpp"

namespace quorvel {

class AppModel;

// Where the sheet reaches services that tests replace. Process-wide; empty members use the
// real behaviour.
struct ImportSheetSeams {
    // Adjusts the services of each new session (tests hold files behind latches).
    std::function<void(ImportServices&)> services;
    // A cell's preview request; default: ImportSession::thumbnail.
    std::function<void(ImportSession&, const ImportCandidate&, std::stop_token, ImportSession::ThumbnailHandler)>
        thumbnail;
    // The smart trip import's queue: the imported ids with their album's trip; default: the
    // model's smart import.
    std::function<void(AppModel&, const std::vector<Uuid>&, const TripContext&)> enqueueTrip;
};

class ImportSheetLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(quorvel::ImportSessionObject* session READ sessionObject NOTIFY modelChanged)
    // The roll fields of this presentation.
    Q_PROPERTY(bool makeProject READ makeProject WRITE setMakeProject NOTIFY viewStateChanged)
    Q_PROPERTY(QString projectName READ projectName WRITE setProjectName NOTIFY viewStateChanged)
    Q_PROPERTY(bool userEditedName READ userEditedName NOTIFY viewStateChanged)
    // Upper-case id of the chosen collection; empty for a new album.
    Q_PROPERTY(QString existingAlbum READ existingAlbum WRITE setExistingAlbum NOTIFY viewStateChanged)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY viewStateChanged)
    Q_PROPERTY(bool automaticLooks READ automaticLooks WRITE setAutomaticLooks NOTIFY viewStateChanged)
    Q_PROPERTY(bool automaticLooksInEffect READ automaticLooksInEffect NOTIFY viewStateChanged)
    // What shows, from the session.
    Q_PROPERTY(QString mainArea READ mainArea NOTIFY stateChanged)
    Q_PROPERTY(QString sourceSymbol READ sourceSymbol NOTIFY modelChanged)
    Q_PROPERTY(QString sourceTitle READ sourceTitle NOTIFY modelChanged)
    Q_PROPERTY(QString foundText READ foundText NOTIFY stateChanged)
    Q_PROPERTY(QString readingText READ readingText NOTIFY modelChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY modelChanged)
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY stateChanged)
    Q_PROPERTY(QString bytesText READ bytesText NOTIFY stateChanged)
    Q_PROPERTY(QString importButtonText READ importButtonText NOTIFY stateChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY stateChanged)
    Q_PROPERTY(double progressValue READ progressValue NOTIFY stateChanged)
    Q_PROPERTY(double progressTotal READ progressTotal NOTIFY stateChanged)
    Q_PROPERTY(bool importing READ importing NOTIFY stateChanged)
    Q_PROPERTY(bool cancelEnabled READ cancelEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool headerEnabled READ headerEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool cellsEnabled READ cellsEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool optionsEnabled READ optionsEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool importEnabled READ importEnabled NOTIFY stateChanged)
    // After an import that left files out, the sheet stays open and lists why: the reason a
    // run stopped first, then every failed file. Empty otherwise.
    Q_PROPERTY(QStringList report READ report NOTIFY stateChanged)
    Q_PROPERTY(QString reportTitle READ reportTitle NOTIFY stateChanged)

public:
    explicit ImportSheetLogic(QObject* parent = nullptr);
    ~ImportSheetLogic() override;

    static ImportSheetSeams& seams();

    QObject* model() const;
    // Once: builds the session for the model's import source (none without one).
    void setModel(QObject* model);
    ImportSessionObject* sessionObject() const { return sessionObject_; }
    ImportSession* session() const { return session_.get(); }

    bool makeProject() const { return makeProject_; }
    void setMakeProject(bool value);
    QString projectName() const { return QString::fromStdString(projectName_); }
    // Programmatic: the suggestion and the tests; does not count as the user's edit.
    void setProjectName(const QString& value);
    bool userEditedName() const { return userEditedName_; }
    QString existingAlbum() const;
    void setExistingAlbum(const QString& id);
    const std::optional<Uuid>& existingAlbumID() const { return existingAlbum_; }
    QString notes() const { return QString::fromStdString(notes_); }
    void setNotes(const QString& value);
    bool automaticLooks() const { return automaticLooks_; }
    void setAutomaticLooks(bool value);
    bool automaticLooksInEffect() const { return makeProject_ && automaticLooks_; }

    QString mainArea() const;
    QString sourceSymbol() const;
    QString sourceTitle() const;
    QString foundText() const;
    QString readingText() const;
    QString emptyText() const;
    QString summaryText() const;
    QString bytesText() const;
    QString importButtonText() const;
    QString progressText() const;
    double progressValue() const;
    double progressTotal() const;
    bool importing() const;
    bool cancelEnabled() const;
    bool headerEnabled() const;
    bool cellsEnabled() const;
    bool optionsEnabled() const;
    bool importEnabled() const;
    QStringList report() const { return report_; }
    bool reporting() const { return !report_.isEmpty(); }
    QString reportTitle() const;

    // The name field's user edit (its textEdited): stores the text and stops the suggestion.
    Q_INVOKABLE void editName(const QString& text);
    // The sheet was shown: scans, then suggests a name.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void suggestRollName();
    // The import button and Return; nothing while a run of this sheet is under way or the
    // button is disabled.
    Q_INVOKABLE void startImport();
    // "Cancel": closes before the import only, and the report once it has been seen.
    Q_INVOKABLE void cancel();
    // "Done" under the report: closes the sheet.
    Q_INVOKABLE void closeReport();

    // A cell's preview; `handler` runs on the main thread unless `stop` was requested first.
    void requestThumbnail(const Uuid& candidateID, std::stop_token stop, ImportSession::ThumbnailHandler handler);

signals:
    void modelChanged();
    void viewStateChanged();
    void stateChanged();
    // The sheet should close (after an import, or "Cancel").
    void dismissRequested();

private:
    struct Run;
    static void finishImport(const std::shared_ptr<Run>& run, std::vector<Uuid> ids);
    static void makeRollAndTrip(const Run& run, AppModel& model, const std::vector<Uuid>& ids);
    void selectionMayHaveChanged();
    ImportSheetControls controls() const;

    QPointer<AppModel> model_;
    std::shared_ptr<ImportSession> session_;
    ImportSessionObject* sessionObject_ = nullptr;
    bool makeProject_ = true;
    std::string projectName_;
    bool userEditedName_ = false;
    std::optional<Uuid> existingAlbum_;
    std::string notes_;
    bool automaticLooks_ = true;
    bool runStarted_ = false;
    int lastSelectedCount_ = 0;
    QStringList report_;
    int reportImported_ = 0;
};

}  // namespace quorvel
