// Opening, loading, migrating and saving a library folder.
#include <gmock/gmock.h>
#include <sqlite3.h>

#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "CatalogStoreFixture.hpp"
#include "catalog/CatalogFile.hpp"
#include "platform/base/Check.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"

namespace quorvel::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The whole text is compared. The same refusal is expected after a failed load and when no load
// has run, so a save needs a successful load behind it, not merely the absence of an error.
const std::string kRefusal =
    "The library could not be opened, so changes cannot be saved. The existing catalog has been preserved.";
// A failed write is reported as this prefix, then the text of the underlying error, then a closing
// sentence about the library location. The full form is put together in the write sink test below.
const std::string kFailedWritePrefix = "Changes couldn't be saved to the library: ";

// Lists one level only, folders included. The result is a set because directory iteration has no
// defined order, and comparing whole sets also exposes files left behind that no test asks for by
// name. The path must exist, or the iterator throws.
std::set<std::string> namesIn(const fs::path& path) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(path)) names.insert(entry.path().filename().string());
    return names;
}

// Returns the ids in library order, copied out, so a test can keep them as the expected order and
// still address photos by their first position after later changes.
std::vector<Uuid> idsOf(const Catalog& catalog) {
    std::vector<Uuid> ids;
    for (const auto& photo : catalog.photos()) ids.push_back(photo.id);
    return ids;
}

TEST_F(CatalogStoreTest, NewLibraryLoadsEmptyAndItsFirstSaveCreatesTheDatabase) {
    auto catalog = makeCatalog();
    int signals = 0;
    auto connection = catalog->structuralDidChange.connect([&] { ++signals; });
    catalog->load();
    // The second call must neither read again nor signal again: the signal count below is 1, not
    // 2.
    catalog->load();  // runs once

    EXPECT_FALSE(catalog->loadFailed());
    EXPECT_EQ(signals, 1);
    // Loading a new library sets up the lock file and the two folders but no database. That is
    // left to the first save.
    EXPECT_EQ(namesIn(library()), (std::set<std::string>{"Catalog.lock", "Originals", "Thumbnails"}));

    const CatalogFile sample = sampleCatalog(3);
    catalog->addPhotos(sample.photos, sample.photos.front().importBatch, true);
    // A save falls due 0.6 seconds after the change. At 0.59 nothing may be on disk yet, and the
    // further 0.01 reaches the limit. Settling then lets the queued write and its completion
    // finish before the state is checked.
    executor.advance(0.59);
    EXPECT_FALSE(fs::exists(library() / "Catalog.sqlite"));
    executor.advance(0.01);
    settle(*catalog);

    EXPECT_FALSE(catalog->isDirty());
    EXPECT_FALSE(catalog->errorMessage());
    const CatalogFile stored = reread();
    EXPECT_EQ(stored.photos, sample.photos);
    // Passing true to addPhotos records the batch as the last import, so it has to come back from
    // the database together with the photos.
    EXPECT_EQ(stored.lastImport, sample.photos.front().importBatch);
}

// The two sources hold different numbers of photos, 2 in the database and 5 in the JSON file, so
// comparing the whole catalog shows which one was read and that they were not merged.
TEST_F(CatalogStoreTest, DatabaseIsPreferredOverTheJSONCatalog) {
    const CatalogFile inDatabase = sampleCatalog(2);
    writeDatabase(inDatabase);
    writeText(library() / "Catalog.json", sampleCatalog(5).encoded());

    auto catalog = loadedCatalog();
    EXPECT_EQ(catalog->makeCatalogFile(), inDatabase);
}

TEST_F(CatalogStoreTest, JSONCatalogIsMigratedOnceAndLeftInPlace) {
    const CatalogFile file = sampleCatalog(4);
    fs::create_directories(library());
    writeText(library() / "Catalog.json", file.encoded());
    // Leftovers of a migration that was interrupted.
    writeText(library() / "Catalog.sqlite.migrating", "half a database");
    // The leftovers hold no usable data. The migration has to replace them rather than go on from
    // them, and the folder listing further down shows that neither is still there at the end.
    writeText(library() / "Catalog.sqlite.migrating-wal", "junk");

    auto catalog = makeCatalog();
    int signals = 0;
    auto connection = catalog->structuralDidChange.connect([&] { ++signals; });
    catalog->load();

    ASSERT_FALSE(catalog->loadFailed()) << catalog->errorMessage().value_or("");
    EXPECT_EQ(catalog->makeCatalogFile(), file);
    EXPECT_EQ(catalog->revision(), 4);
    EXPECT_EQ(signals, 1);
    EXPECT_FALSE(catalog->isDirty());
    EXPECT_TRUE(catalog->sqlite()->isOpen());

    // The migrated database takes row writes at once, with the photos' positions as sort
    // orders and the next photo numbered on from them.
    const int rating = file.photos[2].rating;
    // Raising the rating by 1 makes a real change, and setting it back afterwards leaves the
    // stored catalog equal to the source file for the final comparison. One written row shows that
    // a migrated database needs no whole rewrite first.
    catalog->setRating({file.photos[2].id}, rating + 1);
    EXPECT_EQ(rowsWrittenByFlush(*catalog), std::unordered_set<Uuid>{file.photos[2].id});
    catalog->setRating({file.photos[2].id}, rating);
    ASSERT_TRUE(catalog->flush());
    const CatalogPhoto added = samplePhoto(9);
    catalog->addPhotos({added}, Uuid::random(), false);
    ASSERT_TRUE(catalog->flush());
    // The four migrated photos hold orders 0 to 3, their positions in the list, so the photo added
    // next must be stored with 4.
    const auto orders = storedSortOrders(database());
    for (std::size_t i = 0; i < file.photos.size(); ++i)
        EXPECT_EQ(orders.at(file.photos[i].id), static_cast<std::int64_t>(i));
    EXPECT_EQ(orders.at(added.id), 4);
    // The added photo is taken out again so that the database ends with the same content as the
    // JSON file it came from.
    catalog->removePhotos({added.id}, false);
    ASSERT_TRUE(catalog->flush());
    // The store is closed before the folder is listed, because an open SQLite database in
    // write-ahead mode keeps extra files beside it that would show up in the exact set of names.
    catalog->closeStore();
    EXPECT_EQ(namesIn(library()), (std::set<std::string>{"Catalog.json", "Catalog.lock", "Catalog.sqlite", "Originals", "Thumbnails"}));
    EXPECT_EQ(readBytes(library() / "Catalog.json"), file.encoded());

    // The lookups follow the loaded order.
    for (std::size_t i = 0; i < file.photos.size(); ++i) EXPECT_EQ(catalog->index().at(file.photos[i].id), i);

    // The next launch reads the database.
    fs::remove(library() / "Catalog.json");
    // With Catalog.json gone the database is the one source left, so equality here proves that the
    // migration stored the whole catalog and not just the fields checked above.
    EXPECT_EQ(reread(), file);
}

TEST_F(CatalogStoreTest, ADatabaseOfAnotherProgramIsRefusedAndLeftByteIdentical) {
    fs::create_directories(library());
    const fs::path database = library() / "Catalog.sqlite";
    {
        // The raw SQLite interface is used because this database must lack the catalog's tables.
        // It is closed before its bytes are recorded, so the snapshot is not taken halfway through
        // a write.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('mine');", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    // A readable Catalog.json lies beside the foreign database. The load must still fail with no
    // photos: falling back to the JSON would leave the next save with a database in its way that
    // belongs to someone else.
    writeText(library() / "Catalog.json", sampleCatalog(2).encoded());
    const std::string before = readBytes(database);

    auto catalog = loadedCatalog();
    EXPECT_TRUE(catalog->loadFailed());
    EXPECT_EQ(catalog->errorMessage(),
              "The library couldn't be opened: The file is a database of another program, not a Quorvel catalog. "
              "The catalog will not be overwritten.");
    EXPECT_TRUE(catalog->photos().empty());
    // Adding a photo gives the catalog something to write, and destroying it covers a write on the
    // way out. The byte comparison comes after both, and the missing log file shows that no
    // writing session was left beside the database.
    catalog->addPhotos({samplePhoto(1)}, Uuid::random(), false);
    EXPECT_FALSE(catalog->flush());
    catalog.reset();
    EXPECT_EQ(readBytes(database), before);
    EXPECT_FALSE(fs::exists(library() / "Catalog.sqlite-wal"));
}

TEST_F(CatalogStoreTest, AnEmptyDatabaseFileCountsAsAbsent) {
    const CatalogFile file = sampleCatalog(3);
    // Whether Catalog.json exists decides what happens to the empty file. With it, the empty file
    // is set aside under another name and the JSON is migrated. Without it, the file stays in
    // place until the first save.
    struct Case {
        const char* name;
        bool withJSON;
        bool emptyAlreadyAside;
    };
    for (const Case& c : {Case{"beside Catalog.json", true, false},
                          Case{"beside Catalog.json, an empty one already aside", true, true},
                          Case{"a new library", false, false}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(library());
        fs::create_directories(library());
        writeText(library() / "Catalog.sqlite", "");
        // The name used for setting the empty file aside can already be taken from an earlier run.
        // That must not stop the migration.
        if (c.emptyAlreadyAside) writeText(library() / "Catalog.sqlite.empty", "");
        if (c.withJSON) writeText(library() / "Catalog.json", file.encoded());

        auto catalog = loadedCatalog();
        ASSERT_FALSE(catalog->loadFailed()) << catalog->errorMessage().value_or("");
        if (c.withJSON) {
            EXPECT_EQ(catalog->makeCatalogFile(), file);
            EXPECT_TRUE(fs::exists(library() / "Catalog.sqlite.empty"));
            EXPECT_EQ(fs::file_size(library() / "Catalog.sqlite.empty"), 0u);
            catalog.reset();
            // Removing the JSON file forces the next read to use Catalog.sqlite, which proves that
            // the migrated data went there and not into the file set aside.
            fs::remove(library() / "Catalog.json");
            EXPECT_EQ(reread(), file) << "the migration went into Catalog.sqlite";
        } else {
            EXPECT_TRUE(catalog->photos().empty());
            // Loading alone leaves the file at 0 bytes. The flush below then has to succeed
            // although a file of that name already exists.
            EXPECT_EQ(fs::file_size(library() / "Catalog.sqlite"), 0u) << "the first save creates the database";
            const CatalogPhoto photo = samplePhoto(1);
            catalog->addPhotos({photo}, Uuid::random(), false);
            EXPECT_TRUE(catalog->flush());
            catalog.reset();
            EXPECT_EQ(reread().photos, std::vector<CatalogPhoto>{photo});
        }
    }
}

TEST_F(CatalogStoreTest, AMigrationWhoseCheckpointFailsInstallsNothing) {
    const CatalogFile file = sampleCatalog(3);
    fs::create_directories(library());
    writeText(library() / "Catalog.json", file.encoded());

    auto catalog = makeCatalog();
    // The veto makes the checkpoint fail, and it is set before load because the migration runs
    // inside it. A checkpoint moves the contents of the write-ahead log into the database file;
    // without it, installing that file alone could leave the migrated rows behind.
    catalog->sqlite()->setCheckpointVeto([] { return true; });
    catalog->load();
    EXPECT_TRUE(catalog->loadFailed());
    EXPECT_EQ(catalog->errorMessage(),
              "The library couldn't be opened: Catalog database command failed: the migrated catalog could not be "
              "written into its file. The catalog will not be overwritten.");
    // Neither Catalog.sqlite nor a migrating file may remain. A half-finished database under the
    // final name would be preferred over the JSON file at the next launch.
    EXPECT_EQ(namesIn(library()), (std::set<std::string>{"Catalog.json", "Catalog.lock", "Originals", "Thumbnails"}));
    EXPECT_EQ(readBytes(library() / "Catalog.json"), file.encoded());

    // Catalog.json stays the source: the next launch migrates it.
    EXPECT_EQ(reread(), file);
}

TEST_F(CatalogStoreTest, AFailedCheckpointOnCloseKeepsTheLog) {
    writeDatabase(sampleCatalog(2));
    auto catalog = loadedCatalog();
    catalog->setRating({idsOf(*catalog)[0]}, 5);
    ASSERT_TRUE(catalog->flush());
    // The veto comes after the flush, so the new rating is already committed, but closing cannot
    // move it from the log into the database file.
    catalog->sqlite()->setCheckpointVeto([] { return true; });
    catalog->closeStore();
    EXPECT_FALSE(catalog->sqlite()->isOpen());
    ASSERT_TRUE(fs::exists(library() / "Catalog.sqlite-wal"));
    // A log with content has to survive the close because it holds the committed rating. Deleting
    // it would lose that change, while the next open recovers it, as the rating of 5 below shows.
    EXPECT_GT(fs::file_size(library() / "Catalog.sqlite-wal"), 0u);
    EXPECT_EQ(reread().photos.at(0).rating, 5);
}

// The first column of every row of `sql`, as text.
std::vector<std::string> query(const fs::path& database, const char* sql) {
    // Preparing compiles just the first statement of the text, so callers pass one statement at a
    // time. A statement that cannot be prepared yields one row with the error in angle brackets,
    // which makes the callers' checks for an empty result fail and show the reason.
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    if (sqlite3_open(database.c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                // SQLite owns this text, and the pointer is valid only until the next step or
                // finalize, so it is copied into a string at once. A null column becomes the word
                // NULL, since a string cannot be built from a null pointer.
                const auto* text = sqlite3_column_text(statement, 0);
                rows.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
            }
        } else {
            rows.push_back(std::string("<") + sqlite3_errmsg(db) + ">");
        }
        // Finalizing a null statement does nothing, so this also serves the path where preparing
        // failed. It has to come before the close, which refuses while a statement is still open.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

TEST_F(CatalogStoreTest, AFullTextTableOffThePhotosRowidsIsRebuiltByTheLoad) {
    const CatalogFile file = sampleCatalog(4);
    writeDatabase(file);
    // The first statement copies each row to a rowid 1000 higher, for example from 1 to 1001, and
    // the second deletes the rows below 1000. What remains are the same four rows with the right
    // ids on the wrong rowids, so a check of ids or counts alone would miss it.
    const fs::path database = library() / "Catalog.sqlite";
    // As an older writer left it: the same rows, on rowids of their own.
    for (const char* sql : {"INSERT INTO photos_fts (rowid, id, filename, keywords, camera, lens, film) "
                            "SELECT rowid + 1000, id, filename, keywords, camera, lens, film FROM photos_fts;",
                            "DELETE FROM photos_fts WHERE rowid < 1000;"})
        ASSERT_TRUE(query(database, sql).empty());
    ASSERT_EQ(query(database, "SELECT count(*) FROM photos_fts;"), std::vector<std::string>{"4"});

    auto catalog = loadedCatalog();
    ASSERT_FALSE(catalog->loadFailed());
    const Uuid renamed = file.photos[1].id;
    // Renaming a photo makes the next save replace its row in the full-text table, which depends
    // on the two tables agreeing about rowids.
    catalog->updatePhoto(renamed, [](CatalogPhoto& photo) { photo.filename = "Renamed.CR3"; });
    ASSERT_TRUE(catalog->flush());

    // A row added beside the old one instead of replacing it would make this count 5. The distinct
    // ids, the search for the new name and the join then show that each photo has one row, on its
    // own rowid.
    EXPECT_EQ(query(database, "SELECT count(*) FROM photos_fts;"), std::vector<std::string>{"4"});
    EXPECT_EQ(query(database, "SELECT count(DISTINCT id) FROM photos_fts;"), std::vector<std::string>{"4"});
    EXPECT_EQ(query(database, "SELECT id FROM photos_fts WHERE photos_fts MATCH 'Renamed';"),
              std::vector<std::string>{renamed.text()});
    EXPECT_EQ(query(database, "SELECT count(*) FROM photos_fts f JOIN photos p ON p.rowid = f.rowid AND p.id = f.id;"),
              std::vector<std::string>{"4"});
}

// Any side table that is not one row per photo, on its rowid and with its id as written, is
// rebuilt by the load from the photos it read.
TEST_F(CatalogStoreTest, SideTablesThatDoNotMirrorThePhotosAreRebuiltByTheLoad) {
    // Each case breaks one part of the match between the tables. The changed ids leave the row
    // count at 4, so counting would not reveal them; a row missing or too many leaves the other
    // rows correct, so sampling could pass over it.
    const struct {
        const char* label;
        const char* damage;
    } cases[] = {
        {"an id in lower case", "UPDATE photos_fts SET id = lower(id) WHERE rowid = (SELECT max(rowid) FROM photos_fts);"},
        {"an id of another photo",
         "UPDATE photos_fts SET id = (SELECT id FROM photos_fts ORDER BY rowid LIMIT 1) "
         "WHERE rowid = (SELECT max(rowid) FROM photos_fts);"},
        {"a row missing", "DELETE FROM photos_fts WHERE rowid = (SELECT min(rowid) FROM photos_fts);"},
        {"a row too many",
         "INSERT INTO photos_fts (rowid, id, filename, keywords, camera, lens, film) "
         "SELECT rowid + 1000, id, filename, keywords, camera, lens, film FROM photos_fts LIMIT 1;"},
        {"an id that is no id", "UPDATE photos_fts SET id = 'x' WHERE rowid = (SELECT min(rowid) FROM photos_fts);"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::error_code ignored;
        // The library is built anew for each case so that the damage of one does not carry over
        // into the next. The error code form is used so that a failed removal does not throw out
        // of the loop.
        fs::remove_all(library(), ignored);
        writeDatabase(sampleCatalog(4));
        const fs::path database = library() / "Catalog.sqlite";
        ASSERT_TRUE(query(database, c.damage).empty());

        auto catalog = loadedCatalog();
        ASSERT_FALSE(catalog->loadFailed());
        // Neither query is enough alone. The count rules out a surplus row, and the join rules out
        // a missing or wrong one; with both at 4, the rows match the photos one to one.
        EXPECT_EQ(query(database, "SELECT count(*) FROM photos_fts;"), std::vector<std::string>{"4"});
        EXPECT_EQ(query(database, "SELECT count(*) FROM photos_fts f JOIN photos p ON p.rowid = f.rowid AND p.id = f.id;"),
                  std::vector<std::string>{"4"});
        catalog->closeStore();
    }
}

// A side table of another definition is checked by its named columns, not by how our own
// definition lays out its rows: here the ids sit in its second column and mirror the photos,
// so it is kept as it is.
TEST_F(CatalogStoreTest, ASideTableOfAnotherDefinitionIsCheckedByItsColumns) {
    writeDatabase(sampleCatalog(4));
    const fs::path database = library() / "Catalog.sqlite";
    // The replacement is filled under a temporary name because two tables cannot share one, and
    // its rows must be copied before the original is dropped. The rowids are copied too, so the
    // new table still mirrors the photos.
    for (const char* sql : {"CREATE VIRTUAL TABLE other_fts USING fts5(filename, id UNINDEXED, keywords, camera, lens, film);",
                            "INSERT INTO other_fts (rowid, filename, id, keywords, camera, lens, film) "
                            "SELECT rowid, filename, id, keywords, camera, lens, film FROM photos_fts;",
                            "DROP TABLE photos_fts;", "ALTER TABLE other_fts RENAME TO photos_fts;"})
        ASSERT_TRUE(query(database, sql).empty()) << sql;
    // SQLite keeps the text of each table's definition. Comparing it before and after the load
    // tells a table that was kept from one rebuilt with equal rows, which the join alone could not
    // do.
    const std::vector<std::string> definition = query(database, "SELECT sql FROM sqlite_master WHERE name = 'photos_fts';");
    ASSERT_EQ(definition.size(), 1u);

    auto catalog = loadedCatalog();
    ASSERT_FALSE(catalog->loadFailed());
    EXPECT_EQ(catalog->photos().size(), 4u);
    catalog->closeStore();
    EXPECT_EQ(query(database, "SELECT sql FROM sqlite_master WHERE name = 'photos_fts';"), definition);
    EXPECT_EQ(query(database, "SELECT count(*) FROM photos_fts f JOIN photos p ON p.rowid = f.rowid AND p.id = f.id;"),
              std::vector<std::string>{"4"});
}

TEST_F(CatalogStoreTest, DamagedLibrariesFailTheLoadAndAreNeverWritten) {
    CatalogFile version2 = sampleCatalog(1);
    version2.version = 2;
    CatalogFile duplicates = sampleCatalog(2);
    // The repeated id is in the photo list itself, so the file is valid JSON of a supported
    // version and must be refused for its content.
    duplicates.photos[1].id = duplicates.photos[0].id;
    // Larger lists, so that the repeat falls next to its twin or far from it.
    CatalogFile adjacentDuplicates = sampleCatalog(10);
    adjacentDuplicates.photos[4].id = adjacentDuplicates.photos[3].id;
    CatalogFile distantDuplicates = sampleCatalog(10);
    distantDuplicates.photos[9].id = distantDuplicates.photos[0].id;
    // Cutting the text after 300 bytes leaves the JSON unfinished, so decoding fails before the
    // version or the ids can be judged.
    const std::string truncated = sampleCatalog(2).encoded().substr(0, 300);

    struct Case {
        const char* name;
        std::function<void(const fs::path&)> prepare;
        std::string expected;  // whole message, or its start
        // Set where the whole message is fixed. For the truncated file and the blocked folder just
        // the start is compared, since the rest comes from the particular failure.
        bool exact;
    };
    const std::vector<Case> cases = {
        {"version 2", [&](const fs::path& lib) { writeText(lib / "Catalog.json", version2.encoded()); },
         "The library couldn't be opened: Catalog version 2 is not supported. The catalog will not be overwritten.",
         true},
        {"duplicate ids", [&](const fs::path& lib) { writeText(lib / "Catalog.json", duplicates.encoded()); },
         "The library couldn't be opened: The catalog contains duplicate photo IDs. The catalog will not be "
         "overwritten.",
         true},
        {"adjacent duplicate ids", [&](const fs::path& lib) { writeText(lib / "Catalog.json", adjacentDuplicates.encoded()); },
         "The library couldn't be opened: The catalog contains duplicate photo IDs. The catalog will not be "
         "overwritten.",
         true},
        {"distant duplicate ids", [&](const fs::path& lib) { writeText(lib / "Catalog.json", distantDuplicates.encoded()); },
         "The library couldn't be opened: The catalog contains duplicate photo IDs. The catalog will not be "
         "overwritten.",
         true},
        {"truncated json", [&](const fs::path& lib) { writeText(lib / "Catalog.json", truncated); },
         "The library couldn't be opened: ", false},
        {"file where Originals belongs", [&](const fs::path& lib) { writeText(lib / "Originals", "x"); },
         "The library couldn't be opened: ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(library());
        fs::create_directories(library());
        c.prepare(library());
        const auto before = namesIn(library());
        // An empty string marks the case without a Catalog.json, so the byte comparison at the end
        // is skipped there. Reading a missing file is avoided in the same way.
        const std::string jsonBefore =
            fs::exists(library() / "Catalog.json") ? readBytes(library() / "Catalog.json") : "";

        auto catalog = makeCatalog();
        int signals = 0;
        auto connection = catalog->structuralDidChange.connect([&] { ++signals; });
        catalog->load();

        EXPECT_TRUE(catalog->loadFailed());
        // A failed load must stay silent, because listeners of this signal would otherwise rebuild
        // from a catalog that was not read.
        EXPECT_EQ(signals, 0);
        ASSERT_TRUE(catalog->errorMessage());
        if (c.exact)
            EXPECT_EQ(*catalog->errorMessage(), c.expected);
        else
            EXPECT_THAT(*catalog->errorMessage(), StartsWith(c.expected));

        catalog->addPhotos({samplePhoto(9)}, Uuid::random(), true);
        // One second goes past the 0.6 second delay, so a save scheduled by the change comes due.
        // The refusal then replaces the load error in errorMessage, and a direct flush is refused
        // as well.
        executor.advance(1.0);
        settle(*catalog);
        EXPECT_EQ(catalog->errorMessage(), kRefusal);
        EXPECT_FALSE(catalog->flush());
        EXPECT_FALSE(fs::exists(library() / "Catalog.sqlite"));
        if (!jsonBefore.empty()) {
            EXPECT_EQ(readBytes(library() / "Catalog.json"), jsonBefore);
        }
    }
}

TEST_F(CatalogStoreTest, FlushAfterAFailedLoadIsRefusedAndLeavesTheDatabaseUntouched) {
    writeDatabase(sampleCatalog(3));
    {
        // The version is changed through a store of its own, inside a block that ends before the
        // bytes are recorded. The rest of the database stays valid, so the version alone makes the
        // load fail.
        CatalogSQLite store;
        store.open(library() / "Catalog.sqlite");
        CatalogSQLite::Transaction transaction(store);
        transaction.exec("UPDATE meta SET value = '2' WHERE key = 'schema_version';");
        transaction.commit();
    }
    const std::string before = readBytes(library() / "Catalog.sqlite");

    {
        auto catalog = loadedCatalog();
        ASSERT_TRUE(catalog->loadFailed());
        EXPECT_THAT(*catalog->errorMessage(), HasSubstr("is not supported"));
        catalog->addPhotos({samplePhoto(7)}, Uuid::random(), false);

        EXPECT_FALSE(catalog->flush());
        EXPECT_EQ(catalog->errorMessage(), kRefusal);
        // A refusal does not drop the change: the catalog stays dirty, since what it holds in
        // memory is still not on disk.
        EXPECT_TRUE(catalog->isDirty());
        EXPECT_EQ(readBytes(library() / "Catalog.sqlite"), before);
    }
    // The bytes are compared once more after the catalog is destroyed, because closing could write
    // to the file even where the flush did not.
    EXPECT_EQ(readBytes(library() / "Catalog.sqlite"), before);
}

TEST_F(CatalogStoreTest, SavingBeforeTheLoadIsRefused) {
    auto catalog = makeCatalog();
    catalog->addPhotos({samplePhoto(1)}, Uuid::random(), false);
    EXPECT_FALSE(catalog->flush());
    EXPECT_EQ(catalog->errorMessage(), kRefusal);
    // Not even the library folder may appear. A save that went ahead before the load could put a
    // nearly empty catalog over one that had not been read yet.
    EXPECT_FALSE(fs::exists(library()));
}

TEST_F(CatalogStoreTest, TenChangesOneTenthOfASecondApartAreOneTransaction) {
    writeDatabase(sampleCatalog(5));
    auto catalog = loadedCatalog();
    CommitCounter counter;
    counter.install(*catalog->sqlite());
    const std::vector<Uuid> ids = idsOf(*catalog);

    // The changes fall at 0.0 to 0.9 seconds. A delay counted from the first change would commit
    // at 0.6, in the seventh round, so a count still at 0 shows that each change starts the wait
    // again.
    for (int i = 0; i < 10; ++i) {
        if (i > 0) executor.advance(0.1);
        catalog->setRating({ids[i % ids.size()]}, 10 + i);
        settle(*catalog);
        EXPECT_EQ(counter.count(), 0) << "change " << i;
    }
    // The last change was at 0.9, so its save is due at 1.5. This step reaches 1.4 and the next
    // reaches 1.55, which passes the limit with room for rounding in the added tenths.
    executor.advance(0.5);
    settle(*catalog);
    EXPECT_EQ(counter.count(), 0);
    executor.advance(0.15);
    settle(*catalog);

    EXPECT_EQ(counter.count(), 1);
    EXPECT_FALSE(catalog->isDirty());
    EXPECT_FALSE(catalog->hasPendingSave());
    // Each of the five photos was rated twice, the first one with 10 and then 15. The single
    // transaction has to hold the latest values of them all.
    EXPECT_EQ(reread().photos, catalog->photos());
}

TEST_F(CatalogStoreTest, AChangeDuringASaveIsSavedByTheNextOne) {
    writeDatabase(sampleCatalog(3));
    auto catalog = loadedCatalog();
    const std::vector<Uuid> ids = idsOf(*catalog);

    // The gate holds the save queue, so the first save is handed over but cannot finish while the
    // second change is made. Without it the order of the two would depend on thread timing.
    QueueGate gate(catalog->saveQueue());
    catalog->setRating({ids[0]}, 1);
    executor.advance(0.6);  // the save is on the queue
    catalog->setRating({ids[1]}, 2);
    gate.release();
    settle(*catalog);
    // The completion of the first save must not mark the catalog clean, because the second rating
    // was set after that save was handed over. It stays pending with its own delay, which runs out
    // 0.6 seconds later.
    EXPECT_TRUE(catalog->isDirty());
    EXPECT_TRUE(catalog->hasPendingSave());
    executor.advance(0.6);
    settle(*catalog);
    EXPECT_FALSE(catalog->isDirty());
    EXPECT_EQ(reread().photos, catalog->photos());
}

TEST_F(CatalogStoreTest, AFailedWriteIsFollowedByAFullRewrite) {
    writeDatabase(sampleCatalog(4));
    auto catalog = loadedCatalog();
    CommitCounter counter;
    counter.install(*catalog->sqlite());
    const std::vector<Uuid> ids = idsOf(*catalog);

    *counter.failuresLeft = 1;
    // One commit is set to fail, so this save reaches the database and is turned down at the end.
    // That leaves the catalog unsure of what the file holds.
    catalog->setRating({ids[0]}, 1);
    executor.advance(0.6);
    settle(*catalog);

    ASSERT_TRUE(catalog->errorMessage());
    EXPECT_THAT(*catalog->errorMessage(), StartsWith(kFailedWritePrefix));
    EXPECT_THAT(*catalog->errorMessage(), ::testing::EndsWith(". Check the library location and permissions, then try again."));
    EXPECT_EQ(catalog->saveError(), catalog->errorMessage());
    EXPECT_TRUE(catalog->isDirty());
    // Nothing is retried by itself. The failed change waits for the next change or an explicit
    // flush.
    EXPECT_FALSE(catalog->hasPendingSave()) << "no retry timer";

    // Rows lost behind the catalog's back come back only with a whole rewrite.
    {
        // A second connection empties the table without the catalog knowing. Writing just the two
        // changed photos would then store 2 rows, while the expected result is all 4.
        CatalogSQLite other;
        other.open(library() / "Catalog.sqlite");
        CatalogSQLite::Transaction transaction(other);
        transaction.exec("DELETE FROM photos;");
        transaction.commit();
    }
    // A whole rewrite: the failed photo's row and rows nobody changed are written too.
    const auto written = photoRowsWrittenBy(database(), [&] {
        catalog->setRating({ids[1]}, 2);
        executor.advance(0.6);
        settle(*catalog);
    });
    EXPECT_EQ(written, std::unordered_set<Uuid>(ids.begin(), ids.end()));

    // The refused commit is not counted, nor is the one made through the other connection, so 1
    // stands for the rewrite alone and shows that it was a single transaction.
    EXPECT_EQ(counter.count(), 1);
    EXPECT_FALSE(catalog->errorMessage());
    EXPECT_FALSE(catalog->saveError());
    EXPECT_FALSE(catalog->isDirty());
    EXPECT_EQ(reread().photos, catalog->photos());
}

TEST_F(CatalogStoreTest, LibraryOrderSurvivesRemovalsReloadsAndRewrites) {
    // Reads the order back from disk each time, so that the comparison does not rest on the list
    // held in memory.
    const auto storedOrder = [this] {
        std::vector<Uuid> ids;
        for (const CatalogPhoto& photo : reread().photos) ids.push_back(photo.id);
        return ids;
    };
    writeDatabase(sampleCatalog(7));
    {
        // The rows left keep their orders 5 and 6.
        auto catalog = loadedCatalog();
        const std::vector<Uuid> ids = idsOf(*catalog);
        // Removing the first five of seven leaves a gap at the start: two photos whose stored
        // orders no longer equal their positions 0 and 1. The later blocks depend on this gap.
        catalog->removePhotos({ids[0], ids[1], ids[2], ids[3], ids[4]}, false);
        ASSERT_TRUE(catalog->flush());
        catalog->closeStore();
    }
    std::vector<Uuid> expected;
    {
        // A new photo goes to the end; the later photo, re-saved, stays behind the earlier one.
        auto catalog = loadedCatalog();
        expected = idsOf(*catalog);
        const CatalogPhoto added = samplePhoto(100);
        // The new photo needs an order above 6. Numbering it by the count of photos would give 2
        // and put it in front of the two that hold 5 and 6.
        catalog->addPhotos({added}, added.importBatch, false);
        // Re-saving the second photo with its list position 1 instead of its stored 6 would move
        // it ahead of the first, which holds 5.
        catalog->setRating({expected[1]}, 3);
        expected.push_back(added.id);
        ASSERT_TRUE(catalog->flush());
        catalog->closeStore();
    }
    EXPECT_EQ(storedOrder(), expected);
    {
        // A whole rewrite keeps the orders the next incremental write goes on from.
        auto catalog = loadedCatalog();
        CommitCounter counter;
        counter.install(*catalog->sqlite());
        *counter.failuresLeft = 1;
        catalog->setRating({expected[2]}, 1);
        // The first flush fails and the second rewrites the whole catalog. If that rewrite stored
        // 0, 1 and 2 while the catalog still held 5 for the first photo, the rating saved next
        // would send that photo to the end.
        EXPECT_FALSE(catalog->flush());
        EXPECT_TRUE(catalog->flush());
        catalog->setRating({expected[0]}, 2);
        ASSERT_TRUE(catalog->flush());
        catalog->closeStore();
    }
    EXPECT_EQ(storedOrder(), expected);
}

// The load builds the duplicate-key counts in parts over the photo list: a key met in
// several parts, and in differing case, is counted once per photo all the same.
TEST_F(CatalogStoreTest, ALoadCountsEveryDuplicateKeyAcrossTheLibrary) {
    CatalogFile file = sampleCatalog(10);
    // The names at positions 0, 2, 5 and 8 differ only in case and are spread over the list, so
    // they fall into one key counted 4 times even when separate parts of the list are counted
    // apart and then added up.
    const char* names[] = {"A.JPG", "b.jpg", "a.jpg", "c.jpg", "B.JPG", "a.JPG", "d.jpg", "c.jpg", "a.jpg", "e.jpg"};
    for (std::size_t i = 0; i < file.photos.size(); ++i) {
        file.photos[i].filename = names[i];
        // The size is part of the key, after the number sign. The photo at position 6 gets size 2
        // and so appears as d.jpg#2.
        file.photos[i].fileSize = i == 6 ? 2 : 1;
    }
    writeDatabase(file);
    auto catalog = loadedCatalog();
    EXPECT_EQ(catalog->duplicateKeyCounts(), (std::unordered_map<std::string, int>{
                                                 {"a.jpg#1", 4}, {"b.jpg#1", 2}, {"c.jpg#1", 2}, {"d.jpg#2", 1}, {"e.jpg#1", 1}}));
    EXPECT_EQ(catalog->checkInvariants(), std::nullopt);
}

// The load builds the index and the duplicate-key counts while it reads the photos. Rows
// stored out of library order are put in order after reading, and the tables must follow
// the order the library ends up in; a payload id held by two rows, near each other or far
// apart in the reading, fails the load.
TEST_F(CatalogStoreTest, TheLookupsBuiltWhileReadingFollowTheLibraryOrderAndCatchRepeatedIds) {
    // More photos than one decoding task takes, so the reading comes in several parts.
    const CatalogFile file = sampleCatalog(5000);
    // In the failing cases the payload of one row is copied over another while the rows themselves
    // stay distinct. The repeat can therefore be found only in the ids decoded from the payloads,
    // not from the table's own columns.
    struct Case {
        const char* name;
        const char* sql;
        bool fails;
    };
    for (const Case& c : {
             Case{"stored in library order", "SELECT 1;", false},
             Case{"stored against library order", "UPDATE photos SET sort_order = -sort_order;", false},
             Case{"an id repeated next to its twin",
                  "UPDATE photos SET payload = (SELECT payload FROM photos WHERE sort_order = 10) WHERE sort_order = 11;",
                  true},
             Case{"an id repeated far from its twin",
                  "UPDATE photos SET payload = (SELECT payload FROM photos WHERE sort_order = 1) WHERE sort_order = 4900;",
                  true},
         }) {
        SCOPED_TRACE(c.name);
        fs::remove_all(library());
        fs::create_directories(library());
        writeDatabase(file);
        // The case that changes nothing runs a plain SELECT, which returns one row, whereas a
        // successful UPDATE returns none. Hence up to one row is accepted here.
        ASSERT_TRUE(query(library() / "Catalog.sqlite", c.sql).size() <= 1) << c.sql;
        auto catalog = loadedCatalog();
        if (c.fails) {
            EXPECT_TRUE(catalog->loadFailed());
            EXPECT_EQ(catalog->errorMessage(),
                      "The library couldn't be opened: The catalog contains duplicate photo IDs. The catalog will not "
                      "be overwritten.");
            continue;
        }
        ASSERT_FALSE(catalog->loadFailed());
        const std::vector<CatalogPhoto>& photos = catalog->photos();
        ASSERT_EQ(photos.size(), file.photos.size());
        // The start of the SQL text tells whether the order was turned round. The failing cases
        // begin with UPDATE too, but they have already left the loop body.
        const bool reversed = std::string_view(c.sql).starts_with("UPDATE");
        EXPECT_EQ(photos.front().id, reversed ? file.photos.back().id : file.photos.front().id);
        // Each photo must be found at its final position. An index filled in reading order and not
        // adjusted after the sort would send the first id to the last position in the reversed
        // case.
        for (std::size_t i = 0; i < photos.size(); ++i) ASSERT_EQ(catalog->index().at(photos[i].id), i);
        // The sample photos have differing keys, so there is one entry per photo. Fewer would mean
        // that a part of the reading was lost or that keys ran together.
        EXPECT_EQ(catalog->duplicateKeyCounts().size(), file.photos.size());
        EXPECT_EQ(catalog->checkInvariants(), std::nullopt);
    }
}

// The load reads the photo rows in rowid ranges, several at once: wherever the rowids lie,
// the library comes back whole and in order, and rows without a payload are left out.
TEST_F(CatalogStoreTest, PhotosReadInRowidRangesComeBackWholeAndInLibraryOrder) {
    // More photos than one range holds, so the reading comes in several parts.
    const CatalogFile file = sampleCatalog(9000);
    // The database of 9000 photos is written once and copied for each case, which gives each the
    // same undamaged start without writing the photos again.
    const fs::path written = folder / "written.sqlite";
    writeDatabase(file);
    fs::copy_file(database(), written);
    struct Case {
        const char* name;
        std::vector<const char*> sql;
        std::function<bool(std::size_t)> kept;  // which of file.photos the load keeps
    };
    const auto all = [](std::size_t) { return true; };
    // The rowids cover close neighbours, wide gaps and the lowest and highest values of a signed
    // 64-bit integer. Between those two ends the difference itself does not fit that type, which
    // matters to code that splits the span into ranges.
    const std::vector<Case> cases = {
        {"rowids one after the other", {}, all},
        {"rowids far apart", {"UPDATE photos SET rowid = rowid * 1000003;"}, all},
        {"rowids at both ends of their range",
         {"UPDATE photos SET rowid = -9223372036854775807 - 1 WHERE sort_order = 0;",
          "UPDATE photos SET rowid = 9223372036854775807 WHERE sort_order = 8999;",
          "UPDATE photos SET rowid = 5 WHERE sort_order = 4500;"},
         all},
        {"rows without a payload in every range",
         {"UPDATE photos SET payload = X'' WHERE sort_order % 1000 = 7;"},
         [](std::size_t i) { return i % 1000 != 7; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old file has to go first, because copy_file reports an error when its target exists.
        fs::remove(database());
        fs::copy_file(written, database());
        for (const char* sql : c.sql) ASSERT_TRUE(query(database(), sql).empty()) << sql;
        auto catalog = loadedCatalog();
        ASSERT_FALSE(catalog->loadFailed()) << catalog->errorMessage().value_or("");
        std::vector<Uuid> expected;
        // The expected list is built from the written photos by the same rule as the damage. With
        // orders 7, 1007 and so on up to 8007 left out, 9 photos are missing and 8991 remain.
        for (std::size_t i = 0; i < file.photos.size(); ++i)
            if (c.kept(i)) expected.push_back(file.photos[i].id);
        EXPECT_EQ(idsOf(*catalog), expected);
        const std::vector<CatalogPhoto>& photos = catalog->photos();
        // Positions count the photos that were kept, not the stored orders. After the row with
        // order 7 is skipped, the photo with order 8 must be found at 7.
        for (std::size_t i = 0; i < photos.size(); ++i) ASSERT_EQ(catalog->index().at(photos[i].id), i);
        EXPECT_EQ(catalog->duplicateKeyCounts().size(), expected.size());
        EXPECT_EQ(catalog->checkInvariants(), std::nullopt);
    }
}

// With damage in two places, the load reports the one a reading from the first row on meets
// first, however the rows are split up to be read.
TEST_F(CatalogStoreTest, OfTwoDamagedPhotoRowsTheFirstStoredIsReported) {
    const CatalogFile file = sampleCatalog(9000);
    const fs::path written = folder / "written.sqlite";
    writeDatabase(file);
    fs::copy_file(database(), written);
    // Restores the undamaged copy, applies the statements and returns the load's message. EXPECT
    // is used instead of ASSERT because a fatal assertion returns without a value, which a
    // function returning a string does not allow.
    const auto loadError = [&](const std::vector<std::string>& damage) {
        fs::remove(database());
        fs::copy_file(written, database());
        for (const std::string& sql : damage) EXPECT_TRUE(query(database(), sql.c_str()).empty()) << sql;
        auto catalog = loadedCatalog();
        EXPECT_TRUE(catalog->loadFailed());
        return catalog->errorMessage().value_or("");
    };
    // The two kinds of damage fail at different stages: this text cannot be parsed at all, while
    // the other parses but holds a number where the id should be. That gives two messages that can
    // be told apart.
    const auto notJSON = [](int order) {
        return "UPDATE photos SET payload = CAST('not json' AS BLOB) WHERE sort_order = " + std::to_string(order) + ";";
    };
    const auto wrongType = [](int order) {
        return "UPDATE photos SET payload = CAST('{\"id\": 5}' AS BLOB) WHERE sort_order = " + std::to_string(order) +
               ";";
    };
    struct Case {
        const char* name;
        std::string first;
        std::string later;
    };
    // The kinds are swapped between the first two cases, so a load that simply preferred one kind
    // of error would fail one of them. The neighbours 4499 and 4500 test the order at close range.
    for (const Case& c : {
             Case{"far apart", notJSON(100), wrongType(8000)},
             Case{"far apart, the other way", wrongType(100), notJSON(8000)},
             Case{"next to each other", wrongType(4499), notJSON(4500)},
         }) {
        SCOPED_TRACE(c.name);
        const std::string firstAlone = loadError({c.first});
        ASSERT_FALSE(firstAlone.empty());
        // The two messages must differ when each damage is alone. Otherwise the last check could
        // not tell which row was reported.
        EXPECT_NE(firstAlone, loadError({c.later}));
        EXPECT_EQ(loadError({c.first, c.later}), firstAlone);
    }
}

TEST_F(CatalogStoreTest, RowsSharingASortOrderAreRenumberedByTheFirstSave) {
    writeDatabase(sampleCatalog(3));
    {
        CatalogSQLite store;
        store.open(library() / "Catalog.sqlite");
        CatalogSQLite::Transaction transaction(store);
        // All three rows now share the order 7, so the stored numbers no longer say which comes
        // first. The order the load arrives at is the one the save has to make permanent.
        transaction.exec("UPDATE photos SET sort_order = 7;");
        transaction.commit();
    }
    auto catalog = loadedCatalog();
    const std::vector<Uuid> ids = idsOf(*catalog);
    catalog->setRating({ids[0]}, 4);  // re-saved alone, it would move behind its equals
    // One rating changed, yet all three rows are written, since distinct orders cannot be given by
    // touching a single row.
    EXPECT_EQ(rowsWrittenByFlush(*catalog), std::unordered_set<Uuid>(ids.begin(), ids.end())) << "renumbered";
    std::vector<Uuid> stored;
    for (const CatalogPhoto& photo : reread().photos) stored.push_back(photo.id);
    EXPECT_EQ(stored, ids);
}

TEST_F(CatalogStoreTest, FlushOverlappingAQueuedSaveWritesEverything) {
    for (bool olderWriteFails : {false, true}) {
        SCOPED_TRACE(olderWriteFails ? "older write fails" : "older write succeeds");
        fs::remove_all(library());
        writeDatabase(sampleCatalog(3));
        auto catalog = loadedCatalog();
        CommitCounter counter;
        counter.install(*catalog->sqlite());
        *counter.failuresLeft = olderWriteFails ? 1 : 0;
        const std::vector<Uuid> ids = idsOf(*catalog);

        QueueGate gate(catalog->saveQueue());
        catalog->setRating({ids[0]}, 1);
        // Advancing hands the save with the first rating to the held queue. The second rating
        // comes after that and is known only to the flush.
        executor.advance(0.6);  // save 1 handed to the queue; its completion not yet applied
        EXPECT_FALSE(catalog->hasPendingSave());
        catalog->setRating({ids[1]}, 2);
        gate.release();

        const std::unordered_set<Uuid> all(ids.begin(), ids.end());
        // The flush cannot tell yet whether the older save worked. If it wrote just the second
        // photo and the older save had failed, the first rating would be missing from the file.
        EXPECT_EQ(rowsWrittenByFlush(*catalog), all) << "the store may lag behind: everything is rewritten";
        EXPECT_FALSE(catalog->isDirty());
        EXPECT_EQ(reread().photos, catalog->photos());

        settle(*catalog);  // the older completion arrives last, superseded by the flush
        EXPECT_FALSE(catalog->saveError());
        EXPECT_FALSE(catalog->errorMessage());
        // The late completion must not bring back an error for a save the flush has replaced. A
        // failure still marks its rows as unsaved, so the catalog is dirty again in that round and
        // clean in the other.
        EXPECT_EQ(catalog->isDirty(), olderWriteFails);
        // A failed older write gives its rows back and asks for a whole rewrite.
        EXPECT_EQ(rowsWrittenByFlush(*catalog), olderWriteFails ? all : std::unordered_set<Uuid>{});
    }
}

TEST_F(CatalogStoreTest, FlushWithNothingPendingReportsTheLastOutcome) {
    writeDatabase(sampleCatalog(2));
    auto catalog = loadedCatalog();
    // With nothing to write and no earlier failure, a flush reports success.
    EXPECT_TRUE(catalog->flush());

    CommitCounter counter;
    counter.install(*catalog->sqlite());
    *counter.failuresLeft = 1;
    catalog->setRating({idsOf(*catalog)[0]}, 4);
    EXPECT_FALSE(catalog->flush());
    EXPECT_THAT(catalog->errorMessage().value_or(""), StartsWith(kFailedWritePrefix));
    // No change is made between the two flushes. The failed one leaves its work pending, so
    // calling again is enough to retry, and success clears the message.
    EXPECT_TRUE(catalog->flush()) << "the retry rewrites the whole catalog";
    EXPECT_FALSE(catalog->errorMessage());
}

TEST_F(CatalogStoreTest, AQueuedWriteOutlivesItsCatalogAndItsCompletionFindsNothing) {
    writeDatabase(sampleCatalog(2));
    std::vector<CatalogPhoto> expected;
    {
        auto catalog = loadedCatalog();
        QueueGate gate(catalog->saveQueue());
        catalog->setRating({idsOf(*catalog)[0]}, 9);
        executor.advance(0.6);
        // The expected photos are copied while the catalog still exists, because the block ends
        // before the queued write is checked.
        expected = catalog->photos();
        gate.release();
    }
    // Running the waiting tasks now delivers the completion after its catalog was destroyed. It
    // must notice that and do nothing, while the write itself has still reached the file.
    executor.drain();  // the completion arrives for a catalog that is gone
    EXPECT_EQ(reread().photos, expected);
}

TEST_F(CatalogStoreTest, CloseThenReopenThroughAFullWrite) {
    writeDatabase(sampleCatalog(3));
    auto catalog = loadedCatalog();
    catalog->closeStore();
    EXPECT_FALSE(catalog->sqlite()->isOpen());
    // A normal close folds the log into the database and removes it, in contrast to the vetoed
    // checkpoint tested earlier.
    EXPECT_FALSE(fs::exists(library() / "Catalog.sqlite-wal"));

    // A change after the close is still accepted. The save it schedules has to open the database
    // again by itself, which the open state below confirms.
    catalog->setRating({idsOf(*catalog)[2]}, 3);
    executor.advance(0.6);
    settle(*catalog);
    EXPECT_FALSE(catalog->errorMessage());
    EXPECT_TRUE(catalog->sqlite()->isOpen());
    EXPECT_EQ(reread().photos, catalog->photos());
}

TEST_F(CatalogStoreTest, ADeletedDatabaseFailsOneSaveAndIsRecreatedByTheNext) {
    writeDatabase(sampleCatalog(3));
    auto catalog = loadedCatalog();
    const std::vector<Uuid> ids = idsOf(*catalog);
    // The log and shared memory files are removed along with the database, though the store still
    // has them open. On POSIX systems writes through such open handles would succeed and be lost,
    // so the save has to check that the file is still there.
    fs::remove(library() / "Catalog.sqlite");
    fs::remove(library() / "Catalog.sqlite-wal");
    fs::remove(library() / "Catalog.sqlite-shm");

    catalog->setRating({ids[0]}, 1);
    executor.advance(0.6);
    settle(*catalog);
    EXPECT_THAT(catalog->errorMessage().value_or(""), StartsWith(kFailedWritePrefix));
    EXPECT_THAT(catalog->errorMessage().value_or(""), HasSubstr("No such file or directory"));

    // The second save changes one more photo, but the file starts from nothing. Comparing all the
    // photos shows that the whole catalog was written and not just the two ratings.
    catalog->setRating({ids[1]}, 2);
    executor.advance(0.6);
    settle(*catalog);
    EXPECT_FALSE(catalog->errorMessage());
    EXPECT_EQ(reread().photos, catalog->photos());
}

TEST_F(CatalogStoreTest, ClearedLastImportIsDeletedFromTheDatabase) {
    auto catalog = loadedCatalog();
    catalog->addPhotos({samplePhoto(1)}, Uuid::random(), true);
    ASSERT_TRUE(catalog->flush());
    ASSERT_TRUE(reread().lastImport);

    catalog->setLastImport(std::nullopt);
    EXPECT_FALSE(catalog->hasPendingSave()) << "clearing the last import schedules no save of its own";
    // A save must be asked for explicitly, since clearing the last import does not schedule one.
    // Without this call the flush might have nothing to write, and the old value would stay in the
    // database.
    catalog->scheduleSave();
    ASSERT_TRUE(catalog->flush());
    EXPECT_FALSE(reread().lastImport);
}

TEST_F(CatalogStoreTest, WriteSinkModeWritesTheWholeCatalogAsJSON) {
    struct Write {
        std::string bytes;
        fs::path location;
    };
    // The record and the switch are shared pointers captured by value, so the sink can be called
    // for as long as the catalog keeps it, and the test can still read the writes and turn on the
    // failure from outside.
    auto writes = std::make_shared<std::vector<Write>>();
    auto failing = std::make_shared<bool>(false);
    auto catalog = makeCatalog(std::nullopt, [writes, failing](const std::string& bytes, const fs::path& location) {
        if (*failing) throw std::runtime_error("disk full");
        writes->push_back({bytes, location});
    });
    catalog->load();
    // With a write sink there is no SQLite store at all, so callers of sqlite() have to expect a
    // null result in this mode.
    EXPECT_FALSE(catalog->sqlite());

    const CatalogFile sample = sampleCatalog(2);
    catalog->addPhotos(sample.photos, Uuid::random(), false);
    executor.advance(0.6);
    settle(*catalog);
    ASSERT_EQ(writes->size(), 1u);
    EXPECT_EQ(writes->back().location, library() / "Catalog.json");
    EXPECT_EQ(CatalogFile::decode(writes->back().bytes).photos, sample.photos);
    EXPECT_FALSE(catalog->isDirty());

    *failing = true;
    // The sink now throws, and the text of its exception has to appear unchanged between the fixed
    // prefix and the closing sentence.
    catalog->setRating({sample.photos[0].id}, 5);
    EXPECT_FALSE(catalog->flush());
    EXPECT_EQ(catalog->errorMessage(), kFailedWritePrefix + "disk full" +
                                           ". Check the library location and permissions, then try again.");
}

TEST_F(CatalogStoreTest, LibraryFolderComesFromTheArgumentTheDefaultOrThePicturesFolder) {
    InMemoryUserDefaults defaults;
    CatalogServices services;
    services.executor = &executor;
    services.defaults = &defaults;

    defaults.setString("libraryPath", (folder / "Elsewhere" / "Lib").string());
    Catalog fromDefault(services);
    EXPECT_EQ(fromDefault.libraryURL(), folder / "Elsewhere" / "Lib");
    // The folder is two levels below one that the test has not created, so the load also has to
    // make the missing parents.
    fromDefault.load();
    EXPECT_FALSE(fromDefault.loadFailed());
    EXPECT_TRUE(fs::is_directory(folder / "Elsewhere" / "Lib" / "Originals"));

    // The default is still set at this point, which shows that the argument takes precedence over
    // it.
    Catalog fromArgument(services, folder / "Given");
    EXPECT_EQ(fromArgument.libraryURL(), folder / "Given");

    // With neither an argument nor a default, the Pictures folder is used. Just the last part of
    // the path is compared, because the rest depends on the machine, and this catalog is not
    // loaded, so the test creates nothing there.
    defaults.remove("libraryPath");
    Catalog fallback(services);
    EXPECT_EQ(fallback.libraryURL().filename(), "Quorvel Library");
}

#if QUORVEL_CHECKS_ACTIVE
using CatalogStoreDeathTest = CatalogStoreTest;

// The alias gives these tests a suite name ending in DeathTest, which GoogleTest runs ahead of the
// other suites, before tests that may leave threads running. They exist only in builds where the
// internal checks are active.
TEST_F(CatalogStoreDeathTest, AnOperationOffTheMainExecutorStopsTheProgram) {
    // The threadsafe style starts the test program again for the death check instead of just
    // forking it. A forked process keeps only the calling thread, which is unreliable once the
    // catalog has started others.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto catalog = loadedCatalog();
    // The join keeps the statement running until the other thread has reached the check. The id
    // belongs to no photo, so the stop comes from the thread it is called on and not from the
    // change. The parentheses are escaped because the message is matched as a regular expression.
    EXPECT_DEATH(std::thread([&] { catalog->setRating({Uuid::random()}, 1); }).join(),
                 "internal check failed: onMainExecutor\\(\\)");
}
#endif

}  // namespace
}  // namespace quorvel::testing
