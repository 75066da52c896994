// The floating batch bar's and the loupe's decisions against the real model on a fixture
// library with photos of several sizes, flags, ratings and labels, and none or two user
// presets: the count, the menus' entries and sections, the Edit target, the batch actions on
// the targets; the loupe's shown photo, aspect, tints, ring and each control's action.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "appmodel/GridViewState.hpp"
#include "catalog/Catalog.hpp"
#include "catalog/UneditedRecipe.hpp"
#include "model/PresetStore.hpp"
#include "model/ProfessionalPreset.hpp"
#include "views/library/BatchBarLogic.hpp"
#include "views/library/LoupeLogic.hpp"
#include "views/library/PhotoMenus.hpp"
#include "views/support/ViewHarness.hpp"

namespace quorvel::testing {
namespace {

// Six photos: 0 a 6000 x 1000 pick rated 3; 1 a 1000 x 3000 reject; 2 without a size, rated
// 2, green; 3 4000 x 3000 with capture information; 4 plain; 5 rated 5.
struct Library {
    // The function runs once per photo with i from 0 to 5, and row i of the table gives that
    // photo's width and height. Adding a photo means adding a row here and raising the limit in
    // index().
    ViewHarness harness{{.photos = 6, .fields = [](int i, CatalogPhoto& photo) {
                             const int sizes[6][2] = {{6000, 1000}, {1000, 3000}, {0, 0},
                                                      {4000, 3000}, {3000, 2000}, {2000, 2000}};
                             photo.pixelWidth = sizes[i][0];
                             photo.pixelHeight = sizes[i][1];
                             if (i == 0) photo.rating = 3;
                             if (i == 2) photo.rating = 2;
                             if (i == 5) photo.rating = 5;
                             if (i == 0) photo.flag = PhotoFlag::pick;
                             if (i == 1) photo.flag = PhotoFlag::reject;
                             if (i == 2) photo.colorLabel = ColorLabel::green;
                             // The only photo with capture information, so it alone has an
                             // exposure text in the loupe.
                             if (i == 3) photo.info = PhotoInfo{.iso = 200, .exposureTime = 0.004, .fNumber = 2.0,
                                                                .focalLength = 35};
                         }}};
    // Declared after the harness, so it is destroyed first, while the harness it was made from
    // still exists.
    std::unique_ptr<AppModel> model = harness.makeModel();
    // Takes 0 to 2 presets. They keep the order in which they are added: "Warm Street" (kiosk) at
    // 0 and "Cold Sea" (mint) at 1, which the tests rely on.
    explicit Library(int userPresets = 0) {
        model->launch();
        for (int i = 0; i < userPresets; ++i) {
            LookRecipe recipe = uneditedLookRecipe();
            recipe.look = i == 0 ? PhotoLook::kiosk : PhotoLook::mint;
            model->presets().add(i == 0 ? "Warm Street" : "Cold Sea", recipe);
        }
    }
    // Goes by the fixture's order, which needn't be the order on screen. An index out of range
    // throws.
    Uuid photo(int i) { return harness.fixture().photos().at(static_cast<std::size_t>(i)).id; }
    // The reverse of photo(): turns an id back into its index so that failures print a small
    // number. -1 stands for no id or one outside the fixture.
    int index(const std::optional<Uuid>& id) {
        for (int i = 0; i < 6; ++i)
            if (id && photo(i) == *id) return i;
        return -1;
    }
    // Reads a fresh copy from the catalog each time, so a call after an action sees the stored
    // result.
    CatalogPhoto record(int i) { return *model->catalog().photo(photo(i)); }
    // Selects the photos, the last one clicked active, or with `active` -1 none active.
    void select(const std::vector<int>& indices, int active) {
        // The active photo is set after the selection, so the value asked for is the one that
        // holds.
        PhotoIDSet selection;
        for (int i : indices) selection.insert(photo(i));
        model->setSelection(selection);
        model->setActiveID(active < 0 ? std::nullopt : std::optional<Uuid>(photo(active)));
    }
    // Front of the list as filtered and sorted now. At least one photo must be visible.
    int firstVisible() { return index(model->visibleIDs().ids.front()); }
};

// Each row builds its own library, sets the filter and the selection, and compares the bar's state
// before pressing Edit. The static menu contents are checked once, after the rows.
TEST(BatchBarLogic, CountEntriesAndEditTarget) {
    struct Case {
        std::string label;
        std::vector<int> selected;
        int active;
        int minimumRating = 0;  // filters photos out
        int userPresets = 0;
        // Expected.
        bool shown;
        std::string count;
        std::vector<std::string> userSection;  // empty: no "Your Presets"
        // An index into the fixture, not a place in the selection.
        int editTarget;
    };
    // With an active photo Edit takes that one; without it the order of selecting doesn't matter,
    // so {4, 2, 3} gives 2. In the hidden case a minimum rating of 5 leaves only photo 5 visible.
    // Photos 4 and 1 are still counted as 2 selected, and Edit falls back to 1, the earlier in the
    // catalog.
    const std::vector<Case> cases = {
        {.label = "one selected: no bar", .selected = {3}, .active = 3, .shown = false, .count = "1 selected",
         .editTarget = 3},
        {.label = "two selected, active photo", .selected = {2, 4}, .active = 4, .shown = true,
         .count = "2 selected", .editTarget = 4},
        {.label = "no active photo: the first target", .selected = {4, 2, 3}, .active = -1, .shown = true,
         .count = "3 selected", .editTarget = 2},
        {.label = "hidden photos only: counted; Edit takes the first in catalog order",
         .selected = {4, 1},
         .active = -1,
         .minimumRating = 5,
         .shown = true,
         .count = "2 selected",
         .editTarget = 1},
        {.label = "two user presets", .selected = {0, 1}, .active = 0, .userPresets = 2, .shown = true,
         .count = "2 selected", .userSection = {"Warm Street", "Cold Sea"}, .editTarget = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Library lib(c.userPresets);
        lib.model->setFilter(LibraryFilter{.minimumRating = c.minimumRating});
        lib.select(c.selected, c.active);
        BatchBarLogic bar;
        bar.setModel(lib.model.get());
        EXPECT_EQ(bar.shown(), c.shown);
        EXPECT_EQ(bar.countText().toStdString(), c.count);
        EXPECT_EQ(lib.index(BatchBarLogic::editTarget(*lib.model)), c.editTarget);

        const auto sections = presetMenuSections(lib.model->presets().presets(), EmptyUserPresets::leftOut);
        // Without user presets their section is left out entirely, not shown with nothing in it.
        ASSERT_EQ(sections.size(), c.userSection.empty() ? 1u : 2u);
        EXPECT_EQ(sections[0].header, "Quorvel Collection");
        ASSERT_EQ(sections[0].entries.size(), 18u);
        EXPECT_EQ(sections[0].entries[0].title, ProfessionalPreset::all()[0].name);
        std::vector<std::string> user;
        if (sections.size() == 2) {
            EXPECT_EQ(sections[1].header, "Your Presets");
            for (const auto& entry : sections[1].entries) user.push_back(entry.title);
        }
        EXPECT_EQ(user, c.userSection);
        // The bar's menu rows: header, entries, then the user section after a separator.
        const auto rows = static_cast<int>(bar.presetItems().size());
        // 19 rows without user presets. With two of them it is 1 + 18 + 2 + 2 = 23, where the
        // first 2 is the separator and the section's header.
        EXPECT_EQ(rows, 1 + 18 + (c.userSection.empty() ? 0 : 2 + static_cast<int>(c.userSection.size())));

        // Edit has to open the photo that editTarget() named and make it active, also when none
        // was active before.
        bar.edit();
        EXPECT_EQ(lib.model->workspace(), Workspace::edit);
        EXPECT_EQ(lib.index(lib.model->activeID()), c.editTarget);
    }

    // The other menus' form of an empty user section: the inert entry.
    const auto inert = presetMenuSections({}, EmptyUserPresets::shownInert);
    // In this form the section is kept even when empty, with one disabled entry that tells the
    // user why.
    ASSERT_EQ(inert.size(), 2u);
    ASSERT_EQ(inert[1].entries.size(), 1u);
    EXPECT_EQ(inert[1].entries[0].title, "No user presets yet");
    EXPECT_FALSE(inert[1].entries[0].enabled);

    // The Film menu: the 24 current looks in order, without the automatic look.
    const auto films = filmMenuEntries();
    ASSERT_EQ(films.size(), 24u);
    // Moves on only for looks that are in the menu, so it stays in step with `films` when the
    // automatic look is skipped.
    std::size_t next = 0;
    for (PhotoLook look : currentFilms()) {
        if (look == PhotoLook::auto_) continue;
        EXPECT_EQ(films[next].title, displayName(look));
        // The id is the look's raw value, the same form applyFilm() takes, for example "kiosk".
        EXPECT_EQ(films[next].id, rawValue(look));
        ++next;
    }
    EXPECT_EQ(BatchBarLogic::filmEntries().size(), 24);
    // The place in the list is the rating itself: "None" is 0 and five stars are 5.
    EXPECT_EQ(BatchBarLogic::ratingEntries(),
              (QStringList{"None", "\u2605", "\u2605\u2605", "\u2605\u2605\u2605", "\u2605\u2605\u2605\u2605",
                           "\u2605\u2605\u2605\u2605\u2605"}));
    // The place is also the number label() takes: 4 is "Blue", which the next test uses.
    EXPECT_EQ(BatchBarLogic::labelEntries(), (QStringList{"None", "Red", "Yellow", "Green", "Blue", "Purple"}));
}

// Runs the actions one after another on a single library with targets 0, 3 and 4. Photo 2 is left
// out of the selection to show that others aren't touched. The order matters, as later checks
// build on earlier changes.
TEST(BatchBarLogic, ActionsApplyToTheTargets) {
    Library lib(2);
    BatchBarLogic bar;
    bar.setModel(lib.model.get());
    lib.select({0, 3, 4}, 3);

    // "Rating" ▸ "None": rating 0 on every target; photos already at 0 stay out of the step.
    bar.rate(0);
    EXPECT_EQ(lib.record(0).rating, 0);
    // An assertion that stops the test, since back() on an empty stack is undefined.
    ASSERT_FALSE(lib.model->undoStack().empty());
    // Only photo 0 had a rating, 3, to clear; photos 3 and 4 were at 0 already. The step therefore
    // holds one change, not three.
    EXPECT_EQ(lib.model->undoStack().back().size(), 1u);

    bar.label(4);
    for (int i : {0, 3, 4}) EXPECT_EQ(lib.record(i).colorLabel, ColorLabel::blue) << i;
    bar.pick();
    // Photo 0 was a pick already and stays one: the bar's button sets the flag, while the loupe's
    // button toggles it.
    for (int i : {0, 3, 4}) EXPECT_EQ(lib.record(i).flag, PhotoFlag::pick) << i;
    EXPECT_EQ(lib.record(2).flag, PhotoFlag::none);  // not a target

    const std::size_t steps = lib.model->undoStack().size();
    bar.applyFilm("kiosk");
    for (int i : {0, 3, 4}) EXPECT_EQ(lib.record(i).recipe.look, PhotoLook::kiosk) << i;
    // Three photos changed, but in one step, so a single undo takes the film off all of them.
    EXPECT_EQ(lib.model->undoStack().size(), steps + 1);
    bar.applyFilm("auto");
    bar.applyFilm("no such look");
    // Neither id is a film from the menu. Both are ignored, without a change or an undo step.
    EXPECT_EQ(lib.model->undoStack().size(), steps + 1);

    // Index 1 is "Cold Sea" with the mint look. That differs from the kiosk look set above, so the
    // check below can tell that the preset was applied.
    const UserPreset cold = lib.model->presets().presets().at(1);
    bar.applyPreset(QString::fromStdString(cold.id.text()), true);
    for (int i : {0, 3, 4}) EXPECT_EQ(lib.record(i).recipe.look, PhotoLook::mint) << i;
    const ProfessionalPreset& builtIn = ProfessionalPreset::all()[2];
    // The second argument tells where to look the id up: true for the user's presets, false for
    // the built-in ones.
    bar.applyPreset(QString::fromStdString(builtIn.id), false);
    // Applies the preset once more to the stored recipe and expects no difference, so it holds for
    // a preset that gives the same result when applied twice.
    EXPECT_EQ(lib.record(3).recipe, builtIn.apply(lib.record(3).recipe));
    EXPECT_EQ(lib.record(2).recipe.look, uneditedLookRecipe().look);  // not a target

    // Rejected photos leave the visible list (and so the targets) last.
    bar.reject();
    for (int i : {0, 3, 4}) EXPECT_EQ(lib.record(i).flag, PhotoFlag::reject) << i;

    bar.sync();
    EXPECT_TRUE(lib.model->showSync());
    bar.compare();
    EXPECT_EQ(lib.model->gridState()->viewMode(), LibraryViewMode::compare);
    bar.survey();
    EXPECT_EQ(lib.model->gridState()->viewMode(), LibraryViewMode::survey);
    // Compare and survey are modes of the library's grid, so unlike edit() they don't change the
    // workspace.
    EXPECT_EQ(lib.model->workspace(), Workspace::library);
}

// Covers the size calculations first, then a table of shown photos with one action each, and last
// the swatches and rating dots on a single library, where each step starts from the one before.
TEST(LoupeLogic, ShownPhotoAspectAndActions) {
    // The aspect is kept between 0.5 and 2.2: 6000 / 1000 = 6 becomes 2.2, and 1000 / 3000 = 0.33
    // becomes 0.5. If either side is 0 there is no usable ratio and 4:3 is used, which also avoids
    // a division by zero. 3000 / 2000 = 1.5 passes unchanged.
    EXPECT_DOUBLE_EQ(LoupeLogic::printAspect(6000, 1000), 2.2);
    EXPECT_DOUBLE_EQ(LoupeLogic::printAspect(1000, 3000), 0.5);
    EXPECT_DOUBLE_EQ(LoupeLogic::printAspect(0, 0), 4.0 / 3.0);
    EXPECT_DOUBLE_EQ(LoupeLogic::printAspect(5000, 0), 4.0 / 3.0);
    EXPECT_DOUBLE_EQ(LoupeLogic::printAspect(3000, 2000), 1.5);
    // Both sides give up 56 in all before the print is fitted. 1056 x 556 leaves 1000 x 500, which
    // an aspect of 2 fills exactly. 556 x 1056 leaves 500 x 1000, where the width is the limit and
    // the height becomes 500 / 2 = 250.
    EXPECT_EQ(LoupeLogic::printSize(1056, 556, 2.0), QSizeF(1000, 500));
    EXPECT_EQ(LoupeLogic::printSize(556, 1056, 2.0), QSizeF(500, 250));

    enum class Act { none, next, previous, pick, reject, dot2, swatch3, swatch4, edit };
    struct Case {
        std::string label;
        int active;               // -1: none
        int minimumRating = 0;    // filters photos out
        std::vector<int> selected;
        bool showRejected = false;  // a rejected photo stays listed, so it is a target
        Act act = Act::none;
        // Expected: the shown photo before the action, its aspect, tints, ring and text.
        int shown;
        // 0 skips the aspect check, for the rows whose photo is known only as the first visible
        // one.
        double aspect;
        bool picked = false;
        bool rejected = false;
        int ring = 0;
        bool exposure = false;
        // After the action.
        int activeAfter = -2;  // -2: unchanged
        // -1 stands for the first visible photo, which must then be the whole selection.
        std::vector<int> selectedAfter = {};
        int flagChanged = -1;  // the photo whose flag became `flagAfter`
        PhotoFlag flagAfter = PhotoFlag::none;
    };
    // A minimum rating of 2 keeps photos 0, 2 and 5 and hides photo 1, which has no rating. The
    // loupe goes on showing photo 1 while it is active. It has no place in the list to step from,
    // so next and previous both land on the first visible photo.
    const std::vector<Case> cases = {
        {.label = "a wide pick", .active = 0, .shown = 0, .aspect = 2.2, .picked = true},
        {.label = "a tall reject", .active = 1, .shown = 1, .aspect = 0.5, .rejected = true},
        {.label = "no size, green", .active = 2, .shown = 2, .aspect = 4.0 / 3.0, .ring = 3},
        {.label = "capture information", .active = 3, .shown = 3, .aspect = 4.0 / 3.0, .exposure = true},
        {.label = "no active photo: the first visible", .active = -1, .shown = -1, .aspect = 0},
        {.label = "the pick button of a pick clears it", .active = 0, .selected = {0}, .act = Act::pick, .shown = 0,
         .aspect = 2.2, .picked = true, .flagChanged = 0, .flagAfter = PhotoFlag::none},
        {.label = "the pick button of a reject picks", .active = 1, .selected = {1}, .showRejected = true,
         .act = Act::pick, .shown = 1, .aspect = 0.5, .rejected = true, .flagChanged = 1,
         .flagAfter = PhotoFlag::pick},
        {.label = "the reject button of a reject clears it", .active = 1, .selected = {1}, .showRejected = true,
         .act = Act::reject, .shown = 1, .aspect = 0.5, .rejected = true, .flagChanged = 1,
         .flagAfter = PhotoFlag::none},
        {.label = "the active photo filtered out is still shown; next goes to the first visible",
         .active = 1, .minimumRating = 2, .act = Act::next, .shown = 1, .aspect = 0.5, .rejected = true,
         .activeAfter = -1, .selectedAfter = {-1}},
        {.label = "previous from a filtered-out photo goes to the first visible too",
         .active = 1, .minimumRating = 2, .act = Act::previous, .shown = 1, .aspect = 0.5, .rejected = true,
         .activeAfter = -1, .selectedAfter = {-1}},
        {.label = "double click and Edit (E) open the shown photo", .active = -1, .act = Act::edit, .shown = -1,
         .aspect = 0, .activeAfter = -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Library lib;
        lib.model->setFilter(LibraryFilter{.minimumRating = c.minimumRating});
        // Rejected photos are normally hidden and so aren't targets. The rows that press a flag
        // button on photo 1 need it listed, or the button would have nothing to act on.
        lib.model->gridState()->setShowRejected(c.showRejected);
        lib.select(c.selected, c.active);
        LoupeLogic loupe;
        loupe.setModel(lib.model.get());
        // Read before the action, since changing a flag can change which photos are visible.
        const int first = lib.firstVisible();
        const int shown = c.shown == -1 ? first : c.shown;
        ASSERT_TRUE(loupe.hasPhoto());
        EXPECT_EQ(loupe.photoID().toStdString(), lib.photo(shown).text());
        if (c.aspect > 0) {
            EXPECT_DOUBLE_EQ(loupe.aspect(), c.aspect);
        }
        // The tints, ring and texts are written for a known photo, so rows that show the first
        // visible one skip them.
        if (c.shown >= 0) {
            EXPECT_EQ(loupe.picked(), c.picked);
            EXPECT_EQ(loupe.rejected(), c.rejected);
            EXPECT_EQ(loupe.colorLabel(), c.ring);
            EXPECT_EQ(!loupe.exposureSummary().isEmpty(), c.exposure);
            EXPECT_EQ(loupe.lookName().toStdString(), displayName(lib.record(shown).recipe.look));
        }
        switch (c.act) {
            case Act::none: break;
            case Act::next: loupe.next(); break;
            case Act::previous: loupe.previous(); break;
            case Act::pick: loupe.togglePick(); break;
            case Act::reject: loupe.toggleReject(); break;
            case Act::dot2: loupe.rateDot(2); break;
            case Act::swatch3: loupe.chooseSwatch(3); break;
            case Act::swatch4: loupe.chooseSwatch(4); break;
            case Act::edit: loupe.edit(); break;
        }
        // Turns -1 into the photo found before the action; -2 leaves the active photo unchecked.
        const int expectedActive = c.activeAfter == -1 ? first : c.activeAfter;
        if (c.activeAfter != -2) {
            EXPECT_EQ(lib.index(lib.model->activeID()), expectedActive);
        }
        if (!c.selectedAfter.empty()) {
            EXPECT_EQ(lib.model->selection().size(), 1u);
            EXPECT_TRUE(lib.model->selection().contains(lib.photo(first)));
        }
        if (c.flagChanged >= 0) {
            EXPECT_EQ(lib.record(c.flagChanged).flag, c.flagAfter);
        }
        if (c.act == Act::edit) {
            EXPECT_EQ(lib.model->workspace(), Workspace::edit);
        }
    }

    // The swatch of the current label carries the ring and clears it; another sets its own.
    Library lib;
    lib.select({2}, 2);
    LoupeLogic loupe;
    loupe.setModel(lib.model.get());
    // Swatches are numbered from 1 in the order of swatchNames(), so green is 3 and purple is 5. 0
    // means no label.
    EXPECT_EQ(loupe.colorLabel(), 3);
    loupe.chooseSwatch(3);
    EXPECT_EQ(lib.record(2).colorLabel, ColorLabel::none);
    EXPECT_EQ(loupe.colorLabel(), 0);
    loupe.chooseSwatch(5);
    EXPECT_EQ(lib.record(2).colorLabel, ColorLabel::purple);
    // The dots: the current rating clears it.
    loupe.rateDot(2);
    // Photo 2 starts with a rating of 2, so pressing the second dot clears it to 0. The fourth dot
    // differs from the current rating and sets 4.
    EXPECT_EQ(lib.record(2).rating, 0);
    loupe.rateDot(4);
    EXPECT_EQ(loupe.rating(), 4);
    // Previous on the first photo keeps it active and selects it alone.
    lib.select({lib.firstVisible(), 4}, lib.firstVisible());
    // Two photos are selected and the first is active. Previous doesn't wrap to the end of the
    // list, but it still reduces the selection to the one photo.
    const int first = lib.firstVisible();
    loupe.previous();
    EXPECT_EQ(lib.index(lib.model->activeID()), first);
    EXPECT_EQ(lib.model->selection(), PhotoIDSet{lib.photo(first)});
    EXPECT_EQ(LoupeLogic::swatchNames(), (QStringList{"Red", "Yellow", "Green", "Blue", "Purple"}));
}

}  // namespace
}  // namespace quorvel::testing

// The temporary home is set before anything can read or write settings. Qt sees the arguments
// first and removes its own, and GoogleTest then takes its flags from the rest. The result is
// non-zero when a test fails.
int main(int argc, char** argv) {
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
