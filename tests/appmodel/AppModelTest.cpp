// AppModel: construction, launch, the subscriptions, the recipe-change rule, the handoff
// write-back, the workspace rule and the saved tool order, on a real catalog in a temporary
// library, the real preset store and device watcher, and recording fakes of the rest.
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "AppModelFakes.hpp"
#include "catalog/Catalog.hpp"
#include "model/PresetStore.hpp"
#include "support/TemporaryHome.hpp"

namespace quorvel::testing {

namespace {

namespace fs = std::filesystem;

// The default library lives in the Pictures folder of this temporary home.
const TemporaryHome& home = temporaryHome();

// Every file below `root` with its bytes.
std::map<std::string, std::string> tree(const fs::path& root) {
    // Keys are paths relative to the root, and a folder gets an entry with empty bytes. Comparing
    // two of these maps therefore notices a new or missing empty folder as well as a changed file.
    std::map<std::string, std::string> files;
    // The recursive iterator throws when its folder does not exist, so a missing root is answered
    // here with an empty map.
    if (!fs::exists(root)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string bytes;
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        files[fs::relative(entry.path(), root).string()] = bytes;
    }
    return files;
}

// Adds photos captured on successive days from 3 March 2025, so the returned ids are in ascending
// capture order: with a count of 3 they fall on the 3rd, 4th and 5th. Each call starts again at
// the same day and name, so photos from two calls share dates and differ by id.
std::vector<Uuid> addPhotos(Catalog& catalog, int count, bool handoff = false) {
    std::vector<CatalogPhoto> photos;
    for (int i = 0; i < count; ++i) {
        CatalogPhoto p = TestCatalog::photo("IMG_" + std::to_string(i) + ".dng", day(2025, 3, 3 + i));
        p.captureDate = day(2025, 3, 3 + i);
        // A photo that carries this date counts as linked to the handoff. Without it the model
        // schedules no write-back for the photo, which handoffWriteBackWaitsForQuiet checks for
        // both kinds.
        if (handoff) p.handoffModifiedAt = 1.0e12;
        photos.push_back(p);
    }
    catalog.addPhotos(photos, Uuid::random(), false);
    std::vector<Uuid> ids;
    for (const auto& p : photos) ids.push_back(p.id);
    return ids;
}

}  // namespace

// QtTest finds the private slots through the meta-object and runs each one as a test, so a new
// test only has to be declared among them. Each slot builds its own ModelHarness, and the table
// tests build one per row, so no state passes from one case to the next. Where a test needs a
// second run of the app, it resets the model and calls make() again on the same harness, which
// keeps the stored defaults and the library folder.
class AppModelTest : public QObject {
    Q_OBJECT

private slots:
    void constructionTouchesNoFileAndStartsNothing() {
        struct Case {
            const char* label;
            std::function<void(UserDefaults&)> set;
            bool caching;
        };
        // The key switches caching off, so an absent value and a stored false both leave it on,
        // and just the stored true expects false.
        const std::vector<Case> cases = {
            {"noPreviewCache absent", {}, true},
            {"noPreviewCache false", [](UserDefaults& d) { d.setBool("noPreviewCache", false); }, true},
            {"noPreviewCache true", [](UserDefaults& d) { d.setBool("noPreviewCache", true); }, false},
        };
        for (const auto& c : cases) {
            ModelHarness h;
            h.useLibraryFolder();
            fs::create_directories(h.libraryFolder());
            if (c.set) c.set(h.defaults);
            // Taken after the row has stored its own key, so a difference later can come only from
            // building the model.
            const auto storedBefore = h.defaults.storedValues();
            AppModel& model = h.make();
            QSignalSpy changed(&model, &AppModel::changed);
            // Runs whatever the constructor may have queued, so that delayed work would show in
            // the checks below as well as immediate work.
            h.executor.drain();
            // The folder made above is the one entry allowed. A database, lock file or subfolder
            // created by the constructor would add a key and fail the comparison.
            QVERIFY2(tree(h.library.path()) == (std::map<std::string, std::string>{{"Library", ""}}), c.label);
            QVERIFY2(h.renderCaching == c.caching, c.label);
            QVERIFY2(h.log.empty(), c.label);
            QVERIFY2(h.defaults.storedValues() == storedBefore, c.label);
            QVERIFY2(model.catalog().loadState() == CatalogLoadState::notAttempted, c.label);
            QVERIFY2(!model.activeID() && changed.count() == 0, c.label);
        }
    }

    void launchWithLibraryPathLoadsItAndStartsNoService() {
        ModelHarness h;
        h.useLibraryFolder();
        std::vector<Uuid> ids;
        {
            // A library with three photos on disk, written by an earlier run.
            AppModel& first = h.make();
            // The library has to be loaded before photos are added to it, even when it is still
            // empty.
            first.launch();
            ids = addPhotos(first.catalog(), 3);
            QVERIFY(first.catalog().flush());
            // Ends the first run before the second opens the same folder, since loading takes the
            // library's lock. The log and the hook's runs are emptied too, so the checks below
            // count the second launch alone.
            h.model.reset();
            h.log.clear();
            h.benchmarkRuns.clear();
        }
        AppModel& model = h.make();
        model.launch();
        QCOMPARE(model.catalog().photos().size(), std::size_t(3));
        // With a library path stored in the defaults, neither "watcher" nor "link" may appear:
        // launch loads the library and goes straight on to the benchmark hook.
        QCOMPARE(h.log, EventLog{"benchmark"});
        // The hook runs last: the active photo, the first by capture date, is chosen already.
        QCOMPARE(model.activeID(), std::optional<Uuid>(ids[0]));
        QCOMPARE(h.benchmarkRuns, std::vector<std::optional<Uuid>>{ids[0]});
        QCOMPARE(model.sidebarSummary()->counts().at(LibrarySource::all()), 3);

        // The window shows again: nothing is loaded again and the active photo stays.
        model.setActiveID(ids[2]);
        // The added photo has the same capture day as the first, and the active photo is now the
        // third. If launch chose an active photo again by capture date, it would land on another
        // id and the check below would fail.
        addPhotos(model.catalog(), 1);
        model.launch();
        QCOMPARE(model.catalog().photos().size(), std::size_t(4));
        QCOMPARE(model.activeID(), std::optional<Uuid>(ids[2]));
        QCOMPARE(h.log, (EventLog{"benchmark", "benchmark"}));
    }

    void launchWithoutLibraryPathStartsTheWatcherThenTheLink() {
        ModelHarness h;
        // "libraryPath" stored as empty text counts as unset.
        h.defaults.setString("libraryPath", "");
        AppModel& model = h.make();
        // Without a usable path the library goes to the default place under the temporary home, so
        // the test does not reach the real user's pictures.
        QVERIFY(model.catalog().libraryURL().string().starts_with(home.home.path().string()));
        model.launch();
        // The order matters as much as the entries: the watcher comes first, then the link, and
        // the hook last.
        QCOMPARE(h.log, (EventLog{"watcher", "link", "benchmark"}));
        QVERIFY(!model.activeID());
        QCOMPARE(h.benchmarkRuns, std::vector<std::optional<Uuid>>{std::nullopt});
        model.launch();  // the watcher starts once; the link server decides for itself
        QCOMPARE(h.log, (EventLog{"watcher", "link", "benchmark", "link", "benchmark"}));
        // The temporary home is shared by the whole program and outlives this test, so the library
        // made in it is removed before another test can find it.
        fs::remove_all(model.catalog().libraryURL());
    }

    void damagedLibraryIsReportedOnceAndNothingIsWritten() {
        ModelHarness h;
        h.useLibraryFolder();
        fs::create_directories(h.libraryFolder());
        // The stream is a temporary that closes at the end of this statement, so the bytes are on
        // disk before the tree is read below.
        std::ofstream(h.libraryFolder() / "Catalog.sqlite", std::ios::binary) << "not a database, just damage";
        AppModel& model = h.make();
        // Read between construction and launch, so the comparison at the end covers exactly what
        // the two launches do to the folder.
        const auto before = tree(h.library.path());
        QSignalSpy changed(&model, &AppModel::changed);
        model.launch();
        QVERIFY(model.catalog().loadFailed());
        QVERIFY(model.catalog().errorMessage());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(h.log, EventLog{"benchmark"});  // steps 2 to 6 still ran
        QVERIFY(!model.activeID());
        model.launch();
        // Neither the second launch nor five more seconds of the executor's time may bring another
        // notice, so a retry left on a timer would be caught as well.
        h.executor.advance(5.0);
        QCOMPARE(changed.count(), 1);
        auto after = tree(h.library.path());
        // The load lays out the library's folders and takes its lock before it reads the
        // database; no file is written.
        after.erase("Library/Catalog.lock");
        after.erase("Library/Originals");
        after.erase("Library/Thumbnails");
        // Both maps still hold Catalog.sqlite with its bytes, so equality also shows that the
        // damaged database was neither replaced nor repaired in place.
        QVERIFY(after == before);
    }

    void forwardedServicesAnnounceEachChangeOnce() {
        struct Case {
            const char* label;
            std::function<void(ModelHarness&, AppModel&)> change;
        };
        // The catalog is empty in these rows, so this id belongs to no photo. A change of the
        // missing set is announced all the same.
        const Uuid id = Uuid::random();
        const std::vector<Case> cases = {
            {"link server state", [](ModelHarness& h, AppModel&) { h.syncServer->didChange.send(); }},
            {"catalog structure", [](ModelHarness&, AppModel& m) { addPhotos(m.catalog(), 1); }},
            {"catalog error message", [](ModelHarness&, AppModel& m) { m.catalog().setErrorMessage("broken"); }},
            {"catalog missing originals", [id](ModelHarness&, AppModel& m) { m.catalog().setMissingIDs({id}); }},
            {"device cards", [](ModelHarness&, AppModel& m) { m.devices().cardsChanged.send(); }},
            {"device cameras", [](ModelHarness&, AppModel& m) { m.devices().camerasChanged.send(); }},
            {"camera access denied", [](ModelHarness&, AppModel& m) { m.devices().cameraAccessDeniedChanged.send(); }},
            {"presets", [](ModelHarness&, AppModel& m) { m.presets().add("Warm", uneditedLookRecipe()); }},
            {"smart import progress", [](ModelHarness& h, AppModel&) { h.smartImport->setProgress("Analyzing 1 of 2"); }},
        };
        for (const auto& c : cases) {
            ModelHarness h;
            h.useLibraryFolder();
            AppModel& model = h.make();
            model.launch();
            // Lets work queued by launch finish before the spy is attached, or its notices would
            // be counted with the one under test.
            h.executor.drain();
            QSignalSpy changed(&model, &AppModel::changed);
            c.change(h, model);
            // The count must be exactly one: a change forwarded by two routes fails here just like
            // a change that is not forwarded.
            QVERIFY2(changed.count() == 1, c.label);
        }

        // The structural change rebuilds the sidebar before the model announces it.
        ModelHarness h;
        h.useLibraryFolder();
        AppModel& model = h.make();
        model.launch();
        // No real count is negative, so if the notice never came the check would fail on -1. The
        // slot reads the sidebar while the notice is being delivered; reading it after addPhotos
        // returned would not prove the order.
        int countSeen = -1;
        QObject::connect(&model, &AppModel::changed,
                         [&] { countSeen = model.sidebarSummary()->counts().at(LibrarySource::all()); });
        addPhotos(model.catalog(), 2);
        QCOMPARE(countSeen, 2);
    }

    void publishedPropertiesAnnounceEveryAssignmentAfterStoring() {
        ModelHarness h;
        AppModel& model = h.make();
        QSignalSpy changed(&model, &AppModel::changed);
        std::vector<Workspace> seen;
        // Reading the property inside the slot shows that the new value is stored before the
        // notice goes out. The second, equal assignment must add an entry too, because the setter
        // does not compare.
        QObject::connect(&model, &AppModel::changed, [&] { seen.push_back(model.workspace()); });
        model.setWorkspace(Workspace::edit);
        model.setWorkspace(Workspace::edit);
        QCOMPARE(seen, (std::vector<Workspace>{Workspace::edit, Workspace::edit}));
        model.setShowExport(false);
        model.setMessage(std::nullopt);
        // Two workspace assignments, one of showExport and one of the message make four notices.
        QCOMPARE(changed.count(), 4);
        // Ids cross as upper-case text.
        const Uuid id = *Uuid::parse("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
        model.setActiveID(id);
        QCOMPARE(model.property("activeID").toString(), QString("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"));
        QCOMPARE(model.property("workspace").value<Workspace>(), Workspace::edit);
    }

    void recipeChangeRepublishesOnlyWhatDependsOnIt() {
        struct Case {
            const char* label;
            bool changeActivePhoto;
            bool smartCollectionSource;
            LibrarySource source;
            LibraryFilter filter;
            int expected;
        };
        LibraryFilter textA;
        textA.text = "a";
        LibraryFilter uneditedOnly;
        uneditedOnly.uneditedOnly = true;
        // The rows after the first change one condition each, so a failing label names the rule
        // that broke. In the last row the collection's own filter has both text and the unedited
        // switch set, yet no notice is expected, because the rule looks at the model's filter and
        // source.
        const std::vector<Case> cases = {
            {"not active, source all, empty filter", false, false, LibrarySource::all(), {}, 0},
            {"the active photo", true, false, LibrarySource::all(), {}, 1},
            {"filter text \"a\"", false, false, LibrarySource::all(), textA, 1},
            {"unedited only", false, false, LibrarySource::all(), uneditedOnly, 1},
            {"source edited", false, false, LibrarySource::edited(), {}, 1},
            {"smart collection reading recipes, empty model filter", false, true, {}, {}, 0},
        };
        for (const auto& c : cases) {
            ModelHarness h;
            h.useLibraryFolder();
            AppModel& model = h.make();
            model.launch();
            const auto ids = addPhotos(model.catalog(), 2);
            LibraryFilter smartFilter;
            smartFilter.text = "x";
            smartFilter.uneditedOnly = true;
            const auto smart = model.catalog().createSmartCollection("Unedited", smartFilter);
            QVERIFY(smart);
            // The recipe written below is that of the first photo, so this choice decides whether
            // the change hits the active photo or another one.
            model.setActiveID(c.changeActivePhoto ? ids[0] : ids[1]);
            model.setSource(c.smartCollectionSource ? LibrarySource::smartCollection(smart->id) : c.source);
            model.setFilter(c.filter);
            // Attached after the setters, since each of them announces its own assignment.
            QSignalSpy changed(&model, &AppModel::changed);
            model.catalog().setRecipes({{ids[0], TestCatalog::editedRecipe()}});
            QVERIFY2(changed.count() == c.expected, c.label);
            // The sidebar follows every recipe change.
            QVERIFY2(model.sidebarSummary()->editedCount() == 1, c.label);
        }
    }

    // The write-back waits for 0.6 seconds without a further edit of the photo. Edits at 0 and 0.2
    // seconds give one write at 0.8, not one at 0.6 and another at 0.8.
    void handoffWriteBackWaitsForQuiet() {
        ModelHarness h;
        h.useLibraryFolder();
        AppModel& model = h.make();
        model.launch();
        const auto ids = addPhotos(model.catalog(), 2, /*handoff=*/true);
        const double start = h.executor.now();
        model.catalog().setRecipes({{ids[0], TestCatalog::editedRecipe(0.5)}});
        h.executor.advance(0.2);
        model.catalog().setRecipes({{ids[0], TestCatalog::editedRecipe(1.0)}});
        // This is 0.79 seconds after the start. The first edit alone would have been written at
        // 0.6, so an empty list shows that the second edit restarted the wait.
        h.executor.advance(0.59);
        QVERIFY(h.handoffWrites.empty());
        QCOMPARE(model.pendingHandoffWrites(), std::size_t(1));
        h.executor.advance(0.01);
        QCOMPARE(h.handoffWrites.size(), std::size_t(1));
        QCOMPARE(h.handoffWrites[0].first, ids[0]);
        // QCOMPARE compares doubles with a small relative tolerance, so the rounding in 0.2 + 0.59
        // + 0.01 does not matter here.
        QCOMPARE(h.handoffWrites[0].second, start + 0.8);
        QCOMPARE(model.pendingHandoffWrites(), std::size_t(0));
        h.executor.advance(5.0);
        QCOMPARE(h.handoffWrites.size(), std::size_t(1));

        // A photo not linked to the handoff is never written back.
        const auto plain = addPhotos(model.catalog(), 1);
        model.catalog().setRecipes({{plain[0], TestCatalog::editedRecipe()}});
        h.executor.advance(1.0);
        QCOMPARE(h.handoffWrites.size(), std::size_t(1));

        // The model ends with a write-back pending: it is dropped.
        model.catalog().setRecipes({{ids[1], TestCatalog::editedRecipe()}});
        QCOMPARE(model.pendingHandoffWrites(), std::size_t(1));
        h.model.reset();
        // The executor belongs to the harness and outlives the model, so a timer left behind would
        // fire during this advance and add a second write.
        h.executor.advance(5.0);
        QCOMPARE(h.handoffWrites.size(), std::size_t(1));
    }

    void leavingTheEditorPurgesTheRenderCaches() {
        struct Case {
            const char* label;
            Workspace from;
            Workspace to;
            int purges;
        };
        // A purge needs a real departure from the editor. Assigning edit again, or entering it,
        // keeps the caches.
        const std::vector<Case> cases = {
            {"edit to library", Workspace::edit, Workspace::library, 1},
            {"library to library", Workspace::library, Workspace::library, 0},
            {"edit to edit", Workspace::edit, Workspace::edit, 0},
            {"library to edit", Workspace::library, Workspace::edit, 0},
        };
        for (const auto& c : cases) {
            ModelHarness h;
            AppModel& model = h.make();
            model.setWorkspace(c.from);
            // Cleared after reaching the starting workspace, so just the one assignment below is
            // measured.
            h.purges = 0;
            model.setWorkspace(c.to);
            QVERIFY2(h.purges == c.purges, c.label);
        }
    }

    void aPhotoChangedByTheLinkIsEnqueuedAlone() {
        ModelHarness h;
        AppModel& model = h.make();
        const Uuid id = Uuid::random();
        h.syncServer->receivePhoto(id);
        // The outer list holds requests and the inner one the ids of a request, so this expects a
        // single request for a single photo. The random id is in no catalog and the model has not
        // been launched, and the request is still made.
        QCOMPARE(h.thumbnailRequests, std::vector<std::vector<Uuid>>{{id}});
        // Once the model has gone, the callback does nothing.
        PhoneLinkServer::PhotoChanged callback = model.iPhoneSync().photoChanged();
        h.model.reset();
        callback(id);
        QCOMPARE(h.thumbnailRequests.size(), std::size_t(1));
    }

    void toolOrderIsLoadedAndSavedAsGiven() {
        struct Case {
            const char* label;
            DefaultsValue stored;
            EditToolList expected;
        };
        // The expected list has crop moved to the front and the other tools in their default
        // order. The stored "crop", "crop", "HSL" leads to it: the second crop is dropped, "HSL"
        // matches no tool, and the tools not named are appended.
        EditToolList crop{EditTool::crop};
        for (EditTool t : allEditTools())
            if (t != EditTool::crop) crop.push_back(t);
        const EditToolList all(allEditTools().begin(), allEditTools().end());
        const std::vector<Case> cases = {
            {"a string, not a list", std::string("crop"), all},
            {"a number", std::int64_t(3), all},
            {"crop first", std::vector<std::string>{"crop", "crop", "HSL"}, crop},
        };
        for (const auto& c : cases) {
            ModelHarness h;
            // Each value is stored with the setter of its own type, so the first two rows really
            // give the model a value of the wrong kind instead of a converted list.
            std::visit([&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::string>) h.defaults.setString("editTools.order", v);
                else if constexpr (std::is_same_v<T, std::int64_t>) h.defaults.setInt("editTools.order", v);
                else if constexpr (std::is_same_v<T, std::vector<std::string>>) h.defaults.setStringList("editTools.order", v);
            }, c.stored);
            const auto before = h.defaults.storedValues();
            AppModel& model = h.make();
            QVERIFY2(model.toolOrder() == c.expected, c.label);
            QVERIFY2(h.defaults.storedValues() == before, c.label);  // loading writes nothing
        }

        // Assigning publishes and saves the list as given; the next model completes it.
        ModelHarness h;
        AppModel& model = h.make();
        QSignalSpy changed(&model, &AppModel::changed);
        // Filled from inside the notice, so it shows that the list is already saved when the views
        // hear of the change.
        std::optional<std::vector<std::string>> savedAtNotice;
        QObject::connect(&model, &AppModel::changed, [&] { savedAtNotice = h.defaults.getStringList("editTools.order"); });
        model.setToolOrder({EditTool::crop, EditTool::films});
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model.toolOrder(), (EditToolList{EditTool::crop, EditTool::films}));
        QCOMPARE(savedAtNotice, (std::optional<std::vector<std::string>>{{"crop", "films"}}));
        h.model.reset();
        AppModel& next = h.make();
        // The two saved tools keep their places and the other twelve follow in default order,
        // which begins with presets once crop and films are taken.
        QCOMPARE(next.toolOrder().size(), std::size_t(14));
        QCOMPARE(next.toolOrder()[0], EditTool::crop);
        QCOMPARE(next.toolOrder()[1], EditTool::films);
        QCOMPARE(next.toolOrder()[2], EditTool::presets);
    }

    // The queue's count reaches the views as thumbnailsPending, with one notice per change and
    // none once the model is gone; a model without a queue has none pending.
    void thumbnailsPendingFollowsTheQueue() {
        // Stands in for a queue whose count the test can move by hand. Its count changes before
        // the signal is sent, so a slot that calls pending() sees the value it was sent.
        struct CountingThumbnails final : ThumbnailRequests {
            int count = 0;
            Signal<int> changed;
            void enqueue(const std::vector<Uuid>& ids) override {
                count += static_cast<int>(ids.size());
                changed.send(count);
            }
            int pending() const override { return count; }
            Connection observePending(std::function<void(int)> slot) override { return changed.connect(std::move(slot)); }
        };
        ModelHarness h;
        // Borrowed: the model owns the queue made by the factory, and this pointer is good only
        // while that model lives.
        CountingThumbnails* queue = nullptr;
        AppModelEnvironment environment = h.environment();
        environment.makeThumbnails = [&queue](Catalog&, RenderCaches&) {
            auto made = std::make_unique<CountingThumbnails>();
            queue = made.get();
            return made;
        };
        // Built directly because the test needs its own environment. Being declared after the
        // harness, the model is destroyed first, while the fakes it uses still exist.
        auto model = std::make_unique<AppModel>(environment);
        QCOMPARE(model->thumbnailsPending(), 0);
        QSignalSpy pending(model.get(), &AppModel::thumbnailsPendingChanged);
        model->thumbnails().enqueue({Uuid::random(), Uuid::random()});
        // Two ids in one call move the count from 0 to 2 in one step, so they make one notice.
        QCOMPARE(pending.count(), 1);
        QCOMPARE(model->property("thumbnailsPending").toInt(), 2);
        // Plays the queue running empty: the count is set first, then announced, in the order that
        // enqueue uses.
        queue->count = 0;
        queue->changed.send(0);
        QCOMPARE(pending.count(), 2);
        QCOMPARE(model->thumbnailsPending(), 0);

        AppModel& plain = h.make();
        QCOMPARE(plain.thumbnailsPending(), 0);
    }

    // What a killed import leaves in a day folder goes in the background after launch; a
    // copy still being written (a recent temporary file) and the originals stay.
    void launchRemovesStaleImportTemporaries() {
        ModelHarness h;
        h.useLibraryFolder();
        const std::filesystem::path day = h.libraryFolder() / "Originals" / "2025" / "2025-05-31";
        std::filesystem::create_directories(day);
        for (const char* name : {".IMG_0001.JPG.k3x9a0b2.tmp", ".IMG_0002.JPG.aa11bb22.tmp", "IMG_0003.JPG"})
            std::ofstream(day / name) << name;
        // Both temporary files have names of the same form, and only this one is made an hour old.
        // Its removal and the other's survival show that age decides, not the name alone.
        std::filesystem::last_write_time(day / ".IMG_0001.JPG.k3x9a0b2.tmp",
                                         std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
        h.make().launch();
        // The removal runs in the background, so its result is awaited for up to five seconds
        // while events are processed, instead of being checked straight after launch.
        QVERIFY(QTest::qWaitFor([&] { return !std::filesystem::exists(day / ".IMG_0001.JPG.k3x9a0b2.tmp"); }, 5000));
        QVERIFY(std::filesystem::exists(day / ".IMG_0002.JPG.aa11bb22.tmp"));
        QVERIFY(std::filesystem::exists(day / "IMG_0003.JPG"));
    }

    // The records follow the visible order and the catalog's current values: a recipe edit,
    // which keeps the cached ids, shows in the next read; a removed photo is gone.
    void visiblePhotosAreFreshRecordsInVisibleOrder() {
        ModelHarness h;
        const std::vector<Uuid> ids = h.launchWithPhotos(3);
        AppModel& model = *h.model;
        // The helper returns the ids oldest first, so a descending sort gives them in reverse.
        model.setSortAscending(false);
        auto order = [&] {
            std::vector<Uuid> out;
            for (const CatalogPhoto& p : model.visiblePhotos()) out.push_back(p.id);
            return out;
        };
        QCOMPARE(order(), (std::vector<Uuid>{ids[2], ids[1], ids[0]}));

        LookRecipe edited = model.catalog().photo(ids[1])->recipe;
        edited.exposure = 0.75;
        model.catalog().setRecipes({{ids[1], edited}});
        const std::vector<CatalogPhoto> photos = model.visiblePhotos();
        QCOMPARE(photos.size(), std::size_t(3));
        // The edited photo is the middle one of three, so it is at position 1 in either sort
        // direction.
        QCOMPARE(photos[1].recipe.exposure, 0.75);

        model.catalog().removePhotos({ids[0]}, false);
        QCOMPARE(order(), (std::vector<Uuid>{ids[2], ids[1]}));
    }
};

}  // namespace quorvel::testing

// Runs the tests without a GUI application. The moc output is included after it because the class
// with Q_OBJECT is defined in a source file, and the build would otherwise lack its meta-object
// code.
QTEST_GUILESS_MAIN(quorvel::testing::AppModelTest)
#include "AppModelTest.moc"
