/*
 * Runs the SQLite catalog store against real database files in a temporary folder and checks both
 * what it returns and what it leaves on disk. A test usually opens the store, writes a generated
 * catalog, then reads it back through the same store, a second store, or a raw connection that
 * bypasses the store's code. The raw connection also plants damage, such as bad payloads, odd
 * version strings or a refusing trigger, so error paths can be reached. Opening comes before any
 * load or transaction, and several tests close connections first so that pending log content
 * reaches the main file before its bytes are compared.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numeric>
#include <set>
#include <thread>

#include "CatalogTestSupport.hpp"
#include "catalog/CatalogSQLite.hpp"
#include "platform/json/JsonDecoding.hpp"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// A second, independent connection for looking at (and damaging) the file directly.
class RawDb {
public:
    // Used as a temporary, as in RawDb(dbPath).run(...), the connection closes at the end of that
    // statement, so it holds no lock while the store works.
    explicit RawDb(const fs::path& path) { sqlite3_open(path.c_str(), &db_); }
    ~RawDb() { sqlite3_close(db_); }
    // Executes one statement that yields no rows, with texts bound to its ? marks from index 1
    // upwards. A statement that returns a row fails the check, because the step must end in
    // SQLITE_DONE.
    void run(const char* sql, std::initializer_list<std::string> binds = {}) {
        sqlite3_stmt* s = nullptr;
        // A failed prepare leaves this helper at once, so a null statement is never bound or
        // stepped. The calling test itself goes on.
        ASSERT_EQ(sqlite3_prepare_v2(db_, sql, -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
        int i = 1;
        for (const std::string& b : binds) sqlite3_bind_text(s, i++, b.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(s), SQLITE_DONE) << sqlite3_errmsg(db_);
        sqlite3_finalize(s);
    }
    // Collects the first column of the result as text. SQL NULL becomes the word NULL, and a
    // statement that does not prepare gives one entry with the error in angle brackets, so a
    // comparison fails and shows the reason.
    std::vector<std::string> column(const char* sql) {
        std::vector<std::string> out;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) return {"<" + std::string(sqlite3_errmsg(db_)) + ">"};
        while (sqlite3_step(s) == SQLITE_ROW) {
            const auto* t = sqlite3_column_text(s, 0);
            out.push_back(t ? reinterpret_cast<const char*>(t) : "NULL");
        }
        sqlite3_finalize(s);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

// Turns the outcome of a call into a string, so one comparison covers both the message and the
// fact that something was thrown. Exceptions not derived from std::exception pass through.
std::string whatOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no error>";
}

// Member order matters: the path is built from the folder, and the store is destroyed before the
// folder, so the database is no longer in use when the folder goes.
class CatalogSQLiteTest : public ::testing::Test {
protected:
    TempFolder folder;
    fs::path dbPath = folder / "Catalog.sqlite";
    CatalogSQLite store;
};

TEST_F(CatalogSQLiteTest, NewDatabaseHasTheSchemaInWalModeAndSecondOpenChangesNothing) {
    store.open(dbPath);
    EXPECT_TRUE(store.ftsEnabled());
    {
        RawDb raw(dbPath);
        // The filters drop SQLite's own tables and the helper tables that the full-text index
        // creates. The second pattern needs at least one character after photos_fts_, so
        // photos_fts itself stays in the list.
        const auto names = raw.column("SELECT name FROM sqlite_master WHERE type IN ('table','index') "
                                      "AND name NOT LIKE 'sqlite_%' AND name NOT LIKE 'photos_fts_%' ORDER BY name;");
        EXPECT_EQ(names, (std::vector<std::string>{"collections", "idx_photos_capture_date", "idx_photos_duplicate_key",
                                                   "idx_photos_edited_at", "idx_photos_flag", "idx_photos_import_batch",
                                                   "idx_photos_rating", "meta", "photos", "photos_fts",
                                                   "smart_collections"}));
        EXPECT_EQ(raw.column("PRAGMA journal_mode;"), std::vector<std::string>{"wal"});
        EXPECT_EQ(raw.column("SELECT key || '=' || value FROM meta;"), std::vector<std::string>{"schema_version=1"});
        // An existing version row is not overwritten by the schema step.
        raw.run("UPDATE meta SET value = '+1' WHERE key = 'schema_version';");
    }
    // The version was just changed to +1, a spelling that load accepts but a fresh schema step
    // would not write. If the second open rewrote the row, it would read 1 again.
    const auto schemaBefore = RawDb(dbPath).column("SELECT sql FROM sqlite_master ORDER BY name;");
    store.open(dbPath);
    EXPECT_EQ(RawDb(dbPath).column("SELECT sql FROM sqlite_master ORDER BY name;"), schemaBefore);
    EXPECT_EQ(RawDb(dbPath).column("SELECT value FROM meta;"), std::vector<std::string>{"+1"});
    EXPECT_NO_THROW(store.load());
}

TEST_F(CatalogSQLiteTest, ReplaceAllThenLoadRoundTripsTheWholeCatalog) {
    store.open(dbPath);
    const CatalogFile file = testing::sampleCatalog(300);
    store.replaceAll(file);
    EXPECT_EQ(store.load(), file);

    // A fresh store on the same file reads the same; a second rewrite replaces, never appends.
    CatalogSQLite other;
    // The first store is still open here, so this also covers two connections to one file.
    other.open(dbPath);
    EXPECT_EQ(other.load(), file);
    CatalogFile smaller = testing::sampleCatalog(5);
    other.replaceAll(smaller);
    EXPECT_EQ(other.load(), smaller);

    RawDb raw(dbPath);
    // Five rows, not 305: the rewrite has to clear the full-text table as well as the photos.
    EXPECT_EQ(raw.column("SELECT count(*) FROM photos_fts;"), std::vector<std::string>{"5"});
    const CatalogPhoto& first = smaller.photos.front();
    // The film column holds the display name of the look, which is what a person would type in a
    // search, so the expected text is built with the same function.
    EXPECT_EQ(raw.column("SELECT camera || '|' || lens || '|' || film FROM photos_fts WHERE rowid = "
                         "(SELECT min(rowid) FROM photos_fts);"),
              std::vector<std::string>{"Canon EOS R5|RF 24-70mm|" + std::string(displayName(first.recipe.look))});
    // typeof checks the storage class: a capture date stored as text would sort and compare by
    // characters instead of by number.
    EXPECT_EQ(raw.column("SELECT duplicate_key || '|' || is_edited || '|' || flag || '|' || typeof(capture_date) "
                         "FROM photos ORDER BY sort_order LIMIT 1;"),
              std::vector<std::string>{"img_0.cr3#20000000|1|reject|real"});
    EXPECT_EQ(raw.column("SELECT id FROM photos_fts WHERE photos_fts MATCH 'trip' LIMIT 1;").size(), 1u);
}

TEST_F(CatalogSQLiteTest, EmptyCatalogLeavesOnlyTheSchemaVersion) {
    store.open(dbPath);
    store.replaceAll(testing::sampleCatalog(3));
    store.replaceAll(CatalogFile{});
    EXPECT_EQ(store.load(), CatalogFile{});
    RawDb raw(dbPath);
    // Counts cannot be negative, so a sum of 0 proves that all four tables are empty.
    EXPECT_EQ(raw.column("SELECT (SELECT count(*) FROM photos) + (SELECT count(*) FROM photos_fts) + "
                         "(SELECT count(*) FROM collections) + (SELECT count(*) FROM smart_collections);"),
              std::vector<std::string>{"0"});
    // Optional rows such as last_import must go too, or an empty catalog would load with a stale
    // value.
    EXPECT_EQ(raw.column("SELECT key FROM meta;"), std::vector<std::string>{"schema_version"});
}

TEST_F(CatalogSQLiteTest, WithoutFullTextSearchTheStoreWorksAndNeverTouchesTheSideTable) {
    // Set before open, because open creates the schema and settles whether the full-text table
    // exists.
    store.setFullTextSearchAvailable(false);
    store.open(dbPath);
    EXPECT_FALSE(store.ftsEnabled());
    const CatalogFile file = testing::sampleCatalog(20);
    store.replaceAll(file);
    {
        CatalogSQLite::Transaction transaction(store);
        // Deleting is checked separately from rewriting, since it would also have to remove
        // full-text rows if that table existed.
        store.deletePhotos(transaction, {file.photos[0].id});
        transaction.commit();
    }
    CatalogFile expected = file;
    expected.photos.erase(expected.photos.begin());
    EXPECT_EQ(store.load(), expected);
    EXPECT_TRUE(RawDb(dbPath).column("SELECT name FROM sqlite_master WHERE name LIKE 'photos_fts%';").empty());
}

TEST_F(CatalogSQLiteTest, SchemaVersionIsCheckedOnLoad) {
    struct Case {
        const char* value;
        const char* error;  // nullptr: loads
    };
    // The version is judged by its integer value, not its spelling: +1 and 01 both mean 1 and
    // load, while 1.0 and the empty text are refused. The empty text leaves two spaces in a row in
    // the message.
    const std::vector<Case> cases = {
        {"2", "Catalog schema version 2 is not supported"},
        {"", "Catalog schema version  is not supported"},
        {"1.0", "Catalog schema version 1.0 is not supported"},
        {"+1", nullptr},
        {"01", nullptr},
    };
    store.open(dbPath);
    store.replaceAll(testing::sampleCatalog(2));
    store.close();
    for (const Case& c : cases) {
        // Closing the last connection to a WAL database moves the log into the main file, so this
        // change is already part of the bytes read on the next line.
        RawDb(dbPath).run("UPDATE meta SET value = ? WHERE key = 'schema_version';", {c.value});
        const std::string before = testing::readBytes(dbPath);
        CatalogSQLite fresh;
        // Opening succeeds even with an unsupported version; load is what refuses it.
        fresh.open(dbPath);
        if (c.error) {
            try {
                fresh.load();
                ADD_FAILURE() << c.value << " loaded";
            } catch (const CatalogSQLiteError& e) {
                EXPECT_EQ(e.kind(), CatalogSQLiteError::Kind::corruptSchema);
                EXPECT_STREQ(e.what(), c.error);
            }
            // Closed before the comparison so that anything the store had written would have
            // reached the main file and shown up as a difference.
            fresh.close();
            EXPECT_EQ(testing::readBytes(dbPath), before) << c.value;  // nothing of ours was added
        } else {
            EXPECT_EQ(fresh.load().photos.size(), 2u) << c.value;
        }
    }
}

TEST_F(CatalogSQLiteTest, DamagedAndOddRowsOnLoad) {
    store.open(dbPath);
    const CatalogFile file = testing::sampleCatalog(4);
    store.replaceAll(file);
    RawDb raw(dbPath);

    // A last import that is no UUID loads as none; a zero-length payload row is skipped.
    raw.run("UPDATE meta SET value = 'yesterday' WHERE key = 'last_import';");
    // The id X is no UUID and the payload has zero bytes, yet the load must succeed without this
    // row. The same row then serves as the single damaged one below.
    raw.run("INSERT INTO photos (id, sort_order, path, is_managed, filename, file_size, duplicate_key, format, "
            "imported_at, import_batch, rating, flag, color_label, is_edited, payload) "
            "VALUES ('X', 1, '', 0, '', 0, '', 'processed', 0, '', 0, 'none', 'none', 0, X'');");
    CatalogFile expected = file;
    expected.lastImport.reset();
    EXPECT_EQ(store.load(), expected);

    // One undecodable photo fails the whole load with the decoding error.
    const std::string tooDeep = std::string(100'000, '[') + std::string(100'000, ']');
    // Four ways to fail: a field of the wrong type, text that is no JSON, an object with just an
    // id, and 100,000 nested arrays. The last could exhaust the stack of a parser that recurses
    // without a limit, and it must end in the same exception type.
    for (const std::string& payload : {std::string("{\"id\": 1}"), std::string("not json"),
                                       std::string("{\"id\":\"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\"}"), tooDeep}) {
        // The helper binds text, so the cast is needed to store the payload as a blob.
        raw.run("UPDATE photos SET payload = CAST(? AS BLOB) WHERE id = 'X';", {payload});
        EXPECT_THROW(store.load(), JsonDecodingError) << payload.substr(0, 40);
    }
}

TEST_F(CatalogSQLiteTest, APayloadThatIsNoJSONFailsTheLoadNamingItsRecord) {
    store.open(dbPath);
    struct Case {
        const char* record;
        const char* damage;
    };
    const Case cases[] = {
        {"CatalogPhoto",
         "UPDATE photos SET payload = CAST('not json' AS BLOB) WHERE rowid = (SELECT min(rowid) FROM photos);"},
        {"PhotoCollection", "INSERT INTO collections (id, sort_order, payload) VALUES ('X', 9, CAST('not json' AS BLOB));"},
        {"SmartCollection", "INSERT INTO smart_collections (id, sort_order, payload) VALUES ('X', 9, CAST('{' AS BLOB));"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        // Rewriting in each round removes the previous round's damage, so exactly one table is
        // broken when load runs.
        store.replaceAll(testing::sampleCatalog(2));
        RawDb(dbPath).run(c.damage);
        try {
            store.load();
            ADD_FAILURE() << "loaded";
        } catch (const JsonDecodingError& e) {
            EXPECT_EQ(e.record(), c.record);
            EXPECT_NE(std::string(e.what()).find(c.record), std::string::npos) << e.what();
        }
    }
}

// A library larger than one decoding batch: records come back whole and in order, and of
// two damaged rows the first in storage order is the one reported, as row by row.
TEST_F(CatalogSQLiteTest, ALargeLibraryLoadsInOrderAndReportsItsFirstDamagedRow) {
    store.open(dbPath);
    CatalogFile file = testing::sampleCatalog(5000);
    store.replaceAll(file);
    std::vector<std::int64_t> orders;
    EXPECT_EQ(store.load(orders), file);
    ASSERT_EQ(orders.size(), file.photos.size());
    // Without explicit orders, photos are numbered by position from 0, so the last of 5000 gets
    // 4999.
    EXPECT_EQ(orders.back(), 4999);

    // Decodes one payload on its own to get the message a single damaged row would give, which the
    // load of the large library has to match.
    const auto decodingError = [](const std::string& payload) {
        try {
            (void)CatalogPhoto::decode(payload);
        } catch (const JsonDecodingError& error) {
            return std::string(error.what());
        }
        return std::string("<decoded>");
    };
    // In a new database filled once, rowids follow list order from 1, so 3001 lies before 4501.
    // The two payloads are damaged differently so that their messages tell which row was reported.
    RawDb raw(dbPath);
    raw.run("UPDATE photos SET payload = CAST('{\"id\": 1}' AS BLOB) WHERE rowid = 3001;");
    raw.run("UPDATE photos SET payload = CAST('not json' AS BLOB) WHERE rowid = 4501;");
    std::string reported = "<loaded>";
    try {
        (void)store.load();
    } catch (const JsonDecodingError& error) {
        reported = error.what();
    }
    EXPECT_EQ(reported, decodingError("{\"id\": 1}"));
    // Guards the check above: if both payloads gave the same message, matching the first would
    // prove nothing about order.
    EXPECT_NE(reported, decodingError("not json"));
}

// A whole rewrite leaves no log the size of the catalog behind it.
TEST_F(CatalogSQLiteTest, AWholeRewriteLeavesTheLogEmpty) {
    store.open(dbPath);
    store.replaceAll(testing::sampleCatalog(2000));
    store.replaceAll(testing::sampleCatalog(1500));
    // The file must exist with length 0. A checkpoint that copies the pages but does not truncate
    // would leave the log at its full size.
    EXPECT_EQ(fs::file_size(fs::path(dbPath.string() + "-wal")), 0u);
    EXPECT_EQ(store.load().photos.size(), 1500u);
}

// A whole rewrite that changes a few photos logs those rows, not the library, and a fresh
// reader sees exactly the new catalog: order, records and one full-text row per photo.
TEST_F(CatalogSQLiteTest, AWholeRewriteLogsOnlyWhatChanged) {
    store.open(dbPath);
    CatalogFile file = testing::sampleCatalog(3000);
    std::vector<std::int64_t> orders;
    // Even numbers leave a gap between neighbours, so a photo can be inserted later without
    // renumbering the rows after it.
    for (std::size_t i = 0; i < file.photos.size(); ++i) orders.push_back(static_cast<std::int64_t>(i) * 2);
    store.replaceAll(file, orders);
    store.setCheckpointVeto([] { return true; });  // keeps the rewrite's frames in the log
    const auto logBytes = [&] { return fs::file_size(fs::path(dbPath.string() + "-wal")); };
    // The log starts empty, so all bytes measured after the next rewrite belong to that rewrite.
    ASSERT_EQ(logBytes(), 0u);

    file.photos[10].filename = "Renamed.CR3";
    file.photos[2000].rating = 5;
    file.photos.erase(file.photos.begin() + 500);
    orders.erase(orders.begin() + 500);
    file.photos.insert(file.photos.begin() + 1500, testing::samplePhoto(9999));
    // After the erase, orders[1499] belongs to the photo once at index 1500 and is 3000. The new
    // photo gets 3001, and the next one keeps 3002.
    orders.insert(orders.begin() + 1500, orders[1499] + 1);  // between its neighbours
    store.replaceAll(file, orders);
    // The main file still holds the first rewrite, because the veto stops the checkpoint, so its
    // size stands for the whole library.
    EXPECT_LT(logBytes(), fs::file_size(dbPath) / 10);

    CatalogSQLite reader;
    reader.open(dbPath);
    std::vector<std::int64_t> loadedOrders;
    EXPECT_EQ(reader.load(loadedOrders), file);
    EXPECT_EQ(loadedOrders, orders);
    RawDb raw(dbPath);
    // Joined on both rowid and id, 3000 matches show that each photo has its full-text row. The
    // plain count that follows rules out leftover rows, which the join would hide.
    EXPECT_EQ(raw.column("SELECT count(*) FROM photos_fts f JOIN photos p ON p.rowid = f.rowid AND p.id = f.id;"),
              std::vector<std::string>{"3000"});
    EXPECT_EQ(raw.column("SELECT count(*) FROM photos_fts;"), std::vector<std::string>{"3000"});
    // The rename must reach the index too. Index 10 still names the same photo, since the erase
    // and insert happened further back.
    EXPECT_EQ(raw.column("SELECT id FROM photos_fts WHERE photos_fts MATCH 'Renamed';"),
              std::vector<std::string>{file.photos[10].id.text()});
}

TEST_F(CatalogSQLiteTest, AWriteInStepsLogsOneStepAtATimeAndStoresWhatOneTransactionWould) {
    const CatalogFile file = testing::sampleCatalog(3000);
    const auto logBytes = [](const fs::path& db) {
        // The log may not exist when the veto is asked; the error code overload turns that into
        // size 0 instead of an exception.
        std::error_code ec;
        const auto size = fs::file_size(fs::path(db.string() + "-wal"), ec);
        return ec ? std::uintmax_t{0} : size;
    };
    // The checkpoint after each step asks the veto first, when the log holds that step.
    std::uintmax_t largestLog = 0;
    store.open(dbPath);
    // Used as a probe: it records the log size and answers false, so the checkpoint goes ahead and
    // the next step starts with a small log.
    store.setCheckpointVeto([&] {
        largestLog = std::max(largestLog, logBytes(dbPath));
        return false;
    });
    store.writeNewInSteps(file, 500);
    const std::uintmax_t database = fs::file_size(dbPath);
    // Shows that the probe really ran while the log held data; otherwise the upper bound below
    // would pass with 0.
    EXPECT_GT(largestLog, 0u);
    // 3000 photos in steps of 500 make six steps, so one step is near a sixth of the data, and a
    // third leaves room for overhead.
    EXPECT_LT(largestLog, database / 3) << "one step of six, not the whole catalog";

    // The same catalog in one transaction, for comparison of everything stored.
    const fs::path whole = dbPath.parent_path() / "whole.sqlite";
    CatalogSQLite oneTransaction;
    oneTransaction.open(whole);
    oneTransaction.replaceAll(file);
    oneTransaction.close();
    CatalogSQLite reader;
    reader.open(dbPath);
    std::vector<std::int64_t> orders;
    EXPECT_EQ(reader.load(orders), file);
    // The orders must run from 0 to 2999 across step borders; numbering that restarted in each
    // step would repeat 0 to 499.
    std::vector<std::int64_t> positions(file.photos.size());
    std::iota(positions.begin(), positions.end(), 0);
    EXPECT_EQ(orders, positions);
    reader.close();
    for (const char* sql : {"SELECT count(*) FROM photos_fts f JOIN photos p ON p.rowid = f.rowid AND p.id = f.id;",
                            "SELECT count(*) FROM photos_fts WHERE photos_fts MATCH 'trip';",
                            "SELECT key || '=' || value FROM meta ORDER BY key;"})
        EXPECT_EQ(RawDb(dbPath).column(sql), RawDb(whole).column(sql)) << sql;

    // A database that already holds photos is replaced in one transaction, as replaceAll does.
    store.setCheckpointVeto(nullptr);
    const CatalogFile other = testing::sampleCatalog(700);
    store.writeNewInSteps(other, 100);
    EXPECT_EQ(store.load(), other);
}

TEST_F(CatalogSQLiteTest, EqualSortOrdersLoadInRowOrderAndAnUpsertMovesTheRowBehind) {
    store.open(dbPath);
    const std::vector<CatalogPhoto> photos = {testing::samplePhoto(0), testing::samplePhoto(1), testing::samplePhoto(2)};
    {
        CatalogSQLite::Transaction transaction(store);
        // Two photos share order 5 and one has 1, so loading gives photo 2 first, then 0 and 1 by
        // row.
        store.upsertPhotos(transaction, {{5, photos[0]}, {5, photos[1]}, {1, photos[2]}});
        transaction.commit();
    }
    auto order = [&] {
        std::vector<Uuid> ids;
        for (const CatalogPhoto& p : store.load().photos) ids.push_back(p.id);
        return ids;
    };
    EXPECT_EQ(order(), (std::vector<Uuid>{photos[2].id, photos[0].id, photos[1].id}));
    {
        CatalogSQLite::Transaction transaction(store);
        // The order stays 5, but the upsert gives the photo a later row than photo 1, so it now
        // loads last.
        store.upsertPhotos(transaction, {{5, photos[0]}});
        store.deletePhotos(transaction, {Uuid::random()});  // ids without a row are no error
        transaction.commit();
    }
    EXPECT_EQ(order(), (std::vector<Uuid>{photos[2].id, photos[1].id, photos[0].id}));
    EXPECT_EQ(RawDb(dbPath).column("SELECT count(*) FROM photos_fts;"), std::vector<std::string>{"3"});
    {
        CatalogSQLite::Transaction transaction(store);
        store.deletePhotos(transaction, {photos[0].id});
        transaction.commit();
    }
    // Each remaining photo keeps exactly one full-text row, tied to its own photos row.
    auto ftsIds = RawDb(dbPath).column("SELECT f.id FROM photos_fts f JOIN photos p ON p.rowid = f.rowid AND p.id = f.id;");
    // The query has no ORDER BY, so both sides are sorted before they are compared.
    std::sort(ftsIds.begin(), ftsIds.end());
    std::vector<std::string> expected{photos[1].id.text(), photos[2].id.text()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ftsIds, expected);
    EXPECT_EQ(RawDb(dbPath).column("SELECT count(*) FROM photos_fts;"), std::vector<std::string>{"2"});
}

TEST_F(CatalogSQLiteTest, FileThatIsNotSQLiteIsReportedAndLeftByteIdentical) {
    const std::string bytes = "This is my thesis, not a database.\n" + std::string(5000, 'x');
    // The temporary stream is flushed and closed at the end of this statement, before the store
    // opens the file.
    std::ofstream(dbPath, std::ios::binary) << bytes;
    try {
        store.open(dbPath);
        ADD_FAILURE() << "opened";
    } catch (const CatalogSQLiteError& e) {
        // SQLite reads the header when the first statement needs it, not when the file is opened,
        // so the failure appears as a failed command.
        EXPECT_EQ(e.kind(), CatalogSQLiteError::Kind::execFailed);
        EXPECT_EQ(std::string(e.what()), "Catalog database command failed: file is not a database");
    }
    EXPECT_FALSE(store.isOpen());
    EXPECT_EQ(testing::readBytes(dbPath), bytes);
    EXPECT_FALSE(fs::exists(folder / "Catalog.sqlite-wal"));
}

TEST_F(CatalogSQLiteTest, MissingFolderOrVanishedFileIsFileNotFound) {
    const fs::path nowhere = folder / "gone" / "Catalog.sqlite";
    try {
        store.open(nowhere);
        ADD_FAILURE() << "opened";
    } catch (const fs::filesystem_error& e) {
        EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
    }
    // A failed open must not create the folder either.
    EXPECT_FALSE(fs::exists(folder / "gone"));

    store.open(dbPath);
    store.replaceAll(testing::sampleCatalog(2));
    // Where an open file can be unlinked, SQLite could keep writing to it through its handle and
    // the data would vanish on close. The store has to notice this and report it.
    fs::remove(dbPath);
    try {
        store.replaceAll(testing::sampleCatalog(3));
        ADD_FAILURE() << "wrote";
    } catch (const fs::filesystem_error& e) {
        EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
    }
    // The failure also closes the store, so later calls are refused until it is opened again.
    EXPECT_FALSE(store.isOpen());
    EXPECT_FALSE(fs::exists(dbPath));
    EXPECT_EQ(whatOf([&] { store.load(); }), "Catalog database is closed");
    store.close();  // closing a closed store does nothing

    // Reopening creates the file again and a full rewrite fills it.
    store.open(dbPath);
    const CatalogFile file = testing::sampleCatalog(3);
    store.replaceAll(file);
    EXPECT_EQ(store.load(), file);
}

TEST_F(CatalogSQLiteTest, FailedWritesRollBackAndKeepThePreviousContent) {
    store.open(dbPath);
    const CatalogFile file = testing::sampleCatalog(10);
    store.replaceAll(file);

    // A failing commit.
    bool veto = true;
    // Answering true makes the commit fail after all rows have been written, which is the latest
    // point at which a rewrite can break.
    store.setCommitVeto([&] { return veto; });
    EXPECT_THROW(store.replaceAll(testing::sampleCatalog(4)), CatalogSQLiteError);
    EXPECT_TRUE(store.isOpen());
    EXPECT_EQ(store.load(), file);
    veto = false;

    // A photo that cannot be encoded, in the middle of the list.
    CatalogFile poisoned = testing::sampleCatalog(6);
    // JSON has no form for NaN, so encoding throws. At index 3 of 6, there are good photos on both
    // sides of the bad one.
    poisoned.photos[3].info.fNumber = std::nan("");
    EXPECT_THROW(store.replaceAll(poisoned), JsonEncodingError);
    EXPECT_EQ(store.load(), file);

    // A failing step inside the caller's own transaction: the caller rolls back.
    RawDb(dbPath).run("CREATE TRIGGER refuse BEFORE INSERT ON collections BEGIN SELECT RAISE(ABORT, 'disk says no'); END;");
    {
        CatalogSQLite::Transaction transaction(store);
        store.deletePhotos(transaction, {file.photos[0].id});
        // ABORT undoes the failing statement but leaves the transaction open, so the delete before
        // it is still pending. It takes the rollback at the end of the block to bring that photo
        // back.
        EXPECT_EQ(whatOf([&] { store.writeCollections(transaction, file.collections, false); }),
                  "Catalog database write failed: disk says no");
        // Left without a commit, the transaction rolls back.
    }
    EXPECT_EQ(store.load(), file);
}

TEST_F(CatalogSQLiteTest, WriterOperationsRefuseAClosedStore) {
    // Every writer needs a transaction, and none begins on a closed store.
    EXPECT_EQ(whatOf([&] { CatalogSQLite::Transaction transaction(store); }), "Catalog database is closed");
    store.open(dbPath);
    store.close();
    EXPECT_EQ(whatOf([&] { CatalogSQLite::Transaction transaction(store); }), "Catalog database is closed");
    // The lock was given back: the store opens again.
    store.open(dbPath);
    EXPECT_TRUE(store.isOpen());
}

TEST_F(CatalogSQLiteTest, CloseCheckpointsTheLogAndReadersOnOtherThreadsWaitForTheLock) {
    store.open(dbPath);
    const CatalogFile file = testing::sampleCatalog(50);
    std::thread writer([&] { store.replaceAll(file); });
    // Either order is valid, so the loaded catalog is discarded; what counts is that neither
    // thread throws, which would end the process.
    std::thread reader([&] { (void)store.load(); });  // before or after the rewrite, never during it
    writer.join();
    reader.join();
    store.close();
    const fs::path wal = folder / "Catalog.sqlite-wal";
    // Both outcomes are accepted: SQLite normally deletes the log with the last connection, but an
    // empty file left behind holds no data either.
    EXPECT_TRUE(!fs::exists(wal) || fs::file_size(wal) == 0);
    EXPECT_FALSE(store.isOpen());
    store.open(dbPath);
    EXPECT_EQ(store.load(), file);
}

}  // namespace
}  // namespace quorvel
