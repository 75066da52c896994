// A save can be stopped at any write, sync or truncation of the database or its log, by a
// disk error or by a killed process. Whichever it is, the library opens afterwards sound
// and holding one complete state: the one before the save or the one after it, and the
// one after it whenever the save was reported done. Each case walks every such operation
// of one save and of the close that checkpoints it.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "CatalogStoreFixture.hpp"
#include "support/FaultInjectingVfs.hpp"

namespace quorvel::testing {
namespace {

using Failure = FaultInjectingVfs::Failure;
using Operation = FaultInjectingVfs::Operation;
using FileKind = FaultInjectingVfs::FileKind;

constexpr int kPhotos = 40;

// What a reader of the library sees.
struct Content {
    std::vector<CatalogPhoto> photos;
    std::vector<PhotoCollection> collections;
    std::vector<SmartCollection> smartCollections;
    std::optional<Uuid> lastImport;

    explicit Content(const CatalogFile& file)
        : photos(file.photos), collections(file.collections), smartCollections(file.smartCollections),
          lastImport(file.lastImport) {}
    bool operator==(const Content&) const = default;
};

// Which of the two states `found` is, for the failure message.
std::string which(const Content& found, const Content& before, const Content& after) {
    if (found == before) return "the state before the save";
    if (found == after) return "the state after the save";
    return "a mixture (" + std::to_string(found.photos.size()) + " photos)";
}

class CatalogFaultTest : public CatalogStoreTest {
protected:
    FaultInjectingVfs& vfs = FaultInjectingVfs::installAsDefault();
    std::optional<Content> before;
    // The same added photo in every round, so every round writes the same bytes.
    const CatalogPhoto added = samplePhoto(kPhotos);
    const Uuid addedBatch = Uuid::random();

    std::filesystem::path run() const { return folder / "Run"; }
    std::filesystem::path runDatabase() const { return run() / "Catalog.sqlite"; }

    void SetUp() override {
        vfs.reset();
        writeDatabase(sampleCatalog(kPhotos));
        before.emplace(reread());
    }
    void TearDown() override { vfs.reset(); }

    // A loaded catalog on a fresh copy of the library, with changes of every kind a save
    // writes: changed photo rows, a removed and an added photo, the last import and the
    // collection list. `after` is what it holds then.
    CatalogPtr editedCatalog(std::optional<Content>& after) {
        std::filesystem::remove_all(run());
        std::filesystem::copy(library(), run(), std::filesystem::copy_options::recursive);
        auto catalog = makeCatalog(run());
        catalog->load();
        EXPECT_FALSE(catalog->loadFailed()) << catalog->errorMessage().value_or("");
        const std::vector<CatalogPhoto>& photos = catalog->photos();
        std::unordered_set<Uuid> tagged;
        for (std::size_t i = 0; i < photos.size(); i += 3) tagged.insert(photos[i].id);
        catalog->addKeyword(tagged, "after");
        catalog->setRating({photos[1].id, photos[2].id}, 1);
        const Uuid collection = catalog->collections().front().id;
        catalog->addPhotosToCollection({photos[4].id, photos[5].id}, collection);
        catalog->removePhotos({photos[7].id}, false);
        catalog->addPhotos({added}, addedBatch, true);
        after.emplace(catalog->makeCatalogFile());
        return catalog;
    }

    // The library as the store alone reads it, while a catalog still holds it.
    Content storeContent() {
        CatalogSQLite store;
        store.open(runDatabase());
        const Content content(store.load());
        store.close();
        return content;
    }

    // The library as a fresh catalog reads it.
    Content catalogContent() {
        auto catalog = makeCatalog(run());
        catalog->load();
        EXPECT_FALSE(catalog->loadFailed()) << catalog->errorMessage().value_or("");
        return Content(catalog->makeCatalogFile());
    }

    // Walks every counted operation of one save and the close after it, failing each in
    // turn in both ways. With `full`, the store is closed first, so the save rewrites the
    // whole database.
    void sweep(bool full) {
        std::optional<Content> after;
        std::int64_t operations = 0;
        {
            SCOPED_TRACE("without a failure");
            auto catalog = editedCatalog(after);
            if (full) catalog->closeStore();
            vfs.reset();
            ASSERT_TRUE(catalog->flush());
            catalog->closeStore();
            operations = vfs.count();
            // The walk covers the log's writes and the checkpoint's writes and syncs.
            EXPECT_GT(vfs.count(Operation::write, FileKind::writeAheadLog), 0);
            EXPECT_GT(vfs.count(Operation::write, FileKind::mainDatabase), 0);
            EXPECT_GT(vfs.count(Operation::sync, FileKind::writeAheadLog), 0);
            EXPECT_GT(vfs.count(Operation::sync, FileKind::mainDatabase), 0);
            catalog.reset();
            vfs.reset();
            ASSERT_TRUE(catalogContent() == *after);
        }
        ASSERT_FALSE(after == before) << "the edits changed nothing";

        for (const Failure failure : {Failure::once, Failure::fromThenOn}) {
            const bool killed = failure == Failure::fromThenOn;
            for (std::int64_t n = 1; n <= operations; ++n) {
                SCOPED_TRACE(std::string(killed ? "killed at" : "disk error at") + " operation " + std::to_string(n) +
                             " of " + std::to_string(operations));
                auto catalog = editedCatalog(after);
                if (full) catalog->closeStore();
                vfs.failAt(n, failure);
                const bool saved = catalog->flush();
                catalog->closeStore();
                const std::optional<std::string> failed = vfs.failure();
                ASSERT_TRUE(failed) << "the save no longer reaches this operation";
                SCOPED_TRACE(*failed);

                if (killed) {
                    // Nothing more reaches the disk: the process is gone.
                    catalog.reset();
                    vfs.reset();
                    const Content found = catalogContent();
                    EXPECT_TRUE(found == *before || found == *after) << "found " << which(found, *before, *after);
                    if (saved) {
                        EXPECT_TRUE(found == *after) << "reported saved, found " << which(found, *before, *after);
                    }
                } else {
                    vfs.reset();
                    const Content found = storeContent();
                    EXPECT_TRUE(found == *before || found == *after) << "found " << which(found, *before, *after);
                    if (saved) {
                        EXPECT_TRUE(found == *after) << "reported saved, found " << which(found, *before, *after);
                    }
                    // The same catalog saves again once the disk works, and nothing is lost.
                    EXPECT_TRUE(catalog->flush()) << catalog->errorMessage().value_or("");
                    catalog->closeStore();
                    catalog.reset();
                    const Content retried = catalogContent();
                    EXPECT_TRUE(retried == *after) << "after the retry, found " << which(retried, *before, *after);
                }
                EXPECT_EQ(integrityCheck(runDatabase()), "ok");
                if (HasFailure()) return;  // one failing point tells the story
            }
        }
    }
};

TEST_F(CatalogFaultTest, IncrementalSaveStoppedAtAnyWriteOrSync) { sweep(false); }

TEST_F(CatalogFaultTest, WholeRewriteStoppedAtAnyWriteOrSync) { sweep(true); }

}  // namespace
}  // namespace quorvel::testing
