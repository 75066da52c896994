// The sync and copy settings sheet's decisions over the real model, catalog and undo stack
// on a fixture library, with in-memory user defaults: the stored choice, the marks, the
// titles and gates, the quick choices, and confirming in both modes (with the order of its
// calls logged through the seam).
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "catalog/UneditedRecipe.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"
#include "views/panels/SectionRig.hpp"
#include "views/panels/SyncSheetLogic.hpp"

// Exercises SyncSheetLogic directly, with no QML or window. A test usually builds a fresh SyncRig,
// sets the selection, the source recipe and the stored defaults, and then makes the sheet, which
// takes its opening choice from those defaults. It then reads the rows and titles, or changes the
// choice and calls apply(), and checks the defaults, the clipboard, the catalog and the undo
// stack. PrintTo sits in QString's own namespace because GoogleTest finds it by argument-dependent
// lookup; with it, failures print readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }
QT_END_NAMESPACE

namespace quorvel::testing {
namespace {

using G = SyncGroup;

// Four unedited photos, IMG_1000.jpg to IMG_1003.jpg.
struct SyncRig : SectionRig {
    // Starting the photos from the same recipe lets a test prove a photo untouched by plain
    // equality. With the manual executor, work the model queues there runs when the test drains
    // it, not at some later moment.
    SyncRig()
        : SectionRig({.library = {.photos = 4,
                                  .fields = [](int, CatalogPhoto& entry) { entry.recipe = uneditedLookRecipe(); }},
                      .manualExecutor = true}) {}
    // Refers into the harness of the base class, which is constructed before this member.
    InMemoryUserDefaults& defaults = harness.defaults();
    // Photo 0 active, photos `first` ... `last` selected.
    void target(int count) {
        // Takes indices 0 to count - 1: target(3) selects photos 0, 1 and 2 and leaves photo 3 as
        // an untouched control. The count may not pass 4, the size of the fixture.
        PhotoIDSet selection;
        for (int i = 0; i < count; ++i) selection.insert(id(i));
        model->setActiveID(id(0));
        model->setSelection(selection);
    }
    // Writes to the catalog directly instead of through an edit in the model, then drains the
    // executor so that work queued by the change is done before the test goes on.
    void setRecipe(int index, const LookRecipe& recipe) {
        model->catalog().setRecipes({{id(index), recipe}});
        executor.drain();
    }
    // Anything the sheet reads on opening, above all the stored choice, must be set before this
    // call. The logic gets a raw pointer to the model, so it must not outlive the rig; a local
    // declared after the rig is destroyed first.
    std::unique_ptr<SyncSheetLogic> sheet(const char* mode = "sync") {
        auto logic = std::make_unique<SyncSheetLogic>();
        logic->setMode(QString::fromLatin1(mode));
        logic->setModel(model.get());
        return logic;
    }
};

// The full choice, built from the same array that gives the rows their order.
SyncGroupSet all() { return SyncGroupSet(kAllSyncGroups.begin(), kAllSyncGroups.end()); }

TEST(SyncSheet, StoredNamesAndRestoredGroups) {
    struct Row {
        const char* label;
        std::string stored;
        SyncGroupSet groups;
    };
    // The text is split at commas and each piece must match a name exactly, in lower case and
    // without spaces. Pieces that match nothing are dropped, so "film,nope,Masks" leaves film
    // alone. When no piece matches, as with "Film" or ",,,", the defaults take over, so the sheet
    // does not open with nothing ticked.
    const Row rows[] = {
        {"empty: the defaults", "", defaultSyncGroups()},
        {"two names", "masks,film", {G::film, G::masks}},
        {"empty pieces dropped", "hsl,,curve,", {G::hsl, G::curve}},
        {"another letter case", "Film", defaultSyncGroups()},
        {"a leading space", " film", defaultSyncGroups()},
        {"unknown names dropped", "masks,,film,", {G::film, G::masks}},
        {"unknown with known", "film,nope,Masks", {G::film}},
        {"duplicates collapse", "depth,depth", {G::depth}},
        {"only commas", ",,,", defaultSyncGroups()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(SyncSheetLogic::restoredGroups(row.stored), row.groups);
    }
    // Names come out in alphabetical order whatever order the groups are given in: masks, hsl,
    // film becomes "film,hsl,masks". One choice therefore has one stored text.
    EXPECT_EQ(SyncSheetLogic::storedNames({G::masks, G::hsl, G::film}), "film,hsl,masks");
    EXPECT_EQ(SyncSheetLogic::storedNames(defaultSyncGroups()), "color,curve,detail,effects,film,grade,hsl,light");
    EXPECT_EQ(SyncSheetLogic::storedNames(all()), "color,curve,depth,detail,effects,film,format,grade,hsl,light,masks");
    EXPECT_EQ(SyncSheetLogic::storedNames({}), "");
    // Writing and reading back must agree for each group, so a group whose name is known to one
    // side only fails here.
    EXPECT_EQ(SyncSheetLogic::restoredGroups(SyncSheetLogic::storedNames(all())), all());
}

TEST(SyncSheet, TheSheetOpensWithTheStoredChoice) {
    struct Row {
        const char* label;
        // A function instead of a string, so that a row can also leave the key absent or store a
        // value of another type.
        std::function<void(UserDefaults&)> store;
        SyncGroupSet groups;
    };
    const Row rows[] = {
        {"absent", [](UserDefaults&) {}, defaultSyncGroups()},
        {"empty", [](UserDefaults& d) { d.setString("sync.groups", ""); }, defaultSyncGroups()},
        {"masks,film", [](UserDefaults& d) { d.setString("sync.groups", "masks,film"); }, {G::film, G::masks}},
        {"a number", [](UserDefaults& d) { d.setInt("sync.groups", 7); }, defaultSyncGroups()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        SyncRig rig;
        // Must run before the sheet is made, since the choice is read as it opens.
        row.store(rig.defaults);
        auto sheet = rig.sheet();
        EXPECT_EQ(sheet->groups(), row.groups);
        const QVariantList shown = sheet->rows();
        // Stops the test on a wrong count, because the loop below indexes the rows. Row i belongs
        // to kAllSyncGroups[i], and adding a group means changing the 11.
        ASSERT_EQ(shown.size(), 11);
        for (std::size_t i = 0; i < kAllSyncGroups.size(); ++i) {
            EXPECT_EQ(shown[int(i)].toMap().value("checked").toBool(), row.groups.contains(kAllSyncGroups[i]));
        }
    }
}

TEST(SyncSheet, ModifiedOnSource) {
    const LookRecipe unedited = uneditedLookRecipe();
    // Copies the unedited recipe and changes the copy, so a row differs from the unedited state
    // just in what its change sets.
    const auto with = [&](const std::function<void(LookRecipe&)>& change) {
        LookRecipe r = unedited;
        change(r);
        return r;
    };
    // Puts a fresh LookAdjustments into the recipe, so these rows also show that having
    // adjustments is not in itself a modification.
    const auto adjusted = [&](const std::function<void(LookAdjustments&)>& change) {
        return with([&](LookRecipe& r) {
            LookAdjustments a;
            change(a);
            r.adjustments = a;
        });
    };
    struct Row {
        const char* label;
        LookRecipe recipe;
        SyncGroupSet marked;
    };
    // A mark stands for a visible effect, not for any changed field. Moved grading hues and
    // balance count for nothing while the amounts are 0, but a highlight amount of 10 marks grade.
    // Likewise an empty mask list is no modification and one mask is. Exposure lies outside the
    // adjustments and marks light without them.
    const Row rows[] = {
        {"unedited", unedited, {}},
        {"the natural look at 0.6", with([](LookRecipe& r) {
             r.look = PhotoLook::natural;
             r.strength = 0.6;
         }),
         {G::film}},
        {"exposure without adjustments", with([](LookRecipe& r) { r.exposure = 0.5; }), {G::light}},
        {"grading hues moved, amounts 0", adjusted([](LookAdjustments& a) {
             a.grading.shadowHue = 100;
             a.grading.highlightHue = 300;
             a.grading.balance = 20;
         }),
         {}},
        {"a grading amount", adjusted([](LookAdjustments& a) { a.grading.highlightAmount = 10; }), {G::grade}},
        {"a full-frame crop and the native aspect", with([](LookRecipe& r) { r.crop = CropBox{0, 0, 2, 1, 0, 0, false}; }),
         {}},
        {"a crop", with([](LookRecipe& r) { r.crop = CropBox{0.1, 0, 0.5, 1, 0, 0, false}; }), {G::format}},
        {"a print aspect", with([](LookRecipe& r) { r.aspect = FrameAspect::square; }), {G::format}},
        {"an empty mask list", adjusted([](LookAdjustments& a) { a.masks = std::vector<UserMask>(); }), {}},
        {"one mask", adjusted([](LookAdjustments& a) { a.masks = std::vector<UserMask>(1); }), {G::masks}},
        {"an aperture", with([](LookRecipe& r) { r.aperture = 2.8; }), {G::depth}},
        {"contrast", adjusted([](LookAdjustments& a) { a.contrast = 5; }), {G::light}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        SyncRig rig;
        // Makes photo 0 the source, the photo whose recipe the next line replaces.
        rig.target(1);
        rig.setRecipe(0, row.recipe);
        auto sheet = rig.sheet();
        SyncGroupSet marked;
        const QVariantList shown = sheet->rows();
        for (std::size_t i = 0; i < kAllSyncGroups.size(); ++i) {
            const QVariantMap map = shown[int(i)].toMap();
            // An unmarked row must have no help text either, so the tooltip and the dot cannot
            // disagree.
            if (!map.value("modified").toBool()) {
                EXPECT_EQ(map.value("help").toString(), QString());
                continue;
            }
            marked.insert(kAllSyncGroups[i]);
            EXPECT_EQ(map.value("help").toString(), map.value("title").toString() + " is modified on the source photo");
        }
        // Comparing whole sets catches a mark too many as well as one missing.
        EXPECT_EQ(marked, row.marked);
    }
}

TEST(SyncSheet, TitlesAndEnabledStates) {
    struct Row {
        const char* label;
        const char* mode;
        int targets;          // photos 0 ... n-1 selected, photo 0 active
        int active;           // 0: photo 0; -1: none; -2: an id the catalog lacks
        bool none;            // "None" chosen
        QString title, subtitle, button;
        bool enabled;
    };
    const QString copySubtitle = "Choose what Paste Settings (Ctrl+Shift+V) will carry to other photos.";
    // The count is the selection without the active photo: three targets give 2. With no active
    // photo, or one the catalog lacks, nothing is subtracted, so two targets give 2 and three give
    // 3, and the subtitle says "this photo's" for want of a name. The singular is for exactly 1; 0
    // takes the plural. Sync needs a chosen group and at least one other photo, while copy needs
    // just the group.
    const Row rows[] = {
        {"three targets", "sync", 3, 0, false, "Sync Settings",
         "Copy these parts of IMG_1000.jpg's edit to the 2 other selected photos.", "Sync 2 Photos", true},
        {"two targets", "sync", 2, 0, false, "Sync Settings",
         "Copy these parts of IMG_1000.jpg's edit to the 1 other selected photo.", "Sync 1 Photo", true},
        {"only the active photo", "sync", 1, 0, false, "Sync Settings",
         "Copy these parts of IMG_1000.jpg's edit to the 0 other selected photos.", "Sync 0 Photos", false},
        {"copy with only the active photo", "copy", 1, 0, false, "Copy Settings", copySubtitle, "Copy", true},
        {"copy with nothing chosen", "copy", 1, 0, true, "Copy Settings", copySubtitle, "Copy", false},
        {"sync with nothing chosen", "sync", 3, 0, true, "Sync Settings",
         "Copy these parts of IMG_1000.jpg's edit to the 2 other selected photos.", "Sync 2 Photos", false},
        {"no active photo: every target counts", "sync", 2, -1, false, "Sync Settings",
         "Copy these parts of this photo's edit to the 2 other selected photos.", "Sync 2 Photos", true},
        {"an unknown active id", "sync", 3, -2, false, "Sync Settings",
         "Copy these parts of this photo's edit to the 3 other selected photos.", "Sync 3 Photos", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        SyncRig rig;
        rig.target(row.targets);
        // Follows target(), which has made photo 0 active; the selection stays as it was.
        if (row.active == -1) rig.model->setActiveID(std::nullopt);
        if (row.active == -2) rig.model->setActiveID(Uuid::random());
        auto sheet = rig.sheet(row.mode);
        if (row.none) sheet->chooseNone();
        EXPECT_EQ(sheet->title(), row.title);
        EXPECT_EQ(sheet->subtitle(), row.subtitle);
        EXPECT_EQ(sheet->confirmTitle(), row.button);
        EXPECT_EQ(sheet->confirmEnabled(), row.enabled);
        // An active id that the catalog does not know counts as no source, just like none at all.
        EXPECT_EQ(sheet->hasSource(), row.active == 0);
        // The summary depends on the source alone: with a source it has text even when nothing is
        // chosen.
        EXPECT_EQ(sheet->summaryText().isEmpty(), row.active != 0);
    }
}

TEST(SyncSheet, QuickChoicesAndTicks) {
    SyncRig rig;
    rig.target(2);
    auto sheet = rig.sheet();
    sheet->chooseAll();
    EXPECT_EQ(sheet->groups(), all());
    sheet->chooseNone();
    EXPECT_TRUE(sheet->groups().empty());
    EXPECT_FALSE(sheet->confirmEnabled());
    sheet->chooseLookOnly();
    EXPECT_EQ(sheet->groups(), defaultSyncGroups());
    // On an unedited source "Modified only" chooses nothing, and the button goes off.
    sheet->chooseModifiedOnly();
    EXPECT_TRUE(sheet->groups().empty());
    EXPECT_FALSE(sheet->confirmEnabled());
    LookRecipe edited = uneditedLookRecipe();
    edited.look = PhotoLook::hdr;
    LookAdjustments adjustments;
    adjustments.masks = std::vector<UserMask>(2);
    edited.adjustments = adjustments;
    // Changes the source while the sheet is open; the next "Modified only" must use the new
    // recipe, not the one the sheet opened with.
    rig.setRecipe(0, edited);
    sheet->chooseModifiedOnly();
    // The hdr look marks film and the two masks mark masks; the adjustments around them are at
    // their defaults and add nothing.
    EXPECT_EQ(sheet->groups(), (SyncGroupSet{G::film, G::masks}));
    EXPECT_EQ(sheet->summaryText(), QString::fromStdString(settingsSummary(edited, {G::film, G::masks})));
    // From film and masks, the first toggle adds hsl and the second removes masks. The third
    // matches no group name because case counts, and must change nothing.
    sheet->toggle(QStringLiteral("hsl"));
    sheet->toggle(QStringLiteral("masks"));
    sheet->toggle(QStringLiteral("Film"));  // no such group
    EXPECT_EQ(sheet->groups(), (SyncGroupSet{G::film, G::hsl}));
}

TEST(SyncSheet, ApplyStoresThenCallsThenDismisses) {
    for (const char* mode : {"sync", "copy"}) {
        SCOPED_TRACE(mode);
        SyncRig rig;
        rig.target(3);
        auto sheet = rig.sheet(mode);
        std::vector<std::string> log;
        // Replaces the sheet's outgoing calls with entries in one log, so their order can be
        // compared as well as their arguments.
        sheet->setCalls({
            .storeGroups = [&](const std::string& names) { log.push_back("store " + names); },
            .syncSettings = [&](const SyncGroupSet& groups) { log.push_back("sync " + SyncSheetLogic::storedNames(groups)); },
            .copySettings = [&](const SyncGroupSet& groups) { log.push_back("copy " + SyncSheetLogic::storedNames(groups)); },
            .dismiss = [&] { log.push_back("dismiss"); },
        });
        // Ticked in any order.
        sheet->chooseNone();
        // Return can reach apply() without the button, so apply() itself has to refuse an empty
        // choice: nothing stored, nothing called, and the sheet stays open.
        sheet->apply();  // Return with nothing chosen
        EXPECT_TRUE(log.empty());
        // Ticked as masks, film, hsl but expected as film, hsl, masks, since the names are written
        // in sorted order.
        for (const char* group : {"masks", "film", "hsl"}) sheet->toggle(QString::fromLatin1(group));
        sheet->apply();
        // The middle call follows the mode: "sync" in one pass and "copy" in the other, never
        // both.
        EXPECT_EQ(log, (std::vector<std::string>{"store film,hsl,masks", std::string(mode) + " film,hsl,masks",
                                                 "dismiss"}));
    }
}

TEST(SyncSheet, SyncModeCopiesTheGroupsAsOneUndoStep) {
    SyncRig rig;
    rig.target(3);
    LookRecipe source = uneditedLookRecipe();
    source.look = PhotoLook::hdr;
    source.strength = 0.8;
    source.exposure = 1.0;
    // Belongs to the format group, which stays unticked, so the crop must not reach the other
    // photos.
    source.crop = CropBox{0.1, 0.1, 0.5, 0.5, 0, 0, false};
    rig.setRecipe(0, source);
    auto sheet = rig.sheet("sync");
    int dismissals = 0;
    QObject::connect(sheet.get(), &SyncSheetLogic::dismissRequested, [&] { ++dismissals; });
    sheet->chooseNone();
    sheet->toggle(G::light);
    sheet->toggle(G::film);
    // The stored value is in place when the model is called.
    bool storedFirst = false;
    // The listener runs while apply() is changing the recipes, so it sees what the defaults hold
    // at that moment. Checking after apply() could not tell which came first. The subscription is
    // kept in a variable so that it lasts through the call.
    auto subscription = rig.model->catalog().recipesDidChange.connect([&](const std::unordered_set<Uuid>&) {
        storedFirst = rig.defaults.getString("sync.groups") == std::optional<std::string>("film,light");
    });
    // Counted after the setup, so the difference is due to apply() alone.
    const std::size_t steps = rig.model->undoStack().size();
    sheet->apply();
    EXPECT_TRUE(storedFirst);
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(rig.model->undoStack().size(), steps + 1);
    for (int i : {1, 2}) {
        // Film carries look and strength and light carries exposure; the crop stays behind.
        SCOPED_TRACE(i);
        EXPECT_EQ(rig.recipe(i).look, PhotoLook::hdr);
        EXPECT_EQ(rig.recipe(i).strength, 0.8);
        EXPECT_EQ(rig.recipe(i).exposure, 1.0);
        EXPECT_FALSE(rig.recipe(i).crop.has_value());
    }
    // Photo 3 was not selected and must keep its recipe.
    EXPECT_EQ(rig.recipe(3), uneditedLookRecipe());
    // One undo has to restore both photos, the counterpart of the single step counted above.
    rig.model->undo();
    EXPECT_EQ(rig.recipe(1), uneditedLookRecipe());
    EXPECT_EQ(rig.recipe(2), uneditedLookRecipe());
    // The next presentation starts with the confirmed choice.
    EXPECT_EQ(rig.sheet("copy")->groups(), (SyncGroupSet{G::film, G::light}));
}

TEST(SyncSheet, CopyModeFillsTheClipboard) {
    SyncRig rig;
    rig.target(1);
    LookRecipe source = uneditedLookRecipe();
    source.look = PhotoLook::hdr;
    source.strength = 0.6;
    source.aperture = 2.8;
    rig.setRecipe(0, source);
    auto sheet = rig.sheet("copy");
    int dismissals = 0;
    QObject::connect(sheet.get(), &SyncSheetLogic::dismissRequested, [&] { ++dismissals; });
    sheet->chooseAll();
    // Copying changes no photo, so the undo stack must have the same size afterwards.
    const std::size_t steps = rig.model->undoStack().size();
    sheet->apply();
    ASSERT_TRUE(rig.model->clipboard().has_value());
    // The clipboard keeps the source's recipe and the chosen groups side by side.
    EXPECT_EQ(rig.model->clipboard()->recipe, source);
    EXPECT_EQ(rig.model->clipboard()->groups, all());
    EXPECT_EQ(rig.model->message(), "Copied " + settingsSummary(source, all()));
    EXPECT_EQ(rig.defaults.getString("sync.groups"),
              std::optional<std::string>("color,curve,depth,detail,effects,film,format,grade,hsl,light,masks"));
    EXPECT_EQ(rig.model->undoStack().size(), steps);
    EXPECT_EQ(dismissals, 1);
}

TEST(SyncSheet, WithoutAnActivePhotoConfirmingStoresAndCloses) {
    SyncRig rig;
    rig.target(3);
    // Removes the source but keeps three photos selected, so confirming stays enabled and apply()
    // goes through.
    rig.model->setActiveID(std::nullopt);
    auto sheet = rig.sheet("sync");
    int dismissals = 0;
    QObject::connect(sheet.get(), &SyncSheetLogic::dismissRequested, [&] { ++dismissals; });
    EXPECT_FALSE(sheet->hasSource());
    sheet->apply();
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(rig.defaults.getString("sync.groups"),
              std::optional<std::string>("color,curve,detail,effects,film,grade,hsl,light"));
    // With no source there is nothing to copy, so the selected photos must stay unedited too.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rig.recipe(i), uneditedLookRecipe());
}

}  // namespace
}  // namespace quorvel::testing

// Uses the shared main because the model and the logic need a QGuiApplication, which GoogleTest's
// stock main does not create.
int main(int argc, char** argv) { return quorvel::testing::runSectionTests(argc, argv); }
