#pragma once
// The catalog's persistent store: one SQLite database file ("Catalog.sqlite" in the library
// folder) holding one JSON payload row per photo, collection and smart collection, a few
// indexable photo columns, a full-text side table and a small key-value table.
//
// One connection, guarded by one non-recursive lock. open/load/replaceAll/close take the
// lock themselves. A load also reads the photo rows on a few read-only connections of its
// own, closed before it returns. The writer operations are called with a Transaction, which is the lock
// held inside a write transaction: it takes the lock and begins, commit() commits, and a
// transaction left without a commit (an exception on the way) is rolled back:
//
//     CatalogSQLite::Transaction transaction(store);
//     store.deletePhotos(transaction, ids);
//     store.upsertPhotos(transaction, rows);
//     transaction.commit();
//
// Errors: CatalogSQLiteError; std::filesystem::filesystem_error with
// std::errc::no_such_file_or_directory when the database file or its folder is gone;
// JsonEncodingError / JsonDecodingError for a record that cannot be written or read.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "catalog/CatalogFile.hpp"
#include "catalog/CatalogSQLiteError.hpp"
#include "platform/base/Uuid.hpp"

struct sqlite3;

namespace quorvel {

// A statement text fixed at compile time. exec() takes only these, so no SQL text can
// ever be assembled from data; every value goes through a bound parameter.
struct SqlText {
    consteval SqlText(const char* sql) : text(sql) {}
    const char* text;
};

// Told of the photos while a load reads them, on the thread that called the load, so work
// on the photos read so far runs while later rows are still being read.
class PhotoReadObserver {
public:
    virtual ~PhotoReadObserver() = default;
    // Before the first photo: at most this many will be read.
    virtual void willRead(std::size_t photos) = 0;
    // photos[begin, end) are read; calls come in list order, each range following the last.
    virtual void didRead(const CatalogPhoto* photos, std::size_t begin, std::size_t end) = 0;
    // The rows were stored out of library order, or rows without a payload were left out:
    // the list was changed after it was read, and the positions told before no longer hold.
    virtual void reordered() = 0;
    // The reading is over, or failed: once this returns, nothing told of before is looked
    // at any more, and the photos may move. Called once after willRead, on every way out.
    virtual void readingEnded() {}
};

class CatalogSQLite {
public:
    static constexpr int kSchemaVersion = 1;

    // The store's lock, held for one write transaction. Not movable: it lives in one scope,
    // on one thread, and never outlives its store.
    class Transaction {
    public:
        // Takes the lock, makes sure the database file is still there (see ensureStoreFile)
        // and begins (BEGIN IMMEDIATE). When it throws, nothing is held or begun.
        explicit Transaction(CatalogSQLite& store);
        // Rolls back unless committed; never throws.
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

        // Commits. A commit that fails has rolled back, or rolls back when the transaction goes.
        void commit();
        // A statement of the caller's inside this transaction.
        void exec(SqlText statement);

    private:
        friend class CatalogSQLite;
        // For the store's own reads and schema work, under the lock its caller already holds.
        Transaction(CatalogSQLite& store, SqlText begin);
        bool isOpenOn(const CatalogSQLite& store) const { return &store_ == &store && open_; }

        CatalogSQLite& store_;
        std::unique_lock<std::mutex> guard_;
        bool open_ = false;
    };

    CatalogSQLite();
    // Closes a connection that is still open, without a checkpoint.
    ~CatalogSQLite();
    CatalogSQLite(const CatalogSQLite&) = delete;
    CatalogSQLite& operator=(const CatalogSQLite&) = delete;

    // (Re)opens the store at `location` and makes sure the schema exists. The containing
    // folder must exist (it is never created); a missing or empty file in it becomes a new
    // database. A database with tables but without the catalog's schema version row belongs
    // to another program: it is refused (foreignDatabase) before anything is written to it.
    void open(const std::filesystem::path& location);
    // Reads the whole catalog: photos, collections and smart collections in row order.
    CatalogFile load();
    // The same, also giving each loaded photo's stored sort order, in step with file.photos.
    CatalogFile load(std::vector<std::int64_t>& photoSortOrders, PhotoReadObserver* observer = nullptr);
    // Replaces the whole content in one transaction; on failure the previous content stays.
    // Photos get their list positions as sort orders.
    void replaceAll(const CatalogFile& file);
    // The same with the photos' sort orders given, in step with file.photos; a list of
    // another length is ignored and the positions are written.
    void replaceAll(const CatalogFile& file, const std::vector<std::int64_t>& photoSortOrders);
    // Writes the catalog, photos at their list positions, into a database that holds no photos
    // yet, in steps of `photosPerStep`: each step is a transaction of its own followed by a
    // checkpoint, so the log holds one step rather than the whole catalog beside the database
    // file. Only for a file nothing reads until it is complete (a new file that is moved into
    // place after): a failure leaves the photos of the steps before it written. A database
    // that already holds photos gets the one-transaction replaceAll instead.
    static constexpr std::size_t kPhotosPerWriteStep = 10000;
    void writeNewInSteps(const CatalogFile& file, std::size_t photosPerStep = kPhotosPerWriteStep);
    // Checkpoints the write-ahead log (truncating it) and closes; the store is closed after
    // every call. True when the checkpoint ran through, so the log holds nothing the database
    // file lacks; false when it failed (a full disk), and the log must then be kept.
    bool close();

    // Whether a connection is open; takes the lock for that one read.
    bool isOpen();
    // Whether the full-text table exists, as decided by the last schema creation.
    bool ftsEnabled() const { return ftsEnabled_; }

    // Writer operations, inside a transaction on this store.
    void deletePhotos(Transaction& transaction, const std::unordered_set<Uuid>& ids);
    // (sort order, photo) pairs, written in list order; an existing id is replaced.
    void upsertPhotos(Transaction& transaction, const std::vector<std::pair<std::int64_t, CatalogPhoto>>& rows);
    // A list is always written whole: the table is emptied (unless alreadyCleared) and refilled.
    void writeCollections(Transaction& transaction, const std::vector<PhotoCollection>& collections,
                          bool alreadyCleared);
    void writeSmartCollections(Transaction& transaction, const std::vector<SmartCollection>& smartCollections,
                               bool alreadyCleared);
    void setMeta(Transaction& transaction, const std::string& key, const std::string& value);

    // Test seams.
    // With false, the next schema creation behaves as on an SQLite library without FTS5.
    void setFullTextSearchAvailable(bool available) { ftsAvailable_ = available; }
    // When set and it answers true, a COMMIT is turned into a rollback and fails; installed
    // on every connection this store opens.
    void setCommitVeto(std::function<bool()> veto);
    // When set and it answers true, close() fails its checkpoint: the log is left as it is
    // (SQLite's own checkpoint on close is switched off too) and close() answers false.
    void setCheckpointVeto(std::function<bool()> veto);

private:
    // Throws file-not-found (and closes the connection) when the database file or its
    // folder is gone, so a write never goes on against a vanished file. Caller holds lock_.
    void ensureStoreFile();
    // Caller holds lock_.
    void exec(SqlText statement);
    void refuseForeignDatabase();
    void createSchema();
    void createTables();
    // Photo rows without copying the photos: row(i) gives the i-th (sort order, photo).
    void upsertPhotoRows(Transaction& transaction, std::size_t count,
                         const std::function<std::pair<std::int64_t, const CatalogPhoto*>(std::size_t)>& row);
    // A whole rewrite that writes only what differs: rows of photos no longer held are
    // deleted, photos whose row differs in any column (sort order included) and new photos
    // written, so the log of the transaction grows with the change, not with the library.
    // False (nothing written) where only writing every row gives the same result.
    bool rewriteChangedPhotoRows(Transaction& transaction, const std::vector<CatalogPhoto>& photos,
                                 const std::function<std::int64_t(std::size_t)>& orderOf);
    // Collections, smart collections and meta rows of a whole write, after the photos.
    void writeEverythingButPhotos(Transaction& transaction, const CatalogFile& file);
    // Truncates the log after a commit unless the checkpoint veto answers true. A failure
    // loses nothing: the log stays and SQLite reads through it. Caller holds lock_ (the
    // committed transaction is still in scope).
    void checkpointAfterCommit();
    CatalogFile loadLocked(std::vector<std::int64_t>& photoSortOrders, PhotoReadObserver* observer);
    bool fullTextMirrorsPhotos();
    void rebuildFullText(const std::vector<CatalogPhoto>& photos, const std::vector<std::int64_t>& rowids);
    void closeWithoutCheckpoint();
    void installCommitHook();
    static int commitHook(void* self);

    std::mutex lock_;
    sqlite3* db_ = nullptr;
    std::optional<std::filesystem::path> dbURL_;
    bool ftsEnabled_ = true;
    bool ftsAvailable_ = true;
    std::function<bool()> commitVeto_;
    std::function<bool()> checkpointVeto_;
};

}  // namespace quorvel
