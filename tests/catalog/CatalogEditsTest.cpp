// Looking up, adding and changing photos in a loaded catalog.
#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "CatalogStoreFixture.hpp"

namespace quorvel::testing {
namespace {

// The id is not set here: each photo brings its own, so two photos with the same name are still
// different photos. The import time is a fixed whole second.
CatalogPhoto plainPhoto(const std::string& filename, std::int64_t size = 512) {
    CatalogPhoto photo;
    photo.path = "/photos/" + filename;
    photo.filename = filename;
    photo.fileSize = size;
    photo.importedAt = Date::fromSecondsSince1970(1'750'000'000);
    return photo;
}

// Records what a catalog announces: structural signals as a count, recipe signals as the id sets
// they carried, and handoff callbacks as a list of ids. A test seeds photos, calls reset(),
// performs an operation, and compares the catalog with the revisions remembered at the reset.
class CatalogEditsTest : public CatalogStoreTest {
protected:
    void SetUp() override {
        catalog = loadedCatalog();
        // Connected after the catalog is loaded, so signals sent while loading are not counted.
        structural = catalog->structuralDidChange.connect([this] { ++structuralSignals; });
        // One entry per signal, so a test can check how often it came as well as which photos it
        // named.
        recipes = catalog->recipesDidChange.connect([this](const std::unordered_set<Uuid>& ids) {
            recipeSignals.push_back(ids);
        });
        catalog->setHandoffRecipeChanged([this](const Uuid& id) { handoffCalls.push_back(id); });
    }

    // Adds `count` plain photos and lets their save finish, so each test starts clean.
    std::vector<Uuid> seed(int count) {
        std::vector<CatalogPhoto> photos;
        for (int i = 0; i < count; ++i) photos.push_back(plainPhoto("IMG_" + std::to_string(i) + ".CR3"));
        // With false as the last argument the seeded photos do not become the last import.
        catalog->addPhotos(photos, Uuid::random(), false);
        EXPECT_TRUE(catalog->flush());
        // Has to come after the flush, so that the signals and revision steps of the seeding are
        // left out of what the test counts.
        reset();
        std::vector<Uuid> ids;
        for (const auto& photo : photos) ids.push_back(photo.id);
        return ids;
    }

    // Forgets what was recorded but does not save. An edit still waiting to be written stays
    // pending, so a test that goes on to expectNoChange() has to flush first.
    void reset() {
        structuralSignals = 0;
        recipeSignals.clear();
        handoffCalls.clear();
        revisionBefore = catalog->revision();
        recipeRevisionBefore = catalog->recipeRevision();
    }

    // Nothing counted, signalled or marked for saving since reset().
    void expectNoChange() {
        EXPECT_EQ(catalog->revision(), revisionBefore);
        EXPECT_EQ(catalog->recipeRevision(), recipeRevisionBefore);
        EXPECT_EQ(structuralSignals, 0);
        EXPECT_TRUE(recipeSignals.empty());
        EXPECT_TRUE(handoffCalls.empty());
        EXPECT_FALSE(catalog->isDirty());
        EXPECT_FALSE(catalog->hasPendingSave());
        // This check flushes the catalog itself, so it comes last: the dirty and pending states
        // have to be read before a flush can clear them.
        EXPECT_TRUE(rowsWrittenByFlush(*catalog).empty());
    }

    // Checked when the fixture goes, after the test's last operation.
    CatalogPtr catalog;
    // Members are destroyed in reverse order, so both connections go before the catalog they
    // listen to.
    Connection structural;
    Connection recipes;
    int structuralSignals = 0;
    std::vector<std::unordered_set<Uuid>> recipeSignals;
    std::vector<Uuid> handoffCalls;
    std::int64_t revisionBefore = 0;
    std::int64_t recipeRevisionBefore = 0;
};

// An absent id and an unknown id both give an empty result, so callers can pass an optional
// selection straight in.
TEST_F(CatalogEditsTest, PhotoLookup) {
    const auto ids = seed(2);
    EXPECT_EQ(catalog->photo(ids[1])->filename, "IMG_1.CR3");
    EXPECT_FALSE(catalog->photo(std::nullopt));
    EXPECT_FALSE(catalog->photo(Uuid::random()));
}

TEST_F(CatalogEditsTest, AddPhotosAppendsOnlyNewIdsAndCountsLastImport) {
    // Ten photos take positions 0 to 9, so the next two have to land on 10 and 11.
    seed(10);
    const Uuid batch = Uuid::random();
    const CatalogPhoto a = plainPhoto("A.JPG"), b = plainPhoto("B.JPG");
    // Same id as the first photo but another name: within one call the first photo with an id wins
    // and the later one is dropped.
    CatalogPhoto secondA = plainPhoto("other.JPG");
    secondA.id = a.id;

    catalog->addPhotos({a, b, secondA}, batch, true);
    ASSERT_EQ(catalog->photos().size(), 12u);
    EXPECT_EQ(catalog->photos()[10], a);
    EXPECT_EQ(catalog->index().at(a.id), 10u);
    EXPECT_EQ(catalog->index().at(b.id), 11u);
    // Adding with the last argument true counts and signals twice. The same kind of call with
    // false, further down, counts once and leaves the last import alone.
    EXPECT_EQ(catalog->revision(), revisionBefore + 2);
    EXPECT_EQ(structuralSignals, 2);
    EXPECT_EQ(catalog->lastImport(), batch);
    EXPECT_TRUE(catalog->hasPendingSave());

    EXPECT_EQ(rowsWrittenByFlush(*catalog), (std::unordered_set<Uuid>{a.id, b.id}));
    EXPECT_EQ(reread().lastImport, batch);
    EXPECT_EQ(storedSortOrders(database()).at(a.id), 10);
    EXPECT_EQ(storedSortOrders(database()).at(b.id), 11);
    reset();
    const CatalogPhoto c = plainPhoto("C.JPG");
    catalog->addPhotos({c}, Uuid::random(), false);
    EXPECT_EQ(catalog->revision(), revisionBefore + 1);
    EXPECT_EQ(catalog->lastImport(), batch);

    ASSERT_TRUE(catalog->flush());
    EXPECT_EQ(storedSortOrders(database()).at(c.id), 12) << "numbered on from the last";
    reset();
    // With no new photo in the list, the batch must not become the last import, even though the
    // last argument is true.
    catalog->addPhotos({}, Uuid::random(), true);
    catalog->addPhotos({a, b}, Uuid::random(), true);
    expectNoChange();
    EXPECT_EQ(catalog->lastImport(), batch);

    // Removed and added back before the save: the row is written, not deleted.
    catalog->removePhotos({a.id}, false);
    catalog->addPhotos({a}, Uuid::random(), false);
    // Only this one row is written, so the photos that moved up in memory keep their stored
    // numbers 11 and 12. Reading back in the same order as in memory shows that the returned photo
    // was numbered after them.
    EXPECT_EQ(rowsWrittenByFlush(*catalog), std::unordered_set<Uuid>{a.id});
    EXPECT_EQ(reread().photos, catalog->photos());
    EXPECT_EQ(catalog->photos().back(), a);
}

TEST_F(CatalogEditsTest, DuplicateKeysFollowNamesAndSizes) {
    // The key is the file name in lower case, a "#" and the size, so these two names share
    // "img_1.cr3#512".
    catalog->addPhotos({plainPhoto("IMG_1.CR3", 512), plainPhoto("img_1.cr3", 512)}, Uuid::random(), false);
    EXPECT_EQ(catalog->duplicateKeyCounts().at("img_1.cr3#512"), 2);

    const Uuid first = catalog->photos()[0].id;
    // An edit takes the photo out of its old key and puts it under the new one: the count for 512
    // falls from 2 to 1 and 600 starts at 1.
    catalog->updatePhoto(first, [](CatalogPhoto& p) { p.fileSize = 600; });
    EXPECT_EQ(catalog->duplicateKeyCounts().at("img_1.cr3#512"), 1);
    EXPECT_EQ(catalog->duplicateKeyCounts().at("img_1.cr3#600"), 1);

    const Uuid second = catalog->photos()[1].id;
    catalog->updatePhoto(second, [](CatalogPhoto& p) { p.filename = "other.cr3"; });
    // A key whose last photo leaves is removed instead of staying with a count of 0.
    EXPECT_FALSE(catalog->duplicateKeyCounts().contains("img_1.cr3#512"));
    EXPECT_EQ(catalog->duplicateKeyCounts().at("other.cr3#512"), 1);
}

TEST_F(CatalogEditsTest, EditsThatChangeNothingAreNotCountedSignalledOrSaved) {
    const auto ids = seed(3);
    // Prepares the values that the calls after the reset repeat: a rating of 3 on two photos and a
    // pick flag on the third.
    catalog->setRating({ids[0], ids[1]}, 3);
    ASSERT_TRUE(catalog->flush());
    catalog->updatePhoto(ids[2], [](CatalogPhoto& p) { p.flag = PhotoFlag::pick; });
    ASSERT_TRUE(catalog->flush());
    reset();

    catalog->setRating({ids[0], ids[1]}, 3);
    // An id that is not in the catalog is skipped without an error, and an empty set is accepted
    // too.
    catalog->setRating({Uuid::random()}, 1);
    catalog->setRating({}, 1);
    // The photo is already picked, and only a photo without a flag may be rejected this way.
    catalog->rejectIfUnflagged(ids[2]);
    catalog->removeKeyword({ids[0]}, "absent");
    catalog->setRecipes({{ids[0], catalog->photo(ids[0])->recipe}});
    catalog->setRecipes({});
    expectNoChange();

    catalog->setRating({ids[0], ids[1], ids[2]}, 3);  // only the third changes
    // The two photos that already had the rating are not written again, so the cost of a save
    // follows the real changes and not the size of the selection.
    EXPECT_EQ(rowsWrittenByFlush(*catalog), (std::unordered_set<Uuid>{ids[2]}));
    EXPECT_EQ(catalog->revision(), revisionBefore + 1);
    EXPECT_EQ(structuralSignals, 1);
}

TEST_F(CatalogEditsTest, RecordSignalNamesTheChangedPhotosBeforeTheStructuralSignal) {
    const auto ids = seed(3);
    std::vector<std::string> order;
    std::vector<std::unordered_set<Uuid>> records;
    auto recordConnection = catalog->photoRecordsDidChange.connect([&](const std::unordered_set<Uuid>& changed) {
        order.push_back("records");
        records.push_back(changed);
    });
    auto structuralConnection = catalog->structuralDidChange.connect([&] { order.push_back("structural"); });

    // The first call repeats the default rating, so it must add nothing to either list.
    catalog->setRating({ids[0], ids[1], ids[2]}, 0);  // nothing changes
    catalog->setRating({ids[0], ids[2]}, 4);
    catalog->addPhotos({plainPhoto("NEW.CR3")}, Uuid::random(), false);
    catalog->removePhotos({ids[1]}, false);
    LookRecipe edited = catalog->photo(ids[0])->recipe;
    edited.exposure = 1.0;
    catalog->setRecipes({{ids[0], edited}});  // a recipe write is not a record change
    ASSERT_EQ(recipeSignals.size(), 1u);
    // Three pairs, one each for the rating, the added photo and the removed one. A listener to the
    // structural signal can therefore rely on the records signal having come first.
    EXPECT_EQ(order, (std::vector<std::string>{"records", "structural", "records", "structural", "records", "structural"}));
    // Only the rating names photos. Adding and removing send an empty set, so a listener must not
    // read an empty set as "nothing happened".
    EXPECT_EQ(records, (std::vector<std::unordered_set<Uuid>>{{ids[0], ids[2]}, {}, {}}));
}

TEST_F(CatalogEditsTest, FixedPurposeOperations) {
    const auto ids = seed(1);
    const Uuid id = ids[0];
    // Each case brings the photo into a known state, runs one operation and checks the fields it
    // should have touched.
    struct Case {
        const char* name;
        std::function<void(CatalogPhoto&)> before;  // the photo's state first
        std::function<void()> operation;
        std::function<void(const CatalogPhoto&)> check;
    };
    const PhotoCullingScore score{.eyesOpen = 0.9, .sharpness = 10, .aesthetics = std::nullopt};
    // All cases work on the same photo and its state carries over from one to the next, so a case
    // that depends on a field sets it in `before`. The checks after the loop rely on what the last
    // cases leave behind.
    const std::vector<Case> cases = {
        {"culling results leave the rating", [](CatalogPhoto& p) { p.rating = 2; },
         [&] { catalog->setCullingResults({{id, PhotoCullingState{PhotoFlag::pick, score, 5}}}); },
         [&](const CatalogPhoto& p) {
             EXPECT_EQ(p.flag, PhotoFlag::pick);
             EXPECT_EQ(p.cullingScore, score);
             EXPECT_EQ(p.rating, 2);
         }},
        {"ratings map, unclamped", [](CatalogPhoto&) {}, [&] { catalog->setRatings({{id, 7}}); },
         [](const CatalogPhoto& p) { EXPECT_EQ(p.rating, 7); }},
        {"colour labels map", [](CatalogPhoto&) {}, [&] { catalog->setColorLabels({{id, ColorLabel::blue}}); },
         [](const CatalogPhoto& p) { EXPECT_EQ(p.colorLabel, ColorLabel::blue); }},
        {"colour label", [](CatalogPhoto&) {}, [&] { catalog->setColorLabel({id}, ColorLabel::red); },
         [](const CatalogPhoto& p) { EXPECT_EQ(p.colorLabel, ColorLabel::red); }},
        {"flag", [](CatalogPhoto&) {}, [&] { catalog->setFlag({id}, PhotoFlag::reject); },
         [](const CatalogPhoto& p) { EXPECT_EQ(p.flag, PhotoFlag::reject); }},
        {"keyword of another case is added", [](CatalogPhoto& p) { p.keywords = {"sky"}; },
         [&] { catalog->addKeyword({id}, "Sky"); },
         [](const CatalogPhoto& p) { EXPECT_EQ(p.keywords, (std::vector<std::string>{"sky", "Sky"})); }},
        {"every equal keyword is removed", [](CatalogPhoto& p) { p.keywords = {"a", "b", "a"}; },
         [&] { catalog->removeKeyword({id}, "a"); },
         [](const CatalogPhoto& p) { EXPECT_EQ(p.keywords, (std::vector<std::string>{"b"})); }},
        {"unflagged is rejected", [](CatalogPhoto& p) { p.flag = PhotoFlag::none; },
         [&] { catalog->rejectIfUnflagged(id); },
         [](const CatalogPhoto& p) { EXPECT_EQ(p.flag, PhotoFlag::reject); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The preparation is saved and forgotten before the operation runs, so the counts below
        // belong to the operation alone.
        catalog->updatePhoto(id, c.before);
        ASSERT_TRUE(catalog->flush());
        reset();
        c.operation();
        c.check(*catalog->photo(id));
        EXPECT_EQ(catalog->revision(), revisionBefore + 1);
        EXPECT_EQ(structuralSignals, 1);
        // The edit time belongs to the recipe. Ratings, flags, labels, keywords and culling
        // results must leave it unset.
        EXPECT_FALSE(catalog->photo(id)->editedAt) << "no recipe change";
        EXPECT_EQ(rowsWrittenByFlush(*catalog), std::unordered_set<Uuid>{id});
    }
    // Applying the same value again changes nothing.
    ASSERT_TRUE(catalog->flush());
    reset();
    // The loop left the photo with the single keyword "b" and the reject flag, so each of these
    // three calls repeats what is already there.
    catalog->addKeyword({id}, "b");
    catalog->rejectIfUnflagged(id);
    catalog->setFlag({id}, PhotoFlag::reject);
    expectNoChange();
}

TEST_F(CatalogEditsTest, RecipeWritesCountSeparatelyAndStampTheEditTime) {
    const auto ids = seed(2);
    LookRecipe recipe = catalog->photo(ids[0])->recipe;
    recipe.exposure = 1.25;

    // The second photo gets the recipe it already has. It must be missing from the signal, get no
    // edit time and not be written, although it was part of the call.
    catalog->setRecipes({{ids[0], recipe}, {ids[1], catalog->photo(ids[1])->recipe}});
    EXPECT_EQ(catalog->recipeRevision(), recipeRevisionBefore + 1);
    EXPECT_EQ(catalog->revision(), revisionBefore);
    EXPECT_EQ(structuralSignals, 0);
    ASSERT_EQ(recipeSignals.size(), 1u);
    EXPECT_EQ(recipeSignals[0], (std::unordered_set<Uuid>{ids[0]}));
    EXPECT_EQ(catalog->photo(ids[0])->recipe, recipe);
    EXPECT_EQ(catalog->photo(ids[0])->editedAt, wallClock);
    EXPECT_FALSE(catalog->photo(ids[1])->editedAt);
    EXPECT_EQ(rowsWrittenByFlush(*catalog), (std::unordered_set<Uuid>{ids[0]}));
    EXPECT_TRUE(handoffCalls.empty());

    // Through the general update a recipe change is structural, but still stamped.
    wallClock = wallClock + 60;
    reset();
    catalog->setBenchmarkExposure(ids[1], 7);
    // The product is spelled out because 7 * 0.05 and the literal 0.35 are different doubles, and
    // the comparison is exact.
    EXPECT_EQ(catalog->photo(ids[1])->recipe.exposure, 7 * 0.05);
    EXPECT_EQ(catalog->photo(ids[1])->editedAt, wallClock);
    EXPECT_EQ(catalog->revision(), revisionBefore + 1);
    // The two counters stand for two ways of writing: setRecipes moves only the recipe revision,
    // and the general update moves only the structural one.
    EXPECT_EQ(catalog->recipeRevision(), recipeRevisionBefore);
    EXPECT_EQ(structuralSignals, 1);
    EXPECT_TRUE(recipeSignals.empty());
}

TEST_F(CatalogEditsTest, HandedOffPhotosGetRisingStampsAndOneCallbackEach) {
    const auto ids = seed(2);
    const double nowMs = wallClock.millisecondsSince1970();
    // The new stamp is the clock's time or the old stamp plus 1 ms, whichever is later. Starting
    // one photo ahead of the clock and one behind it covers both sides.
    catalog->updatePhoto(ids[0], [&](CatalogPhoto& p) { p.handoffModifiedAt = nowMs + 1; });  // ahead of the clock
    catalog->updatePhoto(ids[1], [&](CatalogPhoto& p) { p.handoffModifiedAt = nowMs - 5000; });
    ASSERT_TRUE(catalog->flush());
    reset();

    LookRecipe recipe = catalog->photo(ids[0])->recipe;
    recipe.strength = 0.9;
    catalog->setRecipes({{ids[0], recipe}, {ids[1], recipe}});
    // The old stamp nowMs + 1 is ahead of the clock, so it rises by one to nowMs + 2. The other,
    // 5000 ms behind, takes the clock's time.
    EXPECT_EQ(catalog->photo(ids[0])->handoffModifiedAt, nowMs + 2);
    EXPECT_EQ(catalog->photo(ids[1])->handoffModifiedAt, nowMs);
    // One call per photo, in no promised order.
    EXPECT_THAT(handoffCalls, ::testing::UnorderedElementsAre(ids[0], ids[1]));
    EXPECT_TRUE(catalog->hasPendingSave()) << "called after the save was scheduled";

    // A change of keywords alone is no recipe change.
    reset();
    catalog->addKeyword({ids[0]}, "k");
    EXPECT_EQ(catalog->photo(ids[0])->handoffModifiedAt, nowMs + 2);
    EXPECT_TRUE(handoffCalls.empty());

    // The general update stamps and calls back too; the clock has not moved.
    catalog->setBenchmarkExposure(ids[0], 3);
    // The clock still says nowMs, so the stamp goes on from nowMs + 2. Without that step two edits
    // in the same millisecond could not be told apart.
    EXPECT_EQ(catalog->photo(ids[0])->handoffModifiedAt, nowMs + 3);
    EXPECT_EQ(handoffCalls, (std::vector<Uuid>{ids[0]}));
}

TEST_F(CatalogEditsTest, HandoffCallbackHeldWeaklyDoesNothingOnceItsOwnerIsGone) {
    const auto ids = seed(1);
    // Only a photo with a handoff stamp triggers the callback, so it needs one before the recipe
    // edits.
    catalog->updatePhoto(ids[0], [](CatalogPhoto& p) { p.handoffModifiedAt = 1.0; });
    struct Owner {
        int calls = 0;
        void changed(const Uuid&) { ++calls; }
    };
    auto owner = std::make_shared<Owner>();
    catalog->setHandoffRecipeChanged(std::weak_ptr<Owner>(owner), &Owner::changed);
    catalog->setBenchmarkExposure(ids[0], 1);
    EXPECT_EQ(owner->calls, 1);
    // This was the only strong reference; the callback's weak pointer does not keep the owner
    // alive. The counter has to be read before this line.
    owner.reset();
    catalog->setBenchmarkExposure(ids[0], 2);  // no crash, nothing called
    // The edit itself goes through whether or not anyone is left to be told.
    EXPECT_EQ(catalog->photo(ids[0])->recipe.exposure, 2 * 0.05);
}

TEST_F(CatalogEditsTest, ValuesThatCouldNeverBeSavedAreRefused) {
    const auto ids = seed(2);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    // Each call below takes another way into the catalog, because each has to refuse such values
    // by itself. NaN is also unequal to itself, so merely comparing old and new values would count
    // it as a change.
    catalog->updatePhoto(ids[0], [&](CatalogPhoto& p) { p.recipe.exposure = nan; });
    catalog->updatePhotos({ids[0], ids[1]}, [&](CatalogPhoto& p) { p.info.fNumber = inf; });
    LookRecipe recipe = catalog->photo(ids[1])->recipe;
    recipe.strength = inf;
    catalog->setRecipes({{ids[1], recipe}});
    catalog->setCullingResults({{ids[0], PhotoCullingState{PhotoFlag::pick, PhotoCullingScore{.eyesOpen = nan}, 0}}});
    // The bytes 0xff and 0xfe do not occur in UTF-8 at all, so this keyword cannot be stored as
    // text.
    catalog->addKeyword({ids[0]}, std::string("\xff\xfe"));
    CatalogPhoto broken = plainPhoto("broken.jpg");
    broken.recipe.exposure = nan;
    // Refused although the batch is marked as an import, so neither the revision nor the signals
    // may move.
    catalog->addPhotos({broken}, Uuid::random(), true);
    expectNoChange();
    EXPECT_EQ(catalog->photos().size(), 2u);

    // A finite change in the same call still goes through.
    catalog->setCullingResults({{ids[0], PhotoCullingState{PhotoFlag::pick, PhotoCullingScore{.eyesOpen = nan}, 0}},
                                {ids[1], PhotoCullingState{PhotoFlag::pick, std::nullopt, 0}}});
    // Refusal works per photo: the entry with NaN is left out, and the valid one beside it is
    // applied and written.
    EXPECT_EQ(rowsWrittenByFlush(*catalog), (std::unordered_set<Uuid>{ids[1]}));
    EXPECT_TRUE(catalog->flush());
}

TEST_F(CatalogEditsTest, PhotosThatCouldNeverBeSavedAreNamedToTheCaller) {
    CatalogPhoto good = plainPhoto("good.jpg");
    // A hex escape runs on for as long as hex digits follow. The characters after \xff and \xfe in
    // these names are not hex digits; a digit or a letter from a to f there would become part of
    // the escape.
    CatalogPhoto badPath = plainPhoto("bad.jpg");
    badPath.path = "/photos/Reise \xff/bad.jpg";
    CatalogPhoto badName = plainPhoto("bad\xfe.jpg");
    CatalogPhoto farFuture = plainPhoto("future.jpg");
    farFuture.captureDate = Date::fromMillisecondsSince1970(3.2e14);  // the year 12110
    CatalogPhoto beforeYearOne = plainPhoto("past.jpg");
    // One second before the first instant that can be written.
    beforeYearOne.captureDate = *Date::fromISO8601("0001-01-01T00:00:00Z") + -1.0;

    const std::vector<Uuid> refused =
        catalog->addPhotos({badPath, good, badName, farFuture, good, beforeYearOne}, Uuid::random(), false);
    // The refused ids come back in the order of the input. The good photo is passed twice; its
    // repeat is neither added again nor reported as refused.
    EXPECT_EQ(refused, (std::vector<Uuid>{badPath.id, badName.id, farFuture.id, beforeYearOne.id}));
    EXPECT_EQ(catalog->photos(), std::vector<CatalogPhoto>{good});
    EXPECT_TRUE(catalog->addPhotos({good}, Uuid::random(), false).empty()) << "already present is no refusal";
}

TEST_F(CatalogEditsTest, StampsFromAClockOutsideTheYears1To9999AreRefused) {
    const auto ids = seed(1);
    // Set after the seeding, so the stored photo has ordinary dates and only the stamps taken from
    // now on lie out of range.
    wallClock = Date::fromMillisecondsSince1970(3.2e14);
    LookRecipe recipe = catalog->photo(ids[0])->recipe;
    recipe.exposure = 0.5;
    // The recipe itself is valid. The edit is refused because its stamp could not be saved, and
    // storing the recipe without a stamp would leave the two out of step.
    catalog->setRecipes({{ids[0], recipe}});
    catalog->setBenchmarkExposure(ids[0], 3);
    catalog->updatePhoto(ids[0], [&](CatalogPhoto& p) { p.recipe = recipe; });
    // Creating a collection or a snapshot takes the clock's time as well, so both report failure
    // with an empty result.
    EXPECT_FALSE(catalog->createCollection("Trip", {ids[0]}, std::nullopt));
    EXPECT_FALSE(catalog->createSnapshot("Before", ids[0]));
    expectNoChange();
    EXPECT_TRUE(catalog->collections().empty());
}

TEST_F(CatalogEditsTest, TheFirstAndLastWritableSecondsSaveAndReloadUnchanged) {
    const Date first = *Date::fromISO8601("0001-01-01T00:00:00Z");
    const Date last = *Date::fromISO8601("9999-12-31T23:59:59Z");
    EXPECT_EQ(first.iso8601(), "0001-01-01T00:00:00Z");
    EXPECT_EQ(last.iso8601(), "9999-12-31T23:59:59Z");
    CatalogPhoto early = plainPhoto("early.jpg");
    early.captureDate = first;
    // The edit time gets the opposite end of the range, so one photo carries both limits.
    early.editedAt = last;
    early.importedAt = first;
    CatalogPhoto late = plainPhoto("late.jpg");
    late.captureDate = last;
    late.importedAt = last;
    ASSERT_TRUE(catalog->addPhotos({early, late}, Uuid::random(), false).empty());
    // The collection takes its creation time from the clock, which puts that date on the upper
    // limit too.
    wallClock = last;
    ASSERT_TRUE(catalog->createCollection("Edge", {early.id}, std::nullopt));
    ASSERT_TRUE(catalog->flush());

    const CatalogFile stored = reread();
    // Whole photos are compared, so a date shifted by rounding on its way through the database
    // would show.
    EXPECT_EQ(stored.photos, catalog->photos());
    EXPECT_EQ(stored.collections, catalog->collections());
}

TEST_F(CatalogEditsTest, CollectionTextThatIsNotUTF8IsRefusedAndSavingGoesOn) {
    const auto ids = seed(1);
    LibraryFilter brokenFilter;
    brokenFilter.text = "Roll \xff\xfe";
    EXPECT_FALSE(catalog->createCollection("Roll \xff\xfe", ids, std::nullopt));
    // 0xc3 opens a two-byte character whose second byte is absent, so a text that breaks off in
    // the middle of a character is refused as well.
    EXPECT_FALSE(catalog->createCollection("Roll", ids, std::string("Alps \xc3")));
    EXPECT_FALSE(catalog->createSmartCollection("Roll \xff\xfe", {}));
    EXPECT_FALSE(catalog->createSmartCollection("Roll", brokenFilter));
    PhotoCollection renamed;
    renamed.name = "\xfe";
    renamed.createdAt = wallClock;
    // Replacing the whole list is checked like creating a single collection, and the list stays as
    // it was.
    catalog->setCollections({renamed});
    expectNoChange();
    EXPECT_TRUE(catalog->collections().empty());
    EXPECT_TRUE(catalog->smartCollections().empty());

    // An ordinary edit afterwards has to reach the database. One unstorable text kept in memory
    // would make this and later saves fail.
    catalog->setRating({ids[0]}, 4);
    EXPECT_TRUE(catalog->flush());
    EXPECT_FALSE(catalog->errorMessage());
    EXPECT_EQ(reread().photos.at(0).rating, 4);
}

// The id is what the index, the collections and the stored rows go by. The new id is dropped,
// while the other changes made in the same edit are kept.
TEST_F(CatalogEditsTest, AnEditCannotMoveAPhotoToAnotherId) {
    const auto ids = seed(1);
    catalog->updatePhoto(ids[0], [](CatalogPhoto& p) {
        p.id = Uuid::random();
        p.rating = 4;
    });
    EXPECT_EQ(catalog->photos()[0].id, ids[0]);
    EXPECT_EQ(catalog->photo(ids[0])->rating, 4);
}

}  // namespace
}  // namespace quorvel::testing
