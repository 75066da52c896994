// The photo context menu against the real model and catalog on a fixture library with two
// collections, a missing original and none or two user presets: the entries as read at
// opening (titles, shown, enabled) over N = 0, 1, 2 and 3, a running cull, the clipboard and a
// collection source; the submenus' rows; and the actions as one table of start state, choice
// and what changed on which photos, the desktop actions through the shell's services with
// recorders.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "catalog/UneditedRecipe.hpp"
#include "model/PresetStore.hpp"
#include "model/ProfessionalPreset.hpp"
#include "views/library/ContextMenuModel.hpp"
#include "views/library/FakeCullRun.hpp"
#include "views/library/PhotoContextMenuLogic.hpp"
#include "views/library/PhotoDesktopActions.hpp"
#include "views/shell/Clipboard.hpp"
#include "views/shell/DesktopServices.hpp"
#include "views/shell/FileRevealer.hpp"
#include "views/support/ViewHarness.hpp"

namespace quorvel::testing {
namespace {

namespace fs = std::filesystem;
using E = ContextMenuEntry;

// Keeps each call's paths as a list of their own, so a check can tell one request for two files
// from two requests for one file each. Nothing opens on the desktop while the tests run.
struct RecordingRevealer : FileRevealer {
    std::vector<std::vector<fs::path>> calls;
    void reveal(const std::vector<fs::path>& paths) override { calls.push_back(paths); }
};

// Collects the copied texts in order. A check compares the whole list, so a second copy or a stray
// one fails as surely as a wrong text.
struct RecordingClipboard : Clipboard {
    QStringList texts;
    void setText(const QString& text) override { texts << text; }
};

// Runs the event loop on the test's own thread so that work posted back to it can land. The
// condition is tested before the first round, so one that already holds returns at once; otherwise
// up to 500 rounds pass, each sleeping 10 ms, which makes at least 5 seconds before it gives up.
// It never fails a test itself: the caller has to look at the result.
bool waitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    // Asked once more after the loop, so a condition that came true in the last round still
    // counts.
    return done();
}

// Six photos rated 3, 1, 1, 1, 0, 1; photo 5's original is missing. Collections "Trips"
// (0, 1, 2) and "Family" (3). The desktop actions are the shell's services over recorders,
// wired as the program wires them.
struct Library {
    // Members are destroyed in reverse order, so the order here matters: the services go before
    // the model and the two recorders they are built over, and the model goes before the harness
    // and the cull fake that supplied its environment.
    FakeCullRun cull;
    // Photo 4 is the only one rated 0, so a minimum rating of 1 hides it and no other. Photo 0's 3
    // differs from all the rest, which lets a check see that its rating was left alone.
    ViewHarness harness{{.photos = 6,
                         .fields = [](int i, CatalogPhoto& photo) { photo.rating = i == 0 ? 3 : i == 4 ? 0 : 1; },
                         .originalMissing = [](int i) { return i == 5; }}};
    // A pointer, because the model can be built only in the constructor's body, after the cull
    // fake has changed the environment.
    std::unique_ptr<AppModel> model;
    RecordingRevealer revealer;
    RecordingClipboard clipboard;
    std::unique_ptr<DesktopServices> services;
    // Its callbacks capture this Library's address, so a Library has to stay where it was
    // constructed.
    PhotoDesktopActions actions;
    Uuid trips;
    Uuid family;

    explicit Library(int userPresets = 0) {
        AppModelEnvironment environment = harness.environment();
        // Has to come before the environment is moved into the model; afterwards the fake would be
        // installed in a moved-from object.
        cull.install(environment);
        model = std::make_unique<AppModel>(std::move(environment));
        model->launch();
        // The missing original is reported only some time after launch. Waiting here keeps the
        // relink row from reading the menu before photo 5 is known to be missing. It is an EXPECT
        // because a fatal assertion returns from its function, which GoogleTest does not allow in
        // a constructor.
        EXPECT_TRUE(waitFor([&] { return model->catalog().missingIDs().contains(photo(5)); }));
        // Trips is created first and Family second, and the cases rely on that order when they
        // pick collection entry 0 or 1.
        trips = model->catalog().createCollection("Trips", {photo(0), photo(1), photo(2)}, std::nullopt)->id;
        family = model->catalog().createCollection("Family", {photo(3)}, std::nullopt)->id;
        // There are names for two presets only: a count of 3 would add "Cold Sea" twice. The tests
        // use 0 and 2.
        for (int i = 0; i < userPresets; ++i) {
            LookRecipe recipe = uneditedLookRecipe();
            recipe.look = i == 0 ? PhotoLook::kiosk : PhotoLook::mint;
            model->presets().add(i == 0 ? "Warm Street" : "Cold Sea", recipe);
        }
        services = std::make_unique<DesktopServices>(*model, revealer, clipboard);
        // The callback gets an id while the service takes a list of id texts, so the clicked photo
        // travels as a list of one.
        actions.revealOriginal = [this](const Uuid& id) { services->revealPhotos({QString::fromStdString(id.text())}); };
        actions.copyFilmCardLink = [this] { services->copyFilmCardLink(); };
    }
    // Indexes the fixture's list, not the catalog's, so a number keeps meaning the same photo
    // after the catalog gains or loses some. An index outside 0 to 5 throws.
    Uuid photo(int i) { return harness.fixture().photos().at(static_cast<std::size_t>(i)).id; }
    // Looks the photo up anew on each call, so a check sees the state after the action. The photo
    // must still be in the catalog.
    CatalogPhoto record(int i) { return *model->catalog().photo(photo(i)); }
    // The selection, and the active photo (-1: none).
    void select(const std::vector<int>& indices, int active) {
        PhotoIDSet selection;
        for (int i : indices) selection.insert(photo(i));
        model->setSelection(selection);
        // The cast gives both branches a common type; std::nullopt and a bare Uuid have none.
        model->setActiveID(active < 0 ? std::nullopt : std::optional<Uuid>(photo(active)));
    }
    // Keeps the order of the indices, unlike the set built in select(), so comparing the result
    // with a collection's photoIDs checks the order as well as the members.
    std::vector<Uuid> ids(const std::vector<int>& indices) {
        std::vector<Uuid> out;
        for (int i : indices) out.push_back(photo(i));
        return out;
    }
    // Returns null once the collection has been deleted. The pointer is meant for immediate use,
    // before the catalog changes again.
    const PhotoCollection* collection(const Uuid& id) {
        for (const PhotoCollection& c : model->catalog().collections())
            if (c.id == id) return &c;
        return nullptr;
    }
    // The menu of photo `clicked`, opened now.
    std::unique_ptr<PhotoContextMenuLogic> open(int clicked) {
        // The model, the desktop actions and the photo id are set before open(), which reads the
        // state. takeClick() is left out on purpose of the sequence, so the selection stays as the
        // case set it and a case can open the menu on photo 4 while 1 and 2 remain selected.
        auto logic = std::make_unique<PhotoContextMenuLogic>();
        logic->setModel(model.get());
        logic->setDesktopActions(&actions);
        logic->setPhotoID(QString::fromStdString(photo(clicked).text()));
        logic->open();
        return logic;
    }
};

// Builds the menu model straight from the state it reads, without the logic object, and compares
// it with a table. N in the labels is the number of target photos: the visible selected ones, or
// the active photo when nothing is selected.
TEST(ContextMenuModel, EntriesAsReadAtOpening) {
    struct Case {
        std::string label;
        std::vector<int> selected;
        int active;
        int clicked;
        bool hideUnrated = false;  // photo 4 filtered out
        bool cullRunning = false;
        bool clipboard = false;
        bool collectionSource = false;
        // Expected.
        std::string aiCull, paste, reset;
        bool aiCullEnabled, pasteEnabled, syncEnabled;
        // Off by default because just one row expects each of these two entries to show.
        bool relinkShown = false;
        bool removeFromCollectionShown = false;
    };
    // Example of the count: with 1 and 4 selected and unrated photos hidden, photo 4 drops out and
    // N is 1, so the titles are the singular ones and Sync is disabled. With 1 and 2 selected and
    // no filter N is 2, the titles carry the number and Sync is enabled.
    const std::vector<Case> cases = {
        {.label = "nothing selected, an active photo: N 1", .selected = {}, .active = 2, .clicked = 2,
         .aiCull = "AI Cull Photo", .paste = "Paste Settings", .reset = "Reset Edits", .aiCullEnabled = true,
         .pasteEnabled = false, .syncEnabled = false},
        {.label = "nothing selected, no active photo: N 0", .selected = {}, .active = -1, .clicked = 2,
         .aiCull = "AI Cull Photo", .paste = "Paste Settings", .reset = "Reset Edits", .aiCullEnabled = false,
         .pasteEnabled = false, .syncEnabled = false},
        {.label = "two selected", .selected = {1, 2}, .active = 1, .clicked = 4, .aiCull = "AI Cull 2 Selected",
         .paste = "Paste Settings to 2 Photos", .reset = "Reset Edits on 2 Photos", .aiCullEnabled = true,
         .pasteEnabled = false, .syncEnabled = true},
        {.label = "three visible selected, settings copied", .selected = {1, 2, 3}, .active = 3, .clicked = 3,
         .clipboard = true, .aiCull = "AI Cull 3 Selected", .paste = "Paste Settings to 3 Photos",
         .reset = "Reset Edits on 3 Photos", .aiCullEnabled = true, .pasteEnabled = true, .syncEnabled = true},
        {.label = "a hidden selected photo is no target: N 1", .selected = {1, 4}, .active = 1, .clicked = 1,
         .hideUnrated = true, .aiCull = "AI Cull Photo", .paste = "Paste Settings", .reset = "Reset Edits",
         .aiCullEnabled = true, .pasteEnabled = false, .syncEnabled = false},
        {.label = "a cull running", .selected = {1, 2, 3}, .active = 3, .clicked = 3, .cullRunning = true,
         .aiCull = "AI Cull 3 Selected", .paste = "Paste Settings to 3 Photos", .reset = "Reset Edits on 3 Photos",
         .aiCullEnabled = false, .pasteEnabled = false, .syncEnabled = true},
        {.label = "missing original", .selected = {}, .active = 5, .clicked = 5, .aiCull = "AI Cull Photo",
         .paste = "Paste Settings", .reset = "Reset Edits", .aiCullEnabled = true, .pasteEnabled = false,
         .syncEnabled = false, .relinkShown = true},
        {.label = "a collection is the source", .selected = {0, 1}, .active = 0, .clicked = 0,
         .collectionSource = true, .aiCull = "AI Cull 2 Selected", .paste = "Paste Settings to 2 Photos",
         .reset = "Reset Edits on 2 Photos", .aiCullEnabled = true, .pasteEnabled = false, .syncEnabled = true,
         .removeFromCollectionShown = true},
    };
    // One library serves all the rows, since reading the menu changes nothing. This works only
    // because each row sets the source, filter, selection, cull progress and clipboard again,
    // including back to their empty values.
    Library lib;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        lib.model->setSource(c.collectionSource ? LibrarySource::collection(lib.trips) : LibrarySource::all());
        lib.model->setFilter(LibraryFilter{.minimumRating = c.hideUnrated ? 1 : 0});
        lib.select(c.selected, c.active);
        // No cull is started; the model is just told that one is in progress. AI Cull must then be
        // disabled even with three targets, while Sync stays enabled.
        lib.model->setCullProgress(c.cullRunning ? OptionalCullProgress(CullProgress{.total = 3}) : std::nullopt);
        // For the entry it matters only that something has been copied, so an unedited recipe will
        // do.
        lib.model->setClipboard(c.clipboard ? OptionalRecipeClipboard(RecipeClipboard{uneditedLookRecipe(), {SyncGroup::light}})
                                            : std::nullopt);

        // The clicked photo is passed apart from the selection. Relink depends on it: the entry
        // shows in the row that clicks photo 5.
        const ContextMenuModel menu(ContextMenuState::read(*lib.model, lib.photo(c.clicked)));
        EXPECT_EQ(menu.item(E::aiCull).title, c.aiCull);
        EXPECT_EQ(menu.item(E::pasteSettings).title, c.paste);
        EXPECT_EQ(menu.item(E::resetEdits).title, c.reset);
        EXPECT_EQ(menu.item(E::aiCull).enabled, c.aiCullEnabled);
        EXPECT_EQ(menu.item(E::pasteSettings).enabled, c.pasteEnabled);
        EXPECT_EQ(menu.item(E::syncSettings).enabled, c.syncEnabled);
        EXPECT_EQ(menu.item(E::relinkOriginal).shown, c.relinkShown);
        EXPECT_EQ(menu.item(E::removeFromCollection).shown, c.removeFromCollectionShown);
        // The menu holds on to the collection it was opened in, so that removing from it later
        // does not depend on the source at that moment.
        EXPECT_EQ(menu.sourceCollection(), c.collectionSource ? std::optional<Uuid>(lib.trips) : std::nullopt);

        // Every other entry is shown and enabled whatever the state; the order never changes.
        ASSERT_EQ(menu.items().size(), kContextMenuEntryCount);
        std::vector<std::string> titles;
        for (std::size_t i = 0; i < menu.items().size(); ++i) {
            const ContextMenuItem& item = menu.items()[i];
            // An entry's enum value is its position in the list, so reordering one without the
            // other fails here.
            EXPECT_EQ(static_cast<std::size_t>(item.entry), i);
            titles.push_back(item.title);
            // Reset Edits is not among these: its title changes with N, but it stays enabled even
            // when N is 0. For the five entries listed, the table above checks whichever of shown
            // and enabled depends on the state.
            const bool varies = item.entry == E::aiCull || item.entry == E::pasteSettings ||
                                item.entry == E::syncSettings || item.entry == E::relinkOriginal ||
                                item.entry == E::removeFromCollection;
            if (varies) continue;
            EXPECT_TRUE(item.shown) << item.key;
            EXPECT_TRUE(item.enabled) << item.key;
            EXPECT_EQ(item.destructive, item.entry == E::removeFromLibrary) << item.key;
        }
        // The empty strings are the untitled entries between the groups. Relink and Remove from
        // Collection appear here in each row, because a hidden entry keeps its place and title and
        // only its shown flag changes.
        const std::vector<std::string> fixed = {"Edit", "Relink Missing Original…", "", "Film", "Preset", "Auto Film",
                                                c.aiCull, "", "Copy Settings…", c.paste, "Sync Settings…",
                                                "Create Virtual Copy", c.reset, "", "Rating", "Flag", "Color Label",
                                                "Add to Collection", "Remove from Collection", "",
                                                "Copy Film Card Link", "Export…", "Show Original in File Manager",
                                                "Remove from Library…"};
        EXPECT_EQ(titles, fixed);
    }
}

TEST(ContextMenuModel, SubmenuRows) {
    for (int userPresets : {0, 2}) {
        SCOPED_TRACE(userPresets);
        Library lib(userPresets);
        lib.select({}, 0);
        const auto logic = lib.open(0);
        // Refers to what the logic object holds, so that object has to live as long as this
        // reference is used.
        const ContextMenuModel& menu = *logic->menu();

        // Film: the 24 current looks in order, without the automatic look.
        const auto films = ContextMenuModel::filmEntries();
        // Fatal, because front() and back() below are undefined on an empty list.
        ASSERT_EQ(films.size(), 24u);
        // The first film is element 1 of the current films, since the automatic look at the head
        // of that list is left out.
        EXPECT_EQ(films.front().id, std::string(rawValue(currentFilms()[1])));
        EXPECT_EQ(films.back().title, std::string(displayName(currentFilms().back())));
        EXPECT_TRUE(std::none_of(films.begin(), films.end(),
                                 [](const PhotoMenuEntry& e) { return e.id == rawValue(PhotoLook::auto_); }));

        // Preset: the built-in section, then "Your Presets" with the user's or the inert entry.
        const auto sections = menu.presetSections();
        // Both sections are there even without user presets; the second then holds a single
        // disabled entry that says so.
        ASSERT_EQ(sections.size(), 2u);
        EXPECT_EQ(sections[0].header, "Quorvel Collection");
        EXPECT_EQ(sections[0].entries.size(), 18u);
        EXPECT_EQ(sections[1].header, "Your Presets");
        std::vector<std::string> user;
        // Folding the enabled flag into the text lets one comparison cover the titles, their order
        // and which of them can be chosen.
        for (const auto& entry : sections[1].entries) user.push_back(entry.title + (entry.enabled ? "" : " (inert)"));
        const std::vector<std::string> expectedUser =
            userPresets == 0 ? std::vector<std::string>{"No user presets yet (inert)"}
                             : std::vector<std::string>{"Warm Street", "Cold Sea"};
        EXPECT_EQ(user, expectedUser);
        // The rows the QML lays out: header, 18, separator, header, the user rows.
        EXPECT_EQ(logic->presetItems().size(), 1 + 18 + 2 + static_cast<qsizetype>(userPresets == 0 ? 1 : 2));

        std::vector<std::string> collections;
        for (const auto& entry : menu.collectionEntries()) collections.push_back(entry.title);
        EXPECT_EQ(collections, (std::vector<std::string>{"Trips", "Family"}));
    }
    // A title's position is the number its setter takes: setRating(0) is "None" and clears the
    // rating, and setRating(5) is the last entry. Reordering these titles would change what a
    // choice does.
    EXPECT_EQ(ContextMenuModel::ratingTitles(),
              (std::vector<std::string>{"None", "★", "★★", "★★★", "★★★★", "★★★★★"}));
    // Position 1 is "Pick", which is what setFlag(1) sets in the tests below.
    EXPECT_EQ(ContextMenuModel::flagTitles(), (std::vector<std::string>{"Unflagged", "Pick", "Reject"}));
    // Position 5 is "Purple", the label setColorLabel(5) sets below.
    EXPECT_EQ(ContextMenuModel::labelTitles(),
              (std::vector<std::string>{"None", "Red", "Yellow", "Green", "Blue", "Purple"}));
}

// The click that opens the menu selects what it hit, unless it hit the selection; the menu's
// batch items then act on that.
TEST(PhotoContextMenuLogic, TheOpeningClickSelectsWhatItHit) {
    struct Case {
        std::string label;
        std::vector<int> selected;
        int active;
        int clicked;
        // Serves twice: as the selection expected after the click, and as the photos that the flag
        // chosen afterwards must reach.
        std::vector<int> selectedAfter;
        int activeAfter;
        std::string aiCullTitle;
    };
    // The fourth row shows that an active photo alone does not count as a selection: with 0 active
    // and nothing selected, a click on 3 selects 3 and makes it active in place of 0.
    const std::vector<Case> cases = {
        {"outside a multiple selection: alone and active", {1, 2}, 2, 4, {4}, 4, "AI Cull Photo"},
        {"inside a multiple selection: kept", {1, 2, 3}, 3, 1, {1, 2, 3}, 3, "AI Cull 3 Selected"},
        {"the only selected photo: kept", {2}, 2, 2, {2}, 2, "AI Cull Photo"},
        {"nothing selected, another active", {}, 0, 3, {3}, 3, "AI Cull Photo"},
        {"nothing selected, no active photo", {}, -1, 3, {3}, 3, "AI Cull Photo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new library for each row, because the flags set below stay in the catalog and would
        // spoil the next row.
        Library lib;
        lib.select(c.selected, c.active);
        // Built by hand because Library::open() does not take the click. No desktop actions are
        // set, as no entry chosen here needs them.
        auto logic = std::make_unique<PhotoContextMenuLogic>();
        logic->setModel(lib.model.get());
        logic->setPhotoID(QString::fromStdString(lib.photo(c.clicked).text()));
        // Has to run before open(), which reads the targets for the titles. In the first row the
        // other order would still give "AI Cull 2 Selected" from the old selection instead of "AI
        // Cull Photo".
        logic->takeClick();
        logic->open();
        EXPECT_EQ(lib.model->selection(), [&] {
            PhotoIDSet expected;
            for (int i : c.selectedAfter) expected.insert(lib.photo(i));
            return expected;
        }());
        EXPECT_EQ(lib.model->activeID(), std::optional<Uuid>(lib.photo(c.activeAfter)));
        EXPECT_EQ(logic->menu()->item(E::aiCull).title, c.aiCullTitle);
        logic->setFlag(1);
        // Goes over all six photos, so a flag on a photo outside the selection fails too. In the
        // first row only photo 4 may be picked, and the formerly selected 1 and 2 must stay
        // unflagged.
        for (int i = 0; i < 6; ++i) {
            const bool target = std::find(c.selectedAfter.begin(), c.selectedAfter.end(), i) != c.selectedAfter.end();
            EXPECT_EQ(lib.record(i).flag, target ? PhotoFlag::pick : PhotoFlag::none) << "photo " << i;
        }
    }
    // A photo the library no longer holds selects nothing.
    Library lib;
    lib.select({1}, 1);
    PhotoContextMenuLogic logic;
    logic.setModel(lib.model.get());
    // A random id stands for a photo that has left the library between the click and its handling.
    logic.setPhotoID(QString::fromStdString(Uuid::random().text()));
    logic.takeClick();
    EXPECT_EQ(lib.model->selection(), PhotoIDSet{lib.photo(1)});
}

// Each row runs the same steps: set the selection, prepare, open the menu, change the model behind
// it, choose, check. The steps before and after opening are separate because some values are fixed
// at opening, such as the source collection and the clicked photo, while the targets and the
// clipboard are read when an entry is chosen.
TEST(PhotoContextMenuLogic, Actions) {
    struct Case {
        std::string label;
        std::vector<int> selected;
        int active;
        int clicked;
        // Does nothing by default, so a row can leave it out and the loop can still call it; an
        // empty std::function would throw.
        std::function<void(Library&)> before = [](Library&) {};
        // Between opening and choosing (the model may change while the menu shows).
        std::function<void(Library&)> whileOpen = [](Library&) {};
        // Has no default, and neither has the check: a row that left one out would throw when the
        // loop calls it.
        std::function<void(PhotoContextMenuLogic&)> choose;
        std::function<void(Library&)> check;
    };
    // Trips starts as 0, 1, 2 and Family as 3. So adding the targets 2 and 3 to Trips appends only
    // 3, as 2 is already there, and gives 0, 1, 2, 3.
    const std::vector<Case> cases = {
        {.label = "Flag ▸ Pick acts on the targets read when chosen, not on the clicked photo",
         .selected = {1, 2}, .active = 2, .clicked = 4,
         .choose = [](PhotoContextMenuLogic& m) { m.setFlag(1); },
         .check = [](Library& lib) {
             EXPECT_EQ(lib.record(1).flag, PhotoFlag::pick);
             EXPECT_EQ(lib.record(2).flag, PhotoFlag::pick);
             // The clicked photo lies outside the selection, which shows that the flag goes by the
             // targets alone.
             EXPECT_EQ(lib.record(4).flag, PhotoFlag::none);
         }},
        {.label = "Edit opens the clicked photo", .selected = {1, 2}, .active = 2, .clicked = 4,
         .choose = [](PhotoContextMenuLogic& m) { m.trigger("openInEditor"); },
         .check = [](Library& lib) {
             EXPECT_EQ(lib.model->workspace(), Workspace::edit);
             EXPECT_EQ(lib.model->activeID(), lib.photo(4));
             // Opening photo 4 also replaces the selection of 1 and 2, so the editor and the
             // library agree on the photo.
             EXPECT_EQ(lib.model->selection(), PhotoIDSet{lib.photo(4)});
         }},
        {.label = "Rating ▸ None sets 0", .selected = {}, .active = 0, .clicked = 0,
         .choose = [](PhotoContextMenuLogic& m) { m.setRating(0); },
         .check = [](Library& lib) { EXPECT_EQ(lib.record(0).rating, 0); }},
        {.label = "Color Label ▸ Purple and a film on the targets", .selected = {2, 3}, .active = 3, .clicked = 0,
         .choose = [](PhotoContextMenuLogic& m) {
             m.setColorLabel(5);
             m.applyFilm(QString::fromUtf8(rawValue(PhotoLook::mint).data()));
         },
         .check = [](Library& lib) {
             for (int i : {2, 3}) {
                 EXPECT_EQ(lib.record(i).colorLabel, ColorLabel::purple);
                 EXPECT_EQ(lib.record(i).recipe.look, PhotoLook::mint);
             }
             // Photo 0 was clicked but is no target, so neither the label nor the film may reach
             // it.
             EXPECT_EQ(lib.record(0).colorLabel, ColorLabel::none);
             EXPECT_NE(lib.record(0).recipe.look, PhotoLook::mint);
         }},
        {.label = "Remove from Collection takes every target out of the source",
         .selected = {0, 1}, .active = 1, .clicked = 2,
         .before = [](Library& lib) { lib.model->setSource(LibrarySource::collection(lib.trips)); },
         .choose = [](PhotoContextMenuLogic& m) { m.trigger("removeFromCollection"); },
         .check = [](Library& lib) { EXPECT_EQ(lib.collection(lib.trips)->photoIDs, lib.ids({2})); }},
        {.label = "Remove from Collection keeps the collection of the opening",
         .selected = {0, 1}, .active = 1, .clicked = 2,
         .before = [](Library& lib) { lib.model->setSource(LibrarySource::collection(lib.trips)); },
         .whileOpen = [](Library& lib) { lib.model->setSource(LibrarySource::collection(lib.family)); },
         .choose = [](PhotoContextMenuLogic& m) { m.trigger("removeFromCollection"); },
         .check = [](Library& lib) {
             // The targets now are Family's visible photos: none of 0 and 1; Trips keeps them.
             EXPECT_EQ(lib.collection(lib.trips)->photoIDs, lib.ids({0, 1, 2}));
             EXPECT_EQ(lib.collection(lib.family)->photoIDs, lib.ids({3}));
         }},
        {.label = "the source collection deleted while open: nothing changes",
         .selected = {0, 1}, .active = 1, .clicked = 2,
         .before = [](Library& lib) { lib.model->setSource(LibrarySource::collection(lib.trips)); },
         .whileOpen = [](Library& lib) {
             // Deletes Trips by writing back the list without it, while the open menu still holds
             // its id.
             std::vector<PhotoCollection> kept;
             for (const PhotoCollection& c : lib.model->catalog().collections())
                 if (c.id != lib.trips) kept.push_back(c);
             lib.model->catalog().setCollections(kept);
         },
         .choose = [](PhotoContextMenuLogic& m) { m.trigger("removeFromCollection"); },
         .check = [](Library& lib) {
             // The count shows that choosing the entry did not bring Trips back. Only Family can
             // be looked up after this; a lookup of Trips gives null.
             ASSERT_EQ(lib.model->catalog().collections().size(), 1u);
             EXPECT_EQ(lib.collection(lib.family)->photoIDs, lib.ids({3}));
         }},
        {.label = "Add to Collection appends the targets it lacks", .selected = {3, 2}, .active = 2, .clicked = 0,
         .choose = [](PhotoContextMenuLogic& m) { m.addToCollection(m.collectionEntries()[0].toMap()["id"].toString()); },
         .check = [](Library& lib) { EXPECT_EQ(lib.collection(lib.trips)->photoIDs, lib.ids({0, 1, 2, 3})); }},
        {.label = "New Collection… holds the targets in target order and shows it",
         .selected = {3, 1}, .active = 3, .clicked = 0,
         .choose = [](PhotoContextMenuLogic& m) { m.newCollection(); },
         .check = [](Library& lib) {
             // The two collections of the fixture and the new one. Fatal, so that back() below is
             // known to be the new collection.
             ASSERT_EQ(lib.model->catalog().collections().size(), 3u);
             const PhotoCollection& made = lib.model->catalog().collections().back();
             EXPECT_EQ(made.name, "New Collection");
             // The case selects 3 before 1, yet the collection holds 1 before 3: the order is that
             // of the targets, not of selecting.
             EXPECT_EQ(made.photoIDs, lib.ids({1, 3}));
             EXPECT_EQ(lib.model->source(), LibrarySource::collection(made.id));
         }},
        {.label = "New Collection… with no target creates the empty collection and shows it",
         .selected = {}, .active = -1, .clicked = 0,
         .choose = [](PhotoContextMenuLogic& m) { m.newCollection(); },
         .check = [](Library& lib) {
             ASSERT_EQ(lib.model->catalog().collections().size(), 3u);
             const PhotoCollection& made = lib.model->catalog().collections().back();
             EXPECT_EQ(made.name, "New Collection");
             // Without a target the collection is still made and shown, unlike the batch items,
             // which do nothing in that state.
             EXPECT_TRUE(made.photoIDs.empty());
             EXPECT_EQ(lib.model->source(), LibrarySource::collection(made.id));
         }},
        {.label = "Copy Film Card Link makes the clicked photo active and copies its link",
         .selected = {}, .active = 0, .clicked = 2,
         .choose = [](PhotoContextMenuLogic& m) { m.trigger("filmLink"); },
         .check = [](Library& lib) {
             // Copying the link takes no photo id and works on the model's active photo, so the
             // clicked photo has to become active first. Otherwise the link would be that of photo
             // 0.
             EXPECT_EQ(lib.model->activeID(), lib.photo(2));
             EXPECT_EQ(lib.clipboard.texts, QStringList{QString::fromStdString(*lib.model->filmCardURL())});
             EXPECT_EQ(lib.model->message(), std::optional<std::string>("Copied Film Card link"));
         }},
        {.label = "Show Original reveals the clicked photo's file", .selected = {1, 2}, .active = 2, .clicked = 4,
         .choose = [](PhotoContextMenuLogic& m) { m.trigger("reveal"); },
         .check = [](Library& lib) {
             // Exactly one call; fatal because the next line reads its first element.
             ASSERT_EQ(lib.revealer.calls.size(), 1u);
             EXPECT_EQ(lib.revealer.calls[0], std::vector<fs::path>{lib.record(4).path});
         }},
        {.label = "Copy Settings… and Create Virtual Copy act on the clicked photo",
         .selected = {1}, .active = 1, .clicked = 3,
         .choose = [](PhotoContextMenuLogic& m) {
             m.trigger("copySettings");
             m.trigger("virtualCopy");
         },
         .check = [](Library& lib) {
             EXPECT_TRUE(lib.model->showCopySettings());
             // Six photos in the fixture plus the copy.
             ASSERT_EQ(lib.model->catalog().photos().size(), 7u);
             // The copy becomes the active photo, which is how the check finds it without knowing
             // its id.
             const auto copy = lib.model->activeID();
             ASSERT_TRUE(copy);
             // The copy points at the same file as photo 3, so no second original is involved.
             EXPECT_EQ(lib.model->catalog().photo(copy)->path, lib.record(3).path);
         }},
        {.label = "Paste reads the clipboard again when chosen", .selected = {1, 2}, .active = 2, .clicked = 0,
         .before = [](Library& lib) {
             LookRecipe copied = uneditedLookRecipe();
             // Makes the copied recipe differ from the unedited one that photo 1 is compared with
             // afterwards.
             copied.exposure = 1.5;
             lib.model->setClipboard(RecipeClipboard{copied, {SyncGroup::light}});
         },
         .whileOpen = [](Library& lib) { lib.model->setClipboard(std::nullopt); },
         .choose = [](PhotoContextMenuLogic& m) { m.trigger("pasteSettings"); },
         .check = [](Library& lib) {
             EXPECT_EQ(lib.record(1).recipe, uneditedLookRecipe());
             // Not even an empty step may be recorded: Paste with nothing on the clipboard must
             // leave nothing to undo.
             EXPECT_TRUE(lib.model->undoStack().empty());
         }},
        {.label = "AI Cull runs on the targets", .selected = {1, 2}, .active = 2, .clicked = 4,
         .choose = [](PhotoContextMenuLogic& m) { m.trigger("aiCullSelected"); },
         .check = [](Library& lib) {
             // The cull finishes later than the choice, so the flags can be read only once its
             // summary is there. A fatal failure leaves just this check, and the remaining rows
             // still run.
             ASSERT_TRUE(waitFor([&] { return lib.model->cullSummary().has_value(); }));
             EXPECT_EQ(lib.record(1).flag, PhotoFlag::pick);
             EXPECT_EQ(lib.record(2).flag, PhotoFlag::pick);
             EXPECT_EQ(lib.record(4).flag, PhotoFlag::none);
         }},
        {.label = "Sync, Export and Remove from Library raise their sheets", .selected = {1, 2}, .active = 2,
         .clicked = 4,
         .choose = [](PhotoContextMenuLogic& m) {
             // All three are chosen in one go, and the check then finds all three raised, so none
             // of them may lower another.
             for (const char* key : {"syncSettings", "export", "remove"}) m.trigger(QString::fromLatin1(key));
         },
         .check = [](Library& lib) {
             EXPECT_TRUE(lib.model->showSync());
             EXPECT_TRUE(lib.model->showExport());
             EXPECT_TRUE(lib.model->confirmRemove());
         }},
        {.label = "the clicked photo removed while open: its photo items do nothing",
         .selected = {1}, .active = 1, .clicked = 4,
         .whileOpen = [](Library& lib) { lib.model->catalog().removePhotos({lib.photo(4)}, false); },
         .choose = [](PhotoContextMenuLogic& m) {
             // These five work on the clicked photo, not on the targets. Photo 1 is still selected
             // and active, so an entry that fell back to it would show in the checks.
             for (const char* key : {"openInEditor", "copySettings", "virtualCopy", "filmLink", "reveal"})
                 m.trigger(QString::fromLatin1(key));
         },
         .check = [](Library& lib) {
             EXPECT_EQ(lib.model->workspace(), Workspace::library);
             EXPECT_EQ(lib.model->activeID(), lib.photo(1));
             EXPECT_FALSE(lib.model->showCopySettings());
             // Six photos less the removed one; a virtual copy made by mistake would bring the
             // count back to six.
             EXPECT_EQ(lib.model->catalog().photos().size(), 5u);
             EXPECT_TRUE(lib.clipboard.texts.isEmpty());
             EXPECT_TRUE(lib.revealer.calls.empty());
         }},
        {.label = "no targets: the batch items change nothing", .selected = {}, .active = -1, .clicked = 0,
         .before = [](Library& lib) { lib.model->setClipboard(RecipeClipboard{uneditedLookRecipe(), {SyncGroup::light}}); },
         .choose = [](PhotoContextMenuLogic& m) {
             // Each value differs from what photo 0 has, so a change that wrongly reached the
             // clicked photo would be a real one and not pass unnoticed.
             m.setFlag(1);
             m.setRating(5);
             m.setColorLabel(1);
             m.applyFilm(QStringLiteral("mint"));
             m.applyPreset(QString::fromStdString(ProfessionalPreset::all()[0].id), false);
             // Entry 1 is Family, which lacks photo 0. With Trips, which already holds it, adding
             // the clicked photo by mistake would not show.
             m.addToCollection(m.collectionEntries()[1].toMap()["id"].toString());
             // The clipboard was filled before opening, so Paste has something to paste and is
             // held back by the lack of targets alone.
             for (const char* key : {"autoFilm", "aiCullSelected", "pasteSettings", "resetEdits", "syncSettings",
                                     "export", "remove"})
                 m.trigger(QString::fromLatin1(key));
         },
         .check = [](Library& lib) {
             EXPECT_TRUE(lib.model->undoStack().empty());
             EXPECT_EQ(lib.model->catalog().collections().size(), 2u);
             EXPECT_EQ(lib.collection(lib.family)->photoIDs, lib.ids({3}));
             EXPECT_FALSE(lib.model->cullProgress().has_value());
             EXPECT_FALSE(lib.model->showSync() || lib.model->showExport() || lib.model->confirmRemove());
             // The rating photo 0 started with, not the 5 chosen above.
             EXPECT_EQ(lib.record(0).rating, 3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new library for each row, as the actions change the catalog, the source and the
        // sheets.
        Library lib;
        lib.select(c.selected, c.active);
        c.before(lib);
        // Comes after the preparation because the menu fixes its source collection at opening.
        const auto logic = lib.open(c.clicked);
        c.whileOpen(lib);
        c.choose(*logic);
        c.check(lib);
        // Lets a cull started by the row end before the library is destroyed. Rows without one
        // return at once, and the result is ignored, so running out of time here fails nothing.
        waitFor([&] { return !lib.model->cullProgress().has_value(); });
    }
}

}  // namespace
}  // namespace quorvel::testing

int main(int argc, char** argv) {
    // Runs before anything else so that whatever the application or the models look up under the
    // home directory is found in the temporary one, not the user's.
    quorvel::testing::useTemporaryHome();
    // Has to exist while the tests run, since waitFor() processes its events. It keeps a reference
    // to argc, which therefore must live as long as it does.
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
