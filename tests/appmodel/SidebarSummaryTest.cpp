// The sidebar summaries over a real catalog: a full rebuild, the incremental recipe update,
// their notifications, and a seeded run of random edits in which the incremental figures
// must always equal a fresh rebuild's.
#include <QObject>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "TestCatalog.hpp"
#include "appmodel/FilterMatch.hpp"
#include "appmodel/SidebarSummaryStore.hpp"
#include "appmodel/VisibleList.hpp"
#include "platform/concurrency/Signal.hpp"

namespace quorvel::testing {

namespace {

// The result points into the store's own list, so it is read at once, before the store changes
// again. It is null when no roll has that batch id.
const Roll* rollOf(const SidebarSummaryStore& store, const Uuid& batch) {
    for (const auto& roll : store.rolls())
        if (roll.id == batch) return &roll;
    return nullptr;
}

// Returns -1 when the store has no entry for the source, which keeps "not listed" apart from a
// listed source that counts 0.
int countOf(const SidebarSummaryStore& store, const LibrarySource& source) {
    const auto it = store.counts().find(source);
    return it == store.counts().end() ? -1 : it->second;
}

// A rebuild scenario: fills the catalog, then checks the rebuilt store.
struct RebuildCase {
    const char* label;
    // Runs before the rebuild. The check then receives the same catalog, so it can look up the ids
    // of what was created here.
    std::function<void(TestCatalog&)> fill;
    std::function<void(const TestCatalog&, const SidebarSummaryStore&)> check;
};


std::vector<RebuildCase> rebuildCases() {
    // Static because the table is built again for each test row, and because a fill and its check
    // must agree on the batch id. It also lets the lambdas use the id without capturing it.
    static const Uuid batch = Uuid::random();
    return {
        {"empty library",
         [](TestCatalog& t) {
             // An id that belongs to no photo, listed twice. The collection still counts 2,
             // because its figure is the length of its list and not the number of photos found.
             const Uuid gone = Uuid::random();
             t.catalog->createCollection("Listed", {gone, gone}, std::nullopt);
             LibraryFilter f;
             f.rawOnly = true;
             t.catalog->createSmartCollection("Raw", f);
         },
         [](const TestCatalog& t, const SidebarSummaryStore& s) {
             // Six fixed sources, one collection and one smart collection. Fixed sources are
             // listed even at 0, while folders and rolls add nothing without photos.
             QCOMPARE(s.counts().size(), std::size_t{8});
             for (auto source : {LibrarySource::all(), LibrarySource::lastImport(), LibrarySource::picks(),
                                 LibrarySource::fiveStar(), LibrarySource::edited(), LibrarySource::rejected()})
                 QCOMPARE(countOf(s, source), 0);
             QCOMPARE(countOf(s, LibrarySource::collection(t.catalog->collections()[0].id)), 2);
             // Unlike the plain collection, a smart one counts the photos that match its filter,
             // and there are none.
             QCOMPARE(countOf(s, LibrarySource::smartCollection(t.catalog->smartCollections()[0].id)), 0);
             QVERIFY(s.folders().empty() && s.rolls().empty());
             QCOMPARE(s.toCullCount() + s.picksUneditedCount() + s.editedCount() + s.fiveStarCount(), 0);
             QVERIFY(!s.resumePhotoID());
         }},
        {"rejected five-star edited unmanaged photo",
         [](TestCatalog& t) {
             // A rejected photo leaves the all, picks and to-cull figures but still counts as
             // rejected, five-star, edited, part of the last import and part of its folder. One
             // photo with all these traits shows which figures apply the reject rule.
             CatalogPhoto p = TestCatalog::photo("r.jpg", day(2025, 3, 3), batch);
             p.flag = PhotoFlag::reject;
             p.rating = 5;
             p.recipe = TestCatalog::editedRecipe();
             t.add({p}, true);
         },
         [](const TestCatalog&, const SidebarSummaryStore& s) {
             QCOMPARE(countOf(s, LibrarySource::rejected()), 1);
             QCOMPARE(countOf(s, LibrarySource::fiveStar()), 1);
             QCOMPARE(countOf(s, LibrarySource::edited()), 1);
             QCOMPARE(countOf(s, LibrarySource::lastImport()), 1);
             QCOMPARE(countOf(s, LibrarySource::folder("/Volumes/Card/DCIM/100TRIP")), 1);
             QCOMPARE(countOf(s, LibrarySource::all()), 0);
             QCOMPARE(countOf(s, LibrarySource::picks()), 0);
             QCOMPARE(s.toCullCount(), 0);
             const Roll* roll = rollOf(s, batch);
             QVERIFY(roll);
             QCOMPARE(roll->count, 1);
             // Flagged includes rejects as well as picks, so this roll has one flagged photo and
             // no picks.
             QCOMPARE(roll->flagged, 1);
             QCOMPARE(roll->edited, 1);
             QCOMPARE(roll->picks, 0);
         }},
        {"unflagged photos to cull",
         [](TestCatalog& t) {
             // One star is enough to take an unflagged photo off the cull count: both photos are
             // in the library, but only the unrated one is still to cull.
             CatalogPhoto rated = TestCatalog::photo("rated.jpg");
             rated.rating = 1;
             t.add({TestCatalog::photo("zero.jpg"), rated});
         },
         [](const TestCatalog&, const SidebarSummaryStore& s) {
             QCOMPARE(countOf(s, LibrarySource::all()), 2);
             QCOMPARE(s.toCullCount(), 1);
         }},
        {"roll titles: first whole collection, else the date",
         [](TestCatalog& t) {
             const Uuid iceland = Uuid::random(), other = Uuid::random();
             CatalogPhoto a = TestCatalog::photo("a.jpg", day(2025, 3, 3, 9), iceland);
             CatalogPhoto b = TestCatalog::photo("b.jpg", day(2025, 3, 3, 10), iceland);
             CatalogPhoto c = TestCatalog::photo("c.jpg", day(2025, 3, 3, 11), other);
             t.add({a, b, c});
             // Holds one of the two photos of the first roll, so it may not give its title,
             // although it was created first.
             t.catalog->createCollection("Part", {a.id}, std::nullopt);
             // Contains both rolls completely, and therefore names both. The second roll is just
             // c, which shows that a collection may be larger than the roll it names.
             t.catalog->createCollection("Iceland", {c.id, b.id, a.id}, std::nullopt);
             // Also covers the whole first roll, but it was created after "Iceland", and the first
             // match wins.
             t.catalog->createCollection("Later", {a.id, b.id}, std::nullopt);
         },
         [](const TestCatalog& t, const SidebarSummaryStore& s) {
             QCOMPARE(s.rolls().size(), std::size_t{2});
             QCOMPARE(rollOf(s, t.catalog->photos()[0].importBatch)->title, std::string("Iceland"));
             QCOMPARE(rollOf(s, t.catalog->photos()[2].importBatch)->title, std::string("Iceland"));
             // An id that matches no roll gets the plain fallback title.
             QCOMPARE(rollTitle(s.rolls(), Uuid::random()), std::string("Roll"));
         }},
        {"roll title from the date; roll date is the latest import",
         [](TestCatalog& t) {
             // The two imports fall on different days, 23:00 on 2 March and 08:00 on 3 March. The
             // later one sets both the date of the roll and the day in its title.
             t.add({TestCatalog::photo("a.jpg", day(2025, 3, 2, 23), batch), TestCatalog::photo("b.jpg", day(2025, 3, 3, 8), batch)});
         },
         [](const TestCatalog&, const SidebarSummaryStore& s) {
             QCOMPARE(s.rolls().size(), std::size_t{1});
             QCOMPARE(s.rolls()[0].date, day(2025, 3, 3, 8));
             QCOMPARE(s.rolls()[0].title, std::string("3 Mar 2025"));
         }},
        {"rolls: newest first, equal dates by id text",
         [](TestCatalog& t) {
             // The batch with the higher id text is added first among the two equal dates, so the
             // expected order cannot come from insertion order. The newest roll is added last and
             // has the highest id text, so only its date can put it in front.
             const auto x = Uuid::parse("BBBBBBBB-0000-4000-8000-000000000000").value();
             const auto y = Uuid::parse("AAAAAAAA-0000-4000-8000-000000000000").value();
             const auto z = Uuid::parse("CCCCCCCC-0000-4000-8000-000000000000").value();
             t.add({TestCatalog::photo("x.jpg", day(2025, 3, 3), x), TestCatalog::photo("y.jpg", day(2025, 3, 3), y),
                    TestCatalog::photo("z.jpg", day(2025, 3, 4), z)});
         },
         [](const TestCatalog&, const SidebarSummaryStore& s) {
             QCOMPARE(s.rolls().size(), std::size_t{3});
             QCOMPARE(s.rolls()[0].id.text().substr(0, 2), std::string("CC"));
             QCOMPARE(s.rolls()[1].id.text().substr(0, 2), std::string("AA"));
             QCOMPARE(s.rolls()[2].id.text().substr(0, 2), std::string("BB"));
         }},
        {"twelve photos give five samples",
         [](TestCatalog& t) {
             std::vector<CatalogPhoto> photos;
             for (int i = 0; i < 12; ++i) photos.push_back(TestCatalog::photo("p" + std::to_string(i) + ".jpg", day(2025, 3, 3), batch));
             t.add(photos);
         },
         [](const TestCatalog& t, const SidebarSummaryStore& s) {
             std::vector<Uuid> expected;
             // The samples are the first five photos in catalog order, while the count still
             // covers all twelve.
             for (int i = 0; i < 5; ++i) expected.push_back(t.catalog->photos()[i].id);
             QVERIFY(s.rolls()[0].sampleIDs == expected);
             QCOMPARE(s.rolls()[0].count, 12);
         }},
        {"unmanaged folders",
         [](TestCatalog& t) {
             CatalogPhoto managed = TestCatalog::photo("m.jpg");
             // Managed photos contribute no folder, so the directory of this one must be missing
             // from the counts altogether, not present with 0.
             managed.isManaged = true;
             managed.path = "/Library/Originals/m.jpg";
             CatalogPhoto other = TestCatalog::photo("o.jpg");
             other.path = "/Volumes/Card/DCIM/099OLD/o.jpg";
             t.add({TestCatalog::photo("a.jpg"), managed, TestCatalog::photo("b.jpg"), other});
         },
         [](const TestCatalog&, const SidebarSummaryStore& s) {
             // The folders come back sorted by path: 099OLD is first although its photo was added
             // last. Each folder appears once, even with two photos in it.
             QVERIFY((s.folders() == FolderList{"/Volumes/Card/DCIM/099OLD", "/Volumes/Card/DCIM/100TRIP"}));
             QCOMPARE(countOf(s, LibrarySource::folder("/Volumes/Card/DCIM/100TRIP")), 2);
             QCOMPARE(countOf(s, LibrarySource::folder("/Library/Originals")), -1);
         }},
        {"resume photo without edit times: latest import, first of a tie",
         [](TestCatalog& t) {
             t.add({TestCatalog::photo("old.jpg", day(2025, 3, 1)), TestCatalog::photo("new1.jpg", day(2025, 3, 2)),
                    TestCatalog::photo("new2.jpg", day(2025, 3, 2))});
         },
         [](const TestCatalog& t, const SidebarSummaryStore& s) {
             // The two newest photos share an import date, and the one earlier in the catalog
             // wins. That is new1.jpg at index 1.
             QVERIFY(s.resumePhotoID() == t.catalog->photos()[1].id);
         }},
    };
}

// The figures applyRecipeChanges maintains must equal a fresh rebuild's.
QString incrementalMismatch(const SidebarSummaryStore& kept, const SidebarSummaryStore& fresh) {
    // Gives the name of the first figure that differs, or an empty string when they agree, so a
    // failure message can say which one drifted.
    if (kept.editedIDs() != fresh.editedIDs()) return "editedIDs";
    if (kept.editedCount() != fresh.editedCount()) return "editedCount";
    if (countOf(kept, LibrarySource::edited()) != countOf(fresh, LibrarySource::edited())) return "counts[edited]";
    if (kept.picksUneditedCount() != fresh.picksUneditedCount()) return "picksUneditedCount";
    if (kept.resumePhotoID() != fresh.resumePhotoID()) return "resumePhotoID";
    // The loop below compares rolls by position, so the sizes have to match first or it could read
    // past the end of the shorter list.
    if (kept.rolls().size() != fresh.rolls().size()) return "rolls";
    for (std::size_t i = 0; i < kept.rolls().size(); ++i)
        if (kept.rolls()[i].edited != fresh.rolls()[i].edited) return "roll edited";
    return {};
}

}  // namespace

// Qt Test calls a slot ending in _data first and then runs the slot of the same name once per row.
// The fixed scenarios test the rebuild and the recipe update on small catalogs; the random run
// then checks the two against each other.
class SidebarSummaryTest : public QObject {
    Q_OBJECT

private slots:
    void rebuild_data() {
        // A data column needs a type known to Qt's meta-object system, so a row carries the index
        // of a case and not its lambdas. The test builds the same table again and picks by that
        // index, which relies on the order being the same both times.
        QTest::addColumn<int>("scenario");
        const auto cases = rebuildCases();
        for (int i = 0; i < static_cast<int>(cases.size()); ++i) QTest::newRow(cases[i].label) << i;
    }
    void rebuild() {
        QFETCH(int, scenario);
        const auto cases = rebuildCases();
        TestCatalog t;
        cases[scenario].fill(t);
        SidebarSummaryStore store;
        store.rebuild(*t.catalog);
        cases[scenario].check(t, store);
        // Both invariants of a rebuild.
        QCOMPARE(countOf(store, LibrarySource::edited()), store.editedCount());
        QCOMPARE(countOf(store, LibrarySource::fiveStar()), store.fiveStarCount());
        QCOMPARE(countOf(store, LibrarySource::picks()), static_cast<int>(store.pickIDs().size()));
    }

    void rebuildNotifiesOnlyRealChanges() {
        TestCatalog t;
        CatalogPhoto p = TestCatalog::photo("a.jpg");
        t.add({p});
        SidebarSummaryStore store;
        // The spies are attached before the first rebuild, so they also see the change from an
        // empty store to a filled one.
        QSignalSpy counts(&store, &SidebarSummaryStore::countsChanged);
        QSignalSpy rolls(&store, &SidebarSummaryStore::rollsChanged);
        QSignalSpy toCull(&store, &SidebarSummaryStore::toCullCountChanged);
        QSignalSpy edited(&store, &SidebarSummaryStore::editedCountChanged);
        store.rebuild(*t.catalog);
        QCOMPARE(counts.count(), 1);
        QCOMPARE(rolls.count(), 1);
        QCOMPARE(toCull.count(), 1);
        QCOMPARE(edited.count(), 0);  // still 0
        // The catalog has not changed, so a second rebuild finds equal values and must stay
        // silent. A store that notified on each rebuild would bring these counts to 2.
        store.rebuild(*t.catalog);
        QCOMPARE(counts.count(), 1);
        QCOMPARE(rolls.count(), 1);
        QCOMPARE(toCull.count(), 1);
    }

    void applyRecipeChanges_data() {
        QTest::addColumn<int>("scenario");
        QTest::newRow("editing an unedited pick, then resetting it") << 0;
        QTest::newRow("a photo that stays edited") << 1;
        QTest::newRow("empty set and unknown ids") << 2;
    }
    void applyRecipeChanges() {
        QFETCH(int, scenario);
        TestCatalog t;
        const Uuid batch = Uuid::random();
        CatalogPhoto pick = TestCatalog::photo("pick.jpg", day(2025, 3, 3), batch);
        pick.flag = PhotoFlag::pick;
        CatalogPhoto edited = TestCatalog::photo("edited.jpg", day(2025, 3, 3), batch);
        edited.recipe = TestCatalog::editedRecipe(0.3);
        // The only edit time in the catalog at the start, which makes this the resume photo before
        // any change.
        edited.editedAt = day(2025, 4, 1);
        t.add({pick, edited});
        SidebarSummaryStore store;
        store.rebuild(*t.catalog);
        // The starting figures are one edited photo, one unedited pick and one edited photo in the
        // roll.
        const int editedBefore = store.editedCount(), picksBefore = store.picksUneditedCount();
        const int rollBefore = rollOf(store, batch)->edited;
        // Created after the rebuild, so these spies count only what the recipe updates emit.
        QSignalSpy counts(&store, &SidebarSummaryStore::countsChanged);
        QSignalSpy resume(&store, &SidebarSummaryStore::resumePhotoIDChanged);
        QSignalSpy rolls(&store, &SidebarSummaryStore::rollsChanged);
        QVERIFY(store.resumePhotoID() == edited.id);

        const auto change = [&](const Uuid& id, LookRecipe recipe) {
            // The clock moves on before each change, so a later change has a later edit time and
            // the resume photo is never decided by a tie.
            t.wallClock = t.wallClock + 60;
            // The catalog takes the new recipe before the store is told, because the update reads
            // the current state of each given id from the catalog.
            t.catalog->setRecipes({{id, std::move(recipe)}});
            store.applyRecipeChanges({id}, *t.catalog);
        };
        if (scenario == 0) {
            // The pick becomes edited: the edited count goes from 1 to 2 and the unedited picks
            // from 1 to 0, yet countsChanged is emitted only once.
            change(pick.id, TestCatalog::editedRecipe());
            QCOMPARE(store.editedCount(), editedBefore + 1);
            QCOMPARE(countOf(store, LibrarySource::edited()), editedBefore + 1);
            QCOMPARE(store.picksUneditedCount(), picksBefore - 1);
            QCOMPARE(rollOf(store, batch)->edited, rollBefore + 1);
            QVERIFY(store.resumePhotoID() == pick.id);
            QCOMPARE(counts.count(), 1);
            change(edited.id, TestCatalog::editedRecipe(0.9));  // resume moves; counts stay
            QVERIFY(store.resumePhotoID() == edited.id);
            // Resetting takes the photo out of the edited figures but is itself the latest change,
            // so the photo still becomes the resume photo although it has no edits left.
            change(pick.id, uneditedLookRecipe());
            QCOMPARE(store.editedCount(), editedBefore);
            QCOMPARE(store.picksUneditedCount(), picksBefore);
            QCOMPARE(rollOf(store, batch)->edited, rollBefore);
            QVERIFY(store.resumePhotoID() == pick.id);
            // Three changes were made, but the middle one only altered an already edited photo, so
            // counts and rolls were announced twice.
            QCOMPARE(counts.count(), 2);
            QCOMPARE(rolls.count(), 2);
        } else if (scenario == 1) {
            // Going from one edited recipe to another crosses no boundary, so no figure moves and
            // none of the three signals may fire.
            change(edited.id, TestCatalog::editedRecipe(0.8));
            QCOMPARE(store.editedCount(), editedBefore);
            QCOMPARE(store.picksUneditedCount(), picksBefore);
            QCOMPARE(counts.count(), 0);
            QCOMPARE(rolls.count(), 0);
            QCOMPARE(resume.count(), 0);  // it already was the resume photo
        } else {
            store.applyRecipeChanges({}, *t.catalog);
            // Ids that the catalog does not know are skipped. They must not count as edits or
            // disturb the resume photo.
            store.applyRecipeChanges({Uuid::random(), Uuid::random()}, *t.catalog);
            QCOMPARE(store.editedCount(), editedBefore);
            QCOMPARE(counts.count() + resume.count() + rolls.count(), 0);
        }
    }

    // 200 random catalog edits with distinct edit times; the store follows the catalog's
    // signals as the application model does.
    void followsRandomEdits() {
        // QUORVEL_SEED fixes the sequence of random numbers; without it each run draws a new seed.
        // The seed is part of the failure messages, so a failing sequence can be tried again.
        const unsigned seed = qEnvironmentVariableIsSet("QUORVEL_SEED") ? qEnvironmentVariableIntValue("QUORVEL_SEED")
                                                                        : std::random_device{}();
        std::mt19937 random(seed);
        const QByteArray seedText = "seed " + QByteArray::number(seed) + " (rerun with QUORVEL_SEED)";
        TestCatalog t;
        SidebarSummaryStore store;
        VisibleList visible;
        // Structural changes rebuild everything, while recipe changes pass only their ids to the
        // incremental update. The store is therefore changed only through signals, and a catalog
        // edit that failed to signal could show up as a mismatch.
        Connection structural = t.catalog->structuralDidChange.connect([&] { store.rebuild(*t.catalog); });
        Connection recipes = t.catalog->recipesDidChange.connect(
            [&](const std::unordered_set<Uuid>& ids) { store.applyRecipeChanges(ids, *t.catalog); });

        std::vector<Uuid> batches{Uuid::random(), Uuid::random(), Uuid::random()};
        std::vector<std::string> words{"teal", "IMG", "é", "x", " "};
        // The list must not be empty, as the remainder would then divide by zero. The batches and
        // words are filled above, and the lists taken from the catalog are checked before use.
        auto pickOne = [&](auto& list) -> auto& { return list[random() % list.size()]; };
        // Draws between one and `most` times. Repeated draws collapse in the set, so it may hold
        // fewer ids, but it is empty only when the catalog is.
        auto randomIDs = [&](int most) {
            std::unordered_set<Uuid> ids;
            const auto& photos = t.catalog->photos();
            for (int i = 0, n = 1 + static_cast<int>(random() % most); i < n && !photos.empty(); ++i)
                ids.insert(photos[random() % photos.size()].id);
            return ids;
        };
        int added = 0;
        for (int step = 0; step < 200; ++step) {
            t.wallClock = t.wallClock + 1;
            const int kind = static_cast<int>(random() % 8);
            // With fewer than three photos the step adds more whatever was drawn, so the first
            // step always adds and the other kinds of edit have photos to work on.
            if (kind == 0 || t.catalog->photos().size() < 3) {
                std::vector<CatalogPhoto> photos;
                // Only three batches exist, so later imports often add to an earlier roll instead
                // of starting a new one.
                const Uuid batch = pickOne(batches);
                for (int i = 0, n = 1 + static_cast<int>(random() % 4); i < n; ++i) {
                    // Twenty numbers and two spellings of the prefix make names that repeat or
                    // differ only in case, which tests sorting and text search on near-equal
                    // names.
                    CatalogPhoto p = TestCatalog::photo((random() % 2 ? "IMG_" : "img_") + std::to_string(random() % 20) + ".jpg",
                                                        day(2025, 3, 1 + static_cast<int>(random() % 5)), batch);
                    if (random() % 2) p.captureDate = day(2025, 2, 1 + static_cast<int>(random() % 5));
                    p.path = (random() % 2 ? "/a/" : "/b/") + p.filename;
                    p.isManaged = random() % 3 == 0;
                    p.rating = static_cast<int>(random() % 6);
                    p.flag = static_cast<PhotoFlag>(random() % 3);
                    // About one photo in four arrives already edited, so the edited figures also
                    // have to come out right from a structural change.
                    if (random() % 4 == 0) p.recipe = TestCatalog::editedRecipe(0.1 * double(1 + random() % 5));
                    ++added;
                    photos.push_back(p);
                }
                t.catalog->addPhotos(photos, batch, random() % 2);
            } else if (kind <= 2) {
                std::unordered_map<Uuid, LookRecipe> changes;
                for (const auto& id : randomIDs(4))
                    changes[id] = random() % 3 == 0 ? uneditedLookRecipe() : TestCatalog::editedRecipe(0.1 * double(1 + random() % 5));
                t.catalog->setRecipes(changes);
            } else if (kind == 3) {
                t.catalog->setRating(randomIDs(3), static_cast<int>(random() % 6));
            } else if (kind == 4) {
                t.catalog->setFlag(randomIDs(3), static_cast<PhotoFlag>(random() % 3));
            } else if (kind == 5) {
                t.catalog->removePhotos(randomIDs(2), false);
            } else if (kind == 6) {
                const auto ids = randomIDs(5);
                // The ids come from a set, so they are distinct, and their order in the collection
                // is whatever the set yields.
                t.catalog->createCollection("C" + std::to_string(step), std::vector<Uuid>(ids.begin(), ids.end()), std::nullopt);
            } else {
                LibraryFilter f;
                // An empty text half the time, so that the other conditions are also tested
                // without a text search.
                f.text = random() % 2 ? pickOne(words) : "";
                f.uneditedOnly = random() % 3 == 0;
                f.minimumRating = static_cast<int>(random() % 3);
                t.catalog->createSmartCollection("S" + std::to_string(step), f);
            }

            // A new store rebuilt from the catalog serves as the reference. Comparing after each
            // edit places a failure at the step that caused it, not at the end of the run.
            SidebarSummaryStore fresh;
            fresh.rebuild(*t.catalog);
            const QString mismatch = incrementalMismatch(store, fresh);
            QVERIFY2(mismatch.isEmpty(), (seedText + " step " + QByteArray::number(step) + ": " + mismatch.toUtf8()).constData());

            VisibleInputs in;
            // The chosen roll may have no photos yet, and the folder may be empty too. Both are
            // valid sources that should give an empty list.
            std::vector<LibrarySource> sources{LibrarySource::all(), LibrarySource::edited(), LibrarySource::picks(),
                                               LibrarySource::lastImport(), LibrarySource::roll(pickOne(batches)),
                                               LibrarySource::folder("/a"), LibrarySource::fiveStar()};
            // Collections and smart collections are offered only once one exists, because pickOne
            // cannot draw from an empty list.
            if (!t.catalog->collections().empty()) sources.push_back(LibrarySource::collection(pickOne(t.catalog->collections()).id));
            if (!t.catalog->smartCollections().empty())
                sources.push_back(LibrarySource::smartCollection(pickOne(t.catalog->smartCollections()).id));
            in.source = pickOne(sources);
            in.sort = allLibrarySorts()[random() % 4];
            in.ascending = random() % 2;
            in.showRejected = random() % 2;
            if (random() % 2) in.filter.text = pickOne(words);
            in.filter.uneditedOnly = random() % 4 == 0;
            std::vector<Uuid> expected;
            // The expected ids come from the static function, which works from the catalog and
            // inputs alone. The `visible` object lives through all steps, so anything it keeps
            // between calls must still give the same ids in the same order.
            for (const auto& p : VisibleList::computeVisiblePhotos(*t.catalog, in)) expected.push_back(p.id);
            QVERIFY2(visible.visibleIDs(*t.catalog, in).ids == expected,
                     (seedText + " step " + QByteArray::number(step) + ": visible list").constData());
        }
        // Guards against a run that passed without ever putting a photo in the catalog.
        QVERIFY(added > 0);
    }
};

}  // namespace quorvel::testing

// The test needs signals and an application object but no windows, so it can run without a
// display.
QTEST_GUILESS_MAIN(quorvel::testing::SidebarSummaryTest)
#include "SidebarSummaryTest.moc"
