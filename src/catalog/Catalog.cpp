// Catalog's core: its published state and the setters that announce each change, loading
// (the database, or a one-time migration from the JSON file) and the photo index. The user
// operations and saving live in the Catalog<Topic>.cpp files beside it.
#include "catalog/Catalog.hpp"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "catalog/detail/CatalogErrorText.hpp"
#include "catalog/CatalogFile.hpp"
#include "catalog/CatalogLoadError.hpp"
#include "catalog/CatalogSQLite.hpp"
#include "catalog/CatalogSQLiteError.hpp"
#include "catalog/detail/LibraryLock.hpp"
#include "catalog/detail/SQLiteDelta.hpp"
#include "platform/base/Check.hpp"
#include "platform/concurrency/Debouncer.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/concurrency/SerialQueue.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "platform/defaults/UserDefaults.hpp"
#include "platform/files/FileOperations.hpp"
#include "platform/files/XdgFolders.hpp"

namespace quorvel {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDatabaseName = "Catalog.sqlite";
constexpr const char* kJSONName = "Catalog.json";
constexpr const char* kMigrationName = "Catalog.sqlite.migrating";
constexpr const char* kEmptyDatabaseAside = "Catalog.sqlite.empty";

std::uintmax_t sizeOrZero(const fs::path& path) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

fs::path withSuffix(const fs::path& path, const char* suffix) { return fs::path(path.string() + suffix); }

// A 0-byte database file holds nothing (unless its log does): no catalog was ever written
// into it, so it must not hide a Catalog.json beside it.
bool isEmptyDatabaseFile(const fs::path& database) {
    std::error_code ec;
    if (!fs::is_regular_file(database, ec) || sizeOrZero(database) != 0) return false;
    return sizeOrZero(withSuffix(database, "-wal")) == 0;
}

// Moves an empty database file out of the migration's way, keeping it as evidence.
void setEmptyDatabaseAside(const fs::path& database, const fs::path& aside) {
    std::error_code ec = renameNoReplace(database, aside);
    if (ec == std::errc::file_exists && sizeOrZero(aside) == 0 && fs::is_regular_file(aside)) {
        // An empty file is already kept there; a second one adds nothing.
        fs::remove(database, ec);
    }
    if (ec) throw fs::filesystem_error("Cannot set the empty catalog database aside", database, aside, ec);
}

fs::path chooseLibraryFolder(const std::optional<fs::path>& given, const UserDefaults* defaults) {
    if (given) return *given;
    if (defaults) {
        // An empty path would put the library into whatever the working folder happens to be.
        if (auto path = defaults->getString("libraryPath"); path && !path->empty()) return fs::path(*path);
    }
    return XdgFolders::pictures() / "Quorvel Library";
}

CatalogFile readJSONCatalog(const fs::path& location) {
    FileResult<std::string> bytes = readFile(location);
    if (!bytes) throw fs::filesystem_error("Cannot read the catalog file", location, bytes.error());
    return CatalogFile::decode(*bytes);
}

}  // namespace

Catalog::Catalog(CatalogServices services, std::optional<fs::path> libraryFolder, WriteSink writeData)
    : services_(std::move(services)), self_(std::make_shared<Catalog* const>(this)) {
    if (!services_.executor) throw std::invalid_argument("Catalog needs a main executor");
    saveTask_ = std::make_unique<Debouncer>(*services_.executor, kSaveDelay);
    saveQueue_ = std::make_unique<SerialQueue>(kSaveQueueName, TaskPriority::utility);
    libraryURL_ = chooseLibraryFolder(libraryFolder, services_.defaults);
    writeData_ = std::move(writeData);
    if (!writeData_) sqlite_ = std::make_shared<CatalogSQLite>();
}

Catalog::~Catalog() {
    // Completions still on their way find no catalog; queued writes finish when the queue goes.
    self_.reset();
    saveTask_->cancel();
}

// ---- Published properties ---------------------------------------------------------------

void Catalog::announce(CatalogProperty property) { propertyDidChange.send(property); }

void Catalog::setPhotos(std::vector<CatalogPhoto> photos) {
    photos_ = std::move(photos);
    photosDidChange();
}

void Catalog::photosDidChange(PhotoListChange change, const std::unordered_set<Uuid>& records) {
    announce(CatalogProperty::photos);
    if (change == PhotoListChange::recipesOnly) {
        ++recipeRevision_;
        return;
    }
    ++revision_;
    if (installingLoadedFile()) return;
    photoRecordsDidChange.send(records);
    structuralDidChange.send();
}

void Catalog::setCollections(std::vector<PhotoCollection> collections) {
    QUORVEL_CHECK(onMainExecutor());
    if (!installingLoadedFile() && !canStore(collections)) return;
    collections_ = std::move(collections);
    announce(CatalogProperty::collections);
    ++revision_;
    if (installingLoadedFile()) return;
    saveTracker_.collectionsChanged();
    structuralDidChange.send();
    scheduleSave();
}

void Catalog::setSmartCollections(std::vector<SmartCollection> smartCollections) {
    QUORVEL_CHECK(onMainExecutor());
    if (!installingLoadedFile() && !canStore(smartCollections)) return;
    smartCollections_ = std::move(smartCollections);
    announce(CatalogProperty::smartCollections);
    ++revision_;
    if (installingLoadedFile()) return;
    saveTracker_.smartCollectionsChanged();
    structuralDidChange.send();
    scheduleSave();
}

void Catalog::setLastImport(std::optional<Uuid> lastImport) {
    QUORVEL_CHECK(onMainExecutor());
    lastImport_ = lastImport;
    announce(CatalogProperty::lastImport);
    ++revision_;
    if (installingLoadedFile()) return;
    saveTracker_.metaChanged();
    structuralDidChange.send();
}

void Catalog::setThumbnailVersions(std::unordered_map<Uuid, int> versions) {
    QUORVEL_CHECK(onMainExecutor());
    thumbnailVersions_ = std::move(versions);
    announce(CatalogProperty::thumbnailVersions);
}

void Catalog::setMissingIDs(std::unordered_set<Uuid> ids) {
    QUORVEL_CHECK(onMainExecutor());
    missingIDs_ = std::move(ids);
    announce(CatalogProperty::missingIDs);
}

void Catalog::setErrorMessage(std::optional<std::string> message) {
    QUORVEL_CHECK(onMainExecutor());
    errorMessage_ = std::move(message);
    announce(CatalogProperty::errorMessage);
}

bool Catalog::onMainExecutor() const { return services_.executor->isCurrent(); }

Date Catalog::currentTime() const { return services_.now ? services_.now() : Date::now(); }

bool Catalog::hasPendingSave() const { return saveTask_->isPending(); }

// ---- Open and load ----------------------------------------------------------------------

namespace {

// The index and the duplicate-key counts built while a database load reads the photos, so
// they stand when the reading ends: the index on the thread that waits for the reading
// anyway, the counts on a thread of their own that follows it (each takes about as long as
// the reading itself on a large library). Of no use when the load reordered the list after
// reading it (see holds()).
class LookupsWhileReading final : public PhotoReadObserver {
public:
    PhotoIndex index;
    DuplicateKeyCounts counts;
    bool repeatedIDs = false;

    ~LookupsWhileReading() override { readingEnded(); }

    // Whether the tables are those of the `photos` photos of the loaded list.
    bool holds(std::size_t photos) const { return inListOrder_ && !countingFailed_ && read_ == photos; }

    void willRead(std::size_t photos) override {
        rows_ = photos;
        index.reserve(photos);
        counts.reserve(photos, 0);
        counting_ = std::jthread([this] { count(); });
    }
    void didRead(const CatalogPhoto* photos, std::size_t begin, std::size_t end) override {
        if (begin != read_) inListOrder_ = false;
        if (!inListOrder_) return;
        for (std::size_t i = begin; i < end; ++i) repeatedIDs = !index.insert(photos[i].id, i) || repeatedIDs;
        read_ = end;
        std::lock_guard guard(mutex_);
        photos_ = photos;
        countable_ = end;
        changed_.notify_all();
    }
    void reordered() override { inListOrder_ = false; }
    void readingEnded() override {
        if (!counting_.joinable()) return;
        {
            std::lock_guard guard(mutex_);
            ended_ = true;
            changed_.notify_all();
        }
        counting_.join();
    }

private:
    // On the counting thread: the photos told of, in order, until the reading ends.
    void count() {
        std::string key;
        std::size_t counted = 0;
        try {
            for (;;) {
                const CatalogPhoto* photos = nullptr;
                std::size_t end = 0;
                {
                    std::unique_lock lock(mutex_);
                    changed_.wait(lock, [&] { return ended_ || countable_ > counted; });
                    if (countable_ == counted) return;
                    photos = photos_;
                    end = countable_;
                }
                if (counted == 0) {
                    // The key texts are sized from the first photos' names (a guess, trimmed at the end).
                    std::size_t bytes = 0;
                    for (std::size_t i = 0; i < end; ++i) bytes += photos[i].filename.size() + 12;
                    counts.reserve(rows_, bytes / end * rows_ + bytes);
                }
                for (; counted < end; ++counted) {
                    key.clear();
                    appendDuplicateKey(key, photos[counted].filename, photos[counted].fileSize);
                    counts.add(key);
                }
                if (counted == rows_) counts.shrinkToFit();
            }
        } catch (...) {
            // The counts are made again from the loaded list (see holds()).
            countingFailed_ = true;
        }
    }

    std::size_t rows_ = 0;
    std::size_t read_ = 0;
    bool inListOrder_ = true;
    // Shared with the counting thread, under mutex_ (countingFailed_ is read once it is joined).
    std::mutex mutex_;
    std::condition_variable changed_;
    const CatalogPhoto* photos_ = nullptr;
    std::size_t countable_ = 0;
    bool ended_ = false;
    bool countingFailed_ = false;
    std::jthread counting_;  // last: joined before the rest goes
};

}  // namespace

void Catalog::load() {
    QUORVEL_CHECK(onMainExecutor());
    if (loadState_ != CatalogLoadState::notAttempted) return;
    loadState_ = CatalogLoadState::loading;
    bool failed = false;
    try {
        fs::create_directories(libraryURL_);
        std::error_code lockError;
        libraryLock_ = LibraryLock::acquire(libraryURL_, lockError);
        if (lockError == std::errc::resource_unavailable_try_again) {
            loadState_ = CatalogLoadState::failed;
            setErrorMessage(kLibraryInUseMessage);
            return;
        }
        if (lockError) throw fs::filesystem_error("Cannot lock the library", libraryURL_ / LibraryLock::kFileName, lockError);
        fs::create_directories(libraryURL_ / "Originals");
        fs::create_directories(libraryURL_ / "Thumbnails");

        std::unordered_set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(libraryURL_))
            names.insert(entry.path().filename().string());
        const bool emptyDatabase = names.contains(kDatabaseName) && isEmptyDatabaseFile(libraryURL_ / kDatabaseName);
        const bool hasDatabase = names.contains(kDatabaseName) && !emptyDatabase;
        const bool hasJSON = names.contains(kJSONName);

        if (sqlite_) {
            if (hasDatabase) {
                sqlite_->open(libraryURL_ / kDatabaseName);
                std::vector<std::int64_t> storedSortOrders;
                LookupsWhileReading reading;
                CatalogFile file = sqlite_->load(storedSortOrders, &reading);
                LoadedLookups lookups;
                if (reading.holds(file.photos.size())) {
                    // What validateLoadedFile checks, on the tables built while reading.
                    if (file.version != CatalogFile::kCurrentVersion)
                        throw CatalogLoadError::unsupportedVersion(file.version);
                    if (reading.repeatedIDs) throw CatalogLoadError::duplicatePhotoIDs();
                    reading.counts.shrinkToFit();
                    lookups.index = std::move(reading.index);
                    lookups.duplicateKeyCounts = std::move(reading.counts);
                } else {
                    lookups = validateLoadedFile(file);
                }
                // Orders that cannot be continued are renumbered by the first save.
                const bool keepOrders = canAdoptStoredSortOrders(storedSortOrders, file.photos.size());
                if (!keepOrders) storedSortOrders.clear();
                applyLoadedFile(std::move(file), std::move(lookups), std::move(storedSortOrders));
                if (!keepOrders) saveTracker_.requireFullRewrite();
            } else if (!hasJSON) {
                // A new library: its first save creates the database with a full write.
                saveTracker_.requireFullRewrite();
            } else {
                CatalogFile file = readJSONCatalog(libraryURL_ / kJSONName);
                LoadedLookups lookups = validateLoadedFile(file);
                if (emptyDatabase) setEmptyDatabaseAside(libraryURL_ / kDatabaseName, libraryURL_ / kEmptyDatabaseAside);
                migrateToSQLite(file, *sqlite_);
                applyLoadedFile(std::move(file), std::move(lookups));
            }
        } else if (hasJSON) {
            CatalogFile file = readJSONCatalog(libraryURL_ / kJSONName);
            LoadedLookups lookups = validateLoadedFile(file);
            applyLoadedFile(std::move(file), std::move(lookups));
        }
    } catch (const std::exception& error) {
        failed = true;
        setErrorMessage(loadFailedText(catalogErrorDescription(error)));
    }
    loadState_ = failed ? CatalogLoadState::failed : CatalogLoadState::loaded;
    if (failed) return;
    photoRecordsDidChange.send({});
    structuralDidChange.send();
}

Catalog::LoadedLookups Catalog::validateLoadedFile(const CatalogFile& file) const {
    if (file.version != CatalogFile::kCurrentVersion) throw CatalogLoadError::unsupportedVersion(file.version);
    const std::vector<CatalogPhoto>& photos = file.photos;
    LoadedLookups lookups;
    // The index is built here while the duplicate-key counts are built on the pool; both keep
    // their entries in flat tables sized for every photo up front. The task only reads the
    // photos and is waited for on every exit.
    TaskPool& pool = services_.taskPool ? *services_.taskPool : TaskPool::shared();
    TaskHandle<void> counting = pool.submit(TaskPriority::userInitiated, [&photos, &counts = lookups.duplicateKeyCounts] {
        // Sized for a key per photo (the name, "#" and a size of up to eleven digits), so a
        // library of distinct keys never regrows the table.
        std::size_t bytes = 0;
        for (const CatalogPhoto& photo : photos) bytes += photo.filename.size() + 12;
        counts.reserve(photos.size(), bytes);
        std::string key;
        for (const CatalogPhoto& photo : photos) {
            key.clear();
            appendDuplicateKey(key, photo.filename, photo.fileSize);
            counts.add(key);
        }
    });
    bool repeated = false;
    try {
        PhotoIndex& index = lookups.index;
        index.reserve(photos.size());
        for (std::size_t i = 0; i < photos.size() && !repeated; ++i) repeated = !index.insert(photos[i].id, i);
    } catch (...) {
        counting.wait();  // it writes into the result
        throw;
    }
    counting.get();  // waits, and gives its failure
    if (repeated) throw CatalogLoadError::duplicatePhotoIDs();
    return lookups;
}

void Catalog::migrateToSQLite(const CatalogFile& file, CatalogSQLite& store) {
    const fs::path migration = libraryURL_ / kMigrationName;
    const fs::path database = libraryURL_ / kDatabaseName;
    removeMigrationFiles(migration, false);
    try {
        store.open(migration);
        // A file of its own, moved into place only when complete: it can be written in steps,
        // so a large catalog never stands on disk twice, once in the log.
        store.writeNewInSteps(file);
        // Until the checkpoint has gone through, the log holds the catalog: removing it would
        // install a damaged database (a full disk fails exactly here).
        const bool checkpointed = store.close();
        if (!checkpointed || sizeOrZero(withSuffix(migration, "-wal")) != 0)
            throw CatalogSQLiteError(CatalogSQLiteError::Kind::execFailed,
                                     "the migrated catalog could not be written into its file");
        removeMigrationFiles(migration, true);
        if (std::error_code ec = renameNoReplace(migration, database))
            throw fs::filesystem_error("Cannot move the migrated catalog into place", migration, database, ec);
        // Makes the rename durable. Should it be lost to a power cut all the same, Catalog.json is
        // still there and the next launch migrates again.
        (void)flushFolder(libraryURL_);
    } catch (...) {
        store.close();
        removeMigrationFiles(migration, false);
        throw;
    }
    store.open(database);
}

void Catalog::removeMigrationFiles(const fs::path& location, bool onlyLogFiles) {
    std::error_code ignored;
    if (!onlyLogFiles) fs::remove(location, ignored);
    fs::remove(fs::path(location.string() + "-wal"), ignored);
    fs::remove(fs::path(location.string() + "-shm"), ignored);
}

void Catalog::applyLoadedFile(CatalogFile file, LoadedLookups lookups, std::vector<std::int64_t> sortOrders) {
    QUORVEL_CHECK(lookups.index.size() == file.photos.size());
    if (sortOrders.empty()) {
        sortOrders.resize(file.photos.size());
        for (std::size_t i = 0; i < sortOrders.size(); ++i) sortOrders[i] = static_cast<std::int64_t>(i);
    }
    QUORVEL_CHECK(sortOrders.size() == file.photos.size());
    // The lookups stand before the photos are announced, so an observer finds them in step.
    index_ = std::move(lookups.index);
    duplicateKeyCounts_ = std::move(lookups.duplicateKeyCounts);
    nextSortOrder_ = std::max<std::int64_t>(static_cast<std::int64_t>(sortOrders.size()),
                                            sortOrders.empty() ? 0 : sortOrders.back() + 1);
    photoSortOrders_ = std::move(sortOrders);
    // Taken over whole: a million records are never copied or moved one by one here.
    setPhotos(std::move(file.photos));
    setCollections(std::move(file.collections));
    setSmartCollections(std::move(file.smartCollections));
    setLastImport(file.lastImport);
}

std::optional<std::string> Catalog::checkInvariants() const {
    QUORVEL_CHECK(onMainExecutor());
    if (index_.size() != photos_.size())
        return "the index holds " + std::to_string(index_.size()) + " ids for " + std::to_string(photos_.size()) +
               " photos";
    if (photoSortOrders_.size() != photos_.size())
        return "there are " + std::to_string(photoSortOrders_.size()) + " sort orders for " +
               std::to_string(photos_.size()) + " photos";
    DuplicateKeyCounts keys;
    for (std::size_t i = 0; i < photos_.size(); ++i) {
        const Uuid& id = photos_[i].id;
        const auto position = index_.find(id);
        if (position == index_.end() || position->second != i)
            return "the index does not give photo " + id.text() + " its position " + std::to_string(i);
        // Strictly rising in list order, and below the next one handed out: a fresh load
        // then reads the photos back in this order.
        if (i > 0 && photoSortOrders_[i] <= photoSortOrders_[i - 1])
            return "the sort order of photo " + id.text() + " does not follow the one before it";
        if (photoSortOrders_[i] >= nextSortOrder_)
            return "the sort order of photo " + id.text() + " is not below the next one";
        keys.add(photos_[i].duplicateKey());
    }
    if (keys != duplicateKeyCounts_) return std::string("the duplicate-key counts differ from the photos' keys");
    return saveTracker_.checkInvariants([this](const Uuid& id) { return index_.contains(id); });
}

bool Catalog::canAdoptStoredSortOrders(const std::vector<std::int64_t>& stored, std::size_t count) {
    // Rows keep the orders they were written with, which have gaps after removals. A photo
    // re-saved with its position, or a new photo numbered from the count, would land before
    // rows it follows in the library on the next load.
    if (stored.size() != count) return false;
    for (std::size_t i = 1; i < stored.size(); ++i)
        if (stored[i] <= stored[i - 1]) return false;  // equal orders: a re-saved row would move behind the other
    return stored.empty() || stored.back() != std::numeric_limits<std::int64_t>::max();
}

}  // namespace quorvel
