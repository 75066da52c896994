// The info panel's sections: the score rows and chips over the stored values (out of range
// and NaN among them); stars, flags and swatches as clicks on the real model with three
// targets; the develop block and versions over targets, copied settings and snapshots, and
// the snapshot saved under the name shown.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "model/PhotoLook.hpp"
#include "model/PresetStore.hpp"
#include "model/SyncGroup.hpp"
#include "views/library/CullingSectionLogic.hpp"
#include "views/library/DevelopSectionLogic.hpp"
#include "views/library/InfoSectionsState.hpp"
#include "views/style/QuorvelPalette.hpp"
#include "views/support/ViewHarness.hpp"

namespace quorvel::testing {
namespace {

// Checks the sections under the info panel's header at two levels. CullingSectionLogic and
// DevelopSectionLogic are built straight from a record and compared with tables of expected
// values. InfoSectionsState is driven through Library, which joins a fixture catalog, a launched
// model and the state: a test selects photos, calls the state as a click would, then reads the
// records back from the catalog. The selected photos are the targets of a change, while the active
// one decides what a click means.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each score kind is tried alone at its limits, then all three together for the order of rows and
// chips. A kind without a value gets no row.
TEST(CullingSectionLogic, ScoreRowsAndChips) {
    const QColor brick = QuorvelPalette::color("brick");
    const QColor amber = QuorvelPalette::color("amber");
    const QColor green = CullingSectionLogic::green();
    struct Row {
        std::string title;
        // Scaled and limited to 0 ... 1. Sharpness is divided by 100 (19.9 gives 0.199, 250 gives
        // 1), eyes are taken as they are, and aesthetics run from -1 to 1, so (0.2 + 1) / 2 gives
        // 0.6.
        double fraction;
        // The fraction as a rounded percentage, except that eyes under the limit read "Blink"
        // instead.
        std::string value;
        QColor color;
    };
    struct Case {
        std::string label;
        PhotoCullingScore score;
        std::vector<Row> rows;
        QStringList chips;
    };
    // The warnings start strictly below 20 for sharpness and 0.35 for eyes, and they go by the
    // stored value, not the rounded text: 19.9 reads "20%" and is still brick with a "Blur" chip,
    // while 20 is amber without one. NaN counts as 0 for the fraction but raises no warning,
    // unlike a real -5.
    const std::vector<Case> cases = {
        {"sharpness just below 20", {.sharpness = 19.9}, {{"Sharpness", 0.199, "20%", brick}}, {"Blur"}},
        {"sharpness 20", {.sharpness = 20}, {{"Sharpness", 0.2, "20%", amber}}, {}},
        {"sharpness 250", {.sharpness = 250}, {{"Sharpness", 1, "100%", amber}}, {}},
        {"sharpness below 0", {.sharpness = -5}, {{"Sharpness", 0, "0%", brick}}, {"Blur"}},
        {"sharpness NaN: 0, no warning", {.sharpness = kNaN}, {{"Sharpness", 0, "0%", amber}}, {}},
        {"eyes 0.34: Blink", {.eyesOpen = 0.34}, {{"Eyes Open", 0.34, "Blink", brick}}, {"Blink"}},
        {"eyes 0.35", {.eyesOpen = 0.35}, {{"Eyes Open", 0.35, "35%", green}}, {}},
        {"eyes 1.2", {.eyesOpen = 1.2}, {{"Eyes Open", 1, "100%", green}}, {}},
        {"eyes 0.5", {.eyesOpen = 0.5}, {{"Eyes Open", 0.5, "50%", green}}, {}},
        {"aesthetics -1", {.aesthetics = -1}, {{"Aesthetics", 0, "0%", amber}}, {}},
        {"aesthetics 0", {.aesthetics = 0}, {{"Aesthetics", 0.5, "50%", amber}}, {}},
        {"aesthetics 0.5", {.aesthetics = 0.5}, {{"Aesthetics", 0.75, "75%", amber}}, {}},
        {"aesthetics NaN", {.aesthetics = kNaN}, {{"Aesthetics", 0, "0%", amber}}, {}},
        {"both warnings: Blink, then Blur; rows in order",
         {.eyesOpen = 0.1, .sharpness = 5, .aesthetics = 0.2},
         {{"Sharpness", 0.05, "5%", brick}, {"Eyes Open", 0.1, "Blink", brick}, {"Aesthetics", 0.6, "60%", amber}},
         {"Blink", "Blur"}},
        {"a score without values: header alone", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CatalogPhoto photo;
        photo.cullingScore = c.score;
        const CullingSectionLogic logic(photo, 1);
        // True even for a score holding no values; only a photo with no score at all, checked
        // after the loop, gives false.
        EXPECT_TRUE(logic.hasScore);
        // Stops the test on a mismatch, because the loop below indexes both lists with the same
        // counter.
        ASSERT_EQ(logic.scores.size(), c.rows.size());
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(logic.scores[i].title.toStdString(), c.rows[i].title);
            // The fractions come from floating-point division, so they are compared with a
            // tolerance.
            EXPECT_NEAR(logic.scores[i].fraction, c.rows[i].fraction, 1e-9);
            EXPECT_EQ(logic.scores[i].value.toStdString(), c.rows[i].value);
            EXPECT_EQ(logic.scores[i].color, c.rows[i].color);
        }
        EXPECT_EQ(logic.chips, c.chips);
    }
    CatalogPhoto unscored;
    EXPECT_FALSE(CullingSectionLogic(unscored, 1).hasScore);
    // Halves round up: 34.5 becomes 35 and 12.5 becomes 13, where rounding halves to even would
    // give 34 and 12.
    EXPECT_EQ(CullingSectionLogic::percentText(0.345), QStringLiteral("35%"));
    EXPECT_EQ(CullingSectionLogic::percentText(0.125), QStringLiteral("13%"));
}

// Three photos: 0 rated 3, picked, red; 1 and 2 plain. With `user presets` two of them.
struct Library {
    // The order of members matters: the model is made from the harness, and the state, declared
    // last, is destroyed before the model it points to.
    ViewHarness harness{{.photos = 3, .fields = [](int i, CatalogPhoto& photo) {
                             if (i == 0) {
                                 photo.rating = 3;
                                 photo.flag = PhotoFlag::pick;
                                 photo.colorLabel = ColorLabel::red;
                             }
                             if (i == 1) {
                                 // Two snapshots from the start, so the next name offered for
                                 // photo 1 is "Snapshot 3".
                                 photo.snapshots = {PhotoSnapshot{.name = "A"}, PhotoSnapshot{.name = "B"}};
                             }
                         }}};
    std::unique_ptr<AppModel> model = harness.makeModel();
    InfoSectionsState state;
    explicit Library(int userPresets = 0) {
        model->launch();
        // The first preset is "Warm Street" and any later one "Cold Sea", so the names stay
        // distinct for at most two.
        for (int i = 0; i < userPresets; ++i) {
            // Starting from the unedited recipe leaves the look as the only thing the two presets
            // change.
            LookRecipe recipe = uneditedLookRecipe();
            recipe.look = i == 0 ? PhotoLook::kiosk : PhotoLook::mint;
            model->presets().add(i == 0 ? "Warm Street" : "Cold Sea", recipe);
        }
        state.setModel(model.get());
    }
    Uuid photo(int i) { return harness.fixture().photos().at(static_cast<std::size_t>(i)).id; }
    // A fresh copy from the catalog on each call, so it shows writes made since the last one; a
    // record kept from before a click does not change.
    CatalogPhoto record(int i) { return *model->catalog().photo(photo(i)); }
    // The indices become the targets. The active photo is one of them in every test here.
    void select(const std::vector<int>& indices, int active) {
        PhotoIDSet selection;
        for (int i : indices) selection.insert(photo(i));
        model->setSelection(selection);
        model->setActiveID(photo(active));
    }
};

// Each case clicks one control with all three photos selected and expects the same result on all
// of them.
TEST(InfoSectionsState, StarsFlagsAndSwatchesWriteToEveryTarget) {
    enum class Control { star, flag, swatch };
    // Only the column belonging to the clicked control is compared; -1 and none merely fill the
    // others.
    struct Case {
        std::string label;
        int active;
        Control control;
        int value;  // star n, flag 1/2, swatch 0 ... 5
        // Expected on all three targets.
        int rating;
        PhotoFlag flag;
        ColorLabel colorLabel;
    };
    // Clicking the value already set clears it, and the active photo alone decides that. With
    // photo 0 active, rated 3, star 3 writes 0 to all three. With photo 1 active, unrated, the
    // same star writes 3 to all, and photo 0 keeps its 3 instead of being toggled on its own.
    const std::vector<Case> cases = {
        {"active rated 3: star 3 clears", 0, Control::star, 3, 0, PhotoFlag::none, ColorLabel::none},
        {"active rated 3: star 5 sets 5", 0, Control::star, 5, 5, PhotoFlag::none, ColorLabel::none},
        {"active plain: star 3 sets 3 (photo 0 already 3)", 1, Control::star, 3, 3, PhotoFlag::none, ColorLabel::none},
        {"active picked: Pick unflags", 0, Control::flag, 1, -1, PhotoFlag::none, ColorLabel::none},
        {"active picked: Reject rejects", 0, Control::flag, 2, -1, PhotoFlag::reject, ColorLabel::none},
        {"active plain: Pick picks", 1, Control::flag, 1, -1, PhotoFlag::pick, ColorLabel::none},
        {"active red: red swatch removes the label", 0, Control::swatch, 1, -1, PhotoFlag::none, ColorLabel::none},
        {"active red: none swatch sets none", 0, Control::swatch, 0, -1, PhotoFlag::none, ColorLabel::none},
        {"active plain: blue swatch", 1, Control::swatch, 4, -1, PhotoFlag::none, ColorLabel::blue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new library for each case, since a click changes the ratings, flags and labels the
        // next case relies on.
        Library lib;
        lib.select({0, 1, 2}, c.active);
        EXPECT_EQ(lib.state.note(), QStringLiteral("Ratings, flags, and color labels apply to all 3 selected photos."));
        // Taken after the selection, so that only the click is counted.
        const std::size_t steps = lib.model->undoStack().size();
        switch (c.control) {
            case Control::star: lib.state.clickStar(c.value); break;
            case Control::flag: lib.state.clickFlag(c.value); break;
            case Control::swatch: lib.state.clickSwatch(c.value); break;
        }
        EXPECT_EQ(lib.model->undoStack().size(), steps + 1);  // one undo step per click
        for (int i = 0; i < 3; ++i) {
            const CatalogPhoto photo = lib.record(i);
            SCOPED_TRACE(i);
            switch (c.control) {
                case Control::star: EXPECT_EQ(photo.rating, c.rating); break;
                case Control::flag: EXPECT_EQ(photo.flag, c.flag); break;
                case Control::swatch: EXPECT_EQ(photo.colorLabel, c.colorLabel); break;
            }
        }
    }
    EXPECT_EQ(InfoSectionsState::starHelp(1), QStringLiteral("1 star (1)"));
    EXPECT_EQ(InfoSectionsState::starHelp(3), QStringLiteral("3 stars (3)"));
    EXPECT_EQ(InfoSectionsState::swatchHelp(2), QStringLiteral("Yellow (7)"));
    EXPECT_EQ(CullingSectionLogic::flagHelp(PhotoFlag::reject), QStringLiteral("Reject (X)"));
    // With a single target there is nothing to point out, and the note is empty.
    Library single;
    single.select({1}, 1);
    EXPECT_TRUE(single.state.note().isEmpty());
}

TEST(DevelopSectionLogic, TitlesStatesAndNames) {
    struct Case {
        std::string label;
        int targets;
        bool clipboard;
        int snapshots;
        std::string title;
        bool paste;
        bool sync;
        std::string count;
        std::string next;
    };
    // Paste depends only on copied settings and sync only on having more than one target, so the
    // rows combine the two both ways. The next name is the snapshot count plus one, and the count
    // reads "1 snapshot" but "0 snapshots".
    const std::vector<Case> cases = {
        {"one target, nothing copied", 1, false, 0, "Develop", false, false, "0 snapshots", "Snapshot 1"},
        {"one snapshot", 1, true, 1, "Develop", true, false, "1 snapshot", "Snapshot 2"},
        {"two targets", 2, false, 2, "Develop 2 Photos", false, true, "2 snapshots", "Snapshot 3"},
        {"four targets", 4, true, 0, "Develop 4 Photos", true, true, "0 snapshots", "Snapshot 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CatalogPhoto photo;
        // Default snapshots will do: the count and the next name follow from how many there are.
        photo.snapshots.resize(static_cast<std::size_t>(c.snapshots));
        const DevelopSectionLogic logic(photo, c.targets, c.clipboard);
        EXPECT_EQ(logic.title.toStdString(), c.title);
        EXPECT_EQ(logic.pasteEnabled, c.paste);
        EXPECT_EQ(logic.syncEnabled, c.sync);
        EXPECT_EQ(logic.snapshotCount.toStdString(), c.count);
        EXPECT_EQ(logic.nextSnapshotName.toStdString(), c.next);
        EXPECT_FALSE(logic.summary.isEmpty());
    }
}

// Goes from one target to three on the same library, so the title and the sync state must follow
// the selection.
TEST(InfoSectionsState, VersionsAndDevelopOnTheModel) {
    Library lib;
    lib.select({1}, 1);
    EXPECT_EQ(lib.state.snapshotCount(), QStringLiteral("2 snapshots"));
    EXPECT_EQ(lib.state.developTitle(), QStringLiteral("Develop"));
    EXPECT_FALSE(lib.state.syncEnabled());
    EXPECT_FALSE(lib.state.pasteEnabled());
    // Called although sync is disabled: with one target the state itself must refuse and leave the
    // sheet closed.
    lib.state.sync();
    EXPECT_FALSE(lib.model->showSync());
    lib.state.saveSnapshot();
    // Stops here if the snapshot was not added, before the last one is read.
    ASSERT_EQ(lib.record(1).snapshots.size(), 3u);
    EXPECT_EQ(lib.record(1).snapshots.back().name, "Snapshot 3");
    EXPECT_EQ(lib.state.snapshotCount(), QStringLiteral("3 snapshots"));

    // No user presets: the inert entry; the Film list never offers the automatic look.
    const QVariantList items = lib.state.presetItems();
    ASSERT_FALSE(items.isEmpty());
    EXPECT_EQ(items.back().toMap().value("title").toString(), QStringLiteral("No user presets yet"));
    // The placeholder is the last entry and cannot be chosen.
    EXPECT_FALSE(items.back().toMap().value("enabled").toBool());
    for (const QVariant& film : InfoSectionsState::filmEntries())
        EXPECT_NE(film.toMap().value("id").toString(), QString::fromStdString(std::string(rawValue(PhotoLook::auto_))));

    lib.select({0, 1, 2}, 0);
    EXPECT_EQ(lib.state.developTitle(), QStringLiteral("Develop 3 Photos"));
    EXPECT_TRUE(lib.state.syncEnabled());
    // The same call as before, now with three targets, opens the sheet.
    lib.state.sync();
    EXPECT_TRUE(lib.model->showSync());
    lib.state.openInEdit();
    EXPECT_EQ(lib.model->workspace(), Workspace::edit);
}

TEST(InfoSectionsState, DevelopActionsOnTheTargets) {
    Library lib(2);
    // Photo 1 stays outside the targets: it shows that changes do not spill over, and later it is
    // the source of the copied settings.
    lib.select({0, 2}, 0);
    // "Your Presets" lists both user presets in stored order.
    QStringList users;
    QString coldSea;
    for (const QVariant& item : lib.state.presetItems()) {
        const QVariantMap entry = item.toMap();
        // Skips the entries not marked as the user's own, leaving the order of the user presets to
        // compare.
        if (!entry.value("user").toBool()) continue;
        users.push_back(entry.value("title").toString());
        // Presets are applied by id, so the id is picked up here by title.
        if (entry.value("title").toString() == QStringLiteral("Cold Sea")) coldSea = entry.value("id").toString();
    }
    EXPECT_EQ(users, (QStringList{"Warm Street", "Cold Sea"}));

    lib.state.applyPreset(coldSea, true);
    EXPECT_EQ(lib.record(0).recipe.look, PhotoLook::mint);
    EXPECT_EQ(lib.record(2).recipe.look, PhotoLook::mint);
    EXPECT_NE(lib.record(1).recipe.look, PhotoLook::mint);

    const QString film = InfoSectionsState::filmEntries().front().toMap().value("id").toString();
    lib.state.applyFilm(film);
    // The first film offered is the second in currentFilms().
    EXPECT_EQ(lib.record(2).recipe.look, currentFilms()[1]);
    // The automatic look is never applied from here.
    lib.state.applyFilm(QString::fromStdString(std::string(rawValue(PhotoLook::auto_))));
    EXPECT_EQ(lib.record(2).recipe.look, currentFilms()[1]);

    // Paste: nothing before a copy; then the copied settings on every target.
    EXPECT_FALSE(lib.state.pasteEnabled());
    const std::size_t steps = lib.model->undoStack().size();
    lib.state.paste();
    // A paste with nothing copied must not leave an empty undo step either.
    EXPECT_EQ(lib.model->undoStack().size(), steps);
    lib.select({1}, 1);
    // Copies from photo 1, the only one selected, whose look the earlier steps left alone. The
    // targets carry the film by then, so a paste that did nothing would show.
    lib.model->copySettings(defaultSyncGroups());
    EXPECT_TRUE(lib.state.pasteEnabled());
    lib.select({0, 2}, 0);
    lib.state.paste();
    EXPECT_EQ(lib.record(0).recipe.look, lib.record(1).recipe.look);
    EXPECT_EQ(lib.record(2).recipe.look, lib.record(1).recipe.look);

    // After the paste the targets have photo 1's look; applying a film first makes sure that reset
    // has an edit to remove.
    lib.state.applyFilm(film);
    lib.state.reset();
    EXPECT_FALSE(lib.record(0).isEdited());
    EXPECT_FALSE(lib.record(2).isEdited());

    // Opens the sheet for choosing what to copy, whereas the model's copySettings above copied the
    // given groups at once.
    lib.state.copySettings();
    EXPECT_TRUE(lib.model->showCopySettings());
    // Without a copier, the Film Card button does nothing.
    lib.state.copyFilmCard();
}

}  // namespace
}  // namespace quorvel::testing

int main(int argc, char** argv) {
    // Has to come before the application object and the libraries the tests create.
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
