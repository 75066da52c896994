// Importing the chosen candidates into the library.
#include "import/ImportSession.hpp"

#include "catalog/Catalog.hpp"
#include "import/ImportMessages.hpp"
#include "import/ImportOriginals.hpp"
#include "import/devices/VolumeEjector.hpp"
#include "platform/base/AsciiText.hpp"
#include "platform/base/Check.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "platform/files/FileOperations.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>

namespace quorvel {

namespace fs = std::filesystem;

// One run of importSelected; lives on the main thread (the pool's work gets copies).
struct ImportSession::Run {
    // The index is the position in chosen. Files land in any order, and it is what brings photos
    // and ids back into candidate order.
    struct Success {
        std::size_t index = 0;
        CatalogPhoto photo;
        std::optional<std::vector<std::uint8_t>> thumbnail;
    };
    // Why the run ends before its last file; user stops and the end of the list aside, each
    // is reported in stopText.
    enum class Stop { none, cancelled, diskFull, sourceUnreadable, saveFailed };

    // The destinations this run has handed out, copied to or taken over, and the names in
    // the day folders that photos refer to: what a worker may not take over. Shared with
    // the pool.
    struct Claims {
        std::mutex mutex;
        std::set<std::string> paths;  // guarded by mutex
        std::map<fs::path, std::set<std::string>> referenced;  // by day folder; written before the workers read
        // Says yes at most once per path. If two workers find the same unreferenced file with the
        // contents they need, the first insert succeeds and that worker takes the file over; the
        // second gets false and has to look further or copy.
        bool claim(const fs::path& path) {
            std::lock_guard lock(mutex);
            const auto folder = referenced.find(path.parent_path());
            if (folder != referenced.end() && folder->second.contains(path.filename().string())) return false;
            return paths.insert(path.string()).second;
        }
        // Blocks a path without asking: a destination about to be written, or the place where a
        // copy landed.
        void add(const fs::path& path) {
            std::lock_guard lock(mutex);
            paths.insert(path.string());
        }
    };

    // A copy taken at the start, so edits to the session's candidates during the run neither shift
    // the indices nor change what is imported.
    std::vector<ImportCandidate> chosen;
    Catalog::WeakRef catalog;
    Uuid batch;
    LookRecipe baseRecipe;
    bool managed = true;
    // Upper limit of files in progress at once; childFinished starts at most one new file for each
    // that ends.
    std::size_t workers = 1;
    ImportCompletion done;

    std::size_t next = 0;  // the first candidate not started
    std::size_t running = 0;
    bool stopped = false;  // the group was cancelled
    // Can still be none while stopped is true: stopRunningImports sets the flag and cancelled_,
    // and the next childFinished records the reason.
    Stop stop = Stop::none;
    std::string saveError;
    // Back to 0 after a success or a failure that concerns one file; a cancelled file leaves it as
    // it is.
    int ioErrorsInRow = 0;
    std::map<std::size_t, std::stop_source> stops;  // of the running children
    std::vector<Success> pending;  // landed, not yet in the catalog
    std::vector<std::pair<std::size_t, Uuid>> added;  // in the catalog: index, id
    TimerHandle batchTimer;
    // Day folders whose referenced names have been collected. The first file headed for a folder
    // also clears its stale temporaries.
    std::set<fs::path> sweptFolders;
    // Held through a shared pointer because a copy task on the pool can outlast the session.
    std::shared_ptr<Claims> claims = std::make_shared<Claims>();
};

namespace {
// What a failure says about the rest of the run.
enum class FailureCause { file, ioError, diskFull, sourceGone };
// Carries the text for the failure list together with the cause, which childFinished uses to
// decide whether the run goes on.
struct FileFailure {
    std::string reason;
    FailureCause cause = FailureCause::file;
};
}  // namespace

struct ImportSession::ChildOutcome {
    enum class Kind { success, failure, cancelled };
    using Cause = FailureCause;
    // Cancelled is the default, so an empty outcome, as in finish({}), means the file was given up
    // without an error.
    Kind kind = Kind::cancelled;
    CatalogPhoto photo;
    std::optional<std::vector<std::uint8_t>> thumbnail;
    std::string failure;  // the reason, after "name: "
    Cause cause = Cause::file;

    static ChildOutcome failed(std::string reason, Cause cause = Cause::file) {
        ChildOutcome o;
        o.kind = Kind::failure;
        o.failure = std::move(reason);
        o.cause = cause;
        return o;
    }
    static ChildOutcome failed(FileFailure failure) { return failed(std::move(failure.reason), failure.cause); }
};

namespace {

using Metadata = PhotoMetadata::ReadWithThumbnail;

// Control characters and DEL become "_", as the catalog cleans names of originals, so the
// numbered names below agree with the names it hands out.
std::string cleanedName(std::string_view name) {
    std::string out = lastComponent(name);
    for (char& c : out) {
        // Compared as unsigned, since plain char may be signed: the UTF-8 bytes of an accented
        // letter would then be negative, count as below 0x20 and be replaced.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = '_';
    }
    return out;
}

// The photo of one imported file. The size is the final file's, else the candidate's.
CatalogPhoto makeRecord(const ImportCandidate& candidate, const fs::path& finalFile, bool managed,
                        const Metadata& meta, const Uuid& batch, const LookRecipe& baseRecipe) {
    CatalogPhoto photo;
    photo.id = Uuid::random();
    photo.path = finalFile.string();
    photo.isManaged = managed;
    // The name from the source, even when the file was stored under a numbered one; path holds the
    // real name.
    photo.filename = candidate.name;
    struct stat st {};
    // Read from the file as it lies now; the size from the listing serves when stat fails.
    photo.fileSize = ::stat(finalFile.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : candidate.size;
    std::string ext = finalFile.extension().string();
    // extension() includes the dot, while the list of RAW extensions is compared without it:
    // ".CR2" becomes "cr2".
    if (!ext.empty()) ext.erase(0, 1);
    const bool raw = candidate.isRAW || PhotoMetadata::rawExtensions().contains(asciiLowercased(ext));
    photo.format = raw ? CaptureFormat::bayerRAW : CaptureFormat::processed;
    photo.importedAt = Date::now();
    photo.importBatch = batch;
    photo.captureDate = meta.captureDate ? meta.captureDate : candidate.date;
    photo.pixelWidth = meta.pixelWidth;
    photo.pixelHeight = meta.pixelHeight;
    photo.info = meta.info;
    photo.recipe = baseRecipe;
    return photo;
}

bool unreadable(const Metadata& meta) { return meta.pixelWidth < 1 || meta.pixelHeight < 1; }

// The source as a stop text names it.
std::string sourceName(const ImportSource& source) {
    switch (source.kind()) {
    case ImportSource::Kind::card: return "The card \u201C" + source.title() + "\u201D";
    case ImportSource::Kind::camera: return "The camera \u201C" + source.title() + "\u201D";
    case ImportSource::Kind::files: break;
    }
    return "\u201C" + source.title() + "\u201D";
}

// std::errc has no enumerator for an exhausted quota, so EDQUOT is compared by number. Either way
// nothing more can be written, and the run ends.
bool isDiskFull(std::error_code error) {
    return error == std::errc::no_space_on_device || error.value() == EDQUOT;
}

// Whether the folder holding a source file, or the source's own root (a card's DCIM
// folder), is gone or cannot be read: the card was pulled or the folder removed.
bool sourceGone(const fs::path& file, const std::optional<fs::path>& root) {
    // Looks at folders rather than at the file: one file deleted from a folder that is still there
    // is a failure of that file, not of the source.
    struct stat st {};
    if (::stat(file.parent_path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return true;
    return root && (::stat(root->c_str(), &st) != 0 || !S_ISDIR(st.st_mode));
}

// A failure to read or copy a source file, by what it means for the run.
FileFailure sourceFailure(std::error_code error, const fs::path& file, const std::optional<fs::path>& root,
                          std::string reason) {
    // The order matters. A full disk concerns the destination and is tested first. A missing
    // source comes before EIO, because a pulled card can report EIO as well and should end the run
    // at once instead of after several errors in a row.
    if (isDiskFull(error)) return {std::move(reason), FailureCause::diskFull};
    if (sourceGone(file, root)) return {std::move(reason), FailureCause::sourceGone};
    if (error.value() == EIO) return {kIOErrorReason, FailureCause::ioError};
    return {std::move(reason), FailureCause::file};
}

std::string unreadableText(const std::string& name) {
    return ImportSession::ImportFailure::unreadable(name).description();
}

}  // namespace

namespace {
// The sessions alive in the process, for the quit path. Each session belongs to the main
// thread; the lock only keeps the list itself whole.
std::mutex liveMutex;
// Callers hold liveMutex while they use the returned list.
std::vector<ImportSession*>& liveSessions() {
    static std::vector<ImportSession*> sessions;
    return sessions;
}
}  // namespace

void ImportSession::registerLive() {
    std::lock_guard lock(liveMutex);
    liveSessions().push_back(this);
}

bool ImportSession::stopRunningImports() {
    std::vector<ImportSession*> sessions;
    {
        // Works on a copy so that the lock is free during addBatch, which can announce changes. An
        // observer that creates or destroys a session takes the same mutex and would otherwise
        // deadlock.
        std::lock_guard lock(liveMutex);
        sessions = liveSessions();
    }
    bool running = false;
    for (ImportSession* session : sessions) {
        if (!session->onMainThread()) continue;
        if (!session->run_) continue;
        session->setCancelled(true);
        // Keeps childFinished from starting another file. The stop requests below reach the files
        // in progress, which test their token before the copy begins.
        session->run_->stopped = true;
        for (auto& [i, stop] : session->run_->stops) stop.request_stop();
        // Landed photos go into the catalog now, without waiting for the batch timer or the last
        // file, as the process may end first.
        session->addBatch(session->run_);
        running = true;
    }
    return running;
}

// run_ is set until endImport, so a card being ejected after the last file still counts as a
// running import.
bool ImportSession::importsRunning() {
    std::lock_guard lock(liveMutex);
    return std::any_of(liveSessions().begin(), liveSessions().end(), [](const ImportSession* s) { return s->run_ != nullptr; });
}

ImportSession::~ImportSession() {
    {
        std::lock_guard lock(liveMutex);
        std::erase(liveSessions(), this);
    }
    stopReadingDates();
    // A run still going stops starting work; its pending results find no session.
    if (run_)
        for (auto& entry : run_->stops) entry.second.request_stop();
}

void ImportSession::setIsImporting(bool value) {
    isImporting_ = value;
    announce(ImportSessionProperty::isImporting);
}
void ImportSession::setDone(int value) {
    done_ = value;
    announce(ImportSessionProperty::done);
}
void ImportSession::setTotal(int value) {
    total_ = value;
    announce(ImportSessionProperty::total);
}
void ImportSession::setCurrent(std::string value) {
    current_ = std::move(value);
    announce(ImportSessionProperty::current);
}
void ImportSession::setFailures(std::vector<std::string> value) {
    failures_ = std::move(value);
    announce(ImportSessionProperty::failures);
}
void ImportSession::setStopText(std::string value) {
    stopText_ = std::move(value);
    announce(ImportSessionProperty::stopText);
}

void ImportSession::importSelected(Catalog& catalog, std::vector<UserPreset> userPresets, ImportCompletion done) {
    QUORVEL_CHECK(onMainThread());
    // Made even when there is nothing to import, because it carries the completion to the posted
    // call below.
    auto run = std::make_shared<Run>();
    // A second call while a run is going would share its reservations and counters: it
    // imports nothing.
    if (!isImporting_)
        for (const ImportCandidate& c : candidates_)
            if (c.include) run->chosen.push_back(c);
    run->done = std::move(done);
    if (run->chosen.empty()) {
        if (run->done) services_.executor->post([weak = WeakRef(self_), run] {
            if (weak.lock()) run->done({});
        });
        return;
    }

    setIsImporting(true);
    cancelled_ = false;
    setTotal(static_cast<int>(run->chosen.size()));
    setDone(0);
    setFailures({});
    if (!stopText_.empty()) setStopText({});
    reservedImportPaths_.clear();

    run->catalog = catalog.weakSelf();
    run->batch = Uuid::random();
    // Worked out once, so a look changed during the run does not give its later photos a different
    // recipe.
    run->baseRecipe = look_.baseRecipe(userPresets);
    const ImportSource::Kind kind = source_.kind();
    run->managed = copyIntoLibrary_ || kind != ImportSource::Kind::files;
    // Ten chosen files give 4 workers, two give 2, and a camera gives 1 however many were chosen.
    // The list is not empty here, so there is at least one worker.
    run->workers = kind == ImportSource::Kind::camera ? 1 : std::min<std::size_t>(run->chosen.size(), 4);
    run_ = run;

    // Fills the slots; from then on each file that ends starts the next. With ten files, 0 to 3
    // start here and whichever ends first starts 4. The cancel test is repeated because startChild
    // announces `current`, and an observer may stop the run.
    for (std::size_t slot = 0; slot < run->workers; ++slot) {
        if (cancelled_ || run->next >= run->chosen.size()) break;
        startChild(run);
    }
}

std::filesystem::path ImportSession::reserveDestination(const std::string& name, std::optional<Date> date,
                                                        Catalog& catalog) {
    const fs::path base = catalog.originalDestination(name, date);
    fs::path result = base;
    // Files still being copied have no photo in the catalog yet, so two of the same name and day
    // could be given the same destination. The set of paths handed out in this run tells them
    // apart.
    if (reservedImportPaths_.contains(base.string())) {
        const std::string cleaned = cleanedName(name);
        // Takes the first free number from 2 up: if 2 is reserved and 3 is on disk, the result
        // carries 4. symlink_status does not follow links, so a broken link with that name counts
        // as taken.
        for (int n = 2;; ++n) {
            result = base.parent_path() / numberedName(cleaned, n);
            std::error_code ec;
            if (!reservedImportPaths_.contains(result.string()) && !fs::exists(fs::symlink_status(result, ec))) break;
        }
    }
    reservedImportPaths_.insert(result.string());
    return result;
}

void ImportSession::startChild(const std::shared_ptr<Run>& run) {
    const std::size_t index = run->next++;
    const ImportCandidate& candidate = run->chosen[index];
    setCurrent(candidate.name);
    // Each start must lead to exactly one childFinished, where running goes down again. A path
    // that reported nothing would keep the run from ever reaching zero and ending; one that
    // reported twice would end it early.
    ++run->running;
    std::stop_source& stop = run->stops[index];
    const std::stop_token token = stop.get_token();
    MainExecutor* executor = services_.executor;
    const WeakRef weak(self_);

    // Hands an outcome back to the driving loop.
    auto finish = [executor, weak, run, index](ChildOutcome outcome) {
        // Posted even from the main thread. childFinished may start the next file, so a direct
        // call would nest one level deeper for each of a long row of files that fail at once.
        executor->post([weak, run, index, outcome = std::move(outcome)]() mutable {
            if (auto self = weak.lock()) (*self)->childFinished(run, index, std::move(outcome));
        });
    };

    if (candidate.cameraFile) {
        // Reduced to its last component, so a name containing separators cannot lead out of the
        // day folder. Names that are empty, "." or ".." are no file names and fail here.
        const std::string component = lastComponent(candidate.name);
        auto library = run->catalog.lock();
        if (component.empty() || component == "." || component == ".." || !library) {
            finish(ChildOutcome::failed(unreadableText(candidate.name)));
            return;
        }
        // Uses the listed date, since the metadata can be read only once the file is on disk.
        const fs::path destination = reserveDestination(component, candidate.date, **library);
        candidate.cameraFile->download(
            destination.parent_path(), destination.filename().string(),
            [pool = services_.taskPool, read = services_.readMetadata, token, finish, candidate,
             batch = run->batch, recipe = run->baseRecipe](CameraDownloadResult result) {
                if (!result.path) {
                    finish(ChildOutcome::failed(ImportFailure::downloadFailed(result.error).description()));
                    return;
                }
                pool->submit(TaskPriority::userInitiated, [read, token, finish, candidate, batch, recipe,
                                                           file = *result.path]() {
                    // A downloaded file that is cancelled or unreadable stays, unrecorded.
                    if (token.stop_requested()) return finish({});
                    ChildOutcome outcome;
                    // An exception becomes a failure of this file, so that finish is still reached
                    // and the run can end.
                    try {
                        Metadata meta = read(file, 512);
                        if (unreadable(meta)) return finish(ChildOutcome::failed(unreadableText(candidate.name)));
                        outcome.kind = ChildOutcome::Kind::success;
                        outcome.photo = makeRecord(candidate, file, true, meta, batch, recipe);
                        outcome.thumbnail = std::move(meta.thumbnail);
                    } catch (const std::exception& e) {
                        outcome = ChildOutcome::failed(e.what());
                    }
                    finish(std::move(outcome));
                });
            });
        return;
    }

    if (!candidate.url) {
        finish(ChildOutcome::failed(unreadableText(candidate.name)));
        return;
    }
    std::optional<fs::path> root;
    // With the DCIM folder as root, a removed card is recognised by the loss of either that folder
    // or the file's own. For chosen files only the parent folder is tested.
    if (source_.kind() == ImportSource::Kind::card) root = source_.cardVolume().url / "DCIM";
    services_.taskPool->submit(
        TaskPriority::userInitiated,
        [executor, weak, run, index, token, finish, read = services_.readMetadata, canDecode = services_.canDecode,
         file = *candidate.url, root, managed = run->managed, candidate, batch = run->batch,
         recipe = run->baseRecipe]() {
            if (token.stop_requested()) return finish({});
            Metadata meta;
            try {
                meta = read(file, 512);
            } catch (const std::exception& e) {
                return finish(ChildOutcome::failed(e.what()));
            }
            if (unreadable(meta)) {
                // A read error is kept apart from a file that simply is no photo: the first may
                // mean that the source is gone and stop the run, the second fails this file only.
                if (meta.readError)
                    return finish(ChildOutcome::failed(
                        sourceFailure(meta.readError, file, root, "couldn't be read (" + meta.readError.message() + ").")));
                return finish(ChildOutcome::failed(unreadableText(candidate.name)));
            }
            // A header that promises a picture the file cannot deliver (an early end, empty
            // scans) would give a photo that never shows.
            if (!meta.thumbnail) {
                // Tried only when the metadata brought no thumbnail, so the other files are spared
                // a second decode.
                const bool decodes = canDecode ? canDecode(file) : PhotoMetadata::thumbnail(file, 64).has_value();
                if (!decodes) return finish(ChildOutcome::failed(kUndecodableReason));
            }
            if (!managed) {
                // Referenced where it lies: nothing is written.
                ChildOutcome outcome;
                outcome.kind = ChildOutcome::Kind::success;
                outcome.photo = makeRecord(candidate, file, false, meta, batch, recipe);
                outcome.thumbnail = std::move(meta.thumbnail);
                return finish(std::move(outcome));
            }
            // Back to the main thread before copying: the day folder depends on the capture date
            // just read, and the catalog and the reserved paths are used there.
            executor->post([weak, run, index, meta = std::move(meta)]() mutable {
                if (auto self = weak.lock()) (*self)->childMetadataRead(run, index, std::move(meta));
            });
        });
}

void ImportSession::childMetadataRead(const std::shared_ptr<Run>& run, std::size_t index, Metadata meta) {
    const ImportCandidate& candidate = run->chosen[index];
    const std::stop_token token = run->stops[index].get_token();
    MainExecutor* executor = services_.executor;
    const WeakRef weak(self_);
    auto library = run->catalog.lock();
    if (!library) return childFinished(run, index, {});
    // Chooses the day folder by the same rule that makeRecord uses for the photo's date, so folder
    // and record agree.
    const std::optional<Date> captureDate = meta.captureDate ? meta.captureDate : candidate.date;
    const fs::path destination = reserveDestination(candidate.name, captureDate, **library);
    // The last point at which a stop takes effect for this file; the copy submitted below does not
    // look at the token.
    if (token.stop_requested()) return childFinished(run, index, {});
    const fs::path dayFolder = destination.parent_path();
    // True for the first file of a folder in this run. Its worker then clears old temporaries, and
    // those younger than kStaleTemporaryAge stay, so a copy that another worker is writing there
    // is not disturbed.
    const bool sweep = run->sweptFolders.insert(dayFolder).second;
    if (sweep) {
        // The names photos already use in this day folder, once per folder and run; a file
        // among them is never taken over.
        std::set<std::string> names;
        // The closing slash keeps a folder whose name merely begins the same from matching. For
        // the folder /L/d, the path /L/d/a.jpg gives a.jpg, while /L/d2/a.jpg and /L/d/x/a.jpg
        // give nothing.
        const std::string prefix = dayFolder.string() + "/";
        for (const CatalogPhoto& photo : (*library)->photos()) {
            if (photo.path.size() <= prefix.size() || photo.path.compare(0, prefix.size(), prefix) != 0) continue;
            if (photo.path.find('/', prefix.size()) != std::string::npos) continue;
            names.insert(photo.path.substr(prefix.size()));
        }
        // Workers busy with other folders may be inside claim at this moment, reading the same
        // map.
        std::lock_guard lock(run->claims->mutex);
        run->claims->referenced[dayFolder] = std::move(names);
    }
    // Claimed before the copy starts. Otherwise another worker with identical contents could take
    // over the file as soon as it appears, and two photos would share one original.
    run->claims->add(destination);
    std::optional<fs::path> root;
    if (source_.kind() == ImportSource::Kind::card) root = source_.cardVolume().url / "DCIM";
    auto copy = services_.copyFile;
    services_.taskPool->submit(TaskPriority::userInitiated, [executor, weak, run, index, copy, destination, candidate,
                                                             sweep, root, claims = run->claims, meta = std::move(meta),
                                                             batch = run->batch, recipe = run->baseRecipe]() mutable {
        const fs::path folder = destination.parent_path();
        // A copy killed part-way leaves its hidden temporary file behind.
        if (sweep) removeStaleImportTemporaries(folder);
        // Once begun, a copy runs to its end and, when it succeeds, gets its record.
        ChildOutcome outcome;
        // When the size cannot be read, the search for a file to take over is skipped and the copy
        // is tried anyway; its error then says what went wrong.
        std::error_code sizeError;
        const std::uintmax_t size = fs::file_size(*candidate.url, sizeError);
        std::optional<fs::path> adopted;
        if (!sizeError)
            adopted = findAdoptableOriginal(*candidate.url, size, folder,
                                            [&](const fs::path& p) { return claims->claim(p); });
        FileResult<fs::path> landed = adopted ? FileResult<fs::path>(*adopted)
                                              : copy(*candidate.url, folder, destination.filename().string());
        if (landed) {
            // The copy reports where it landed, and that path is the one to claim and record, even
            // if it differs from the reserved destination.
            claims->add(*landed);
            outcome.kind = ChildOutcome::Kind::success;
            outcome.photo = makeRecord(candidate, *landed, true, meta, batch, recipe);
            outcome.thumbnail = std::move(meta.thumbnail);
        } else {
            outcome = ChildOutcome::failed(sourceFailure(landed.error(), *candidate.url, root, landed.error().message()));
        }
        executor->post([weak, run, index, outcome = std::move(outcome)]() mutable {
            if (auto self = weak.lock()) (*self)->childFinished(run, index, std::move(outcome));
        });
    });
}

void ImportSession::childFinished(const std::shared_ptr<Run>& run, std::size_t index, ChildOutcome outcome) {
    using Stop = Run::Stop;
    --run->running;
    run->stops.erase(index);
    const ImportCandidate& candidate = run->chosen[index];
    // Once a run stops for a cause, the files still in flight fail for the same cause.
    const bool stoppedForCause = run->stop != Stop::none && run->stop != Stop::cancelled;
    // The cause is already told by the stop text, so these files add no failure line and cannot
    // replace the first cause. A file that still succeeds goes on to be recorded.
    if (outcome.kind == ChildOutcome::Kind::failure && stoppedForCause) outcome.kind = ChildOutcome::Kind::cancelled;
    auto appendFailure = [&](const std::string& reason) {
        std::vector<std::string> list = failures_;
        list.push_back(candidate.name + ": " + reason);
        setFailures(std::move(list));
    };
    switch (outcome.kind) {
    case ChildOutcome::Kind::cancelled:
        break;
    case ChildOutcome::Kind::failure:
        switch (outcome.cause) {
        case ChildOutcome::Cause::diskFull:
            // Not added to the failures: the file is counted among those the stop text reports as
            // left out. The same holds for a lost source.
            run->stop = Stop::diskFull;
            break;
        case ChildOutcome::Cause::sourceGone:
            run->stop = Stop::sourceUnreadable;
            break;
        case ChildOutcome::Cause::ioError:
            // With the limit at 3, the first two errors in a row are listed as failures of their
            // files, and the third stops the run instead of being listed.
            if (++run->ioErrorsInRow >= kImportIOErrorsToStop) run->stop = Stop::sourceUnreadable;
            else appendFailure(outcome.failure);
            break;
        case ChildOutcome::Cause::file:
            // A failure that concerns only this file ends the row of I/O errors, as a success
            // does.
            run->ioErrorsInRow = 0;
            appendFailure(outcome.failure);
            break;
        }
        break;
    case ChildOutcome::Kind::success:
        run->ioErrorsInRow = 0;
        run->pending.push_back({index, std::move(outcome.photo), std::move(outcome.thumbnail)});
        if (run->pending.size() >= kBatchSize) {
            // A failed save found in here sets run->stop, which the test further down sees in this
            // same call, so no new file is started.
            addBatch(run);
        } else if (!run->batchTimer.isPending()) {
            // Started by the first waiting photo and not pushed back by later ones: photos landing
            // at 0 and 1.5 seconds are both added at 2. The comparison with run_ makes a timer
            // left from an earlier run do nothing.
            run->batchTimer = services_.executor->postAfter(kBatchSeconds, [weak = WeakRef(self_), run] {
                if (auto self = weak.lock(); self && (*self)->run_ == run) (*self)->addBatch(run);
            });
        }
        break;
    }
    // Counts each file that ended, whether imported, failed or cancelled, so done can exceed the
    // number of new photos.
    setDone(done_ + 1);
    // Set only when no other reason stands, so pressing Stop after a full disk does not hide the
    // full disk.
    if (cancelled_ && run->stop == Stop::none) run->stop = Stop::cancelled;
    if (run->stop != Stop::none) {
        run->stopped = true;
        for (auto& [i, stop] : run->stops) stop.request_stop();
    } else if (!run->stopped && run->next < run->chosen.size()) {
        startChild(run);
    }
    // Tested after the next file may have been started. Zero therefore means that nothing is in
    // progress and nothing will follow.
    if (run->running == 0) finishImport(run);
}

void ImportSession::addBatch(const std::shared_ptr<Run>& run) {
    // This call takes all waiting photos, so the timer has nothing left to do; the next photo that
    // lands starts a new one.
    run->batchTimer.cancel();
    if (run->pending.empty()) return;
    auto library = run->catalog.lock();
    if (!library) return;
    Catalog& catalog = **library;
    // Brings the batch into candidate order. Across batches the order is that of landing, which
    // finishImport evens out for the ids.
    std::sort(run->pending.begin(), run->pending.end(),
              [](const Run::Success& a, const Run::Success& b) { return a.index < b.index; });
    std::vector<CatalogPhoto> photos;
    std::vector<std::size_t> indices;
    std::map<Uuid, std::string> thumbnails;
    for (Run::Success& s : run->pending) {
        // Must come before the photo is moved from below, as it still needs the id.
        if (s.thumbnail) thumbnails.emplace(s.photo.id, std::string(s.thumbnail->begin(), s.thumbnail->end()));
        indices.push_back(s.index);
        photos.push_back(std::move(s.photo));
    }
    // Emptied before the catalog is called, so an addBatch reached from an observer meanwhile
    // cannot add the same photos twice.
    run->pending.clear();
    const std::vector<Uuid> refused = catalog.addPhotos(photos, run->batch, true);
    // A photo the library refused to take is not reported as imported.
    std::vector<std::string> list = failures_;
    for (std::size_t i = 0; i < photos.size(); ++i) {
        const CatalogPhoto& photo = photos[i];
        if (std::find(refused.begin(), refused.end(), photo.id) == refused.end()) {
            // indices and photos were filled side by side, so the same i gives the candidate
            // position of this photo.
            run->added.emplace_back(indices[i], photo.id);
        } else {
            // No thumbnail is written for a photo the catalog did not take.
            thumbnails.erase(photo.id);
            list.push_back(photo.filename + ": " + photo.filename + " couldn't be added to the library.");
        }
    }
    if (!refused.empty()) setFailures(std::move(list));
    if (!thumbnails.empty()) catalog.writeThumbnails(thumbnails);
    // Saved now rather than after the debounce; a save of an earlier batch that failed stops
    // the run, as every later photo would be lost the same way.
    catalog.save();
    // A failed save replaces whatever stop reason was there before, while the first save error is
    // kept if more follow.
    if (const auto& error = catalog.saveError(); error && run->stop != Run::Stop::saveFailed) {
        run->stop = Run::Stop::saveFailed;
        run->saveError = *error;
        run->stopped = true;
        for (auto& [i, stop] : run->stops) stop.request_stop();
    }
}

void ImportSession::finishImport(const std::shared_ptr<Run>& run) {
    // Adds what is left, a batch that neither reached kBatchSize nor waited for its timer.
    addBatch(run);
    if (auto library = run->catalog.lock(); library && !run->added.empty() && run->stop != Run::Stop::saveFailed) {
        // Settles whether the photos were really saved before the run reports them. Skipped when
        // nothing was added or a save has already failed.
        if (!(*library)->flush()) {
            run->stop = Run::Stop::saveFailed;
            run->saveError = (*library)->saveError().value_or(std::string());
        }
    }
    // Pairs compare by index first. Batches that landed as 0, 2 and then 1 give the ids in the
    // order 0, 1, 2.
    std::sort(run->added.begin(), run->added.end());
    std::vector<Uuid> ids;
    ids.reserve(run->added.size());
    for (const auto& [index, id] : run->added) ids.push_back(id);

    // Ten chosen and seven added give 3, which includes files listed as failures. The min keeps
    // the unsigned subtraction from wrapping below zero.
    const int notImported = static_cast<int>(run->chosen.size() - std::min(run->chosen.size(), ids.size()));
    switch (run->stop) {
    case Run::Stop::none:
    case Run::Stop::cancelled:
        break;
    case Run::Stop::diskFull:
        setStopText(diskFullStopText(notImported));
        break;
    case Run::Stop::sourceUnreadable:
        setStopText(sourceUnreadableStopText(sourceName(source_), notImported));
        break;
    case Run::Stop::saveFailed:
        setStopText(saveFailedStopText(run->saveError, notImported));
        break;
    }
    // Comes after the stop text, so an observer that reacts to the end of the import can already
    // read why it ended.
    setIsImporting(false);
    setCurrent({});

    const bool eject = ejectWhenDone_ && source_.kind() == ImportSource::Kind::card && failures_.empty() &&
                       stopText_.empty() && services_.ejector;
    if (!eject) return endImport(run, std::move(ids));
    // Off the main thread, awaited: the card goes before the run reports its end.
    services_.taskPool->submit(TaskPriority::userInitiated,
                               [ejector = services_.ejector, url = source_.cardVolume().url,
                                executor = services_.executor, weak = WeakRef(self_), run, ids = std::move(ids)]() mutable {
                                   ejector->eject(url);  // a failure leaves the card listed while mounted
                                   // endImport, and with it `done`, waits for the eject to return.
                                   // run_ stays set until then, so the quit path still sees a
                                   // running import.
                                   executor->post([weak, run, ids = std::move(ids)]() mutable {
                                       if (auto self = weak.lock()) (*self)->endImport(run, std::move(ids));
                                   });
                               });
}

void ImportSession::endImport(const std::shared_ptr<Run>& run, std::vector<Uuid> ids) {
    reservedImportPaths_.clear();
    // isImporting is already false here, so a newer run may have taken run_, and that one is kept.
    // Cleared before `done` is called, so the completion finds this run gone and may start
    // another.
    if (run_ == run) run_.reset();
    if (run->done) run->done(std::move(ids));
}

}  // namespace quorvel
