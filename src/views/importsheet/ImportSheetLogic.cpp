/*
 * Carries one import from the choice of a source to the finished album. Setting the model creates
 * the session, showing the sheet scans it, and each candidate change refreshes the texts and may
 * renew the suggested roll name. Starting copies the roll fields into a Run, which the session's
 * completion hands to finishImport; that reports problems, makes the album, queues the trip and
 * then closes the sheet or leaves it open with a report. The texts and enabled states are computed
 * on demand from the session, runStarted_ and the report, so a change to these must be followed by
 * stateChanged.
 */
#include "views/importsheet/ImportSheetLogic.hpp"

#include <QLocale>

#include <algorithm>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "import/ImportMessages.hpp"
#include "import/DeviceWatcher.hpp"
#include "model/PresetStore.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "platform/text/UnicodeText.hpp"

namespace quorvel {

// One started import: its session and the roll fields as they were when it started (the
// options are disabled while it runs, so they cannot change meanwhile).
struct ImportSheetLogic::Run {
    // Weak pointers: either object may be destroyed during the import, and finishImport then finds
    // null here and skips the steps that need it.
    QPointer<ImportSheetLogic> sheet;
    QPointer<AppModel> model;
    std::shared_ptr<ImportSession> session;
    // Compared with the model's source at the end, to tell whether a newer source has taken its
    // place.
    std::string sourceID;
    bool makeProject = true;
    std::string projectName;
    std::optional<Uuid> existingAlbum;
    std::string notes;
    bool automaticLooks = true;
};

ImportSheetLogic::ImportSheetLogic(QObject* parent) : QObject(parent) {}

ImportSheetLogic::~ImportSheetLogic() = default;

// Created at first use and returned by reference, so a replacement applies to later calls. The
// services member is read in setModel and has to be in place before that.
ImportSheetSeams& ImportSheetLogic::seams() {
    static ImportSheetSeams value;
    return value;
}

QObject* ImportSheetLogic::model() const { return model_.data(); }

void ImportSheetLogic::setModel(QObject* model) {
    auto* appModel = qobject_cast<AppModel*>(model);
    // A refused call leaves model_ null, so a later call with a usable model can still build the
    // session.
    if (model_ || !appModel || !appModel->importSource()) return;
    model_ = appModel;
    ImportServices services{&appModel->executor(),
                            appModel->environment().taskPool ? appModel->environment().taskPool : &TaskPool::shared()};
    // "Eject card when done" ejects through the same service as the sidebar's eject button.
    services.ejector = appModel->devices().ejector();
    // Runs after the defaults are filled in and before the session takes the services, so it can
    // replace any of them, the ejector included.
    if (seams().services) seams().services(services);
    session_ = std::make_shared<ImportSession>(*appModel->importSource(), std::move(services));
    // The sheet owns this wrapper as its QObject parent, while the session itself is shared and
    // can outlive both during a run.
    sessionObject_ = new ImportSessionObject(session_, this);
    connect(sessionObject_, &ImportSessionObject::changed, this, &ImportSheetLogic::stateChanged);
    connect(sessionObject_, &ImportSessionObject::dayGroupsChanged, this, &ImportSheetLogic::stateChanged);
    connect(sessionObject_, &ImportSessionObject::candidatesChanged, this, [this] {
        emit stateChanged();
        // Capture dates arriving after the listing move the suggested name with them.
        if (session_->isReadingDates()) suggestRollName();
        // Covers the user's ticks as well: they reach the sheet through this same signal.
        selectionMayHaveChanged();
    });
    emit modelChanged();
    emit stateChanged();
}

void ImportSheetLogic::setMakeProject(bool value) {
    if (makeProject_ == value) return;
    makeProject_ = value;
    emit viewStateChanged();
}

void ImportSheetLogic::setProjectName(const QString& value) {
    std::string text = value.toStdString();
    if (projectName_ == text) return;
    projectName_ = std::move(text);
    emit viewStateChanged();
}

// Notifies even when the text is unchanged, because userEditedName shares this signal and may just
// have become true.
void ImportSheetLogic::editName(const QString& text) {
    userEditedName_ = true;
    projectName_ = text.toStdString();
    emit viewStateChanged();
}

QString ImportSheetLogic::existingAlbum() const {
    return existingAlbum_ ? QString::fromStdString(existingAlbum_->text()) : QString();
}

void ImportSheetLogic::setExistingAlbum(const QString& id) {
    // Empty text means a new album, and text that does not parse ends up as the same empty value.
    std::optional<Uuid> value = id.isEmpty() ? std::nullopt : Uuid::parse(id.toStdString());
    if (existingAlbum_ == value) return;
    existingAlbum_ = value;
    emit viewStateChanged();
}

void ImportSheetLogic::setNotes(const QString& value) {
    std::string text = value.toStdString();
    if (notes_ == text) return;
    notes_ = std::move(text);
    emit viewStateChanged();
}

void ImportSheetLogic::setAutomaticLooks(bool value) {
    if (automaticLooks_ == value) return;
    automaticLooks_ = value;
    emit viewStateChanged();
}

ImportSheetControls ImportSheetLogic::controls() const {
    // Without a session the controls are those of a review with nothing selected.
    if (!session_) return importSheetControls(ImportSheetPhase::reviewing, 0);
    // The run is over; only closing is left.
    if (reporting()) return {true, false, false, false, false};
    // runStarted_ keeps the sheet in its importing phase from the click until finishImport resets
    // it, whatever the session's own flag says at either end.
    return importSheetControls(importSheetPhase(session_->isScanning(), session_->isImporting() || runStarted_),
                               session_->selectedCount());
}

QString ImportSheetLogic::mainArea() const {
    if (!session_) return QStringLiteral("empty");
    // Tested before the session's state, since the candidates are still there after a run and
    // would otherwise bring back the list.
    if (reporting()) return QStringLiteral("report");
    switch (importMainArea(session_->isScanning(), !session_->candidates().empty(), !session_->dayGroups().empty())) {
        case ImportMainArea::scanning: return QStringLiteral("scanning");
        case ImportMainArea::empty: return QStringLiteral("empty");
        case ImportMainArea::dayList: return QStringLiteral("dayList");
        case ImportMainArea::allDuplicates: return QStringLiteral("allDuplicates");
    }
    return {};
}

QString ImportSheetLogic::sourceSymbol() const {
    if (!session_) return QStringLiteral("folder");
    switch (session_->source().kind()) {
        case ImportSource::Kind::files: return QStringLiteral("folder");
        case ImportSource::Kind::card: return QStringLiteral("sdcard");
        case ImportSource::Kind::camera: return QStringLiteral("camera");
    }
    return {};
}

QString ImportSheetLogic::sourceTitle() const {
    return session_ ? QString::fromStdString(session_->source().title()) : QString();
}

QString ImportSheetLogic::foundText() const {
    return QString::number(session_ ? session_->candidates().size() : 0) + QStringLiteral(" found");
}

QString ImportSheetLogic::readingText() const { return QStringLiteral("Reading ") + sourceTitle() + QStringLiteral("\u2026"); }

QString ImportSheetLogic::emptyText() const {
    return QStringLiteral("No photos found on ") + sourceTitle() + QStringLiteral(".");
}

QString ImportSheetLogic::summaryText() const {
    return QString::fromStdString(photoCountText(session_ ? session_->selectedCount() : 0));
}

QString ImportSheetLogic::bytesText() const {
    const qint64 bytes = session_ ? static_cast<qint64>(session_->selectedBytes()) : 0;
    // SI units count in thousands, with one decimal: 1,500,000 bytes reads as 1.5 MB in an English
    // locale.
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

QString ImportSheetLogic::importButtonText() const {
    // The qualifier is needed: inside the class the plain name finds this member, which hides the
    // free function. The progress texts below do the same.
    return QString::fromStdString(quorvel::importButtonText(session_ ? session_->selectedCount() : 0));
}

QString ImportSheetLogic::progressText() const {
    if (!session_) return {};
    return QString::fromStdString(quorvel::progressText(session_->done(), session_->total(), session_->current()));
}

double ImportSheetLogic::progressValue() const { return session_ ? session_->done() : 0; }

double ImportSheetLogic::progressTotal() const { return quorvel::progressTotal(session_ ? session_->total() : 0); }

bool ImportSheetLogic::importing() const { return session_ && (session_->isImporting() || runStarted_); }
bool ImportSheetLogic::cancelEnabled() const { return controls().cancel; }
bool ImportSheetLogic::headerEnabled() const { return controls().headerButtons; }
bool ImportSheetLogic::cellsEnabled() const { return controls().cells; }
bool ImportSheetLogic::optionsEnabled() const { return controls().options; }
bool ImportSheetLogic::importEnabled() const { return session_ && controls().importButton; }

// Compares counts, not the chosen photos. Going from 12 to 11 selected renews the suggestion,
// while a change that leaves 12 selected keeps the name. It needs a session, which its caller in
// setModel guarantees.
void ImportSheetLogic::selectionMayHaveChanged() {
    const int count = session_->selectedCount();
    if (count == lastSelectedCount_) return;
    lastSelectedCount_ = count;
    suggestRollName();
}

void ImportSheetLogic::appeared() {
    if (!session_ || !model_) return;
    // A sheet closed during the scan is gone with its session: the completion finds neither.
    session_->scan(model_->catalog(), [sheet = QPointer<ImportSheetLogic>(this)] {
        if (sheet) sheet->suggestRollName();
    });
}

// Gathers the capture dates of the included candidates and of all candidates; those without a date
// yet are left out of both. Once the user has edited the name it does nothing.
void ImportSheetLogic::suggestRollName() {
    if (userEditedName_ || !session_) return;
    std::vector<Date> included;
    std::vector<Date> all;
    for (const ImportCandidate& candidate : session_->candidates()) {
        if (!candidate.date) continue;
        all.push_back(*candidate.date);
        if (candidate.include) included.push_back(*candidate.date);
    }
    // Goes through setProjectName rather than editName, so the name still counts as a suggestion
    // and can be replaced by the next one.
    setProjectName(QString::fromStdString(
        suggestedRollName(std::move(included), std::move(all), session_->source().title())));
}

void ImportSheetLogic::cancel() {
    if (reporting()) return closeReport();
    if (!cancelEnabled()) return;
    emit dismissRequested();
}

void ImportSheetLogic::closeReport() {
    if (!reporting()) return;
    // Cleared before the signals, so reporting() is already false when they arrive and a second
    // call returns at once.
    report_.clear();
    // The ids are compared so that closing an old report does not remove a source chosen since.
    if (model_ && model_->importSource() && session_ && model_->importSource()->id() == session_->source().id())
        model_->setImportSource(std::nullopt);
    emit stateChanged();
    emit dismissRequested();
}

QString ImportSheetLogic::reportTitle() const {
    // With 10 files chosen and 7 imported, the title ends in "3 couldn't be imported". The lower
    // bound of zero drops that part when nothing is left over.
    if (!reporting()) return {};
    // Counted over the chosen files, so a run that stopped early counts the ones never tried.
    const int left = std::max(0, (session_ ? session_->total() : 0) - reportImported_);
    std::string title = importedPhotosMessage(reportImported_);
    if (left > 0) title += " \u00B7 " + std::to_string(left) + " couldn't be imported";
    return QString::fromStdString(title);
}

void ImportSheetLogic::startImport() {
    if (!model_ || !session_ || runStarted_ || !importEnabled()) return;
    // Set before anything else happens, so a second click or Return is turned away by the check
    // above.
    runStarted_ = true;
    // With automatic looks in effect, a look picked earlier in the chooser gives way to natural
    // for this import.
    if (automaticLooksInEffect()) session_->setLook(ImportLook::natural());
    auto run = std::make_shared<Run>();
    run->sheet = this;
    run->model = model_;
    run->session = session_;
    run->sourceID = session_->source().id();
    run->makeProject = makeProject_;
    run->projectName = projectName_;
    run->existingAlbum = existingAlbum_;
    run->notes = notes_;
    run->automaticLooks = automaticLooks_;
    emit stateChanged();
    // The completion holds the run (and so the session) until the import ends.
    session_->importSelected(model_->catalog(), model_->presets().presets(),
                             [run](std::vector<Uuid> ids) { finishImport(run, std::move(ids)); });
}

// Static, and working from the Run alone, so the album and trip are still made when the sheet is
// gone. Without a model those steps are skipped.
void ImportSheetLogic::finishImport(const std::shared_ptr<Run>& run, std::vector<Uuid> ids) {
    AppModel* model = run->model.data();
    if (model) {
        const std::vector<std::string>& failures = run->session->failures();
        // A run stopped early says why first; otherwise the first of the failed files.
        std::string problem = run->session->stopText();
        // Three failed files give "3 couldn't be imported: " and the text of the first.
        if (problem.empty() && !failures.empty())
            problem = std::to_string(failures.size()) + " couldn't be imported: " + failures.front();
        // Stored before didImport because the joining step below is skipped when no photo arrived,
        // and the problem would then go unmentioned.
        if (!problem.empty()) model->setMessage(problem);
        model->didImport(ids);
        // Both facts stay: the photos that arrived and the files that did not.
        if (!problem.empty() && !ids.empty() && model->message()) model->setMessage(*model->message() + " \u00B7 " + problem);
        makeRollAndTrip(*run, *model, ids);
    }
    // A source that has been cleared does not count as replaced; it takes a present source with
    // another id.
    const bool replaced = model && model->importSource() && model->importSource()->id() != run->sourceID;
    ImportSheetLogic* sheet = run->sheet.data();
    QStringList report;
    if (!run->session->stopText().empty()) report.append(QString::fromStdString(run->session->stopText()));
    for (const std::string& failure : run->session->failures()) report.append(QString::fromStdString(failure));
    if (sheet && !replaced && !report.isEmpty()) {
        // The files left out stay listed until the user has seen them ("Done").
        sheet->runStarted_ = false;
        sheet->report_ = std::move(report);
        sheet->reportImported_ = static_cast<int>(ids.size());
        emit sheet->stateChanged();
    } else {
        // With nothing to report, the source is cleared and the sheet closes. A replaced source is
        // left alone, and so is the sheet.
        if (model && !replaced && model->importSource()) model->setImportSource(std::nullopt);
        if (sheet && !replaced) {
            sheet->runStarted_ = false;
            emit sheet->dismissRequested();
        }
    }
    // The session called us from inside its own run: let go of it only after that returns.
    if (model) model->executor().post([keep = run->session] {});
}

// Puts the imported photos into the chosen album or a new one, shows that album, and queues the
// trip if automatic looks were on. An import that brought in nothing creates no empty album.
void ImportSheetLogic::makeRollAndTrip(const Run& run, AppModel& model, const std::vector<Uuid>& ids) {
    if (!run.makeProject || ids.empty()) return;
    Catalog& catalog = model.catalog();
    std::optional<PhotoCollection> album;
    if (run.existingAlbum) {
        const auto& collections = catalog.collections();
        // The album may have been deleted since it was chosen; the search then fails and a new
        // album is made below.
        const auto found = std::find_if(collections.begin(), collections.end(),
                                        [&](const PhotoCollection& c) { return c.id == *run.existingAlbum; });
        if (found != collections.end()) {
            // Copied before the catalog is changed, so the later steps do not rely on a reference
            // into its list.
            album = *found;
            catalog.addPhotosToCollection(ids, album->id);
        }
    }
    if (!album) {
        std::string name = trimmedWhitespaceAndNewlines(run.projectName);
        // A name of blanks alone becomes the text of today's date, taken from the environment's
        // clock if it has one.
        if (name.empty()) {
            const Date today = model.environment().now ? model.environment().now() : Date::now();
            name = rollDateText(today);
        }
        // The existing names go to freeAlbumName, which picks the new album's name with them in
        // view.
        std::vector<std::string> taken;
        for (const PhotoCollection& c : catalog.collections()) taken.push_back(c.name);
        album = catalog.createCollection(freeAlbumName(name, taken), ids, trimmedWhitespaceAndNewlines(run.notes));
        if (!album) return;
    }
    model.setSource(LibrarySource::collection(album->id));
    // The trip is queued only after a successful flush. If that fails, the album stays selected
    // but no automatic looks are started.
    if (!catalog.flush() || !run.automaticLooks) return;
    // An album without a description passes an empty one.
    const TripContext trip{album->id, album->name, album->tripDescription.value_or(std::string()), album->createdAt};
    if (seams().enqueueTrip) {
        seams().enqueueTrip(model, ids, trip);
    } else {
        model.enqueueSmartImport(ids, trip);
    }
}

void ImportSheetLogic::requestThumbnail(const Uuid& candidateID, std::stop_token stop,
                                        ImportSession::ThumbnailHandler handler) {
    if (!session_) return;
    const auto& list = session_->candidates();
    const auto found = std::find_if(list.begin(), list.end(), [&](const ImportCandidate& c) { return c.id == candidateID; });
    // The candidate may have left the list since the cell asked; the request then ends here and
    // handler is not called.
    if (found == list.end()) return;
    if (seams().thumbnail) {
        seams().thumbnail(*session_, *found, std::move(stop), std::move(handler));
    } else {
        session_->thumbnail(*found, std::move(stop), std::move(handler));
    }
}

}  // namespace quorvel
