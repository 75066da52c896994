// Phone and handoff recipes, removal, snapshots, virtual copies, collections and the library's
// own files. GLib reads HOME and the XDG variables once, so this process points them at a
// temporary home before anything can reach the Trash.
#include <atomic>
#include <cmath>
#include <future>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StoredRows.hpp"
#include "catalog/Catalog.hpp"
#include "catalog/CatalogFile.hpp"
#include "catalog/detail/MissingCheckSeam.hpp"
#include "model/RAWHandoffRecipe.hpp"
#include "platform/concurrency/ManualExecutor.hpp"
#include "platform/concurrency/SerialQueue.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "support/TempFolder.hpp"
#include "support/TemporaryHome.hpp"

using namespace quorvel;
using quorvel::testing::readText;
using quorvel::testing::TempFolder;
using quorvel::testing::photoRowsWrittenBy;
using quorvel::testing::storedSortOrders;
using quorvel::testing::temporaryHome;
using quorvel::testing::writeText;
namespace fs = std::filesystem;

namespace {

// The comma operator throws away what temporaryHome() returns and yields true, so the initializer
// exists for the call itself. As a namespace-scope constant with a run-time initializer it is set
// up with this file's other statics, ahead of the tests; inside a test body the call could come
// too late.
[[maybe_unused]] const bool homeIsSet = (temporaryHome(), true);

// NaN compares unequal to everything, itself included, so a case that feeds it in has to be
// refused outright: a stored NaN would also break the equality checks on photos.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// 17 May 2024 12:00:00 UTC.
const Date kMay17 = Date::fromSecondsSince1970(1715947200);

LookRecipe recipeWithExposure(double exposure) {
    LookRecipe recipe = uneditedLookRecipe();
    recipe.exposure = exposure;
    return recipe;
}

// Lists one level, without descending. The error_code overload turns a folder that cannot be
// opened into an empty range, so a Trash that was never created reads as an empty set instead of
// throwing.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) names.insert(entry.path().filename().string());
    return names;
}

// Fixture with one loaded catalog per test, a clock the test sets by hand, a main executor that
// runs jobs when drained, and listeners that count what the catalog announces. The usual course is
// to arrange, call mark(), act, then compare with the baselines mark() took. File work needs
// settleSaveQueue() before the disk is looked at.
class CatalogOperations : public ::testing::Test {
protected:
    CatalogOperations() : folder(temporaryHome().home.path()) {
        std::error_code ignored;
        // The temporary home is shared by the whole process, so files trashed by an earlier test
        // would still be there. Tests compare the complete list of names in the Trash and need it
        // to start empty; a missing folder is no error here.
        fs::remove_all(temporaryHome().home / "data" / "Trash", ignored);
        // The clock lambda reads the member on each call, so assigning `now` in a test moves the
        // catalog's time at once. The catalog gets pointers to the executor and the pool, which
        // therefore have to outlive it.
        catalog.emplace(CatalogServices{&executor, nullptr, [this] { return now; }, &pool}, folder / "Library");
        catalog->load();
        // Connected after load(), so signals from loading are not counted.
        connections.push_back(catalog->structuralDidChange.connect([this] { ++structural; }));
        connections.push_back(
            catalog->recipesDidChange.connect([this](const std::unordered_set<Uuid>& ids) { recipeSignals.push_back(ids); }));
        connections.push_back(catalog->propertyDidChange.connect([this](CatalogProperty property) {
            if (property == CatalogProperty::thumbnailVersions) ++versionPublications;
            if (property == CatalogProperty::missingIDs) ++missingPublications;
        }));
        catalog->setHandoffRecipeChanged([this](const Uuid& id) { handoffCalls.push_back(id); });
    }

    // Each test ends with a check of the catalog's invariants, whatever it did before. The
    // listeners go first, so that nothing sent from here on reaches them.
    ~CatalogOperations() override {
        connections.clear();
        EXPECT_EQ(catalog->checkInvariants(), std::nullopt);
        // Destroyed by hand because the handoff callback writes to handoffCalls, which is declared
        // after the catalog and would otherwise be destroyed before it. The executor, the pool and
        // the folder are all still alive at this point.
        catalog.reset();
    }

    fs::path library() const { return catalog->libraryURL(); }

    // Adds a photo and forgets the bookkeeping of that addition.
    CatalogPhoto add(const std::string& filename, std::int64_t size = 100, std::string path = {}, bool managed = false) {
        CatalogPhoto photo;
        photo.filename = filename;
        photo.fileSize = size;
        // Without a path the photo points into a folder that is not created here, so by default
        // there is no original on disk. The default size of 100 ends up in the duplicate key:
        // B.JPG counts as "b.jpg#100".
        photo.path = path.empty() ? (folder / "elsewhere" / filename).string() : std::move(path);
        photo.isManaged = managed;
        return add(photo);
    }
    // Returns the photo as it was passed in, not as read back. Tests that later compare it with
    // the stored one therefore also check that adding changed none of its fields.
    CatalogPhoto add(const CatalogPhoto& photo) {
        catalog->addPhotos({photo}, Uuid::random(), false);
        mark();
        return photo;
    }

    // A managed original on disk, inside the library's originals.
    CatalogPhoto addManaged(const std::string& filename) {
        // The day folder matches kMay17, the same folder originalDestination() picks for that
        // capture date.
        const fs::path day = library() / "Originals" / "2024" / "2024-05-17";
        fs::create_directories(day);
        writeText(day / filename, "original " + filename);
        return add(filename, 9, (day / filename).string(), true);
    }

    // Saves what is pending, so that a save scheduled from here on shows as pending.
    void mark() {
        // Has to come before the baselines are taken: with the old changes written, a pending save
        // seen later can only come from the step under test.
        EXPECT_TRUE(catalog->flush());
        // The catalog owns its revision numbers, so they are remembered instead of reset, and
        // tests compare with `revision + 1` and the like. The counters below belong to the fixture
        // and go back to zero.
        revision = catalog->revision();
        recipeRevision = catalog->recipeRevision();
        structural = 0;
        recipeSignals.clear();
        handoffCalls.clear();
        versionPublications = 0;
        missingPublications = 0;
    }

    // Nothing published, counted, signalled or saved since mark().
    void expectUntouched() {
        // The thumbnail and missing-original counters are not compared here; tests that depend on
        // them check them on their own.
        EXPECT_EQ(catalog->revision(), revision);
        EXPECT_EQ(catalog->recipeRevision(), recipeRevision);
        EXPECT_FALSE(catalog->hasPendingSave()) << "a save was scheduled";
        EXPECT_FALSE(catalog->isDirty()) << "a save was scheduled";
        EXPECT_EQ(structural, 0);
        EXPECT_TRUE(recipeSignals.empty());
        EXPECT_TRUE(handoffCalls.empty());
    }

    fs::path database() const { return library() / "Catalog.sqlite"; }
    // Flushes the catalog; the photos whose rows that wrote.
    std::unordered_set<Uuid> rowsWrittenByFlush() {
        // The flush uses up the pending save, so a test has to check hasPendingSave() before
        // calling this.
        return photoRowsWrittenBy(database(), [&] { EXPECT_TRUE(catalog->flush()); });
    }
    // The library as a second catalog loading it sees it.
    CatalogFile reread() {
        // Opens the same folder while the first catalog still holds it, so it sees what has
        // reached the database and nothing that is merely pending. Flush before calling it.
        Catalog other(CatalogServices{&executor, nullptr, [this] { return now; }, &pool}, library());
        other.load();
        EXPECT_FALSE(other.loadFailed()) << other.errorMessage().value_or("");
        return other.makeCatalogFile();
    }

    fs::path thumbnail(const Uuid& id) const { return library() / "Thumbnails" / (id.text() + ".jpg"); }

    // The work already queued behind the save queue, and what it hands back.
    void settleSaveQueue() {
        // The order matters: queued jobs post their results to the executor, so the queue has to
        // be idle before the drain. Draining first would miss results posted afterwards.
        catalog->saveQueue().waitUntilIdle();
        executor.drain();
    }

    // Members are destroyed in reverse order, so the executor, pool, clock and folder are declared
    // ahead of the catalog that uses them.
    ManualExecutor executor;
    // With a single worker the jobs cannot overlap. Tests rely on that to hold the pool with a
    // blocking job, or to wait for earlier checks by submitting an empty one.
    TaskPool pool{1};
    Date now = kMay17;
    TempFolder folder;
    std::optional<Catalog> catalog;
    std::vector<Connection> connections;

    std::int64_t revision = 0, recipeRevision = 0;
    int structural = 0, versionPublications = 0, missingPublications = 0;
    std::vector<std::unordered_set<Uuid>> recipeSignals;
    std::vector<Uuid> handoffCalls;
};

// ---- Phone and handoff recipes -------------------------------------------------------------

TEST_F(CatalogOperations, HandoffMergeTakesOnlyANewerOrDifferentSupportedRecipe) {
    struct Case {
        const char* name;
        std::optional<double> stamp;
        double phoneTime;
        LookRecipe recipe;
        bool taken;
    };
    LookRecipe futureVersion = recipeWithExposure(0.3);
    futureVersion.version = 4;
    // The stored stamp is the reference. At 5000 against 5000 the recipe decides: an equal one is
    // refused, a different one taken. Without a stamp even 9e12, a valid date in the year 2255, is
    // refused. The last cases are newer than the stamp but carry a time, version or number that
    // cannot be accepted.
    const std::vector<Case> cases = {
        {"one ms newer", 5000, 5001, recipeWithExposure(0.3), true},
        {"same time, same recipe", 5000, 5000, uneditedLookRecipe(), false},
        {"same time, other recipe", 5000, 5000, recipeWithExposure(0.3), true},
        {"older", 5000, 4999, recipeWithExposure(0.3), false},
        {"no handoff stamp", std::nullopt, 9e12, recipeWithExposure(0.3), false},
        {"time not a number", 5000, kNaN, recipeWithExposure(0.3), false},
        // Edit dates the library could not write back as ISO-8601 (years past 9999).
        {"time in the year 12110", 5000, 3.2e14, recipeWithExposure(0.3), false},
        {"time beyond any calendar", 5000, 1e300, recipeWithExposure(0.3), false},
        {"unsupported version", 5000, 5001, futureVersion, false},
        {"number that cannot be saved", 5000, 5001, recipeWithExposure(kNaN), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogPhoto photo;
        photo.filename = "H.DNG";
        photo.handoffModifiedAt = c.stamp;
        // add() ends with mark(), so each case has fresh baselines although the photos of earlier
        // cases stay in the catalog. The check on written rows then also proves that those earlier
        // photos are not saved again.
        add(photo);
        const RAWHandoffRecipe incoming{c.recipe, c.phoneTime, "iPhone"};

        EXPECT_EQ(catalog->applyHandoffRecipe(incoming, photo.id), c.taken);
        const CatalogPhoto stored = *catalog->photo(photo.id);
        if (!c.taken) {
            // Compares the whole photo, so a refusal that had already changed a stamp or a date
            // would show up.
            EXPECT_EQ(stored, photo);
            expectUntouched();
            continue;
        }
        EXPECT_EQ(stored.recipe, c.recipe);
        // The phone's time becomes both the edit date and the new handoff stamp. After the first
        // case the stamp is 5001, so the same message sent again would be the "same time, same
        // recipe" case and be refused.
        EXPECT_EQ(stored.editedAt, Date::fromMillisecondsSince1970(c.phoneTime));
        EXPECT_EQ(stored.handoffModifiedAt, c.phoneTime);
        // A recipe edit raises the recipe revision alone. The general revision stays and no
        // structural signal is sent, so the change is announced through recipesDidChange with the
        // one id.
        EXPECT_EQ(catalog->recipeRevision(), recipeRevision + 1);
        EXPECT_EQ(catalog->revision(), revision);
        EXPECT_EQ(structural, 0);
        EXPECT_EQ(recipeSignals, (std::vector<std::unordered_set<Uuid>>{{photo.id}}));
        EXPECT_TRUE(handoffCalls.empty()) << "the phone's recipe is not echoed back";
        EXPECT_TRUE(catalog->hasPendingSave());
        EXPECT_EQ(rowsWrittenByFlush(), std::unordered_set<Uuid>{photo.id});
    }
    // An id the library does not hold gives false, however new the time is.
    EXPECT_FALSE(catalog->applyHandoffRecipe({recipeWithExposure(1), 9e12, "iPhone"}, Uuid::random()));
}

TEST_F(CatalogOperations, LinkMergeNeedsATimeAfterTheLastPhoneRecipeAndTheLastEdit) {
    struct Case {
        const char* name;
        bool received;
        std::optional<double> syncRecipeAt;
        std::optional<double> editedAtMs;
        double phoneTime;
        int version;
        bool taken;
    };
    // The phone's time must be strictly later than both the last merged time and the last edit,
    // where present. With 7000 and 1000 stored, 7001 is taken; with 7000 stored, 7000 is not. A
    // local edit at 8000 beats a phone time of 7000. On an untouched photo 1 is enough but 0 is
    // not. Unlike the handoff merge, an equal time with another recipe does not pass.
    const std::vector<Case> cases = {
        {"never edited or merged", true, std::nullopt, std::nullopt, 1, 3, true},
        {"time zero", true, std::nullopt, std::nullopt, 0, 3, false},
        {"edited here after the phone", true, std::nullopt, 8000, 7000, 3, false},
        {"edited here before the phone", true, std::nullopt, 6000, 7000, 3, true},
        {"equal to the last phone recipe", true, 7000, std::nullopt, 7000, 3, false},
        {"newer than the last phone recipe", true, 7000, 1000, 7001, 3, true},
        {"not received over the link", false, std::nullopt, std::nullopt, 7000, 3, false},
        {"version 4", true, std::nullopt, std::nullopt, 7000, 4, false},
        {"time not a number", true, std::nullopt, std::nullopt, kNaN, 3, false},
        {"time in the year 12110", true, std::nullopt, std::nullopt, 3.2e14, 3, false},
        {"time beyond any calendar", true, std::nullopt, std::nullopt, 1e300, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogPhoto photo;
        photo.filename = "S.HEIC";
        // The hash is what marks a photo as received over the link. The case without it has a
        // valid time and version, so the missing hash is the one reason for its refusal.
        if (c.received) photo.syncSHA256 = "ab12";
        photo.syncRecipeAt = c.syncRecipeAt;
        if (c.editedAtMs) photo.editedAt = Date::fromMillisecondsSince1970(*c.editedAtMs);
        // An arbitrary stamp that has to survive: the link merge records its time in syncRecipeAt
        // and must leave the handoff stamp alone.
        photo.handoffModifiedAt = 42;
        add(photo);
        LookRecipe recipe = recipeWithExposure(0.7);
        recipe.version = c.version;

        EXPECT_EQ(catalog->applySyncedRecipe({recipe, c.phoneTime, "iPhone"}, photo.id), c.taken);
        const CatalogPhoto stored = *catalog->photo(photo.id);
        if (!c.taken) {
            EXPECT_EQ(stored, photo);
            expectUntouched();
            continue;
        }
        EXPECT_EQ(stored.recipe, recipe);
        EXPECT_EQ(stored.editedAt, Date::fromMillisecondsSince1970(c.phoneTime));
        EXPECT_EQ(stored.syncRecipeAt, c.phoneTime);
        EXPECT_EQ(stored.handoffModifiedAt, 42);
        EXPECT_EQ(catalog->recipeRevision(), recipeRevision + 1);
        EXPECT_EQ(structural, 0);
        EXPECT_EQ(recipeSignals, (std::vector<std::unordered_set<Uuid>>{{photo.id}}));
        EXPECT_TRUE(handoffCalls.empty());
        EXPECT_TRUE(catalog->hasPendingSave());
        EXPECT_EQ(rowsWrittenByFlush(), std::unordered_set<Uuid>{photo.id});
    }
}

TEST_F(CatalogOperations, ReplacedOriginalMovesTheDuplicateKeyAndKeepsTheOrder) {
    const CatalogPhoto first = add("A.JPG", 10);
    // Same name in another case and the same size, so this photo and the next share the key
    // "img_1.heic#512" with a count of 2. Replacing one of them must give back a single count.
    const CatalogPhoto replaced = add("IMG_1.HEIC", 512);
    add("img_1.heic", 512);
    // Leaves a gap at the start of the stored order, so a save that renumbered the rows from their
    // positions would be noticed below.
    catalog->removePhotos({first.id}, false);
    mark();
    const auto sortOrders = storedSortOrders(database());

    // No file is written at this path. The name is taken from the path, while the size and the
    // hash are stored as passed in.
    const fs::path received = library() / "Originals" / "2024" / "2024-05-17" / "IMG_1-2.JPG";
    catalog->replaceOriginal(replaced.id, received, 2048, "beef");

    const CatalogPhoto stored = *catalog->photo(replaced.id);
    EXPECT_EQ(stored.path, received.string());
    EXPECT_EQ(stored.filename, "IMG_1-2.JPG");
    EXPECT_EQ(stored.fileSize, 2048);
    EXPECT_TRUE(stored.isManaged);
    EXPECT_EQ(stored.syncSHA256, "beef");
    // The old key drops from 2 to 1 and the new name and size start a key of their own. A.JPG went
    // with its removal.
    EXPECT_EQ(catalog->duplicateKeyCounts(),
              (std::unordered_map<std::string, int>{{"img_1.heic#512", 1}, {"img_1-2.jpg#2048", 1}}));
    EXPECT_EQ(catalog->revision(), revision + 1);
    EXPECT_EQ(structural, 1);
    EXPECT_TRUE(catalog->hasPendingSave());
    EXPECT_EQ(rowsWrittenByFlush(), std::unordered_set<Uuid>{replaced.id});
    EXPECT_EQ(storedSortOrders(database()), sortOrders);
    // The next photo is numbered on from the removed first one's successors, as before.
    const CatalogPhoto next = add("N.JPG");
    // Counting the two photos left would give 2. Getting 3 shows that numbering goes on from the
    // highest stored order, which keeps the new photo last in spite of the gap.
    EXPECT_EQ(storedSortOrders(database()).at(next.id), 3);

    mark();
    catalog->replaceOriginal(Uuid::random(), received, 1, "00");
    expectUntouched();
}

TEST_F(CatalogOperations, RemovingAPhotoGivesBackOneCountOfItsDuplicateKey) {
    // Keys ignore case, so K.JPG and k.jpg of one byte both count under "k.jpg#1", which stands at
    // 2 here.
    const CatalogPhoto upper = add("K.JPG", 1);
    const CatalogPhoto lower = add("k.jpg", 1);
    add("L.JPG", 1);
    catalog->removePhotos({upper.id}, false);
    EXPECT_EQ(catalog->duplicateKeyCounts().at("k.jpg#1"), 1);
    catalog->removePhotos({lower.id}, false);
    // At zero the key is erased, not kept with a count of 0. The comparison of the whole map at
    // the end depends on that.
    EXPECT_FALSE(catalog->duplicateKeyCounts().contains("k.jpg#1"));
    catalog->removePhotos({Uuid::random()}, false);
    EXPECT_EQ(catalog->duplicateKeyCounts(), (std::unordered_map<std::string, int>{{"l.jpg#1", 1}}));
}

// ---- Removal ---------------------------------------------------------------------------------

TEST_F(CatalogOperations, RemovingAPhotoAndItsCopyTrashesTheSharedOriginalOnce) {
    const CatalogPhoto root = addManaged("A.JPG");
    // The copy has its own id and thumbnail but the same path as the root, so two of the photos
    // removed below name one file.
    const CatalogPhoto copy = *catalog->createVirtualCopy(root.id);
    const fs::path outside = folder / "elsewhere" / "U.JPG";
    fs::create_directories(outside.parent_path());
    writeText(outside, "unmanaged");
    const CatalogPhoto unmanaged = add("U.JPG", 9, outside.string(), false);
    for (const Uuid& id : {root.id, copy.id, unmanaged.id}) writeText(thumbnail(id), "jpeg");
    mark();

    catalog->removePhotos({root.id, copy.id, unmanaged.id}, true);
    // Trashing and thumbnail deletion are file work behind the save queue, so the folders can be
    // checked once it has settled.
    settleSaveQueue();

    const fs::path trash = temporaryHome().home / "data" / "Trash";
    // Exactly one entry, though two removed photos pointed at the file. The Trash keeps a
    // .trashinfo record beside each file, and a second entry would appear in both lists.
    EXPECT_EQ(namesIn(trash / "files"), std::set<std::string>{"A.JPG"});
    EXPECT_EQ(namesIn(trash / "info"), std::set<std::string>{"A.JPG.trashinfo"});
    EXPECT_FALSE(fs::exists(root.path));
    // Removal was asked to trash originals, yet a file the library does not manage stays where it
    // is. The photo's row and thumbnail go all the same.
    EXPECT_EQ(readText(outside), "unmanaged");
    for (const Uuid& id : {root.id, copy.id, unmanaged.id}) EXPECT_FALSE(fs::exists(thumbnail(id)));
    EXPECT_TRUE(catalog->photos().empty());
    EXPECT_TRUE(catalog->duplicateKeyCounts().empty());
    // Three photos removed in one call count as one change and send one signal.
    EXPECT_EQ(catalog->revision(), revision + 1);
    EXPECT_EQ(structural, 1);
}

TEST_F(CatalogOperations, AnOriginalAStayingCopyUsesStaysInPlace) {
    const CatalogPhoto root = addManaged("B.JPG");
    const CatalogPhoto copy = *catalog->createVirtualCopy(root.id);
    // createVirtualCopy() queues a thumbnail copy. Letting it finish first keeps it from picking
    // up the root's thumbnail written on the next line.
    settleSaveQueue();
    writeText(thumbnail(root.id), "jpeg");
    writeText(thumbnail(copy.id), "jpeg");

    catalog->removePhotos({root.id}, true);
    settleSaveQueue();
    EXPECT_TRUE(fs::exists(root.path));
    EXPECT_FALSE(fs::exists(thumbnail(root.id)));
    EXPECT_TRUE(fs::exists(thumbnail(copy.id)));
    // The link to the root is kept after the root has gone, so virtualCopyOf may name a photo the
    // library no longer holds.
    EXPECT_EQ(catalog->photo(copy.id)->virtualCopyOf, root.id);

    catalog->removePhotos({copy.id}, false);
    EXPECT_TRUE(fs::exists(root.path)) << "removal from the library alone leaves originals alone";
    EXPECT_TRUE(namesIn(temporaryHome().home / "data" / "Trash" / "files").empty());
}

TEST_F(CatalogOperations, RemovalKeepsLookupsCollectionsAndMarksInStep) {
    std::vector<CatalogPhoto> photos;
    for (const char* name : {"A.JPG", "B.JPG", "C.JPG", "D.JPG", "E.JPG"}) photos.push_back(add(name));
    // std::tie makes a tuple of references, so the five names refer to the elements in `photos`.
    // The vector must not grow after this, or they would dangle.
    const auto& [a, b, c, d, e] = std::tie(photos[0], photos[1], photos[2], photos[3], photos[4]);
    // The three collections cover the outcomes: X loses two of its three members, Y loses its only
    // one and stays as an empty collection, and Z is not affected.
    catalog->createCollection("X", {b.id, c.id, d.id}, std::nullopt);
    catalog->createCollection("Y", {d.id}, std::nullopt);
    catalog->createCollection("Z", {a.id}, std::nullopt);
    catalog->publishMissingIDs({d.id, e.id});
    mark();

    catalog->removePhotos({b.id, d.id, Uuid::random()}, false);

    std::vector<Uuid> order;
    for (const CatalogPhoto& photo : catalog->photos()) order.push_back(photo.id);
    EXPECT_EQ(order, (std::vector<Uuid>{a.id, c.id, e.id}));
    // Positions close up behind the removed photos: C moves from 2 to 1 and E from 4 to 2. An
    // index that was not rebuilt would still point past the end of the list.
    EXPECT_EQ(catalog->index(), (std::unordered_map<Uuid, std::size_t>{{a.id, 0}, {c.id, 1}, {e.id, 2}}));
    EXPECT_FALSE(catalog->duplicateKeyCounts().contains("b.jpg#100"));
    EXPECT_EQ(catalog->missingIDs(), std::unordered_set<Uuid>{e.id});
    EXPECT_EQ(catalog->collections()[0].photoIDs, std::vector<Uuid>{c.id});
    EXPECT_TRUE(catalog->collections()[1].photoIDs.empty());
    EXPECT_EQ(catalog->collections()[2].photoIDs, std::vector<Uuid>{a.id});
    EXPECT_EQ(catalog->revision(), revision + 2) << "photos and collections, once each";
    EXPECT_EQ(structural, 2);
    // The save deletes the two rows, writes no other and stores the collections.
    EXPECT_TRUE(rowsWrittenByFlush().empty());
    const auto orders = storedSortOrders(database());
    EXPECT_EQ(orders.size(), 3u);
    EXPECT_FALSE(orders.contains(b.id) || orders.contains(d.id));
    EXPECT_EQ(reread().collections, catalog->collections());

    // A photo in no collection leaves the collections alone.
    mark();
    catalog->removePhotos({e.id}, false);
    EXPECT_EQ(catalog->revision(), revision + 1);
    EXPECT_EQ(structural, 1);

    mark();
    catalog->removePhotos({Uuid::random()}, true);
    catalog->removePhotos({}, true);
    expectUntouched();
}

// ---- Snapshots -------------------------------------------------------------------------------

TEST_F(CatalogOperations, SnapshotsAreNamedByCountAndRestoreLikeARecipeEdit) {
    CatalogPhoto photo;
    photo.filename = "P.JPG";
    photo.recipe = recipeWithExposure(0.5);
    // Two snapshots exist and one is already called "Snapshot 3". The next automatic number is the
    // count plus one, again 3, so a name can occur twice; snapshots are told apart by id.
    photo.snapshots = {PhotoSnapshot{Uuid::random(), "Snapshot 3", kMay17, uneditedLookRecipe()},
                       PhotoSnapshot{Uuid::random(), "Warm", kMay17, recipeWithExposure(0.5)}};
    add(photo);
    // Moves the clock away from the date the existing snapshots carry, so that a creation date
    // taken from `now` can be told from a copied one.
    now = kMay17 + 60;

    const auto named = catalog->createSnapshot(" \n", photo.id);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->name, "Snapshot 3") << "numbered by count, not by the names present";
    EXPECT_EQ(named->createdAt, now);
    EXPECT_EQ(named->recipe, photo.recipe);
    EXPECT_EQ(catalog->createSnapshot("  Before\t", photo.id)->name, "Before");
    EXPECT_EQ(catalog->photo(photo.id)->snapshots.size(), 4u);
    EXPECT_EQ(catalog->photo(photo.id)->editedAt, std::nullopt) << "the recipe did not change";
    EXPECT_EQ(structural, 2);
    EXPECT_FALSE(catalog->createSnapshot("x", Uuid::random()));
    mark();
    // The bytes 0xff and 0xfe cannot occur in UTF-8. The name is refused when the snapshot is
    // made, before anything is counted or scheduled.
    EXPECT_FALSE(catalog->createSnapshot("bad \xff\xfe name", photo.id)) << "a name that could never be saved";
    expectUntouched();
    EXPECT_EQ(catalog->photo(photo.id)->snapshots.size(), 4u);

    // Unknown snapshot, or a snapshot equal to the current recipe: nothing changes.
    mark();
    EXPECT_FALSE(catalog->restoreSnapshot(Uuid::random(), photo.id));
    // The recipe is returned although nothing changes, so the result tells whether the snapshot
    // was found, not whether the photo was edited.
    EXPECT_EQ(catalog->restoreSnapshot(photo.snapshots[1].id, photo.id), recipeWithExposure(0.5));
    // deleteSnapshotBody() returns the edit and updatePhoto() applies it. With an unknown id the
    // photo comes out equal, and an edit without effect must not schedule a save.
    catalog->updatePhoto(photo.id, Catalog::deleteSnapshotBody(Uuid::random()));
    expectUntouched();

    // Restoring takes the recipe out of the snapshot but keeps the snapshot, so the count stays at
    // 4. It is announced like a recipe edit, with the edit date set to `now` and the general
    // revision unchanged.
    EXPECT_EQ(catalog->restoreSnapshot(photo.snapshots[0].id, photo.id), uneditedLookRecipe());
    const CatalogPhoto restored = *catalog->photo(photo.id);
    EXPECT_EQ(restored.recipe, uneditedLookRecipe());
    EXPECT_EQ(restored.editedAt, now);
    EXPECT_EQ(restored.snapshots.size(), 4u);
    EXPECT_EQ(recipeSignals, (std::vector<std::unordered_set<Uuid>>{{photo.id}}));
    EXPECT_EQ(catalog->revision(), revision);

    catalog->updatePhoto(photo.id, Catalog::deleteSnapshotBody(photo.snapshots[0].id));
    const std::vector<PhotoSnapshot> left = catalog->photo(photo.id)->snapshots;
    ASSERT_EQ(left.size(), 3u);
    // The others keep their order: of the four, "Warm", "Snapshot 3" and "Before" remain.
    EXPECT_EQ(left[0].name, "Warm");
    EXPECT_EQ(left[1].id, named->id);
}

// ---- Virtual copies --------------------------------------------------------------------------

TEST_F(CatalogOperations, CopiesTakeTheFirstFreeNumberAndPointAtTheRoot) {
    const CatalogPhoto root = add("R.JPG");
    std::vector<CatalogPhoto> copies;
    for (int i = 0; i < 3; ++i) copies.push_back(*catalog->createVirtualCopy(root.id));
    EXPECT_EQ(copies[2].copyName, "Copy 3");
    // Leaves "Copy 1" and "Copy 3". The next copy fills the gap as "Copy 2"; numbering by count
    // would also give 3 here only by clashing later, so the gap is what is tested.
    catalog->removePhotos({copies[1].id}, false);

    const CatalogPhoto second = *catalog->createVirtualCopy(root.id);
    EXPECT_EQ(second.copyName, "Copy 2");
    // A copy of a copy joins the root's family: it is numbered after the root's copies 1 to 3 and
    // points at the root, not at the copy it was made from. Links therefore stay one level deep.
    const CatalogPhoto fourth = *catalog->createVirtualCopy(second.id);
    EXPECT_EQ(fourth.copyName, "Copy 4");
    EXPECT_EQ(fourth.virtualCopyOf, root.id);
    EXPECT_EQ(catalog->photos().back().id, fourth.id);
    EXPECT_FALSE(catalog->createVirtualCopy(Uuid::random()));
}

TEST_F(CatalogOperations, ACopyDropsSnapshotsAndHandoffStampAndGetsItsOwnThumbnail) {
    CatalogPhoto edited;
    edited.filename = "E.JPG";
    edited.path = "/photos/E.JPG";
    edited.recipe = recipeWithExposure(1);
    edited.editedAt = kMay17;
    edited.handoffModifiedAt = 1000;
    edited.rating = 4;
    edited.keywords = {"sea"};
    edited.snapshots = {PhotoSnapshot{Uuid::random(), "S", kMay17, uneditedLookRecipe()}};
    add(edited);
    CatalogPhoto plain;
    plain.filename = "N.JPG";
    plain.editedAt = kMay17;  // an old edit since undone
    add(plain);
    // Just one of the two photos gets a thumbnail, so the single version publication expected at
    // the end can be traced to it.
    writeText(thumbnail(edited.id), "edited jpeg");
    const auto lastImport = catalog->lastImport();
    now = kMay17 + 3600;
    mark();

    const CatalogPhoto copy = *catalog->createVirtualCopy(edited.id);
    EXPECT_NE(copy.id, edited.id);
    // The source carries an edited recipe, so the copy counts as edited at the moment it was made,
    // an hour after the source's own edit date.
    EXPECT_EQ(copy.editedAt, now);
    EXPECT_TRUE(copy.snapshots.empty());
    EXPECT_EQ(copy.handoffModifiedAt, std::nullopt);
    EXPECT_EQ(copy.path, edited.path);
    EXPECT_EQ(copy.recipe, edited.recipe);
    EXPECT_EQ(copy.rating, 4);
    EXPECT_EQ(copy.keywords, edited.keywords);
    EXPECT_EQ(copy.importBatch, edited.importBatch);
    EXPECT_EQ(catalog->photo(copy.id), copy);
    EXPECT_EQ(catalog->lastImport(), lastImport);
    // No size was set, so the key ends in "#0". A virtual copy counts under it like any other
    // photo, which makes 2.
    EXPECT_EQ(catalog->duplicateKeyCounts().at("e.jpg#0"), 2);
    EXPECT_EQ(catalog->revision(), revision + 1);

    // This source has an edit date but an unedited recipe. The copy's date follows the recipe, so
    // it gets none.
    EXPECT_EQ(catalog->createVirtualCopy(plain.id)->editedAt, std::nullopt);

    settleSaveQueue();
    EXPECT_EQ(readText(thumbnail(copy.id)), "edited jpeg");
    EXPECT_EQ(catalog->thumbnailVersion(copy.id), 1);
    EXPECT_EQ(versionPublications, 1) << "the plain photo had no thumbnail to copy";
}

// ---- Collections -----------------------------------------------------------------------------

TEST_F(CatalogOperations, NewCollectionsTrimTheirNames) {
    // No photo in the library has this id: creating a collection takes the ids as they come,
    // without looking them up or removing repeats.
    const Uuid a = Uuid::random();
    EXPECT_EQ(catalog->createCollection("  \n", {}, std::nullopt)->name, "Collection");
    const PhotoCollection trip = catalog->createCollection("  Trip ", {a, a}, std::string("Alps")).value();
    EXPECT_EQ(trip.name, "Trip");
    EXPECT_EQ(trip.photoIDs, (std::vector<Uuid>{a, a})) << "kept as given";
    EXPECT_EQ(trip.tripDescription, "Alps");
    EXPECT_EQ(trip.createdAt, now);
    LibraryFilter filter;
    filter.minimumRating = 4;
    const SmartCollection smart = catalog->createSmartCollection("", filter).value();
    EXPECT_EQ(smart.name, "Smart Collection");
    EXPECT_EQ(smart.symbol, "sparkle.magnifyingglass");
    EXPECT_EQ(smart.filter.minimumRating, 4);

    // The first entry is compared with itself, so this checks that there are exactly two
    // collections and that the new one was appended last.
    EXPECT_EQ(catalog->collections(), (std::vector<PhotoCollection>{catalog->collections()[0], trip}));
    EXPECT_EQ(catalog->smartCollections(), std::vector<SmartCollection>{smart});
    EXPECT_EQ(catalog->revision(), revision + 3);
    EXPECT_EQ(structural, 3);
    EXPECT_TRUE(catalog->hasPendingSave());
    ASSERT_TRUE(catalog->flush());
    const CatalogFile stored = reread();
    EXPECT_EQ(stored.collections, catalog->collections());
    EXPECT_EQ(stored.smartCollections, catalog->smartCollections());
}

TEST_F(CatalogOperations, AddingToACollectionAppendsOnlyNewIdsOnce) {
    const Uuid a = Uuid::random(), b = Uuid::random(), c = Uuid::random(), d = Uuid::random();
    const PhotoCollection collection = catalog->createCollection("C", {b}, std::nullopt).value();
    mark();

    // The collection holds b already, so a and c are appended in the order given and b keeps its
    // place at the front: b, a, c.
    catalog->addPhotosToCollection({a, b, c}, collection.id);
    EXPECT_EQ(catalog->collections()[0].photoIDs, (std::vector<Uuid>{b, a, c}));
    EXPECT_EQ(catalog->revision(), revision + 1);
    EXPECT_EQ(structural, 1);

    mark();
    // Three calls that add nothing: a member already present, an empty list and an unknown
    // collection. None may count a change or schedule a save.
    catalog->addPhotosToCollection({b}, collection.id);
    catalog->addPhotosToCollection({}, collection.id);
    catalog->addPhotosToCollection({d}, Uuid::random());
    expectUntouched();

    // The repeat lies within the list itself, so ids have to be checked against those just added
    // as well as against the old members.
    catalog->addPhotosToCollection({d, d}, collection.id);
    EXPECT_EQ(catalog->collections()[0].photoIDs, (std::vector<Uuid>{b, a, c, d}));
}

TEST_F(CatalogOperations, RemovingFromCollectionsAndDeletingSmartOnesAlwaysStore) {
    const Uuid a = Uuid::random(), b = Uuid::random(), c = Uuid::random();
    const PhotoCollection collection = catalog->createCollection("C", {b, a, c}, std::nullopt).value();
    const SmartCollection kept = catalog->createSmartCollection("Keep", {}).value();
    const SmartCollection gone = catalog->createSmartCollection("Gone", {}).value();
    // The steps run in order on one catalog, each starting from what the step before left. The
    // second and fourth change nothing in the lists but still count a revision, send a signal and
    // schedule a save, unlike adding a member that is already there.
    struct Step {
        const char* name;
        std::function<void()> run;
        std::vector<Uuid> members;
        std::vector<SmartCollection> smart;
    };
    const std::vector<Step> steps = {
        {"remove a", [&] { catalog->removePhotosFromCollection({a}, collection.id); }, {b, c}, {kept, gone}},
        {"remove an absent id", [&] { catalog->removePhotosFromCollection({a}, collection.id); }, {b, c}, {kept, gone}},
        {"delete a smart collection", [&] { catalog->deleteSmartCollection(gone.id); }, {b, c}, {kept}},
        {"delete an unknown one", [&] { catalog->deleteSmartCollection(Uuid::random()); }, {b, c}, {kept}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        mark();
        step.run();
        EXPECT_EQ(catalog->collections()[0].photoIDs, step.members);
        EXPECT_EQ(catalog->smartCollections(), step.smart);
        EXPECT_EQ(catalog->revision(), revision + 1);
        EXPECT_EQ(structural, 1);
        EXPECT_TRUE(catalog->hasPendingSave());
    }
    // An unknown collection is the exception among these calls: with nothing to store into, the
    // catalog stays untouched.
    mark();
    catalog->removePhotosFromCollection({b}, Uuid::random());
    expectUntouched();
}

// ---- Originals ---------------------------------------------------------------------------------

TEST_F(CatalogOperations, DestinationsGoToTheCaptureDayAndNumberClashes) {
    const fs::path day = library() / "Originals" / "2024" / "2024-05-17";
    // A folder, not a file. With B.JPG also taken, the search for B.JPG has to pass over 2 and end
    // at B-3.JPG.
    fs::create_directories(day / "B-2.JPG");
    for (const char* name : {"A.JPG", "A-2.JPG", "B.JPG", "README", ".hidden"}) writeText(day / name, "x");
    // The link's target does not exist, and fs::exists() follows links, so it would report this
    // name as free. The name is taken all the same.
    fs::create_symlink(folder / "nowhere", day / "L.JPG");

    struct Case {
        std::string given;
        std::string expected;
    };
    // Clashes are numbered from 2, before the extension. Of a name with folders the last part
    // alone is kept, so no given name leads out of the day folder. Control characters become
    // underscores; the explicit length of 7 keeps the zero byte inside the string. Names with
    // nothing usable left become "Untitled".
    const std::vector<Case> cases = {
        {"C.JPG", "C.JPG"},
        {"A.JPG", "A-3.JPG"},
        {"B.JPG", "B-3.JPG"},        // a folder takes a name like a file
        {"L.JPG", "L-2.JPG"},        // so does a dangling link
        {"README", "README-2"},      // no extension: no trailing point
        {".hidden", ".hidden-2"},
        {"../x.jpg", "x.jpg"},
        {"../../../../etc/passwd", "passwd"},
        {"a/b", "b"},
        {"dir/", "dir"},
        {std::string("a\0b.jpg", 7), "a_b.jpg"},
        {"tab\there.jpg", "tab_here.jpg"},
        {"", "Untitled"},
        {".", "Untitled"},
        {"..", "Untitled"},
        {"/", "Untitled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        // The call returns a path without creating a file there, so the cases do not disturb each
        // other and every "Untitled" case gets the same name.
        EXPECT_EQ(catalog->originalDestination(c.given, kMay17), day / c.expected);
    }
    EXPECT_TRUE(namesIn(library() / "Originals") == std::set<std::string>{"2024"});
}

TEST_F(CatalogOperations, DestinationWithoutACaptureDateUsesToday) {
    // The last second of the year: one second later the folder would be 2024-01-01. The expected
    // path is the UTC day.
    now = Date::fromSecondsSince1970(1704067199);  // 2023-12-31 23:59:59 UTC
    const fs::path expected = library() / "Originals" / "2023" / "2023-12-31" / "N.JPG";
    EXPECT_EQ(catalog->originalDestination("N.JPG", std::nullopt), expected);
    // A capture date that is not a number is treated like a missing one.
    EXPECT_EQ(catalog->originalDestination("N.JPG", Date(kNaN)), expected);
    // Nothing in the test made this folder, so the call itself creates the day folder for the
    // caller.
    EXPECT_TRUE(fs::is_directory(expected.parent_path()));
}

// ---- Thumbnails ------------------------------------------------------------------------------

TEST_F(CatalogOperations, AThumbnailBatchBumpsWhatWasWrittenInOnePublication) {
    const CatalogPhoto a = add("A.JPG"), b = add("B.JPG"), blocked = add("C.JPG");
    // A file cannot replace this folder, so one write of the batch fails while the others have to
    // go through.
    fs::create_directories(thumbnail(blocked.id));  // a folder where the file should go
    const Uuid removed = Uuid::random();

    // An empty batch must not publish: the count of 1 checked below covers both this call and the
    // next.
    catalog->writeThumbnails({});
    catalog->writeThumbnails({{a.id, "a1"}, {b.id, "b1"}, {blocked.id, "c1"}, {removed, "r1"}});
    settleSaveQueue();

    EXPECT_EQ(readText(thumbnail(a.id)), "a1");
    EXPECT_EQ(readText(thumbnail(b.id)), "b1");
    EXPECT_FALSE(fs::exists(thumbnail(removed))) << "a photo the library no longer holds";
    EXPECT_EQ(catalog->thumbnailVersions(), (std::unordered_map<Uuid, int>{{a.id, 1}, {b.id, 1}}));
    // Zero stands for a thumbnail that has not been written. The failed one has no entry in the
    // map, and asking for its version must not add one.
    EXPECT_EQ(catalog->thumbnailVersion(blocked.id), 0);
    EXPECT_EQ(versionPublications, 1);

    catalog->writeThumbnails({{a.id, "a2"}});
    settleSaveQueue();
    EXPECT_EQ(readText(thumbnail(a.id)), "a2");
    EXPECT_EQ(catalog->thumbnailVersion(a.id), 2);
    EXPECT_EQ(versionPublications, 2);
}

TEST_F(CatalogOperations, AThumbnailQueuedBeforeRemovalLeavesNoFile) {
    const CatalogPhoto photo = add("A.JPG");
    std::promise<void> gate;
    // Holds the save queue, so that the thumbnail write is still waiting when the photo is
    // removed. The shared future can be copied with the job and keeps the promise's state alive.
    catalog->saveQueue().async([opened = gate.get_future().share()] { opened.wait(); });
    catalog->writeThumbnails({{photo.id, "late"}});
    catalog->removePhotos({photo.id}, false);
    // The gate has to open before the queue is waited for, or the wait would not end.
    gate.set_value();
    settleSaveQueue();
    EXPECT_FALSE(fs::exists(thumbnail(photo.id)));
}

TEST_F(CatalogOperations, ThumbnailWritesNameFilesByUpperCaseId) {
    // Parsed from lower case on purpose: the expected file name is upper case. On a file system
    // that tells case apart, a name in the other case would be a different file.
    const Uuid id = *Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    // The id belongs to no photo, yet an entry comes back. This step just pairs names with data;
    // leaving out removed photos happens elsewhere on the way to the disk.
    const auto entries = catalog->thumbnailWrites({{id, "jpeg"}});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].url, library() / "Thumbnails" / "E621E1F8-C36C-495A-93FC-0C247A3E6E5F.jpg");
    EXPECT_EQ(entries[0].data, "jpeg");
}

// ---- Relinking ---------------------------------------------------------------------------------

TEST_F(CatalogOperations, RelinkingAFolderLooksAtTheSamePlaceThenDirectlyInside) {
    const fs::path card = folder / "Card" / "DCIM";
    const fs::path archive = folder / "Archive";
    fs::create_directories(archive / "100");
    writeText(archive / "100" / "A.DNG", "aaaa");
    writeText(archive / "C.DNG", "cc");
    writeText(archive / "D.DNG", "dd");
    writeText(archive / "F.DNG", "f");
    // Found at the same place: the part below the old folder, 100/A.DNG, exists below the new one.
    const CatalogPhoto nested = add("A.DNG", 1, (card / "100" / "A.DNG").string());
    // Archive has no folder 200, so the search falls back to the bare name directly inside Archive
    // and finds C.DNG there.
    const CatalogPhoto fallback = add("C.DNG", 1, (card / "200" / "C.DNG").string());
    // DCIM2 begins with the same letters as DCIM but is another folder. Archive does hold a D.DNG,
    // so comparing paths as plain text would relink this photo wrongly.
    const CatalogPhoto sibling = add("D.DNG", 1, (folder / "Card" / "DCIM2" / "D.DNG").string());
    const CatalogPhoto lost = add("E.DNG", 1, (card / "E.DNG").string());
    const CatalogPhoto direct = add("F.DNG", 1, (card / "F.DNG").string());
    catalog->publishMissingIDs({nested.id, lost.id, sibling.id});
    mark();

    // The trailing slash and the "/." must not matter, neither for the match nor in the stored
    // paths. The three are A, C and F; C and F were not marked missing and are moved all the same,
    // because their paths lie below the old folder.
    EXPECT_EQ(catalog->relinkMissingPhotos(card.string() + "/", archive / "."), 3);

    EXPECT_EQ(catalog->photo(nested.id)->path, (archive / "100" / "A.DNG").string());
    EXPECT_EQ(catalog->photo(nested.id)->fileSize, 4);
    EXPECT_EQ(catalog->photo(fallback.id)->path, (archive / "C.DNG").string());
    EXPECT_EQ(catalog->photo(direct.id)->path, (archive / "F.DNG").string());
    EXPECT_EQ(catalog->photo(sibling.id), sibling);
    EXPECT_EQ(catalog->photo(lost.id), lost);
    // A found photo loses its mark. The lost one and the sibling keep theirs, since neither was
    // relinked.
    EXPECT_EQ(catalog->missingIDs(), (std::unordered_set<Uuid>{lost.id, sibling.id}));
    EXPECT_EQ(catalog->revision(), revision + 1);
    EXPECT_EQ(structural, 1);

    mark();
    EXPECT_EQ(catalog->relinkMissingPhotos((folder / "Nowhere").string(), archive), 0);
    expectUntouched();
}

TEST_F(CatalogOperations, RelinkingOnePhotoDecidesManagedFromThePath) {
    const CatalogPhoto photo = add("P.JPG", 77);
    catalog->publishMissingIDs({photo.id});
    const fs::path day = library() / "Originals" / "2024" / "2024-05-17";
    fs::create_directories(day);
    writeText(day / "P.JPG", "12345");

    // The path is normalized before it is stored and before it is judged: without the detour
    // through ".." it lies inside the library's originals, so the photo becomes managed. The size,
    // 5, is read from the file and replaces 77.
    catalog->relinkPhoto(photo.id, day / ".." / "2024-05-17" / "P.JPG");
    CatalogPhoto stored = *catalog->photo(photo.id);
    EXPECT_EQ(stored.path, (day / "P.JPG").string());
    EXPECT_TRUE(stored.isManaged);
    EXPECT_EQ(stored.fileSize, 5);
    EXPECT_TRUE(catalog->missingIDs().empty());

    catalog->publishMissingIDs({photo.id});
    // Nothing exists at this target. The photo still takes the new path and name, but keeps its
    // mark as missing, as the checks below show.
    catalog->relinkPhoto(photo.id, folder / "gone" / "Q.JPG");
    stored = *catalog->photo(photo.id);
    EXPECT_EQ(stored.path, (folder / "gone" / "Q.JPG").string());
    EXPECT_EQ(stored.filename, "Q.JPG");
    EXPECT_FALSE(stored.isManaged);
    EXPECT_EQ(stored.fileSize, 5) << "an unreadable size keeps the old one";
    EXPECT_EQ(catalog->missingIDs(), std::unordered_set<Uuid>{photo.id});

    mark();
    catalog->relinkPhoto(Uuid::random(), day / "P.JPG");
    expectUntouched();
}

TEST_F(CatalogOperations, ALocationThatCannotBeStoredIsNeitherCountedNorCleared) {
    // Linux file names are bytes; the catalog stores only UTF-8 paths.
    const fs::path card = folder / "Card";
    // The byte 0xff cannot occur in UTF-8, while Linux accepts it in a name. The file really
    // exists there, so the refusal comes from the path and not from a failed search.
    const fs::path archive = folder / "Archiv\xff";
    fs::create_directories(archive);
    writeText(archive / "A.DNG", "aaaa");
    const CatalogPhoto photo = add("A.DNG", 1, (card / "A.DNG").string());
    catalog->publishMissingIDs({photo.id});
    mark();

    EXPECT_EQ(catalog->relinkMissingPhotos(card.string(), archive), 0);
    catalog->relinkPhoto(photo.id, archive / "A.DNG");
    EXPECT_EQ(catalog->photo(photo.id), photo);
    EXPECT_EQ(catalog->missingIDs(), std::unordered_set<Uuid>{photo.id});
    expectUntouched();
}

// ---- Missing originals -------------------------------------------------------------------------

TEST_F(CatalogOperations, OnlyTheLatestMissingCheckPublishes) {
    writeText(folder / "here.jpg", "x");
    fs::create_directories(folder / "a folder");
    const CatalogPhoto present = add("here.jpg", 1, (folder / "here.jpg").string());
    // The path leads to a folder. The check counts it as present, because something exists there.
    const CatalogPhoto folderPath = add("dir.jpg", 1, (folder / "a folder").string());
    const CatalogPhoto gone = add("gone.jpg", 1, (folder / "gone.jpg").string());
    const auto waitForChecks = [this] {
        // One worker: once this has run, every check queued before it has finished.
        pool.submit(TaskPriority::utility, [] {}).future().wait();
        executor.drain();
    };

    // This check is superseded before it can report. The next photo is added in between, so a
    // result without that photo would betray the older check.
    catalog->checkMissingOriginals();
    const CatalogPhoto later = add("later.jpg", 1, (folder / "later.jpg").string());
    catalog->checkMissingOriginals();
    EXPECT_TRUE(catalog->missingIDs().empty()) << "the check runs in the background";
    waitForChecks();
    // Holds the photo added between the two checks, and was published once: the older result was
    // dropped, not published and then corrected.
    EXPECT_EQ(catalog->missingIDs(), (std::unordered_set<Uuid>{gone.id, later.id}));
    EXPECT_EQ(missingPublications, 1);

    catalog->checkMissingOriginals();
    waitForChecks();
    EXPECT_EQ(missingPublications, 1) << "an equal result is not published";
    (void)present;
    (void)folderPath;
}

// "Checking originals on disk…" lasts until the newest check ends, with or without a change.
TEST_F(CatalogOperations, MissingCheckRunsUntilTheNewestCheckEnds) {
    add("gone.jpg", 1, (folder / "gone.jpg").string());
    std::vector<bool> announced;
    // Records the value the property has at the time of the signal. The connection is declared
    // after the vector, so it is cut before the vector goes.
    const Connection watch = catalog->propertyDidChange.connect([this, &announced](CatalogProperty property) {
        if (property == CatalogProperty::missingCheckRunning) announced.push_back(catalog->missingCheckRunning());
    });
    // Waits for the worker but does not drain the executor, so a finished scan can be held with
    // its report still undelivered.
    const auto finishQueued = [this] { pool.submit(TaskPriority::utility, [] {}).future().wait(); };
    EXPECT_FALSE(catalog->missingCheckRunning());

    // The first check has finished its scan when a second starts: its result is dropped and
    // the state stays on until the second one ends.
    catalog->checkMissingOriginals();
    EXPECT_TRUE(catalog->missingCheckRunning());
    finishQueued();
    std::promise<void> release;
    // Occupies the single worker, so the second check cannot start its scan until the gate opens.
    // Its state stays "running" while the first report is delivered.
    pool.submit(TaskPriority::utility, [gate = release.get_future().share()] { gate.wait(); });
    catalog->checkMissingOriginals();
    // Delivers the first check's report while the second is waiting. It must neither clear the
    // running state nor publish its result.
    executor.drain();
    EXPECT_TRUE(catalog->missingCheckRunning()) << "a cancelled check ends nothing";
    EXPECT_TRUE(catalog->missingIDs().empty());
    release.set_value();
    finishQueued();
    executor.drain();
    EXPECT_FALSE(catalog->missingCheckRunning());
    EXPECT_EQ(catalog->missingIDs().size(), 1U);

    // A check that finds the same originals missing still ends.
    catalog->checkMissingOriginals();
    finishQueued();
    executor.drain();
    EXPECT_FALSE(catalog->missingCheckRunning());
    // Two pairs for three checks: the second began while the state was already on, so it announced
    // nothing and the first pair spans both.
    EXPECT_EQ(announced, (std::vector<bool>{true, false, true, false}));
}

// A catalog that goes while its check is about to report: the report goes nowhere, since the
// executor may have gone with the catalog.
TEST_F(CatalogOperations, ACatalogGoneDuringItsMissingCheckLeavesNothingToPost) {
    // Stands for an executor destroyed after its catalog: posts reaching it are counted.
    struct RetiredExecutor final : MainExecutor {
        ManualExecutor inner;
        // Atomic because post() may be called from the pool's worker while the test thread sets
        // the flag.
        std::atomic<bool> gone{false};
        std::atomic<int> postsWhenGone{0};
        // Until the flag is set, posts pass through to the inner executor. After that they are
        // counted and dropped.
        void post(Job job) override {
            if (gone) ++postsWhenGone;
            else inner.post(std::move(job));
        }
        TimerHandle postAfter(double seconds, Job job) override { return inner.postAfter(seconds, std::move(job)); }
        bool isCurrent() const override { return inner.isCurrent(); }
    } main;
    std::promise<void> reached;
    std::promise<void> release;
    auto gone = std::make_unique<Catalog>(CatalogServices{&main, nullptr, nullptr, &pool}, folder / "Gone",
                                          [](const std::string&, const fs::path&) {});
    // Stops the check on the worker just before it reports, the moment at which the catalog has to
    // disappear.
    catalog::detail::MissingCheckSeam::setWillReport(*gone, [&reached, gate = release.get_future().share()] {
        reached.set_value();
        gate.wait();
    });
    gone->checkMissingOriginals();
    // Without this wait the catalog could be gone before the check had got that far, and the test
    // would prove nothing.
    reached.get_future().wait();
    // The check is still held at the gate, which opens further down. Destroying the catalog must
    // therefore not wait for the check, or this line would block forever.
    gone.reset();
    // Set after the catalog is gone, so that anything its destructor posts is not counted, and
    // before the gate opens, so that a late report is.
    main.gone = true;
    release.set_value();
    // Waits until the released check has run to its end, so the count is final and the worker no
    // longer uses the local executor when it goes out of scope.
    pool.submit(TaskPriority::utility, [] {}).future().wait();
    EXPECT_EQ(main.postsWhenGone.load(), 0);
}

}  // namespace
