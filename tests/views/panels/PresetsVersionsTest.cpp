// The Presets and Versions sections over the real model, catalog, preset store and undo stack
// on a fixture library with in-memory user defaults; import and export through a recording
// file panel that answers with real files in a temporary folder. Tables: the applied marks,
// the preset actions with their store, recipes, undo steps and messages, the versions rows,
// and snapshot creation.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "appmodel/FilePanels.hpp"
#include "catalog/Catalog.hpp"
#include "catalog/UneditedRecipe.hpp"
#include "model/PresetStore.hpp"
#include "model/PresetTransfer.hpp"
#include "model/ProfessionalPreset.hpp"
#include "platform/text/TextLocale.hpp"
#include "views/controls/Commands.hpp"
#include "views/panels/PresetsSectionLogic.hpp"
#include "views/panels/SectionRig.hpp"
#include "views/panels/VersionsSectionLogic.hpp"
#include "views/shell/Clipboard.hpp"
#include "support/TempFolder.hpp"

namespace quorvel::testing {
namespace {

namespace fs = std::filesystem;

// Records every panel asked for and answers each with the next scripted choice (none: cancel).
struct RecordingPanels final : FilePanels {
    // Calls done before it returns, so an answer has to be queued before the action that opens the
    // panel. A request is recorded even when no answer is waiting, and done then gets an empty
    // list, which stands for cancel.
    void show(FilePanelRequest request, Completion done) override {
        requests.push_back(request);
        std::vector<fs::path> chosen;
        if (!answers.empty()) {
            // Copied out before the pop, which destroys the front entry.
            chosen = answers.front();
            answers.pop_front();
        }
        done(std::move(chosen));
    }
    std::vector<FilePanelRequest> requests;
    std::deque<std::vector<fs::path>> answers;
};

// Reads the bytes without newline translation. A file that cannot be opened gives an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever masks the recipe had with one default mask. Recipes from two separate calls
// are not expected to match each other; a test that needs the same mask twice has to copy one
// result, as AppliedMarks does.
LookRecipe withMasks(LookRecipe recipe) {
    LookAdjustments adjustments = recipe.resolvedAdjustments();
    adjustments.masks = std::vector<UserMask>{UserMask{}};
    setResolvedAdjustments(recipe, adjustments);
    return recipe;
}

// One model with both sections bound to it, so an action in a section or on the model shows up in
// the rows of either. Each test, and each row of the independent tables, builds its own, starting
// without user presets.
struct Rig : SectionRig {
    std::shared_ptr<RecordingPanels> panels;
    PresetsSectionLogic presets;
    VersionsSectionLogic versions;

    // The base is initialised before the members, so it takes its copy of the shared pointer while
    // recording still holds it; only then is recording moved into panels. The model and the test
    // thus use the same recorder.
    explicit Rig(std::shared_ptr<RecordingPanels> recording = std::make_shared<RecordingPanels>())
        : SectionRig({.library = {.photos = 5}, .manualExecutor = true, .filePanels = recording}),
          panels(std::move(recording)) {
        // Photo 0 is active from the start, which is why the helpers and most tests work on index
        // 0.
        model->select(id(0));
        bind({&presets, &versions});
    }
    // Writes the recipe straight into the catalog and takes the present size of the undo stack as
    // the new base, so steps() counts only what the test does afterwards.
    void setStored(int index, const LookRecipe& recipe) {
        model->catalog().setRecipes({{id(index), recipe}});
        baseSteps = model->undoStack().size();
    }
    // A reference to the live list, which changes with each store action; a test that compares
    // before and after has to take a copy.
    const std::vector<UserPreset>& stored() const { return model->presets().presets(); }
    std::vector<std::string> storedNames() const {
        std::vector<std::string> names;
        for (const UserPreset& p : stored()) names.push_back(p.name);
        return names;
    }
    // Looks the id up by position at the time of the call, so after a deletion the same index
    // names another preset. An index past the end throws.
    QString userID(std::size_t index) const { return QString::fromStdString(stored().at(index).id.text()); }
    std::string message() const { return model->message().value_or(""); }

    // The ids of the marked rows of a list: built-in ids, or user rows by list position.
    std::vector<std::string> markedBuiltIns() {
        std::vector<std::string> marked;
        for (const QVariantMap& row : presets.builtInRows().rows())
            if (row.value("applied").toBool()) marked.push_back(row.value("id").toString().toStdString());
        return marked;
    }
    // Positions rather than ids, since user presets get their ids when they are made and a table
    // cannot name them in advance.
    std::vector<int> markedUsers() {
        std::vector<int> marked;
        const auto& rows = presets.userRows().rows();
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].value("applied").toBool()) marked.push_back(i);
        return marked;
    }
};

const ProfessionalPreset& builtIn(std::size_t index) { return ProfessionalPreset::all()[index]; }

TEST(PresetsSection, AFreshInstallShowsTheBuiltInsAndTheEmptyState) {
    Rig rig;
    // The count is fixed here, so adding or removing a built-in preset means changing it together
    // with the loop below.
    ASSERT_EQ(rig.presets.builtInRows().rows().size(), 18);
    for (std::size_t i = 0; i < 18; ++i) {
        const QVariantMap& row = rig.presets.builtInRows().rows()[static_cast<qsizetype>(i)];
        EXPECT_EQ(row.value("id").toString().toStdString(), builtIn(i).id);
        EXPECT_EQ(row.value("subtitle").toString().toStdString(), builtIn(i).subtitle);
    }
    EXPECT_EQ(rig.presets.userRows().rows().size(), 0);
    EXPECT_TRUE(rig.presets.showsEmptyText());
    EXPECT_FALSE(rig.presets.canExportAll());
    EXPECT_FALSE(rig.presets.naming());
    EXPECT_FALSE(rig.presets.renameShown());
    // Export All with nothing stored shows no panel.
    rig.presets.exportAll();
    EXPECT_TRUE(rig.panels->requests.empty());
}

TEST(PresetsSection, AppliedMarks) {
    struct Row {
        const char* label;
        // A function rather than a value, so that a row can decide whether it makes new masks on
        // each call or hands out the same ones.
        std::function<LookRecipe()> recipe;
        // User presets saved from these recipes, in this order.
        std::vector<std::function<LookRecipe()>> saved;
        std::vector<std::string> builtIns;
        std::vector<int> users;
    };
    // The preset is applied over a masked recipe, so the rows made from it also show that a
    // built-in is matched without regard to the photo's masks. The nudge shifts the exposure
    // afterwards to probe the tolerance.
    const auto applied = [](std::size_t i, double exposureNudge = 0) {
        return [=] {
            LookRecipe r = builtIn(i).apply(withMasks(uneditedLookRecipe()));
            r.exposure += exposureNudge;
            return r;
        };
    };
    const auto look = [](PhotoLook l) {
        return [=] {
            LookRecipe r = uneditedLookRecipe();
            r.look = l;
            r.strength = 0.6;
            return r;
        };
    };
    const auto contrast = [](double c) {
        return [=] {
            LookRecipe r = uneditedLookRecipe();
            LookAdjustments a;
            a.contrast = c;
            setResolvedAdjustments(r, a);
            return r;
        };
    };
    // Made once and captured by copy, so the saved preset and the photo carry the identical mask.
    // The row with other masks calls withMasks again for the photo and must not match.
    const LookRecipe masked = withMasks(uneditedLookRecipe());
    // The two nudged rows enclose the exposure tolerance: 0.004 still counts as applied and 0.01
    // does not. The rows with two user presets show that at most one of them is marked, the first
    // that matches.
    const std::vector<Row> rows{
        {"a built-in on a photo with local masks", applied(0), {}, {builtIn(0).id}, {}},
        {"the same nudged by 0.01 EV", applied(0, 0.01), {}, {}, {}},
        {"within 0.005 EV still marked", applied(3, 0.004), {}, {builtIn(3).id}, {}},
        {"two equal user presets: the older only", contrast(12), {contrast(12), contrast(12)}, {}, {0}},
        {"the second of two differing presets", contrast(12), {contrast(30), contrast(12)}, {}, {1}},
        {"auto marks no user preset", look(PhotoLook::auto_), {look(PhotoLook::auto_)}, {}, {}},
        {"a user preset with masks matches with its masks", [=] { return masked; }, {[=] { return masked; }}, {}, {0}},
        {"other masks do not match", [] { return withMasks(uneditedLookRecipe()); }, {[=] { return masked; }}, {}, {}},
        {"unedited marks nothing", [] { return uneditedLookRecipe(); }, {contrast(5)}, {}, {}},
    };
    // Each saved recipe is first put on photo 0, since saving takes the active photo's settings;
    // the recipe under test goes on last. For the differing presets, contrast 30 is saved at
    // position 0 and 12 at position 1, then the photo gets 12, so position 1 is marked.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        Rig rig;
        for (const auto& saved : row.saved) {
            rig.setStored(0, saved());
            // The names play no part in matching, so they are left to the default.
            rig.model->saveActiveRecipeAsPreset("");
        }
        rig.setStored(0, row.recipe());
        EXPECT_EQ(rig.markedBuiltIns(), row.builtIns);
        EXPECT_EQ(rig.markedUsers(), row.users);
    }
}

TEST(PresetsSection, WithoutAPhotoNothingIsMarkedAndNothingWritten) {
    Rig rig;
    // Gives the photo a built-in look and the store one preset, so that both lists have a mark
    // that can vanish.
    rig.setStored(0, builtIn(2).apply(uneditedLookRecipe()));
    rig.model->saveActiveRecipeAsPreset("Kept");
    ASSERT_FALSE(rig.markedBuiltIns().empty());
    rig.model->setActiveID(Uuid::random());  // an id the catalog does not hold
    EXPECT_TRUE(rig.markedBuiltIns().empty());
    EXPECT_TRUE(rig.markedUsers().empty());
    // A copy, because stored() refers to the list that the calls below might change.
    const std::vector<UserPreset> before = rig.stored();
    rig.presets.applyBuiltIn(QString::fromStdString(builtIn(5).id));
    rig.presets.applyUser(rig.userID(0));
    rig.presets.updateUser(rig.userID(0));
    // Naming can be begun without a photo, but saving then has no settings to take and stores
    // nothing.
    rig.presets.beginNewPreset();
    rig.presets.saveNewPreset();
    EXPECT_EQ(rig.stored(), before);
    EXPECT_EQ(rig.steps(), 0u);
    EXPECT_FALSE(rig.model->message());
}

TEST(PresetsSection, ClickingAPresetMarksItAndIsOneUndoStep) {
    Rig rig;
    // The photo starts with a mask of its own, to show that applying a preset changes the look and
    // keeps the local work.
    rig.setStored(0, withMasks(uneditedLookRecipe()));
    rig.presets.applyBuiltIn(QString::fromStdString(builtIn(4).id));
    EXPECT_EQ(rig.markedBuiltIns(), std::vector<std::string>{builtIn(4).id});
    EXPECT_EQ(rig.recipe().resolvedAdjustments().masks->size(), 1u);  // the photo's masks stay
    EXPECT_EQ(rig.steps(), 1u);
    rig.model->undo();
    EXPECT_TRUE(rig.markedBuiltIns().empty());

    // A user preset saved from a look, then clicked on another photo.
    rig.presets.applyBuiltIn(QString::fromStdString(builtIn(4).id));
    // The order matters: beginNewPreset clears the name, so setName has to come between it and
    // saveNewPreset.
    rig.presets.beginNewPreset();
    rig.presets.setName(QStringLiteral("Mine"));
    rig.presets.saveNewPreset();
    EXPECT_EQ(rig.markedUsers(), std::vector<int>{0});
    // Marks follow the active photo, and photo 1 is still unedited, so the preset just saved is
    // not marked there until it is applied.
    rig.model->select(rig.id(1));
    EXPECT_TRUE(rig.markedUsers().empty());
    rig.presets.applyUser(rig.userID(0));
    EXPECT_EQ(rig.markedUsers(), std::vector<int>{0});
    EXPECT_EQ(rig.recipe(1).look, builtIn(4).recipe.look);
}

TEST(PresetsSection, NamingRules) {
    Rig rig;
    const QString forty(40, QLatin1Char('x'));
    // All four names go into the same store, one after the other, so the default name has to be
    // made unique the second time.
    for (const QString& name : {QString(), QStringLiteral("   "), forty, QStringLiteral("  Warm\n")}) {
        rig.presets.beginNewPreset();
        EXPECT_TRUE(rig.presets.naming());
        // Each round begins with an empty name, although the round before left its own text there.
        EXPECT_EQ(rig.presets.name(), QString());
        rig.presets.setName(name);
        rig.presets.saveNewPreset();
        EXPECT_FALSE(rig.presets.naming());
    }
    // The empty name becomes "My preset", the blank one the same with a 2 added, the forty letters
    // are cut to 30, and "Warm" loses its spaces and line break.
    EXPECT_EQ(rig.storedNames(),
              (std::vector<std::string>{"My preset", "My preset 2", std::string(30, 'x'), "Warm"}));

    // Rename: the current name filled in; spaces keep the old name; Cancel changes nothing.
    rig.presets.beginRename(rig.userID(3));
    EXPECT_TRUE(rig.presets.renameShown());
    EXPECT_EQ(rig.presets.name(), QStringLiteral("Warm"));
    rig.presets.setName(QStringLiteral("    "));
    rig.presets.confirmRename();
    EXPECT_FALSE(rig.presets.renameShown());
    EXPECT_EQ(rig.stored()[3].name, "Warm");
    // The new name is only held by the section until confirmRename, so cancelling needs nothing
    // undone in the store.
    rig.presets.beginRename(rig.userID(3));
    rig.presets.setName(QStringLiteral("Cool"));
    rig.presets.cancelRename();
    EXPECT_EQ(rig.stored()[3].name, "Warm");
    // Not made unique.
    rig.presets.beginRename(rig.userID(3));
    // "My preset" is already taken by the first entry. Only default names get a number; a name
    // typed in a rename is stored as it is, even as a duplicate.
    rig.presets.setName(QStringLiteral("My preset"));
    rig.presets.confirmRename();
    EXPECT_EQ(rig.stored()[3].name, "My preset");
    // Closing the alert any other way lets the preset go; setting it shown does nothing.
    rig.presets.beginRename(rig.userID(0));
    // The alert's visibility can be written back through this setter. True does not open a rename,
    // as there would be no preset to rename; false drops the one in progress, so the later true
    // leaves it closed.
    rig.presets.setRenameShown(true);
    EXPECT_TRUE(rig.presets.renameShown());
    rig.presets.setRenameShown(false);
    EXPECT_FALSE(rig.presets.renameShown());
    rig.presets.setRenameShown(true);
    EXPECT_FALSE(rig.presets.renameShown());
}

TEST(PresetsSection, ARenameOfADeletedPresetChangesNothing) {
    Rig rig;
    rig.model->saveActiveRecipeAsPreset("One");
    rig.model->saveActiveRecipeAsPreset("Two");
    rig.presets.beginRename(rig.userID(0));
    // The rename in progress keeps the id of "One", while the list now holds only "Two".
    // Confirming must look the id up and find nothing, not fall on the preset that moved to
    // position 0.
    rig.presets.deleteUser(rig.userID(0));  // deleting asks nothing
    ASSERT_EQ(rig.storedNames(), std::vector<std::string>{"Two"});
    rig.presets.setName(QStringLiteral("Renamed"));
    rig.presets.confirmRename();
    EXPECT_EQ(rig.storedNames(), std::vector<std::string>{"Two"});
    EXPECT_FALSE(rig.presets.renameShown());
}

TEST(PresetsSection, ApplyToSelectedTitleAndTargets) {
    Rig rig;
    rig.model->saveActiveRecipeAsPreset("Look");
    // Sets the preset's recipe directly in the store, so photo 0 stays unedited and no undo step
    // is made.
    rig.model->presets().update(rig.stored()[0].id, builtIn(1).apply(uneditedLookRecipe()));
    rig.model->select(rig.id(1));
    // Adds to the selection instead of replacing it, giving photos 1, 2 and 3. The last one
    // selected becomes the active photo, which matters once the selection is emptied.
    rig.model->select(rig.id(2), false, true);
    rig.model->select(rig.id(3), false, true);
    EXPECT_EQ(rig.presets.applyTitle(), QStringLiteral("Apply to 3 Selected"));
    rig.presets.applyUserToTargets(rig.userID(0));
    // Three photos change in one step, so a single undo takes all of them back.
    EXPECT_EQ(rig.steps(), 1u);
    for (int i : {1, 2, 3}) EXPECT_EQ(rig.recipe(i).look, builtIn(1).recipe.look) << i;
    // Photo 4 was never selected and shows that only the targets are written.
    EXPECT_EQ(rig.recipe(4), uneditedLookRecipe());
    rig.presets.applyBuiltInToTargets(QString::fromStdString(builtIn(6).id));
    EXPECT_EQ(rig.steps(), 2u);
    for (int i : {1, 2, 3}) EXPECT_TRUE(builtInApplied(rig.recipe(i), builtIn(6))) << i;
    rig.model->undo();
    // The undo takes back the built-in alone; the user preset applied before it stays on all
    // three.
    for (int i : {1, 2, 3}) EXPECT_EQ(rig.recipe(i).look, builtIn(1).recipe.look) << i;

    // With nothing selected the active photo is the only target, so the title still counts 1 and
    // not 0.
    rig.model->setSelection({});
    EXPECT_EQ(rig.presets.applyTitle(), QStringLiteral("Apply to 1 Selected"));
    rig.presets.applyBuiltInToTargets(QString::fromStdString(builtIn(6).id));
    EXPECT_TRUE(builtInApplied(rig.recipe(3), builtIn(6)));  // the active photo
    // Photo 1 had this preset until the undo above, so its absence shows that the old selection is
    // not used any more.
    EXPECT_FALSE(builtInApplied(rig.recipe(1), builtIn(6)));
}

TEST(PresetsSection, StoreActionsAndFiles) {
    setTextLocale("en_US");
    TempFolder folder;
    Rig rig;
    // Gives the photo a look that neither imported preset has been given, so the update row has
    // something to change.
    rig.setStored(0, builtIn(0).apply(uneditedLookRecipe()));

    // A real preset file of two presets, one file that is no preset file, and one that is gone.
    std::vector<UserPreset> outside{UserPreset::make("<b>Bold</b>", builtIn(2).recipe),
                                    UserPreset::make("Second", uneditedLookRecipe())};
    const fs::path good = folder.path() / "two.quorvelpreset";
    // The stream is a temporary and closes at the end of the statement, so the whole file is on
    // disk before anything imports it.
    std::ofstream(good) << PresetTransfer::exportData(outside);
    const fs::path bad = folder.path() / "notes.json";
    // Valid JSON, but without presets, so the import has to reject its content and not just its
    // syntax.
    std::ofstream(bad) << "{\"hello\": 1}";

    // The rows are steps of one sequence on the same rig, unlike the other tables: each starts
    // from the store, message and panel count the previous one left, so they cannot be reordered
    // or run alone. The panel count is the running total.
    struct Row {
        const char* label;
        std::function<void()> action;
        std::vector<std::string> names;
        std::size_t steps;
        std::string message;
        std::size_t panels;
    };
    // "Added 2 presets" stays in the later rows because update, export and delete set no message
    // of their own. The panel total goes 1, 2, 2, 3, 4, 4: update and delete ask for no file. With
    // a good and a bad file together, the good one is imported and its message is the one shown.
    const std::vector<Row> rows{
        {"import a bad file: only its message", [&] {
             rig.panels->answers.push_back({bad});
             rig.presets.importPresets();
         }, {}, 0, "", 1},
        {"import a good and a bad file", [&] {
             rig.panels->answers.push_back({good, bad});
             rig.presets.importPresets();
         }, {"<b>Bold</b>", "Second"}, 0, "Added 2 presets", 2},
        {"update with current settings", [&] { rig.presets.updateUser(rig.userID(1)); },
         {"<b>Bold</b>", "Second"}, 0, "Added 2 presets", 2},
        {"export one", [&] {
             rig.panels->answers.push_back({folder.path() / "one.quorvelpreset"});
             rig.presets.exportUser(rig.userID(0));
         }, {"<b>Bold</b>", "Second"}, 0, "Added 2 presets", 3},
        {"export all", [&] {
             rig.panels->answers.push_back({folder.path() / "all.quorvelpreset"});
             rig.presets.exportAll();
         }, {"<b>Bold</b>", "Second"}, 0, "Added 2 presets", 4},
        {"delete", [&] { rig.presets.deleteUser(rig.userID(0)); }, {"Second"}, 0, "Added 2 presets", 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        row.action();
        EXPECT_EQ(rig.storedNames(), row.names);
        EXPECT_EQ(rig.steps(), row.steps);
        // The text after the file name is left open, so only the prefix is checked.
        if (std::string(row.label) == "import a bad file: only its message")
            EXPECT_TRUE(rig.message().starts_with("notes.json: ")) << rig.message();
        else
            EXPECT_EQ(rig.message(), row.message);
        EXPECT_EQ(rig.panels->requests.size(), row.panels);
        EXPECT_EQ(rig.presets.canExportAll(), !row.names.empty());
        EXPECT_EQ(rig.presets.showsEmptyText(), row.names.empty());
    }
    // The updated preset now marks the photo; the exported files hold what was stored.
    EXPECT_EQ(rig.markedUsers(), std::vector<int>{0});
    // "all" was written before the delete row, so it still holds two presets although the store
    // now has one.
    EXPECT_EQ(PresetTransfer::importPresets(readFile(folder.path() / "one.quorvelpreset")).size(), 1u);
    EXPECT_EQ(PresetTransfer::importPresets(readFile(folder.path() / "all.quorvelpreset")).size(), 2u);
    // A natural preset shows no look label; another look shows its name.
    EXPECT_EQ(rig.presets.userRows().rows()[0].value("lookLabel").toString(),
              QString::fromUtf8(displayName(builtIn(0).recipe.look).data()));
    rig.model->setMessage(std::nullopt);
    // The preset keeps the recipe it was given until it is updated, so the label changes only
    // after the next line.
    rig.setStored(0, uneditedLookRecipe());
    rig.presets.updateUser(rig.userID(0));
    EXPECT_EQ(rig.presets.userRows().rows()[0].value("lookLabel").toString(), QString());
}

// ---- Versions -------------------------------------------------------------------------------

TEST(VersionsSection, CreatingSnapshots) {
    // A fixed time, so that the default name can be worked out in the table and compared exactly.
    const QDateTime now(QDate(2026, 3, 4), QTime(9, 41));
    struct Row {
        const char* label;
        QString text;
        QString name;
    };
    // Text that is empty after trimming falls back to the name made from the time; anything else
    // is stored trimmed, with markup characters untouched.
    const std::vector<Row> rows{
        {"empty", QString(), snapshotName(now)},
        {"blank", QStringLiteral("  \n\t "), snapshotName(now)},
        {"trimmed", QStringLiteral(" Beach "), QStringLiteral("Beach")},
        {"markup stays text", QStringLiteral("<i>Dusk</i>"), QStringLiteral("<i>Dusk</i>")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        Rig rig;
        // Replaces the section's clock. The lambda refers to now, which outlives every rig made in
        // the loop.
        rig.versions.setNow([&] { return now; });
        rig.versions.setFieldText(row.text);
        rig.versions.createSnapshot();
        const std::vector<PhotoSnapshot> snapshots = rig.model->catalog().photo(rig.id(0))->snapshots;
        ASSERT_EQ(snapshots.size(), 1u);
        EXPECT_EQ(QString::fromStdString(snapshots[0].name), row.name);
        EXPECT_EQ(QString::fromStdString(rig.message()),
                  QStringLiteral("Saved snapshot \u201C") + row.name + QStringLiteral("\u201D"));
        // The field is emptied after a save, so a second save would not repeat the name.
        EXPECT_EQ(rig.versions.fieldText(), QString());
        EXPECT_EQ(rig.steps(), 0u);  // not undoable
    }
    EXPECT_TRUE(snapshotName(now).startsWith(QStringLiteral("Snapshot ")));
}

TEST(VersionsSection, RowsBadgeModifiedAndRestore) {
    setTextLocale("en_US");
    Rig rig;
    // Reads the list again on each call and returns a copy of the row, so the checks see the state
    // after the latest action.
    auto row = [&](int i) { return rig.versions.rows().rows().at(i); };
    EXPECT_EQ(rig.versions.rows().rows().size(), 0);
    EXPECT_TRUE(rig.versions.showsEmptyText());
    EXPECT_EQ(rig.versions.badge(), QString());
    EXPECT_FALSE(rig.versions.modified());

    // This overload takes the name directly and leaves the text field out of it.
    rig.versions.createSnapshot(QStringLiteral("First"));
    ASSERT_EQ(rig.versions.rows().rows().size(), 1);
    EXPECT_EQ(rig.versions.badge(), QStringLiteral("1"));
    // The photo is still unedited here, so the flag follows the presence of snapshots and not
    // changed settings; it goes false again when the last one is removed.
    EXPECT_TRUE(rig.versions.modified());
    EXPECT_FALSE(rig.versions.showsEmptyText());
    EXPECT_TRUE(row(0).value("current").toBool());
    // A row offers to restore only while its settings differ from the photo's.
    EXPECT_FALSE(row(0).value("canRestore").toBool());
    const Date created = rig.model->catalog().photo(rig.id(0))->snapshots[0].createdAt;
    EXPECT_EQ(row(0).value("created").toString(), snapshotTimeText(created));

    // A setting change: not current; a second snapshot of it is the last row and current.
    LookRecipe changed = rig.recipe();
    changed.exposure = 0.5;
    rig.model->setRecipe(changed);
    // Taken as the base for the restore below, so that check does not depend on how many steps
    // setRecipe makes.
    const std::size_t afterChange = rig.steps();
    EXPECT_FALSE(row(0).value("current").toBool());
    EXPECT_TRUE(row(0).value("canRestore").toBool());
    rig.versions.createSnapshot(QStringLiteral("Second"));
    ASSERT_EQ(rig.versions.rows().rows().size(), 2);
    // New snapshots go to the end of the list, so row 0 stays "First" throughout.
    EXPECT_EQ(row(1).value("name").toString(), QStringLiteral("Second"));
    EXPECT_TRUE(row(1).value("current").toBool());
    EXPECT_EQ(rig.versions.badge(), QStringLiteral("2"));

    // Restore brings the first settings back as one step; undo returns to the change.
    rig.versions.restore(row(0).value("id").toString());
    EXPECT_EQ(rig.recipe().exposure, 0);
    // Restoring adds a step of its own instead of going back through the stack, which is why undo
    // can return to exposure 0.5.
    EXPECT_EQ(rig.steps(), afterChange + 1);
    EXPECT_EQ(rig.message(), "Restored \u201CFirst\u201D");
    EXPECT_TRUE(row(0).value("current").toBool());
    EXPECT_FALSE(row(1).value("current").toBool());
    rig.model->undo();
    EXPECT_EQ(rig.recipe().exposure, 0.5);

    // Two equal snapshots are both current.
    rig.versions.createSnapshot(QStringLiteral("Third"));
    // "Second" and "Third" were both taken at exposure 0.5. Unlike the preset marks, which stop at
    // the first match, every equal snapshot counts as current.
    EXPECT_TRUE(row(1).value("current").toBool());
    EXPECT_TRUE(row(2).value("current").toBool());

    // Deleting every snapshot brings the text back and removes the badge.
    while (!rig.versions.rows().rows().empty()) rig.versions.remove(row(0).value("id").toString());
    // The loop above always removes the first row and ends only because the rows are renewed after
    // each removal.
    EXPECT_TRUE(rig.versions.showsEmptyText());
    EXPECT_EQ(rig.versions.badge(), QString());
    EXPECT_FALSE(rig.versions.modified());
}

TEST(VersionsSection, TimesFollowTheTextLocaleAndTheHelpNamesTheKey) {
    // One fixed instant for both locales, so any difference in the texts comes from the locale
    // alone.
    const Date date = Date::fromSecondsSince1970(1.77e9);
    setTextLocale("en_US");
    const QString us = snapshotTimeText(date);
    setTextLocale("de_DE");
    const QString de = snapshotTimeText(date);
    // The text locale outlasts the test, so it is set back for those that run after it.
    setTextLocale("en_US");
    EXPECT_FALSE(us.isEmpty());
    // The two texts are only compared with each other, since their exact form comes from the
    // locale's own rules.
    EXPECT_NE(us, de);
    EXPECT_EQ(VersionsSectionLogic::virtualCopyHelp(),
              QStringLiteral("Create an independent develop copy sharing the same original file (Ctrl+')"));
}

TEST(VersionsSection, VirtualCopyAndNoPhoto) {
    Rig rig;
    rig.versions.createVirtualCopy();
    // The fixture's five photos plus the copy, which is an entry of its own in the catalog.
    EXPECT_EQ(rig.model->catalog().photos().size(), 6u);
    EXPECT_TRUE(rig.message().starts_with("Created "));
    // The copy is the active photo: its own, empty list.
    EXPECT_TRUE(rig.versions.showsEmptyText());

    // No photo is active from here on, so each of the three calls has to end without doing
    // anything.
    rig.model->setActiveID(std::nullopt);
    rig.versions.createSnapshot(QStringLiteral("Nothing"));
    // A well-formed id that no snapshot has; the next line passes text that is no id at all.
    rig.versions.restore(QString::fromStdString(Uuid::random().text()));
    rig.versions.remove(QStringLiteral("not an id"));
    // Goes through every photo, so a snapshot saved on the wrong one would be noticed as well.
    for (const CatalogPhoto& photo : rig.model->catalog().photos()) EXPECT_TRUE(photo.snapshots.empty());
    EXPECT_EQ(rig.versions.rows().rows().size(), 0);
}

}  // namespace
}  // namespace quorvel::testing

int main(int argc, char** argv) { return quorvel::testing::runSectionTests(argc, argv); }
