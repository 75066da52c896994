#pragma once
// The photo library in memory, on the main executor: its photos, collections and smart
// collections, the lookups built from them, the change counters and signals, the one-time
// load from the library folder and the debounced saving into the catalog database.
//
// Threading: every member function runs on the main executor's thread unless it says
// otherwise (the public operations check it with QUORVEL_CHECK). Database and file writes
// run on the serial save queue; their results come back to the main executor, and only
// while the catalog still exists.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "catalog/CatalogPhoto.hpp"
#include "catalog/ColorLabel.hpp"
#include "catalog/DuplicateKeyCounts.hpp"
#include "catalog/LibraryFilter.hpp"
#include "catalog/PhotoCollection.hpp"
#include "catalog/PhotoCullingState.hpp"
#include "catalog/PhotoFlag.hpp"
#include "catalog/PhotoIndex.hpp"
#include "catalog/PhotoSnapshot.hpp"
#include "catalog/SmartCollection.hpp"
#include "catalog/detail/SaveTracker.hpp"
#include "model/LookRecipe.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/concurrency/Signal.hpp"

namespace quorvel {

class CatalogSQLite;
class Debouncer;
class LibraryLock;
class MainExecutor;
class SerialQueue;
class TaskPool;
class UserDefaults;
struct CatalogFile;
struct RAWHandoffRecipe;
struct SQLiteDelta;
struct CatalogSnapshot;
struct MissingFilesTask;  // defined next to the missing-originals check
namespace catalog::detail {
struct MissingCheckSeam;
}

// Where the one-time load stands. While `loading`, the loaded file is being installed: the
// setters neither signal structural changes nor mark anything for saving.
enum class CatalogLoadState { notAttempted, loading, loaded, failed };

// The published properties, named when one of them has been assigned.
enum class CatalogProperty {
    photos,
    collections,
    smartCollections,
    lastImport,
    thumbnailVersions,
    missingIDs,
    errorMessage,
    missingCheckRunning,
};

// What a catalog needs from the outside world.
struct CatalogServices {
    // The main executor: every operation, timer and completion runs on its thread. Required.
    MainExecutor* executor = nullptr;
    // Read for "libraryPath" when no library folder is given; may be null.
    const UserDefaults* defaults = nullptr;
    // Wall-clock time for edit and handoff stamps; Date::now when empty.
    std::function<Date()> now;
    // Background work off the main executor (the missing-originals check); may be null.
    TaskPool* taskPool = nullptr;
};

class Catalog {
public:
    // Takes (bytes, location) and writes them; may throw. With a sink the catalog keeps no
    // database and writes its whole content as JSON on every save.
    using WriteSink = std::function<void(const std::string& bytes, const std::filesystem::path& location)>;
    // Changes one photo in place; must leave its id alone.
    using PhotoEdit = std::function<void(CatalogPhoto&)>;
    // Yields the catalog on the main executor while it exists (see weakSelf()).
    using WeakRef = std::weak_ptr<Catalog* const>;

    static constexpr double kSaveDelay = 0.6;
    static constexpr const char* kSaveQueueName = "Quorvel.catalog.save";

    // Settles the library folder (the argument, else the "libraryPath" default, else
    // "Quorvel Library" in the Pictures folder) and creates the save queue and, without a
    // sink, the database object. Touches nothing on disk.
    explicit Catalog(CatalogServices services, std::optional<std::filesystem::path> libraryFolder = std::nullopt,
                     WriteSink writeData = nullptr);
    // Writes nothing; waits for writes already queued; the database object closes a
    // connection that is still open, without a checkpoint.
    ~Catalog();
    Catalog(const Catalog&) = delete;
    Catalog& operator=(const Catalog&) = delete;

    // ---- Published properties --------------------------------------------------------
    const std::vector<CatalogPhoto>& photos() const { return photos_; }
    const std::vector<PhotoCollection>& collections() const { return collections_; }
    const std::vector<SmartCollection>& smartCollections() const { return smartCollections_; }
    const std::optional<Uuid>& lastImport() const { return lastImport_; }
    const std::unordered_map<Uuid, int>& thumbnailVersions() const { return thumbnailVersions_; }
    const std::unordered_set<Uuid>& missingIDs() const { return missingIDs_; }
    // True from the start of a missing-originals check until the newest check ends, whether
    // or not it changed missingIDs; a check cancelled by a newer one leaves it true.
    bool missingCheckRunning() const { return missingCheckRunning_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }

    // Setters never compare: every assignment counts, raises a counter and signals (unless
    // a loaded catalog is being installed). The photo list is assigned only by the catalog's
    // own operations, which keep the lookups in step (setPhotos, private).
    // A collection list holding a record that could never be saved (text that is not UTF-8,
    // a date outside the years 0001-9999) is refused whole: nothing is stored or signalled,
    // as with a photo's fields, so one bad name cannot fail every later save.
    void setCollections(std::vector<PhotoCollection> collections);
    void setSmartCollections(std::vector<SmartCollection> smartCollections);
    void setLastImport(std::optional<Uuid> lastImport);  // schedules no save
    void setThumbnailVersions(std::unordered_map<Uuid, int> versions);
    void setMissingIDs(std::unordered_set<Uuid> ids);
    void setErrorMessage(std::optional<std::string> message);

    // Sent after a published property has been stored.
    Signal<CatalogProperty> propertyDidChange;
    // Photos (other than by a recipe write), collections, smart collections or the last
    // import were assigned.
    Signal<> structuralDidChange;
    // Recipes of these photos were written.
    Signal<std::unordered_set<Uuid>> recipesDidChange;
    // Sent just before structuralDidChange when the photo list changed: the photos whose
    // records an update changed (ratings, flags, labels, keywords, locations, ...), or no ids
    // when photos were added or removed.
    Signal<std::unordered_set<Uuid>> photoRecordsDidChange;

    // Called once per photo of the handoff whose recipe changed, after the save has been
    // scheduled. Whoever installs it captures its owner weakly; see the overload below.
    void setHandoffRecipeChanged(std::function<void(const Uuid&)> callback) {
        handoffRecipeChanged_ = std::move(callback);
    }
    template <class Owner>
    void setHandoffRecipeChanged(std::weak_ptr<Owner> owner, void (Owner::*method)(const Uuid&)) {
        handoffRecipeChanged_ = [owner = std::move(owner), method](const Uuid& id) {
            if (auto strong = owner.lock()) ((*strong).*method)(id);
        };
    }

    // ---- Read-only state -------------------------------------------------------------
    const std::filesystem::path& libraryURL() const { return libraryURL_; }
    const PhotoIndex& index() const { return index_; }
    const DuplicateKeyCounts& duplicateKeyCounts() const { return duplicateKeyCounts_; }
    std::int64_t revision() const { return revision_; }
    std::int64_t recipeRevision() const { return recipeRevision_; }
    CatalogLoadState loadState() const { return loadState_; }
    bool loadFailed() const { return loadState_ == CatalogLoadState::failed; }

    // Save state, for the quit path: unsaved changes, a save waiting for its debounce, and
    // the failed-write text of the last save, until one succeeds.
    bool isDirty() const { return saveTracker_.isDirty(); }
    const std::optional<std::string>& saveError() const { return saveTracker_.saveError(); }
    bool hasPendingSave() const;
    // The database object; none for a catalog with a write sink.
    const std::shared_ptr<CatalogSQLite>& sqlite() const { return sqlite_; }
    SerialQueue& saveQueue() { return *saveQueue_; }
    MainExecutor& executor() { return *services_.executor; }

    // Nothing when the lookups (index, sort orders, duplicate-key counts) and the save marks
    // agree with the photo list, else the first disagreement. Walks the whole library.
    std::optional<std::string> checkInvariants() const;

    // A reference for work that leaves the main executor: lock() it only back there.
    WeakRef weakSelf() const { return self_; }

    // ---- Open and load ---------------------------------------------------------------
    // Runs once; failures end in errorMessage() and loadFailed(), nothing is thrown. First
    // takes the library's lock (see LibraryLock): a library another Quorvel process has
    // loaded fails the load with kLibraryInUseMessage, and nothing is written.
    void load();
    static constexpr const char* kLibraryInUseMessage = "The library is in use by another Quorvel process.";

    // ---- Saving ----------------------------------------------------------------------
    // Marks the catalog dirty and restarts the 0.6 s debounce.
    void scheduleSave();
    // Starts an asynchronous save when something is dirty.
    void save();
    // Writes everything pending before returning; whether the catalog is saved.
    bool flush();
    // Stops the debounce and closes the database after every queued write.
    void closeStore();
    // The library as the next full write would store it.
    CatalogFile makeCatalogFile() const;

    // ---- Photo edits -----------------------------------------------------------------
    // A copy of the photo with that id; nothing for an absent or unknown id.
    std::optional<CatalogPhoto> photo(const std::optional<Uuid>& id) const;
    // Appends the photos that are new (first occurrence of an id wins). Gives back, in the
    // given order, the ids of the photos refused because they could never be saved (a path or
    // name that is not UTF-8, a date outside the years 0001-9999, a number that is not
    // finite), so the caller can name them; ids already present or repeated are not refusals.
    std::vector<Uuid> addPhotos(const std::vector<CatalogPhoto>& photos, const Uuid& batch, bool setLastImport);
    void updatePhoto(const Uuid& id, const PhotoEdit& edit);
    void updatePhotos(const std::unordered_set<Uuid>& ids, const PhotoEdit& edit);
    void setRecipes(const std::unordered_map<Uuid, LookRecipe>& recipes);

    void setCullingResults(const std::unordered_map<Uuid, PhotoCullingState>& states);
    void setRatings(const std::unordered_map<Uuid, int>& ratings);
    void setColorLabels(const std::unordered_map<Uuid, ColorLabel>& labels);
    void setRating(const std::unordered_set<Uuid>& ids, int rating);
    void setFlag(const std::unordered_set<Uuid>& ids, PhotoFlag flag);
    void setColorLabel(const std::unordered_set<Uuid>& ids, ColorLabel label);
    void addKeyword(const std::unordered_set<Uuid>& ids, const std::string& keyword);
    void removeKeyword(const std::unordered_set<Uuid>& ids, const std::string& keyword);
    void rejectIfUnflagged(const Uuid& id);
    void setBenchmarkExposure(const Uuid& id, int step);

    // ---- Phone recipes, removal, snapshots, copies, collections, files ---------------
    bool applyHandoffRecipe(const RAWHandoffRecipe& recipe, const Uuid& photoID);
    bool applySyncedRecipe(const RAWHandoffRecipe& recipe, const Uuid& photoID);
    void replaceOriginal(const Uuid& photoID, const std::filesystem::path& file, std::int64_t fileSize,
                         const std::string& sha256);

    void removePhotos(const std::unordered_set<Uuid>& ids, bool moveOriginalsToTrash);
    std::optional<PhotoSnapshot> createSnapshot(const std::string& name, const Uuid& photoID);
    std::optional<LookRecipe> restoreSnapshot(const Uuid& snapshotID, const Uuid& photoID);
    std::optional<CatalogPhoto> createVirtualCopy(const Uuid& photoID);
    static PhotoEdit appendSnapshotBody(PhotoSnapshot snapshot);
    static PhotoEdit deleteSnapshotBody(Uuid snapshotID);

    // Nothing when the collection could not be saved (see setCollections); nothing is stored then.
    std::optional<PhotoCollection> createCollection(const std::string& name, const std::vector<Uuid>& photoIDs,
                                                    std::optional<std::string> tripDescription);
    void addPhotosToCollection(const std::vector<Uuid>& photoIDs, const Uuid& collectionID);
    void removePhotosFromCollection(const std::unordered_set<Uuid>& photoIDs, const Uuid& collectionID);
    std::optional<SmartCollection> createSmartCollection(const std::string& name, const LibraryFilter& filter);
    void deleteSmartCollection(const Uuid& id);

    struct ThumbnailWrite {
        Uuid id;
        std::string data;  // JPEG bytes
        std::filesystem::path url;
    };
    std::filesystem::path originalDestination(const std::string& fileName, std::optional<Date> captureDate);
    std::vector<ThumbnailWrite> thumbnailWrites(const std::map<Uuid, std::string>& thumbnails) const;
    void writeThumbnails(const std::map<Uuid, std::string>& thumbnails);
    // On the save queue.
    static void writeThumbnailFiles(const std::vector<ThumbnailWrite>& entries, WeakRef catalog, MainExecutor& executor);
    void bumpThumbnailVersions(const std::vector<Uuid>& ids);
    int thumbnailVersion(const Uuid& id) const;
    // On the save queue.
    static void copyThumbnailFile(const std::filesystem::path& source, const std::filesystem::path& destination,
                                  WeakRef catalog, MainExecutor& executor, const Uuid& photoID);
    void relinkPhoto(const Uuid& photoID, const std::filesystem::path& file);
    // The number of photos whose stored location now is the one found in `newFolder`; a
    // location the catalog cannot store (not UTF-8) changes nothing and is not counted, and
    // only counted photos lose their missing mark.
    int relinkMissingPhotos(const std::string& oldFolderPath, const std::filesystem::path& newFolder);
    void checkMissingOriginals();
    void publishMissingIDs(std::unordered_set<Uuid> ids);
    // The newest check's result: the missing ids (published when they differ), then the end
    // of missingCheckRunning.
    void missingCheckEnded(std::unordered_set<Uuid> ids);

private:
    // ---- Load internals --------------------------------------------------------------
    // The lookups of a file's photos, built once while the file is checked.
    struct LoadedLookups {
        PhotoIndex index;
        DuplicateKeyCounts duplicateKeyCounts;
    };
    // Throws CatalogLoadError (an unsupported version, then repeated photo ids). The index
    // doubles as the search for repeated ids; the duplicate-key counts are built beside it on the task pool.
    LoadedLookups validateLoadedFile(const CatalogFile& file) const;
    void migrateToSQLite(const CatalogFile& file, CatalogSQLite& store);
    static void removeMigrationFiles(const std::filesystem::path& location, bool onlyLogFiles);
    // Installs the file with its lookups. Each photo takes its sort order from `sortOrders`
    // (in step with the photos: the orders a database load read) or, when that is empty, its
    // position; the next order follows the last.
    void applyLoadedFile(CatalogFile file, LoadedLookups lookups, std::vector<std::int64_t> sortOrders = {});
    // Whether orders a database load read (in step with `count` photos) can be kept: strictly
    // increasing and continuable. Otherwise the positions serve, and the database needs a
    // full rewrite.
    static bool canAdoptStoredSortOrders(const std::vector<std::int64_t>& stored, std::size_t count);

    // ---- Save internals --------------------------------------------------------------
    SQLiteDelta makeSQLiteDelta(catalog::detail::SaveMarks marks, bool full);
    // On the save queue; nothing on success, else the failed-write text.
    static std::optional<std::string> writeSQLiteDelta(const SQLiteDelta& delta, CatalogSQLite& store,
                                                       const std::filesystem::path& location);
    static std::optional<std::string> writeJSONSnapshot(const CatalogSnapshot& snapshot,
                                                        const std::filesystem::path& location,
                                                        const WriteSink& sink);
    void finishSave(catalog::detail::SaveTicket ticket, std::optional<std::string> text,
                    const catalog::detail::SaveMarks* failedMarks);

    // Stores the list; neither updates the lookups nor saves.
    void setPhotos(std::vector<CatalogPhoto> photos);
    // What a change to the photo list is: a recipe write counts as a recipe revision and is
    // announced by recipesDidChange, anything else is a structural change.
    enum class PhotoListChange { structural, recipesOnly };
    // What assigning the photo list does after the store: announce, count, signal. For
    // operations that changed photos_ in place.
    // `records`: the photos an update changed in place (none for additions and removals).
    void photosDidChange(PhotoListChange change = PhotoListChange::structural,
                         const std::unordered_set<Uuid>& records = {});
    // Whether the loaded file is being installed (see CatalogLoadState).
    bool installingLoadedFile() const { return loadState_ == CatalogLoadState::loading; }
    // A library that was never loaded, or failed to load, must not be overwritten.
    bool saveRefused() const {
        return loadState_ == CatalogLoadState::notAttempted || loadState_ == CatalogLoadState::failed;
    }
    // Every public member function runs on the main executor's thread (see the header comment).
    bool onMainExecutor() const;
    // Marks, counts and announces one photo whose recipe a phone merge replaced in place.
    void finishPhoneRecipeMerge(const Uuid& photoID);

    struct UpdateOptions {
        // The edit may bring in numbers; a photo that could not be saved is left unchanged.
        bool checkEncodable = true;
    };
    void updatePhotosImpl(const std::vector<Uuid>& ids, const PhotoEdit& edit, UpdateOptions options);
    // Whether every record of the list that is new or changed against the stored one can be encoded.
    bool canStore(const std::vector<PhotoCollection>& collections) const;
    bool canStore(const std::vector<SmartCollection>& smartCollections) const;
    Date currentTime() const;
    void stampRecipeChange(CatalogPhoto& photo, Date now) const;
    void announce(CatalogProperty property);
    void refuseSave();
    void notifyHandoff(const std::vector<Uuid>& ids);

    CatalogServices services_;

    // Fields in the order the design lists them.
    std::vector<CatalogPhoto> photos_;
    std::vector<PhotoCollection> collections_;
    std::vector<SmartCollection> smartCollections_;
    std::int64_t revision_ = 0;
    std::int64_t recipeRevision_ = 0;
    std::optional<Uuid> lastImport_;
    std::unordered_map<Uuid, int> thumbnailVersions_;
    std::unordered_set<Uuid> missingIDs_;
    bool missingCheckRunning_ = false;
    std::optional<std::string> errorMessage_;
    std::filesystem::path libraryURL_;
    PhotoIndex index_;
    DuplicateKeyCounts duplicateKeyCounts_;
    // The sort order each photo's row holds, in step with photos_.
    std::vector<std::int64_t> photoSortOrders_;
    std::int64_t nextSortOrder_ = 0;
    catalog::detail::SaveTracker saveTracker_;
    std::unique_ptr<Debouncer> saveTask_;
    std::shared_ptr<MissingFilesTask> missingFilesTask_;
    // Set only through catalog::detail::MissingCheckSeam (tests).
    std::function<void()> missingCheckWillReport_;
    friend struct catalog::detail::MissingCheckSeam;
    CatalogLoadState loadState_ = CatalogLoadState::notAttempted;
    WriteSink writeData_;
    // Shared with queued work, so a write once queued finishes even when the catalog has gone.
    std::shared_ptr<CatalogSQLite> sqlite_;
    std::function<void(const Uuid&)> handoffRecipeChanged_;
    // Taken by the load, held for the catalog's life: no other process saves into the library.
    std::shared_ptr<LibraryLock> libraryLock_;

    std::shared_ptr<Catalog* const> self_;
    // Last, so it is destroyed first: its destructor finishes the queued writes.
    std::unique_ptr<SerialQueue> saveQueue_;
};

}  // namespace quorvel
