#pragma once
// One import run over one source, from the first scan to the end of the import: the
// candidates found, their day groups, the skip rules and the options of the run. The import
// sheet keeps one per presented source; it is never reused for another source.
//
// Threading: every member runs on the main executor's thread, and each published field is
// read and written there only. After a published field is stored, propertyDidChange names
// it (equal values included, except hideDuplicates, whose equal assignment does nothing);
// the observers (regroup, the skip rule) run right after, inside the assignment. Listing
// runs on the task pool's user-initiated lane and previews on its utility lane; their
// results come back through the executor, and only while the session exists.
//
//   ImportSession session(ImportSource::files({folder}), ImportServices{&executor, &pool});
//   session.scan(catalog, [&] { show(session.dayGroups()); });
#include "catalog/PhotoMetadata.hpp"
#include "import/ImportCandidate.hpp"
#include "import/ImportLook.hpp"
#include "import/ImportSource.hpp"
#include "platform/base/Date.hpp"
#include "platform/concurrency/Signal.hpp"
#include "platform/files/FileResult.hpp"
#include "platform/imaging/Image.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

class Catalog;
class MainExecutor;
class TaskPool;
class VolumeEjector;

// The day key and sort date of candidates without a date: 1 January of the year 1, so the
// undated group sorts before every dated day and keeps a real date as its id.
inline constexpr Date kUndatedDay{-63114076800.0};

// What a scan needs of one file: its type, its size and its date (birth time where the file
// system reports one, else the modification time).
struct ImportFileInfo {
    bool isRegularFile = false;
    std::int64_t size = 0;
    std::optional<Date> date;
};
// Nothing when the file cannot be inspected. `followLinks` is false for items found inside
// a folder, so a link there describes itself.
using ImportFileInfoReader = std::function<std::optional<ImportFileInfo>(const std::filesystem::path&, bool followLinks)>;
// The system's answer: one statx call.
std::optional<ImportFileInfo> systemImportFileInfo(const std::filesystem::path& file, bool followLinks);

// The candidates of the given files and folders, in listing order. Folders are listed
// depth-first, entries of one folder by name; hidden items (a name starting with ".") and
// symbolic links inside a folder are skipped, and unreadable items are passed over. A
// chosen path itself may be hidden or a link. The extension test comes before any file
// system call on an item. A file reachable twice becomes two candidates.
std::vector<ImportCandidate> enumerateFiles(const std::vector<std::filesystem::path>& urls,
                                            const ImportFileInfoReader& fileInfo);
// Sets isSidecar of each non-RAW candidate whose folder and lower-cased base name match a
// RAW candidate's (a camera candidate's folder is empty).
void markSidecars(std::vector<ImportCandidate>& candidates);

// The published fields, named after an assignment.
enum class ImportSessionProperty {
    candidates, dayGroups, isScanning, isImporting, done, total, current, failures,
    copyIntoLibrary, skipDuplicates, skipSidecars, hideDuplicates, look, ejectWhenDone,
    isReadingDates, stopText,
};

struct ImportServices {
    // Required: every member, callback and completion runs on its thread.
    MainExecutor* executor = nullptr;
    // Required: listing, previews and the per-file work of an import.
    TaskPool* taskPool = nullptr;
    // Empty: systemImportFileInfo.
    ImportFileInfoReader fileInfo;
    // Reads a file's metadata and thumbnail (file, longest thumbnail side); empty:
    // PhotoMetadata::readWithThumbnail. Called on the pool, for several files at once.
    std::function<PhotoMetadata::ReadWithThumbnail(const std::filesystem::path&, int)> readMetadata;
    // Copies an original into the library (source, folder, name) and gives the path it
    // landed at; empty: copyNoReplace. Called on the pool.
    std::function<FileResult<std::filesystem::path>(const std::filesystem::path&, const std::filesystem::path&,
                                                    std::string_view)>
        copyFile;
    // Ejects a card after an import without failures; none: the card stays.
    std::shared_ptr<VolumeEjector> ejector;
    // A file's capture date, read after the listing; empty: PhotoMetadata::captureDate.
    // Called on the pool, for several files at once.
    std::function<std::optional<Date>(const std::filesystem::path&)> captureDate;
    // Whether a readable file without a thumbnail decodes at a reduced size; empty: a
    // 64-pixel PhotoMetadata::thumbnail. Called on the pool.
    std::function<bool(const std::filesystem::path&)> canDecode;
};

class ImportSession {
public:
    struct DayGroup {
        // The local start of the day; kUndatedDay for the undated group.
        Date id;
        std::string title;
        std::vector<ImportCandidate> items;
    };

    // The error of one file that failed to import.
    struct ImportFailure {
        enum class Kind { unreadable, downloadFailed };
        Kind kind = Kind::unreadable;
        // The file's name (unreadable) or the message (downloadFailed).
        std::string text;

        static ImportFailure unreadable(std::string name) { return {Kind::unreadable, std::move(name)}; }
        static ImportFailure downloadFailed(std::string message) { return {Kind::downloadFailed, std::move(message)}; }
        // unreadable: the name + " isn't a photo Quorvel can read."; downloadFailed: the message.
        std::string description() const;
    };

    using Completion = std::function<void()>;
    using ImportCompletion = std::function<void(std::vector<Uuid>)>;
    using ThumbnailHandler = std::function<void(std::optional<Image>)>;

    // Stores the source and the initial values; reads nothing from disk or device. Throws
    // std::invalid_argument without an executor or a task pool.
    ImportSession(ImportSource source, ImportServices services);
    ~ImportSession();
    ImportSession(const ImportSession&) = delete;
    ImportSession& operator=(const ImportSession&) = delete;

    const ImportSource& source() const { return source_; }

    // ---- Published fields --------------------------------------------------------------
    const std::vector<ImportCandidate>& candidates() const { return candidates_; }
    const std::vector<DayGroup>& dayGroups() const { return dayGroups_; }
    bool isScanning() const { return isScanning_; }
    bool isImporting() const { return isImporting_; }
    int done() const { return done_; }
    int total() const { return total_; }
    const std::string& current() const { return current_; }
    const std::vector<std::string>& failures() const { return failures_; }
    // Why the last run stopped before its end (a full disk, a source that went away or cannot
    // be read, a library that cannot be saved), with the count of photos it left out; empty
    // after a run that went through or was stopped by the user.
    const std::string& stopText() const { return stopText_; }
    bool copyIntoLibrary() const { return copyIntoLibrary_; }
    bool skipDuplicates() const { return skipDuplicates_; }
    bool skipSidecars() const { return skipSidecars_; }
    bool hideDuplicates() const { return hideDuplicates_; }
    const ImportLook& look() const { return look_; }
    bool ejectWhenDone() const { return ejectWhenDone_; }
    // True from the end of a file listing until every candidate's capture date has been read.
    bool isReadingDates() const { return isReadingDates_; }

    // Rebuilds the day groups (the sheet's check all and check none write through this).
    void setCandidates(std::vector<ImportCandidate> candidates);
    void setCopyIntoLibrary(bool value);
    // Re-applies the skip rule, also for the current value: manual choices are overwritten.
    void setSkipDuplicates(bool value);
    void setSkipSidecars(bool value);
    // Only a change is stored, announced and regrouped.
    void setHideDuplicates(bool value);
    void setLook(ImportLook look);
    void setEjectWhenDone(bool value);

    Signal<ImportSessionProperty> propertyDidChange;

    // ---- Not published -----------------------------------------------------------------
    bool cancelled() const { return cancelled_; }
    // Stops a running import at the next file that finishes.
    void setCancelled(bool value) { cancelled_ = value; }
    const std::set<std::string>& reservedImportPaths() const { return reservedImportPaths_; }

    // ---- Operations --------------------------------------------------------------------
    // Replaces the candidates with the source's files: a camera's media list as the watcher
    // holds it (read here, no device I/O), a card's DCIM folder or the chosen files, listed
    // in the background. Marks sidecars and duplicates (the catalog's duplicate-key counts),
    // orders by date then name, applies the skip rule. `done` runs on the executor once the
    // result is published; not at all when the session has gone by then.
    //
    // A file is listed with its file date, which for a card copied to disk first is the day
    // of the copy. So after the listing each file's capture date is read in the background
    // (at most kDateReaders files at a time, isReadingDates meanwhile) and replaces the file
    // date as the dates arrive, re-ordering and regrouping the candidates; choices made by
    // hand meanwhile stay. A file without a capture date keeps its file date.
    void scan(Catalog& catalog, Completion done = nullptr);

    // A preview of at most 240 pixels: a file's embedded thumbnail or its decoded picture,
    // or the camera's own thumbnail. `handler` runs on the executor, unless `stop` was
    // requested first (a cell that scrolled away) or the session has gone; no preview gives
    // std::nullopt, and a file without one is marked unreadable first (markUnreadable).
    void thumbnail(const ImportCandidate& candidate, std::stop_token stop, ThumbnailHandler handler);

    // Imports the candidates whose include is true: copies files into the library's day
    // folders (a files source only when copyIntoLibrary is on; a card always), downloads a
    // camera's items, reads each file's metadata and 512-pixel thumbnail. Up to four files at
    // a time, a camera one. Progress and per-file failures are published on the session; Stop
    // (setCancelled) starts nothing more and cancels the files still running at their next
    // check, but a copy in progress always finishes and is recorded. A card is ejected after
    // a run without failures when ejectWhenDone is on.
    //
    // The photos go into the catalog in batches as they land (kBatchSize photos or
    // kBatchSeconds, whichever comes first; each batch saved and its thumbnails written, all
    // under the run's one import batch id), so a run that ends early, however it ends, leaves
    // no copy the library does not know. Before copying, stale temporary files of killed
    // copies are removed from the day folder, and a file already there with the same size
    // and contents that no photo refers to is taken over instead of copied again.
    //
    // A full disk, a source that went away, kImportIOErrorsToStop I/O errors in a row or a
    // save that fails stop the run at once (stopText says why and how many photos were left
    // out), instead of failing every remaining file; a single I/O error fails its file only.
    // A readable file that yields no thumbnail and does not decode fails as undecodable. `done` runs on the executor with the
    // new photos' ids in candidate order; with nothing chosen, with an empty list and no
    // field changed (so also for a call while a run is going). Destroying the session
    // abandons a run: `done` is not called then.
    void importSelected(Catalog& catalog, std::vector<UserPreset> userPresets, ImportCompletion done);

    static constexpr int kDateReaders = 4;
    static constexpr std::size_t kBatchSize = 50;
    static constexpr double kBatchSeconds = 2.0;
    static constexpr int kImportIOErrorsToStop = 3;

    // Quitting: every session with an import going starts no more files and stops the ones
    // not yet copying, and the photos already landed go into the catalog now; a copy in
    // progress still finishes and gets its photo. True when some run has not ended yet (the
    // caller waits for importsRunning() to turn false, bounded). Main thread.
    static bool stopRunningImports();
    static bool importsRunning();

    // Candidates whose include is true, and the sum of their sizes (hidden duplicates too).
    int selectedCount() const;
    std::int64_t selectedBytes() const;
    // Marks the candidate with that id unreadable with the reason, unchecked, and reassigns
    // the list; an unknown id or a candidate already marked changes nothing. Called when a
    // file's preview fails.
    void markUnreadable(const Uuid& id, std::string reason);
    // Sets include of the first candidate with that id and reassigns the list; an unknown
    // id changes nothing.
    void toggle(const Uuid& id, bool include);
    // include = not (skipDuplicates and isDuplicate) and not (skipSidecars and isSidecar)
    // and not unreadable, for every candidate; then reassigns the list.
    void applySkipRules();
    // Rebuilds dayGroups from candidates.
    void regroup();

private:
    using WeakRef = std::weak_ptr<ImportSession* const>;
    struct Run;
    struct ChildOutcome;
    bool onMainThread() const;
    void registerLive();
    void announce(ImportSessionProperty property) { propertyDidChange.send(property); }
    void setDayGroups(std::vector<DayGroup> groups);
    void setIsScanning(bool value);
    void finishScan(std::vector<ImportCandidate> list, Catalog* catalog);
    struct DateReading;
    void readCaptureDates();
    void stopReadingDates();
    void datesArrived(const std::shared_ptr<DateReading>& reading, bool last);
    void setIsReadingDates(bool value);

    void setIsImporting(bool value);
    void setDone(int value);
    void setTotal(int value);
    void setCurrent(std::string value);
    void setFailures(std::vector<std::string> value);
    // Import run steps, on the main thread.
    void startChild(const std::shared_ptr<Run>& run);
    void childMetadataRead(const std::shared_ptr<Run>& run, std::size_t index, PhotoMetadata::ReadWithThumbnail meta);
    void childFinished(const std::shared_ptr<Run>& run, std::size_t index, ChildOutcome outcome);
    void addBatch(const std::shared_ptr<Run>& run);
    void setStopText(std::string value);
    void finishImport(const std::shared_ptr<Run>& run);
    void endImport(const std::shared_ptr<Run>& run, std::vector<Uuid> ids);
    std::filesystem::path reserveDestination(const std::string& name, std::optional<Date> date, Catalog& catalog);

    ImportSource source_;
    ImportServices services_;

    std::vector<ImportCandidate> candidates_;
    std::vector<DayGroup> dayGroups_;
    bool isScanning_ = false;
    bool isImporting_ = false;
    int done_ = 0;
    int total_ = 0;
    std::string current_;
    std::vector<std::string> failures_;
    std::string stopText_;
    bool copyIntoLibrary_ = false;
    bool skipDuplicates_ = true;
    bool skipSidecars_ = true;
    bool hideDuplicates_ = false;
    ImportLook look_;
    bool ejectWhenDone_ = false;
    bool cancelled_ = false;
    std::set<std::string> reservedImportPaths_;

    bool isReadingDates_ = false;
    std::shared_ptr<DateReading> dateReading_;

    std::shared_ptr<Run> run_;
    std::shared_ptr<ImportSession* const> self_;
};

}  // namespace quorvel
