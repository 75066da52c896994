// The sidebar's rows and operations over the real AppModel and Catalog on fixture libraries:
// sections, rolls, counts and badges, To Cull, smart collections, collections, renames and
// drops; the folder rows and the Devices section.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "views/sidebar/SidebarModel.hpp"
#include "views/style/SymbolMap.hpp"
#include "views/support/ViewHarness.hpp"

namespace quorvel::testing {
namespace {

// A launched model on a fixture library and the sidebar over it.
struct Rig {
    // The order of these members is needed: the model is made from the harness, and the sidebar,
    // declared last, is destroyed before the model it points to.
    ViewHarness harness;
    std::unique_ptr<AppModel> model;
    SidebarModel sidebar;

    explicit Rig(LibraryFixtureOptions options = {}) : harness(std::move(options)), model(harness.makeModel()) {
        // The sidebar is attached after launch, so its first rows are built from a model that is
        // already running.
        model->launch();
        sidebar.setModel(model.get());
    }
    Catalog& catalog() { return model->catalog(); }
    // One import batch of one photo per roll, the newest last.
    std::vector<Uuid> addRolls(int count) {
        // The ids are returned in the order of creation, oldest first, while the sidebar lists the
        // newest roll first.
        std::vector<Uuid> batches;
        for (int i = 0; i < count; ++i) {
            CatalogPhoto photo;
            photo.filename = "ROLL_" + std::to_string(i) + ".jpg";
            photo.path = (harness.fixture().root() / "Rolls" / photo.filename).string();
            photo.isManaged = true;
            // Each roll is one day, 86400 seconds, after the one before, which gives them a
            // definite age order. The count restarts with each call, so a later addRolls(1) reuses
            // the first date and file name but gets a new batch id.
            photo.importedAt = Date::fromSecondsSince1970(1.70e9 + i * 86400.0);
            batches.push_back(Uuid::random());
            photo.importBatch = batches.back();
            catalog().addPhotos({photo}, batches.back(), false);
        }
        return batches;
    }
    std::vector<std::string> keys() const {
        std::vector<std::string> out;
        for (const auto& row : sidebar.rows()) out.push_back(row.key);
        return out;
    }
    // Returns a reference into the sidebar's list, good until the rows change. An unknown key
    // fails the test, and the index is then raised from -1 to 0 so that the lookup does not go out
    // of range.
    const SidebarRow& row(const std::string& key) const {
        const int at = sidebar.rowOf(QString::fromStdString(key));
        EXPECT_GE(at, 0) << key;
        return sidebar.rows().at(static_cast<std::size_t>(std::max(at, 0)));
    }
    bool has(const std::string& key) const { return sidebar.rowOf(QString::fromStdString(key)) >= 0; }
    // The slash keeps the section's header, whose key is the bare section name, out of the count.
    // The kind separates rolls from the toggle row, which shares their prefix.
    int count(SidebarRowKind kind, const std::string& section) const {
        return static_cast<int>(std::count_if(sidebar.rows().begin(), sidebar.rows().end(), [&](const SidebarRow& r) {
            return r.kind == kind && r.key.starts_with(section + "/");
        }));
    }
    // The key is turned into a row number at each call, so a row that has moved since the last
    // click is still found.
    void choose(const std::string& key) { sidebar.choose(sidebar.rowOf(QString::fromStdString(key))); }
    std::vector<std::string> headers() const {
        std::vector<std::string> out;
        for (const auto& r : sidebar.rows())
            if (r.kind == SidebarRowKind::header) out.push_back(r.title);
        return out;
    }
};

// Managed photos produce no Folders section, so the expected headers and rows do not depend on
// where the fixture library lies.
LibraryFixtureOptions managedPhotos(int count) {
    return {.photos = count, .fields = [](int, CatalogPhoto& p) { p.isManaged = true; }};
}

// Up to eight rolls are shown without a toggle. From the ninth on the list is cut to eight, and
// the toggle's title gives the full number.
TEST(SidebarRows, SectionsRollsAndToggle) {
    struct Case {
        const char* label;
        int rolls;
        int toggles;  // clicks on the toggle
        std::vector<std::string> headers;
        int rollRows;
        std::string toggleTitle;  // empty: no toggle
        std::string toggleSymbol;
    };
    const Case cases[] = {
        {"no rolls: no Rolls header", 0, 0, {"Library", "Smart Collections", "Collections", "Devices"}, 0, "", ""},
        {"8 rolls, no toggle", 8, 0, {"Library", "Smart Collections", "Rolls", "Collections", "Devices"}, 8, "", ""},
        {"9 rolls show 8", 9, 0, {"Library", "Smart Collections", "Rolls", "Collections", "Devices"}, 8,
         "Show All Rolls (9)", "chevron.down"},
        {"9 rolls expanded", 9, 1, {"Library", "Smart Collections", "Rolls", "Collections", "Devices"}, 9,
         "Show Fewer Rolls", "chevron.up"},
        {"9 rolls collapsed again", 9, 2, {"Library", "Smart Collections", "Rolls", "Collections", "Devices"}, 8,
         "Show All Rolls (9)", "chevron.down"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new rig for each case keeps the expanded state of one from reaching the next.
        Rig rig;
        rig.addRolls(c.rolls);
        // Each click flips the state: one shows all nine rolls, two bring the list back to eight.
        for (int i = 0; i < c.toggles; ++i) rig.choose("rolls/toggle");
        EXPECT_EQ(rig.headers(), c.headers);
        // The toggle is not a source row, so nine expanded rolls count as 9 and not 10.
        EXPECT_EQ(rig.count(SidebarRowKind::source, "rolls"), c.rollRows);
        EXPECT_EQ(rig.has("rolls/toggle"), !c.toggleTitle.empty());
        if (!c.toggleTitle.empty()) {
            EXPECT_EQ(rig.row("rolls/toggle").title, c.toggleTitle);
            EXPECT_EQ(rig.row("rolls/toggle").symbol, c.toggleSymbol);
        }
    }
}

TEST(SidebarRows, ShowAllRollsOutlivesTheToggle) {
    Rig rig;
    rig.addRolls(9);
    rig.choose("rolls/toggle");
    // The newest roll goes: 8 rolls, no toggle, the setting kept.
    rig.catalog().removePhotos({rig.catalog().photos().back().id}, false);
    EXPECT_EQ(rig.count(SidebarRowKind::source, "rolls"), 8);
    EXPECT_FALSE(rig.has("rolls/toggle"));
    // The setting is still on although no toggle is there to show it. This is why the next added
    // roll brings the list to nine rows instead of cutting it at eight.
    EXPECT_TRUE(rig.sidebar.showAllRolls());
    rig.addRolls(1);
    EXPECT_EQ(rig.count(SidebarRowKind::source, "rolls"), 9);
    EXPECT_EQ(rig.row("rolls/toggle").title, "Show Fewer Rolls");
    // Newest first, with the film symbol and the photo count.
    const auto first = std::find_if(rig.sidebar.rows().begin(), rig.sidebar.rows().end(),
                                    [](const SidebarRow& r) { return r.key.starts_with("rolls/") && r.value; });
    // The search above skips the toggle, which has the rolls prefix but no value, and so lands on
    // the first real roll.
    EXPECT_EQ(first->symbol, "film");
    EXPECT_EQ(first->badge, "1");
}

TEST(SidebarRows, LibraryCountsAndFallbacks) {
    struct Case {
        const char* label;
        SourceCounts counts;
        std::vector<std::string> badges;  // All, To Cull, Last Import, Picks, 5 Stars, Edited, Rejected
    };
    // The table separates a count that is absent from one that is 0. With no entry, 5 Stars and
    // Edited use the numbers passed in, 4 and 5. With an entry of 0, 5 Stars shows nothing and
    // does not fall back to 4.
    const Case cases[] = {
        {"no entries: 5 Stars and Edited fall back, the others show nothing", {}, {"", "3", "", "", "4", "5", ""}},
        {"entries win; 0 shows no badge",
         {{LibrarySource::all(), 12}, {LibrarySource::lastImport(), 0}, {LibrarySource::picks(), 2},
          {LibrarySource::fiveStar(), 0}, {LibrarySource::edited(), 7}, {LibrarySource::rejected(), 1}},
         {"12", "3", "", "2", "", "7", "1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The last three arguments are the To Cull number and the fallbacks for 5 Stars and
        // Edited. To Cull has no entry in the counts, so it reads "3" in both cases.
        const auto rows = SidebarModel::libraryRows(c.counts, 3, 4, 5);
        std::vector<std::string> badges, titles, symbols;
        for (const auto& r : rows) {
            badges.push_back(r.badge);
            titles.push_back(r.title);
            symbols.push_back(r.symbol);
        }
        EXPECT_EQ(badges, c.badges);
        EXPECT_THAT(titles, ::testing::ElementsAre("All Photos", "To Cull", "Last Import", "Picks", "5 Stars", "Edited",
                                                   "Rejected"));
        EXPECT_THAT(symbols, ::testing::ElementsAre("photo.on.rectangle", "tray.full", "clock.arrow.circlepath",
                                                    "flag.fill", "star.fill", "slider.horizontal.3", "xmark.circle"));
    }
    // A fresh library: plain rows, the To Cull number always written.
    Rig rig;
    EXPECT_EQ(rig.row("library/all").badge, "");
    // An empty badge would hide that nothing is left to cull, so this row writes its zero where
    // All Photos stays blank.
    EXPECT_EQ(rig.row("library/toCull").badge, "0");
}

TEST(SidebarRows, SmartCollectionsAndCollections) {
    Rig rig(managedPhotos(3));
    // The placeholder fills the section while there is no smart collection and goes away with the
    // first one.
    EXPECT_EQ(rig.row("smart/placeholder").title, "Save active filters as a smart collection");
    EXPECT_EQ(rig.count(SidebarRowKind::collection, "collections"), 0);
    // The header rows carry the actions that create things. Their help and name are read from the
    // row itself.
    EXPECT_EQ(rig.row("smart").actionHelp, "Save current library filter as a Smart Collection");
    EXPECT_EQ(rig.row("collections").actionName, "New Collection");

    // The name is 10,011 characters long and contains tags. It must come through the row
    // unchanged.
    const std::string longName = "<b>bold</b>" + std::string(10'000, 'x');
    const auto smart = rig.catalog().createSmartCollection(longName, {});
    // This copy is taken before "Odd" exists. Odd is then appended with an altered symbol and the
    // whole list is set back, so it appears once, with a symbol the icon font does not have.
    auto smarts = rig.catalog().smartCollections();
    auto odd = rig.catalog().createSmartCollection("Odd", {});
    smarts.push_back(*odd);
    smarts.back().symbol = "no.such.symbol";
    rig.catalog().setSmartCollections(smarts);
    const auto ids = std::vector<Uuid>{rig.catalog().photos()[0].id, rig.catalog().photos()[1].id};
    const auto collection = rig.catalog().createCollection("Trip", ids, std::nullopt);

    EXPECT_FALSE(rig.has("smart/placeholder"));
    const auto& smartRow = rig.row("smart/" + smart->id.text());
    EXPECT_EQ(smartRow.title, longName);  // literal; the view elides it
    EXPECT_EQ(smartRow.symbol, "sparkle.magnifyingglass");
    // Smart collection rows show no count, unlike the ordinary collection below, whose badge is
    // its two photos.
    EXPECT_EQ(smartRow.badge, "");
    EXPECT_EQ(rig.row("smart/" + odd->id.text()).symbol, "sparkle.magnifyingglass");  // never blank
    const auto& collectionRow = rig.row("collections/" + collection->id.text());
    EXPECT_EQ(collectionRow.kind, SidebarRowKind::collection);
    EXPECT_EQ(collectionRow.symbol, "rectangle.stack");
    EXPECT_EQ(collectionRow.badge, "2");
    EXPECT_EQ(rig.headers(), (std::vector<std::string>{"Library", "Smart Collections", "Rolls", "Collections", "Devices"}));

    rig.sidebar.beginRename(collection->id);
    // Renaming changes the row's kind but not its key, so the row can still be found by the same
    // key.
    EXPECT_EQ(rig.row("collections/" + collection->id.text()).kind, SidebarRowKind::renameField);
    // Every symbol a row can carry is drawn by the icon font.
    for (const auto& r : rig.sidebar.rows()) {
        // Rows without a symbol, such as the hint in Devices, are skipped. For the others a
        // missing glyph would leave a blank space in the list.
        if (!r.symbol.empty()) {
            EXPECT_TRUE(SymbolMap::glyph(r.symbol)) << r.symbol;
        }
    }
}

TEST(SidebarRows, ChangesNeverResetTheList) {
    Rig rig(managedPhotos(2));
    // The spies are attached after the sidebar has its model, so the first build of the list is
    // not counted. A reset would make a view lose its scroll position and open editor, so changes
    // must arrive as inserts, removals and updates.
    QSignalSpy resets(&rig.sidebar, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&rig.sidebar, &QAbstractItemModel::rowsInserted);
    const auto collection = rig.catalog().createCollection("A", {}, std::nullopt);
    rig.sidebar.beginRename(collection->id);
    rig.addRolls(9);
    rig.choose("rolls/toggle");
    rig.model->setSource(LibrarySource::collection(collection->id));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GT(inserts.count(), 0);
    // The shown rows equal a fresh build.
    SidebarModel fresh;
    // The source lives in the model and is picked up here. Rename mode and the expanded rolls
    // belong to each sidebar, so the next two calls must repeat them before the lists can be
    // equal.
    fresh.setModel(rig.model.get());
    fresh.beginRename(collection->id);
    fresh.toggleAllRolls();
    // Guards the row by row updates: after many small changes the list must match one built in a
    // single pass.
    EXPECT_EQ(rig.sidebar.rows(), fresh.rows());
    EXPECT_TRUE(rig.row("collections/" + collection->id.text()).selected);
}

struct ToCullStep {
    const char* label;
    std::function<void(Rig&)> action;
    LibraryFilter filter;
    // How often the filter takes a new value during the step, which shows steps that publish an
    // intermediate filter.
    int filterPublications;
    LibrarySource source;
    Workspace workspace;
    std::string highlighted;  // the selected row's key; "library/toCull" while To Cull is active
};

TEST(SidebarToCull, Sequence) {
    // One rig runs through all the steps, so each starts from the state the previous one left, and
    // their order is part of the test.
    Rig rig(managedPhotos(3));
    rig.model->setWorkspace(Workspace::edit);
    LibraryFilter searched;
    searched.text = "beach";
    searched.rawOnly = true;
    // Starts in the editor with a search set, so the first step can show that To Cull replaces the
    // whole filter, dropping the text and the RAW condition, and moves to the library.
    rig.model->setFilter(searched);
    LibraryFilter toCull;
    // To Cull is not a source of its own: it counts as active when the filter asks for unflagged
    // and unrated photos.
    toCull.flag = PhotoFlag::none;
    toCull.unratedOnly = true;
    LibraryFilter cleared;
    // Differs from To Cull in the flag alone. That one difference must be enough to end it and
    // hand the highlight back to the current source.
    LibraryFilter picks = toCull;
    picks.flag = PhotoFlag::pick;

    const ToCullStep steps[] = {
        {"To Cull from the editor", [](Rig& r) { r.choose("library/toCull"); }, toCull, 1, LibrarySource::all(),
         Workspace::library, "library/toCull"},
        {"All Photos ends it: two filter publications", [](Rig& r) { r.choose("library/all"); }, cleared, 2,
         LibrarySource::all(), Workspace::library, "library/all"},
        {"To Cull again", [](Rig& r) { r.choose("library/toCull"); }, toCull, 1, LibrarySource::all(),
         Workspace::library, "library/toCull"},
        {"the flag set to pick elsewhere ends it", [&](Rig& r) { r.model->setFilter(picks); }, picks, 1,
         LibrarySource::all(), Workspace::library, "library/all"},
        {"a row click in the editor changes the source only",
         [](Rig& r) {
             // Puts the editor back before the click, because the earlier steps ended in the
             // library. A plain source row must leave both the workspace and the filter as they
             // are.
             r.model->setWorkspace(Workspace::edit);
             r.choose("library/picks");
         },
         picks, 0, LibrarySource::picks(), Workspace::edit, "library/picks"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.label);
        LibraryFilter last = rig.model->filter();
        int publications = 0;
        auto c = QObject::connect(rig.model.get(), &AppModel::changed, [&] {
            // The signal also fires for changes other than the filter, so a publication is counted
            // only when the filter differs from the last one seen.
            if (rig.model->filter() != last) ++publications;
            last = rig.model->filter();
        });
        step.action(rig);
        // The lambda refers to locals of this pass of the loop, so it must be disconnected before
        // they go out of scope.
        QObject::disconnect(c);
        EXPECT_EQ(rig.model->filter(), step.filter);
        EXPECT_EQ(publications, step.filterPublications);
        EXPECT_EQ(rig.model->source(), step.source);
        EXPECT_EQ(rig.model->workspace(), step.workspace);
        std::vector<std::string> selected;
        for (const auto& r : rig.sidebar.rows())
            if (r.selected) selected.push_back(r.key);
        // Exactly one row may be highlighted. While To Cull is active the source is still All
        // Photos, and that row must not be selected as well.
        EXPECT_EQ(selected, std::vector<std::string>{step.highlighted});
        EXPECT_EQ(rig.sidebar.isToCullActive(), step.highlighted == "library/toCull");
        // The list has no source to report as its selection while To Cull is active.
        EXPECT_EQ(rig.sidebar.listSelection().has_value(), step.highlighted != "library/toCull");
    }
    // The list clearing its selection changes nothing.
    rig.sidebar.select(std::nullopt);
    EXPECT_EQ(rig.model->source(), LibrarySource::picks());
}

TEST(SidebarSmartCollections, SuggestedName) {
    struct Case {
        const char* label;
        LibraryFilter filter;
        std::string name;
    };
    // The parts are joined in a fixed order with a middle dot between them: RAW, then the rating 4
    // as "4★+", then the flag, then the text without its outer spaces.
    LibraryFilter full;
    full.rawOnly = true;
    full.minimumRating = 4;
    full.flag = PhotoFlag::pick;
    full.text = "  beach ";
    LibraryFilter unflagged;
    unflagged.flag = PhotoFlag::none;
    LibraryFilter quiet;  // label, unrated and unedited add nothing
    quiet.colorLabel = ColorLabel::red;
    quiet.unratedOnly = true;
    quiet.uneditedOnly = true;
    // A tab and an ideographic space are both trimmed, so the text counts as empty and adds no
    // part.
    quiet.text = "\t\u3000";
    LibraryFilter rejects;
    rejects.flag = PhotoFlag::reject;
    // The line break is not trimmed here, unlike spaces and tabs, so it reaches the name.
    rejects.text = "\nx";
    const Case cases[] = {
        {"all parts", full, "RAW \u00B7 4\u2605+ \u00B7 Pick \u00B7 beach"},
        {"default", {}, "Smart Collection"},
        {"unflagged", unflagged, "Unflagged"},
        {"parts that add nothing", quiet, "Smart Collection"},
        {"line breaks are kept", rejects, "Reject \u00B7 \nx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(SidebarModel::suggestedSmartCollectionName(c.filter), c.name);
    }
}

TEST(SidebarSmartCollections, SaveAndDelete) {
    Rig rig(managedPhotos(3));
    rig.model->setWorkspace(Workspace::edit);
    LibraryFilter filter;
    filter.text = "beach";
    filter.minimumRating = 2;
    rig.model->setFilter(filter);
    // The action on the section header opens the naming step and fills in the name suggested for
    // the current filter.
    rig.sidebar.runAction(rig.sidebar.rowOf(QStringLiteral("smart")));
    EXPECT_TRUE(rig.sidebar.showingNewSmartCollection());
    EXPECT_EQ(rig.sidebar.smartCollectionName(), "2\u2605+ \u00B7 beach");
    // A name of nothing but spaces and line breaks counts as empty. It is saved as "Smart
    // Collection", not under the suggestion "2★+ · beach".
    rig.sidebar.setSmartCollectionName(" \n ");
    rig.sidebar.saveSmartCollection();
    EXPECT_FALSE(rig.sidebar.showingNewSmartCollection());
    ASSERT_EQ(rig.catalog().smartCollections().size(), 1u);
    // A copy, because the collection is deleted further down and its id is needed after that.
    const auto saved = rig.catalog().smartCollections()[0];
    EXPECT_EQ(saved.name, "Smart Collection");
    EXPECT_EQ(saved.filter, filter);
    // Saving also shows the new collection and leaves the editor, which was set at the start to
    // make that visible.
    EXPECT_EQ(rig.model->source(), LibrarySource::smartCollection(saved.id));
    EXPECT_EQ(rig.model->workspace(), Workspace::library);
    EXPECT_TRUE(rig.row("smart/" + saved.id.text()).selected);

    // Cancel creates nothing.
    rig.sidebar.beginNewSmartCollection();
    rig.sidebar.cancelNewSmartCollection();
    EXPECT_EQ(rig.catalog().smartCollections().size(), 1u);

    const auto other = rig.catalog().createSmartCollection("Other", {});
    // Deleting another keeps the source; deleting the shown one returns to All Photos.
    const int otherRow = rig.sidebar.rowOf(QString::fromStdString("smart/" + other->id.text()));
    ASSERT_EQ(rig.sidebar.menu(otherRow).size(), 1u);
    EXPECT_EQ(rig.sidebar.menu(otherRow)[0].title, "Delete Smart Collection");
    rig.sidebar.runMenuEntry(otherRow, 0);
    EXPECT_EQ(rig.model->source(), LibrarySource::smartCollection(saved.id));
    rig.sidebar.deleteSmartCollection(saved.id);
    EXPECT_EQ(rig.model->source(), LibrarySource::all());
    EXPECT_TRUE(rig.catalog().smartCollections().empty());
    // With the last smart collection gone the placeholder comes back.
    EXPECT_TRUE(rig.has("smart/placeholder"));
}

TEST(SidebarCollections, NewCollectionTakesTheTargets) {
    struct Case {
        const char* label;
        std::vector<int> selected;  // photo indexes clicked with toggle
        bool activeOnly;
        std::vector<int> members;
    };
    const Case cases[] = {
        {"a selection in visible order", {2, 0}, false, {0, 2}},
        {"only an active photo: empty", {}, true, {}},
        {"nothing at all: empty", {}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Rig rig(managedPhotos(3));
        // Selection and active photo are both cleared, so that each case starts with no targets
        // whatever launch may have set.
        rig.model->setSelection({});
        rig.model->setActiveID(std::nullopt);
        const auto& photos = rig.harness.fixture().photos();
        // The clicks toggle, so they add up: photo 2, then photo 0. The collection lists them as
        // 0, 2, following the visible order and not the order of the clicks.
        for (int i : c.selected) rig.model->select(photos[i].id, false, true);
        if (c.activeOnly) {
            rig.model->setSelection({});
            // An active photo without a selection is not a target for a new collection, which
            // therefore starts empty.
            rig.model->setActiveID(photos[1].id);
        }
        const auto sourceBefore = rig.model->source();
        rig.sidebar.runAction(rig.sidebar.rowOf(QStringLiteral("collections")));
        ASSERT_EQ(rig.catalog().collections().size(), 1u);
        const auto& made = rig.catalog().collections()[0];
        std::vector<Uuid> expected;
        for (int i : c.members) expected.push_back(photos[i].id);
        EXPECT_EQ(made.photoIDs, expected);
        EXPECT_EQ(made.name, "New Collection");
        // The new collection goes straight into rename mode with its default name in the field.
        EXPECT_EQ(rig.sidebar.renaming(), made.id);
        EXPECT_EQ(rig.sidebar.newName(), "New Collection");
        EXPECT_EQ(rig.row("collections/" + made.id.text()).kind, SidebarRowKind::renameField);
        // Creating a collection does not switch to it, in contrast to saving a smart collection.
        EXPECT_EQ(rig.model->source(), sourceBefore);
    }
}

TEST(SidebarCollections, RenameAndMenu) {
    Rig rig(managedPhotos(2));
    const auto a = rig.catalog().createCollection("A", {}, std::nullopt);
    const auto b = rig.catalog().createCollection("B", {}, std::nullopt);
    struct Case {
        const char* label;
        std::string typed;
        std::string name;
        bool saves;
    };
    // The cases work on the same collection one after another, so the last renames "Summer" and
    // not "A". Names need not be unique: it ends up with the same name as the second collection.
    const Case cases[] = {
        {"spaces keep the old name", " \t\u3000 ", "A", false},
        {"trimmed of spaces", "  Summer \t", "Summer", true},
        {"another collection's name is accepted", "B", "B", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto revision = rig.catalog().revision();
        const int row = rig.sidebar.rowOf(QString::fromStdString("collections/" + a->id.text()));
        rig.sidebar.runMenuEntry(row, 1);  // "Rename…"
        EXPECT_EQ(rig.sidebar.renaming(), a->id);
        rig.sidebar.setNewName(c.typed);
        rig.sidebar.commitRename(a->id);
        EXPECT_FALSE(rig.sidebar.renaming());
        EXPECT_EQ(rig.catalog().collections()[0].name, c.name);
        // The revision shows whether the catalog was changed: blank input must end the rename
        // without a save.
        EXPECT_EQ(rig.catalog().revision() > revision, c.saves);
        EXPECT_EQ(rig.row("collections/" + a->id.text()).kind, SidebarRowKind::collection);
    }
    // Renaming another moves rename mode; the first row drops its typed text.
    rig.sidebar.beginRename(a->id);
    rig.sidebar.setNewName("typed");
    rig.sidebar.beginRename(b->id);
    // The field is loaded with the second collection's own name. The text typed for the first is
    // discarded, not saved.
    EXPECT_EQ(rig.sidebar.newName(), "B");
    EXPECT_EQ(rig.row("collections/" + a->id.text()).kind, SidebarRowKind::collection);
    // Deleted while renaming: no row, the id kept until the next rename.
    rig.sidebar.deleteCollection(b->id);
    EXPECT_FALSE(rig.has("collections/" + b->id.text()));
    EXPECT_EQ(rig.sidebar.renaming(), b->id);
    rig.sidebar.setNewName("Gone");
    // Committing for a collection that no longer exists ends rename mode and creates nothing.
    rig.sidebar.commitRename(b->id);
    EXPECT_FALSE(rig.sidebar.renaming());
    ASSERT_EQ(rig.catalog().collections().size(), 1u);

    // "Add Selected Photos" follows the targets when the menu is built.
    const int row = rig.sidebar.rowOf(QString::fromStdString("collections/" + a->id.text()));
    rig.model->setSelection({});
    rig.model->setActiveID(std::nullopt);
    // The menu is a snapshot. It is asked for again after the selection below, because the entry's
    // enabled state is set when the menu is built.
    auto menu = rig.sidebar.menu(row);
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_EQ(menu[0].title, "Add Selected Photos");
    EXPECT_FALSE(menu[0].enabled);
    EXPECT_EQ(menu[1].title, "Rename\u2026");
    EXPECT_EQ(menu[2].title, "Delete Collection");
    // Deletion is marked as destructive and kept apart from the other entries by a divider.
    EXPECT_TRUE(menu[2].destructive && menu[2].dividerBefore);
    rig.model->select(rig.harness.fixture().photos()[1].id);
    EXPECT_TRUE(rig.sidebar.menu(row)[0].enabled);
    rig.sidebar.runMenuEntry(row, 0);
    EXPECT_EQ(rig.catalog().collections()[0].photoIDs, std::vector<Uuid>{rig.harness.fixture().photos()[1].id});

    // Deleting the shown collection returns to All Photos; another keeps the source.
    const auto c2 = rig.catalog().createCollection("C", {}, std::nullopt);
    // The first collection is made the source, so deleting the empty third one can show that an
    // unrelated deletion leaves it alone.
    rig.choose("collections/" + a->id.text());
    rig.sidebar.deleteCollection(c2->id);
    EXPECT_EQ(rig.model->source(), LibrarySource::collection(a->id));
    rig.sidebar.runMenuEntry(rig.sidebar.rowOf(QString::fromStdString("collections/" + a->id.text())), 2);
    EXPECT_EQ(rig.model->source(), LibrarySource::all());
    EXPECT_TRUE(rig.catalog().collections().empty());
}

TEST(SidebarCollections, DropPhotos) {
    Rig rig(managedPhotos(3));
    const auto& photos = rig.harness.fixture().photos();
    const std::string a = photos[0].id.text(), b = photos[1].id.text(), c = photos[2].id.text();
    std::string lower = c;
    // The cast to unsigned char is needed because tolower is undefined for negative values of a
    // plain char.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
    struct Case {
        const char* label;
        std::vector<std::string> texts;
        bool accepted;
        std::vector<Uuid> added;  // appended by this drop
        bool saves;
    };
    // The cases build on each other. The first leaves photos 1 and 0 in the collection, the second
    // adds nothing new, and the third appends photo 2. From then on all three are members, so the
    // last two save nothing.
    const Case cases[] = {
        {"two commas: both, in order", {b + ",," + a}, true, {photos[1].id, photos[0].id}, true},
        {"already there: accepted, no save", {a + "," + b}, true, {}, false},
        {"comma and space: only the first", {c + ", " + a}, true, {photos[2].id}, true},
        {"no id: refused", {"hello, world", ""}, false, {}, false},
        {"lower case, two items", {" " + a, lower}, true, {}, false},
    };
    const auto collection = rig.catalog().createCollection("Drops", {}, std::nullopt);
    std::vector<Uuid> members;
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.label);
        const auto revision = rig.catalog().revision();
        // The result says whether an id could be read from the texts, not whether a photo was
        // added: dropping existing members is accepted, while "hello, world" is refused.
        EXPECT_EQ(rig.sidebar.dropPhotos(cs.texts, collection->id.text()), cs.accepted);
        members.insert(members.end(), cs.added.begin(), cs.added.end());
        // New members go to the end in the order of the drop, and a photo already in the
        // collection is not repeated.
        EXPECT_EQ(rig.catalog().collections()[0].photoIDs, members);
        // A drop that adds nothing must leave the revision alone, so that no needless save
        // follows.
        EXPECT_EQ(rig.catalog().revision() != revision, cs.saves);
    }
    // A collection deleted meanwhile: nothing changes, the drop still reads its ids.
    const auto gone = Uuid::random();
    const auto revision = rig.catalog().revision();
    // The answer depends on the text alone, so it is true even though no collection has this id.
    EXPECT_TRUE(rig.sidebar.dropPhotos({a}, gone.text()));
    EXPECT_EQ(rig.catalog().revision(), revision);
}

}  // namespace
}  // namespace quorvel::testing

int main(int argc, char** argv) {
    // Must come before the application and the models, which would otherwise start from the user's
    // own home folder. The application object stays alive until the tests have returned.
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
