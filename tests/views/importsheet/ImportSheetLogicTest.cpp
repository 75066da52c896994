// The import sheet's decisions as tables (roll names, texts, phases, cells, columns) and its
// import flows over the real model and catalog: album and trip, failures, Stop, a newer
// source, a double press, a library that cannot be saved.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLocale>
#include <QSignalSpy>

#include <algorithm>
#include <functional>

#include "catalog/UneditedRecipe.hpp"
#include "import/ImportMessages.hpp"
#include "import/ImportTestSupport.hpp"
#include "platform/text/TextLocale.hpp"
#include "views/importsheet/DayListModel.hpp"
#include "views/importsheet/ImportSheetRules.hpp"
#include "views/importsheet/ImportSheetTestRig.hpp"

namespace quorvel::testing {
namespace {

// The name spans the earliest to the latest included date, whatever their order. All dates are
// used if none is included, and the title if there are no dates. Parts shared by both ends are
// written once: 3 and 7 March give "3–7 Mar 2025", while 28 February and 3 March share just the
// year.
TEST(ImportSheetRules, SuggestedRollNames) {
    struct Case {
        const char* label;
        std::vector<Date> included;
        std::vector<Date> all;
        std::string expected;
    };
    const Date feb28 = localNoon(2025, 2, 28);
    const Date mar3 = localNoon(2025, 3, 3);
    const Date mar7 = localNoon(2025, 3, 7);
    // 00:30 in Berlin is the day before in UTC; the day is the local one.
    const Date mar7Early = mar7 + (-11.5 * 3600);
    // Noon minus and plus 11.5 hours gives 00:30 and 23:30, the two ends of one local day. The
    // name must be a single date and not a range.
    const Date mar7Late = mar7 + (11.5 * 3600);
    const std::vector<Case> cases = {
        {"two months of one year", {mar3, feb28}, {}, "28 Feb \u2013 3 Mar 2025"},
        {"one month", {mar7, mar3}, {}, "3\u20137 Mar 2025"},
        {"one day", {mar7}, {feb28}, "7 Mar 2025"},
        {"one local day across UTC midnight", {mar7Late, mar7Early}, {}, "7 Mar 2025"},
        {"two years", {localNoon(2024, 12, 30), localNoon(2025, 1, 2)}, {}, "30 Dec 2024 \u2013 2 Jan 2025"},
        {"no included dates: all dates", {}, {mar7, mar3}, "3\u20137 Mar 2025"},
        {"no dates: the title", {}, {}, "Holiday"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(suggestedRollName(c.included, c.all, "Holiday", "en_GB"), c.expected);
    }
}

// The plain name is used if it is free, otherwise the lowest free number from 2 up. With "17 Dec
// 2026" and "17 Dec 2026 (3)" taken, 2 is free and is used, so the number is not the highest one
// plus one. The comparison is case-sensitive.
TEST(ImportSheetRules, FreeAlbumNames) {
    struct Case {
        const char* label;
        std::vector<std::string> taken;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"free", {"Lisbon"}, "17 Dec 2026"},
        {"taken once", {"17 Dec 2026"}, "17 Dec 2026 (2)"},
        {"taken twice", {"17 Dec 2026 (2)", "17 Dec 2026"}, "17 Dec 2026 (3)"},
        {"a gap is filled", {"17 Dec 2026", "17 Dec 2026 (3)"}, "17 Dec 2026 (2)"},
        {"another case is another name", {"17 dec 2026"}, "17 Dec 2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(freeAlbumName("17 Dec 2026", c.taken), c.expected);
    }
}

// The singular is used for exactly 1, so 0 takes the plural. The "in library" part is left out
// when its count is 0.
TEST(ImportSheetRules, CountTexts) {
    EXPECT_EQ(photoCountText(0), "0 photos");
    EXPECT_EQ(photoCountText(1), "1 photo");
    EXPECT_EQ(dayCountText(1, 0), "1 photo");
    EXPECT_EQ(dayCountText(3, 1), "3 photos \u00B7 1 in library");
    EXPECT_EQ(dayCountText(1, 1), "1 photo \u00B7 1 in library");
    EXPECT_EQ(importButtonText(0), "Import 0 Photos");
    EXPECT_EQ(importButtonText(1), "Import 1 Photo");
    EXPECT_EQ(progressText(2, 5, "IMG_0003.JPG"), "2 of 5 \u00B7 IMG_0003.JPG");
    // A total of 0 is raised to 1, so a fraction of the total stays defined before any file is
    // counted.
    EXPECT_EQ(progressTotal(0), 1);
    EXPECT_EQ(progressTotal(6), 6);
}

// The last flag in each expected row depends on the selection as well as the phase: it is on just
// while reviewing with at least one photo chosen. Importing switches every control off, even with
// 3 chosen.
TEST(ImportSheetRules, PhasesEnableControls) {
    struct Case {
        const char* label;
        bool scanning, importing;
        int selected;
        ImportSheetControls expected;
    };
    const std::vector<Case> cases = {
        {"scanning", true, false, 0, {true, false, false, true, false}},
        {"reviewing, nothing chosen", false, false, 0, {true, true, true, true, false}},
        {"reviewing, one chosen", false, false, 1, {true, true, true, true, true}},
        {"importing", false, true, 3, {false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(importSheetControls(importSheetPhase(c.scanning, c.importing), c.selected), c.expected);
    }
    // Scanning outranks the other two arguments. Once it is over, a false second argument gives
    // the empty area, and the third then decides between the day list and the all-duplicates
    // notice.
    EXPECT_EQ(importMainArea(true, true, true), ImportMainArea::scanning);
    EXPECT_EQ(importMainArea(false, false, false), ImportMainArea::empty);
    EXPECT_EQ(importMainArea(false, true, true), ImportMainArea::dayList);
    EXPECT_EQ(importMainArea(false, true, false), ImportMainArea::allDuplicates);
}

// One text is shown even if several conditions hold: a duplicate outranks an unreadable file,
// which outranks a sidecar. Any of the three lowers the first value to 0.35, against 0.45 for a
// photo that is merely excluded. The flag follows the tick, so a duplicate the user has ticked
// still shows as included.
TEST(ImportSheetRules, CandidateCells) {
    struct Case {
        const char* label;
        bool duplicate, sidecar, include;
        CandidateCellLook expected;
        // Placed after the expected value and defaulted, so rows for readable files can leave it
        // out.
        bool unreadable = false;
    };
    const std::vector<Case> cases = {
        {"included photo", false, false, true, {1.0, true, ""}},
        {"excluded photo", false, false, false, {0.45, false, ""}},
        {"included duplicate", true, false, true, {0.35, true, "In library"}},
        {"duplicate that is a sidecar", true, true, false, {0.35, false, "In library"}},
        {"sidecar", false, true, false, {0.35, false, "JPEG beside RAW"}},
        {"unreadable", false, false, false, {0.35, false, "Can't be read"}, true},
        {"unreadable, checked by hand", false, false, true, {0.35, true, "Can't be read"}, true},
        {"unreadable sidecar", false, true, false, {0.35, false, "Can't be read"}, true},
        {"unreadable duplicate", true, false, false, {0.35, false, "In library"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(candidateCellLook(c.duplicate, c.sidecar, c.include, c.unreadable), c.expected);
    }
}

// A column needs 126, and each further one needs 14 more for the gap. Two columns fit from 2 × 126
// + 14 = 266, so 265 still gives one. At 1000, seven need 7 × 126 + 6 × 14 = 966 and eight would
// need 1106. Zero and negative widths give 1, so the result can be used as a divisor.
TEST(ImportSheetRules, CandidateColumns) {
    struct Case {
        double width;
        int columns;
    };
    for (const Case& c : std::vector<Case>{{0, 1}, {-5, 1}, {125, 1}, {126, 1}, {265, 1}, {266, 2}, {1000, 7}, {1014, 7}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(candidateColumns(c.width), c.columns);
    }
    // The gap comes off before the division: (266 − 14) / 2 = 126.
    EXPECT_DOUBLE_EQ(candidateCellWidth(266, 2), 126);
}

// ---- The sheet over a real session ------------------------------------------------------

std::vector<std::string> dayCounts(ImportSessionObject& session) {
    // A model made for this call alone, so the texts are a snapshot. Call the function again after
    // changing the session.
    DayListModel days;
    days.setWidth(1000);
    days.setSession(&session);
    std::vector<std::string> texts;
    for (int row = 0; row < days.rowCount(); ++row) {
        const QModelIndex at = days.index(row);
        // The list mixes header rows with other rows. Headers alone carry the day's count, so the
        // result has one text for each day shown.
        if (days.data(at, DayListModel::headerRole).toBool())
            texts.push_back(days.data(at, DayListModel::countTextRole).toString().toStdString());
    }
    return texts;
}

// A text file is no candidate, so the sheet ends up empty with import disabled. There are no dates
// to build a name from either, so the suggestion falls back to the source's title, here the folder
// name.
TEST(ImportSheetLogic, NoPhotosFound) {
    SheetRig rig;
    rig.addText("notes.txt");
    auto logic = rig.open();
    EXPECT_EQ(logic->mainArea(), "empty");
    EXPECT_EQ(logic->emptyText().toStdString(), "No photos found on " + rig.folder().filename().string() + ".");
    EXPECT_EQ(logic->summaryText(), "0 photos");
    EXPECT_EQ(logic->importButtonText(), "Import 0 Photos");
    EXPECT_FALSE(logic->importEnabled());
    EXPECT_EQ(logic->projectName().toStdString(), rig.folder().filename().string());
}

TEST(ImportSheetLogic, DaysDuplicatesAndCheckAll) {
    const Bytes same = jpegBytes();
    // Gives the library photo the byte size of the file added below under the same filename, which
    // makes that file count as a duplicate. The lambda refers to the bytes by reference, so they
    // are declared before the rig.
    SheetRig rig({.library = {.photos = 1, .fields = [&](int, CatalogPhoto& photo) {
                                  photo.fileSize = static_cast<std::int64_t>(same.size());
                              }}});
    const std::string libraryName = rig.model->catalog().photos().front().filename;
    rig.addPhoto("a.jpg", localNoon(2025, 3, 3));
    rig.addPhoto("b.jpg", localNoon(2025, 3, 4));
    rig.addPhoto("c.jpg", localNoon(2025, 3, 4));
    rig.addPhoto(libraryName, localNoon(2025, 3, 4), same);
    rig.addPhoto("d.jpg", localNoon(2025, 3, 5));
    // Shares its base name with d.jpg, which turns that JPEG into the sidecar of a RAW file. Ten
    // zero bytes are enough, as this test does not import the files.
    rig.addPhoto("d.cr2", localNoon(2025, 3, 5), Bytes(10, 0));
    rig.addPhoto("e.jpg", localNoon(2025, 3, 6));
    auto logic = rig.open();
    ImportSessionObject& session = *logic->sessionObject();
    EXPECT_EQ(dayCounts(session), (std::vector<std::string>{"1 photo", "3 photos \u00B7 1 in library", "2 photos", "1 photo"}));
    // Seven files were added. The duplicate and d.jpg start unticked, which leaves 5.
    EXPECT_EQ(session.selectedCount(), 5) << "the duplicate and the sidecar are skipped";
    session.uncheckAll();
    EXPECT_EQ(session.selectedCount(), 0);
    session.checkAll();
    EXPECT_EQ(session.selectedCount(), 6) << "sidecars in, duplicates out";
    // Changes what the next checkAll may tick. The duplicate joins with that call: 6 + 1 = 7.
    session.setSkipDuplicates(false);
    session.checkAll();
    EXPECT_EQ(session.selectedCount(), 7);
}

// With the one candidate hidden the area becomes "allDuplicates" and not "empty", because photos
// were found. The switch works in both directions without a new scan.
TEST(ImportSheetLogic, AllDuplicatesHiddenAndShownAgain) {
    const Bytes same = jpegBytes();
    SheetRig rig({.library = {.photos = 1, .fields = [&](int, CatalogPhoto& photo) {
                                  photo.fileSize = static_cast<std::int64_t>(same.size());
                              }}});
    rig.addPhoto(rig.model->catalog().photos().front().filename, localNoon(2025, 3, 4), same);
    auto logic = rig.open();
    EXPECT_EQ(logic->mainArea(), "dayList");
    EXPECT_EQ(dayCounts(*logic->sessionObject()), (std::vector<std::string>{"1 photo \u00B7 1 in library"}));
    logic->sessionObject()->setHideDuplicates(true);
    EXPECT_EQ(logic->mainArea(), "allDuplicates");
    logic->sessionObject()->setHideDuplicates(false);
    EXPECT_EQ(logic->mainArea(), "dayList");
}

// Until the user types, each tick recomputes the name from the included dates. After editName the
// typed text wins, even when ticking brings back the dates that first gave "3–7 Mar 2025".
TEST(ImportSheetLogic, SuggestionFollowsTickingUntilTheUserTypes) {
    SheetRig rig;
    rig.addPhoto("a.jpg", localNoon(2025, 3, 3));
    rig.addPhoto("b.jpg", localNoon(2025, 3, 7));
    auto logic = rig.open();
    EXPECT_EQ(logic->projectName().toStdString(), "3\u20137 Mar 2025");
    // The id is copied out of the list, so it can be used for both toggles whatever happens to the
    // list in between.
    const Uuid second = logic->session()->candidates()[1].id;
    logic->session()->toggle(second, false);
    EXPECT_EQ(logic->projectName().toStdString(), "3 Mar 2025");
    logic->editName("Coast");
    logic->session()->toggle(second, true);
    EXPECT_EQ(logic->projectName(), "Coast");
    EXPECT_TRUE(logic->userEditedName());
}

// One row of the flow table. The defaults describe three good photos imported into one new album
// with a queued trip, so a row names just what differs. C++ requires designated initializers in
// declaration order, so a new field must be placed where the rows can name it in sequence.
struct Flow {
    const char* label;
    int good = 3;
    int bad = 0;
    bool damagedDatabase = false;
    // Runs after the sheet is open and before the import starts, to change the sheet or the
    // catalog.
    std::function<void(SheetRig&, ImportSheetLogic&)> before;
    bool pressTwice = false;
    // Expected.
    int photos = 3;
    // Counted from before the hook runs, so albums made by the hook are included. "existing album"
    // expects 1, the hook's own, and "the next free name" expects 2, the hook's and the import's.
    int newCollections = 1;
    std::string albumName;  // of the album the library shows; empty: none
    // Compared just when albumName is set.
    int albumPhotos = 3;
    std::string message;    // a prefix of the model's message
    // Whether exactly one trip must be queued; false means none at all.
    bool enqueued = true;
};

// Each row opens a fresh library and sheet, applies its hook, imports and waits. The outcome is
// then checked from the outside in: the model's message, the report on the sheet, the imported
// photos, the album shown and the queued trip.
TEST(ImportSheetLogic, ImportFlows) {
    const std::vector<Flow> flows = {
        {.label = "defaults: new album, trip, natural looks", .albumName = "3\u20135 Mar 2025", .message = "Imported 3 photos"},
        {.label = "album off: no album, no trip",
         .before = [](SheetRig&, ImportSheetLogic& l) { l.setMakeProject(false); },
         .newCollections = 0, .message = "Imported 3 photos", .enqueued = false},
        {.label = "existing album",
         .before =
             [](SheetRig& r, ImportSheetLogic& l) {
                 // Made after the sheet was opened, so the sheet has to accept an album that was
                 // not there when it appeared.
                 const auto album = r.model->catalog().createCollection("Coast", {}, std::string("Warm light"));
                 l.setExistingAlbum(QString::fromStdString(album->id.text()));
             },
         .newCollections = 1, .albumName = "Coast", .message = "Imported 3 photos"},
        {.label = "deleted album: a new one",
         .before =
             [](SheetRig&, ImportSheetLogic& l) {
                 // A random id matches no collection, which is the state after the chosen album
                 // was deleted. The import then makes a new album from the typed name, trimmed
                 // from "  Lisbon  " to "Lisbon".
                 l.setExistingAlbum(QString::fromStdString(Uuid::random().text()));
                 l.editName("  Lisbon  ");
             },
         .albumName = "Lisbon", .message = "Imported 3 photos"},
        {.label = "same day as an earlier import: the next free name",
         .before = [](SheetRig& r, ImportSheetLogic&) { r.model->catalog().createCollection("3\u20135 Mar 2025", {}, std::string()); },
         .newCollections = 2, .albumName = "3\u20135 Mar 2025 (2)", .message = "Imported 3 photos"},
        {.label = "a name of spaces: today's date",
         .before = [](SheetRig&, ImportSheetLogic& l) { l.editName("   "); },
         .albumName = "9 Apr 2026", .message = "Imported 3 photos"},
        {.label = "failing flush keeps the album, no trip", .damagedDatabase = true,
         .albumName = "3\u20135 Mar 2025", .message = "Imported 3 photos", .enqueued = false},
        {.label = "all failing", .good = 0, .bad = 2, .photos = 0, .newCollections = 0,
         .message = "2 couldn't be imported: ", .enqueued = false},
        {.label = "partial failure keeps both facts", .bad = 2, .albumName = "3\u20135 Mar 2025",
         .message = "Imported 3 photos \u00B7 2 couldn't be imported: "},
        {.label = "Import pressed twice in one turn", .pressTwice = true, .albumName = "3\u20135 Mar 2025",
         .message = "Imported 3 photos"},
    };
    for (const Flow& flow : flows) {
        SCOPED_TRACE(flow.label);
        SheetRig rig({.damagedDatabase = flow.damagedDatabase});
        // Three good files fall on 3, 4 and 5 March, which gives the suggestion "3–5 Mar 2025".
        for (int i = 0; i < flow.good; ++i) rig.addPhoto("IMG_000" + std::to_string(i) + ".JPG", localNoon(2025, 3, 3 + i));
        // Plain text under a photo's extension, so the scan lists the files and the import fails
        // on them. Their date lies inside the good files' range and leaves the suggested name
        // unchanged.
        for (int i = 0; i < flow.bad; ++i) rig.addText("BAD_000" + std::to_string(i) + ".JPG", localNoon(2025, 3, 4));
        auto logic = rig.open();
        ASSERT_TRUE(logic);
        // The library may already hold photos and collections, so the checks below work with
        // differences.
        const std::size_t photosBefore = rig.model->catalog().photos().size();
        const std::size_t collectionsBefore = rig.model->catalog().collections().size();
        if (flow.before) flow.before(rig, *logic);
        const std::size_t collectionsReady = rig.model->catalog().collections().size();
        // A first press with no event processed before the helper presses again. The second must
        // do nothing: the later checks want 3 photos, one album and one trip.
        if (flow.pressTwice) logic->startImport();
        ASSERT_TRUE(rig.importAndWait(*logic));

        const Catalog& catalog = rig.model->catalog();
        EXPECT_EQ(catalog.photos().size() - photosBefore, static_cast<std::size_t>(flow.photos));
        EXPECT_EQ(catalog.collections().size() - collectionsBefore, static_cast<std::size_t>(flow.newCollections));
        (void)collectionsReady;
        ASSERT_TRUE(rig.model->message());
        // rfind with position 0 is a starts-with test. The expected text is just a prefix, because
        // failures are followed by details of the files.
        EXPECT_EQ(rig.model->message()->rfind(flow.message, 0), 0u) << *rig.model->message();
        if (flow.bad > 0) {
            EXPECT_NE(rig.model->message()->find(" isn't a photo Quorvel can read."), std::string::npos);
        }
        // Every failed file, and a save that failed, stay listed on the open sheet until the
        // user is done with it.
        if (flow.bad > 0 || flow.damagedDatabase) {
            EXPECT_EQ(logic->mainArea(), "report");
            // One line for each failed file and one more for a failed save: 2 in the partial
            // failure, 1 with the damaged database.
            EXPECT_EQ(logic->report().size(), flow.bad + (flow.damagedDatabase ? 1 : 0));
            for (const QString& line : logic->report())
                EXPECT_TRUE(line.startsWith("BAD_000") || line.startsWith("The library couldn't be saved")) << line.toStdString();
            EXPECT_TRUE(rig.model->importSource()) << "the sheet stays";
            // The files that did not get in: 3 + 2 − 3 = 2 in the partial failure. With the
            // damaged database it is 3 + 0 − 3 = 0, since the photos were imported and just the
            // save failed, so the title has no second half.
            const int left = flow.good + flow.bad - flow.photos;
            EXPECT_EQ(logic->reportTitle().toStdString(),
                      importedPhotosMessage(flow.photos) +
                          (left > 0 ? " \u00B7 " + std::to_string(left) + " couldn't be imported" : std::string()));
            EXPECT_FALSE(logic->importEnabled());
            bool dismissed = false;
            QObject::connect(logic.get(), &ImportSheetLogic::dismissRequested, [&] { dismissed = true; });
            // Closing the report is what ends the sheet in these flows. It requests the dismissal
            // and clears the import source, which the check after this block relies on.
            logic->closeReport();
            EXPECT_TRUE(dismissed);
        } else {
            EXPECT_TRUE(logic->report().isEmpty());
        }
        // Holds for both ways out: a clean import clears the source by itself, one with a report
        // does so in closeReport.
        EXPECT_FALSE(rig.model->importSource()) << "the sheet closed";

        std::vector<Uuid> imported;
        for (const CatalogPhoto& photo : catalog.photos()) {
            // Picks out the files added above by name, so photos already in the library are not
            // counted.
            if (photo.filename.rfind("IMG_000", 0) == 0) {
                imported.push_back(photo.id);
                // The import stores the unedited recipe even with automatic looks on. The looks
                // are left to the queued trip.
                EXPECT_EQ(photo.recipe, uneditedLookRecipe()) << "automatic looks start natural";
            }
        }
        EXPECT_EQ(imported.size(), static_cast<std::size_t>(flow.photos)) << "each file once";
        if (flow.albumName.empty()) {
            // Without an album to show, the library must not be switched to a collection.
            EXPECT_NE(rig.model->source().kind(), LibrarySource::Kind::collection);
        } else {
            ASSERT_EQ(rig.model->source().kind(), LibrarySource::Kind::collection);
            const auto& all = catalog.collections();
            const auto album = std::find_if(all.begin(), all.end(), [&](const PhotoCollection& c) {
                return c.id == rig.model->source().id();
            });
            ASSERT_NE(album, all.end());
            EXPECT_EQ(album->name, flow.albumName);
            EXPECT_EQ(album->photoIDs.size(), static_cast<std::size_t>(flow.albumPhotos));
            if (flow.enqueued) {
                ASSERT_EQ(rig.enqueued.size(), 1u);
                // The trip takes its photos and details from the finished album, so it covers
                // exactly what was imported and has the album's id.
                EXPECT_EQ(rig.enqueued[0].ids, album->photoIDs);
                EXPECT_EQ(rig.enqueued[0].trip.id, album->id);
                EXPECT_EQ(rig.enqueued[0].trip.name, album->name);
                // The album's description is optional and the trip's is not, so a missing one
                // arrives as an empty string.
                EXPECT_EQ(rig.enqueued[0].trip.description, album->tripDescription.value_or(""));
                EXPECT_EQ(rig.enqueued[0].trip.createdAt, album->createdAt);
            }
        }
        // Two different reasons lead here: no album was made, or the album exists but saving the
        // library failed. In the second the album is kept and just the trip is withheld.
        if (!flow.enqueued) {
            EXPECT_TRUE(rig.enqueued.empty());
        }
    }
}

TEST(ImportSheetLogic, StopAfterTwoOfSixStartsNothingMore) {
    // Four files run at a time: when the second finishes, the first five have started and
    // three of them are held; Stop then keeps the sixth from starting.
    SheetRig rig;
    for (int i = 0; i < 6; ++i) {
        const std::string name = "IMG_000" + std::to_string(i) + ".JPG";
        rig.addPhoto(name, localNoon(2025, 3, 3));
        // The first two files run through freely. The other four wait at a gate, so the done count
        // rests at 2 while the handler below acts.
        if (i >= 2) rig.hold(name);
    }
    auto logic = rig.open();
    bool dismissed = false;
    QObject::connect(logic.get(), &ImportSheetLogic::dismissRequested, [&] { dismissed = true; });
    ImportSessionObject* session = logic->sessionObject();
    QObject::connect(session, &ImportSessionObject::changed, [&] {
        // The signal can arrive again with the count still at 2. The check for cancelled keeps the
        // handler to a single run.
        if (session->done() == 2 && !logic->session()->cancelled()) {
            EXPECT_TRUE(logic->importing());
            EXPECT_FALSE(logic->cancelEnabled());
            // Cancel comes first to show that it has no effect during an import. The stop that
            // counts is the session's, on the next line.
            logic->cancel();
            session->stop();
        }
    });
    logic->startImport();
    ASSERT_TRUE(QTest::qWaitFor([&] { return logic->session()->cancelled(); }, 10000));
    EXPECT_FALSE(dismissed) << "Cancel does nothing while importing";
    // Stop does not abort files already under way. They are still waiting at their gates, and the
    // import cannot finish until those open.
    rig.openAllGates();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dismissed; }, 10000));
    const Catalog& catalog = rig.model->catalog();
    const auto& collections = catalog.collections();
    ASSERT_EQ(collections.size(), 1u);
    // Stopping does not undo anything: the album is still made and holds every photo that reached
    // the library.
    EXPECT_EQ(collections[0].photoIDs.size(), catalog.photos().size()) << "the photos so far are in the album";
    // A lower bound, because the count also depends on how many of the held files still get in
    // after the stop.
    EXPECT_GE(catalog.photos().size(), 2u);
    for (const CatalogPhoto& photo : catalog.photos()) EXPECT_NE(photo.filename, "IMG_0005.JPG") << "never started";
    EXPECT_FALSE(rig.model->importSource());
}

// An import has to outlive its sheet. The first sheet is destroyed halfway through, yet its
// photos, album and trip must all arrive, and its ending must not close the sheet that replaced
// it.
TEST(ImportSheetLogic, NewSourceMidImportKeepsBothSheets) {
    SheetRig rig;
    rig.addPhoto("IMG_0001.JPG", localNoon(2025, 3, 3));
    rig.addPhoto("IMG_0002.JPG", localNoon(2025, 3, 3));
    // Keeps the second file waiting, so the import is certain to be half done when the source
    // changes.
    auto held = rig.hold("IMG_0002.JPG");
    auto first = rig.open();
    bool firstDismissed = false;
    QObject::connect(first.get(), &ImportSheetLogic::dismissRequested, [&] { firstDismissed = true; });
    first->startImport();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->session()->done() == 1; }, 10000));
    // The window replaces the sheet: a new source, a new sheet; the first one goes.
    TempFolder other;
    rig.model->setImportSource(ImportSource::files({other.path()}));
    auto second = rig.openForCurrentSource();
    // Remembered so that the check at the end can tell the newer source from any other.
    const std::string secondID = rig.model->importSource()->id();
    // The sheet goes before the gate opens, so the rest of the import surely runs without it.
    first.reset();
    held->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.model->catalog().collections().size() == 1; }, 10000));
    // The album can appear before the last steps of the import have run. The extra turns of the
    // event loop give a wrongly cleared source or a late dismissal time to show up.
    QTest::qWait(20);
    EXPECT_EQ(rig.model->catalog().photos().size(), 2u);
    EXPECT_EQ(rig.model->catalog().collections()[0].photoIDs.size(), 2u);
    EXPECT_EQ(rig.enqueued.size(), 1u);
    ASSERT_TRUE(rig.model->importSource()) << "the newer sheet stays";
    // The finishing import may clear the source it was started for, but not a later one.
    EXPECT_EQ(rig.model->importSource()->id(), secondID);
    EXPECT_FALSE(firstDismissed);
}

TEST(ImportSheetLogic, TheSuggestedNameFollowsTheCaptureDatesNotTheCopyDay) {
    // Files copied to disk today (the file dates), taken in 2022 and 2023 (the EXIF dates).
    SheetRig rig;
    // Builds a small JPEG whose EXIF block carries the given capture time.
    auto taken = [](const char* when) {
        JpegOptions options(64, 48, 90);
        options.exif = ExifFields{};
        options.exif->dateTimeOriginal = when;
        return makeJpeg(options);
    };
    rig.addPhoto("IMG_0001.JPG", localNoon(2026, 4, 9), taken("2022:05:01 10:00:00"));
    rig.addPhoto("IMG_0002.JPG", localNoon(2026, 4, 9), taken("2023:08:02 10:00:00"));
    // Has no capture date of its own, so the file date of 9 April 2026 stands in and becomes the
    // end of the suggested range.
    rig.addPhoto("IMG_0003.JPG", localNoon(2026, 4, 9));
    auto logic = rig.open();
    ASSERT_TRUE(logic);
    // Capture dates are read separately from the listing of files. Until that is done, the name
    // and the day groups may still rest on the file dates.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !logic->session()->isReadingDates(); }, 10000));
    EXPECT_EQ(logic->projectName().toStdString(), "1 May 2022 \u2013 9 Apr 2026");
    // One day for each photo: 1 May 2022, 2 August 2023 and 9 April 2026. Going by file dates
    // alone there would be a single group.
    ASSERT_EQ(logic->session()->dayGroups().size(), 3u);
    logic->session()->toggle(logic->session()->candidates().back().id, false);  // the one without a capture date
    // With the third photo unticked the range ends at the later of the two capture dates.
    EXPECT_EQ(logic->projectName().toStdString(), "1 May 2022 \u2013 2 Aug 2023");
}

TEST(ImportSheetLogic, EjectWhenDoneEjectsTheCardThroughTheWatchersEjector) {
    for (const bool eject : {true, false}) {
        SCOPED_TRACE(eject ? "eject on" : "eject off");
        // Shared with the rig, so the test can still ask it what was ejected after the import. It
        // is new on each pass, which keeps the first pass's eject out of the second.
        auto ejector = std::make_shared<FakeVolumeEjector>();
        SheetRig rig({.ejector = ejector});
        rig.addPhoto("DCIM/100CARD/IMG_0001.JPG", localNoon(2025, 3, 3));
        // The rig's temporary folder plays the card's mount point, so its path is the one the
        // ejector should receive.
        rig.model->setImportSource(ImportSource::card(CardVolume{rig.folder(), "CARD", true}));
        auto logic = rig.openForCurrentSource();
        ASSERT_TRUE(logic);
        ASSERT_EQ(logic->session()->selectedCount(), 1);
        // Set explicitly in both passes, so the test does not depend on the default.
        logic->session()->setEjectWhenDone(eject);
        ASSERT_TRUE(rig.importAndWait(*logic));
        EXPECT_EQ(rig.model->catalog().photos().size(), 1u);
        // Comparing the whole list also rules out a second eject of the same card, and with the
        // option off it requires that the ejector was not called.
        EXPECT_EQ(ejector->ejected(), eject ? std::vector<std::filesystem::path>{rig.folder()}
                                            : std::vector<std::filesystem::path>{});
    }
}

// There is no value to compare: the test passes if results arriving after the sheet is gone cause
// no crash.
TEST(ImportSheetLogic, SheetClosedDuringScanIgnoresTheScan) {
    SheetRig rig;
    // Several files give the scan some work, so it is likely to be still running when the sheet is
    // destroyed a moment later.
    for (int i = 0; i < 20; ++i) rig.addPhoto("IMG_" + std::to_string(1000 + i) + ".JPG");
    rig.model->setImportSource(ImportSource::files({rig.folder()}));
    auto logic = std::make_unique<ImportSheetLogic>();
    logic->setModel(rig.model.get());
    logic->appeared();
    // Destroyed right after appearing, without letting the event loop run in between.
    logic.reset();
    // Runs the event loop long enough for late scan results to be delivered while no sheet exists.
    QTest::qWait(200);
    SUCCEED();
}

}  // namespace
}  // namespace quorvel::testing

int main(int argc, char** argv) {
    // Comes first, before the application object and any model exist, so that paths derived from
    // the home directory point to the temporary one and the tests stay out of the user's own
    // files.
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    // The program's text locale and Qt's default locale are separate settings, and both are fixed.
    // The expected names, such as "3–7 Mar 2025", depend on British date order and month names and
    // would otherwise vary with the machine.
    quorvel::setTextLocale("en_GB");
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
