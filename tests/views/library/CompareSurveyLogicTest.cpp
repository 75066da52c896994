// The compare view's decisions against the real model on a fixture library of four photos
// A, B, C, D (ratings 3, 2, 1, 0; sharpness 250, 37.9, a score without sharpness, no score):
// the partner on appearance and after each toolbar action or pane click, the flags and undo
// steps they leave, the disabled states, a partner that leaves the visible list or the
// catalog, and the sharpness text. The survey's photos and columns over selections, its rows,
// the tiles' boxes and actions.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "appmodel/GridViewState.hpp"
#include "catalog/Catalog.hpp"
#include "views/library/CompareLogic.hpp"
#include "views/library/SurveyLogic.hpp"
#include "views/support/ViewHarness.hpp"

namespace quorvel::testing {
namespace {

// Runs the decision code behind the compare and survey views directly, without loading a page.
// Each case builds a Library, puts the model into the state a view would find, attaches a logic
// object with setModel(), calls one action and compares panes, rows, flags, ratings and undo steps
// with a table. Tests name photos by fixture index; Library turns an index into an id and back,
// with kNone standing for no photo in both directions. Selection, active photo and stored partner
// live in the model, so checks read them there as well as through the logic object.
constexpr int kNone = -1;

// The model is made from the harness and declared after it, so it is destroyed first. Each case
// uses a fresh Library because the actions change flags, ratings and selection for good.
struct Library {
    ViewHarness harness;
    std::unique_ptr<AppModel> model;

    // The callback is copied into the fixture's field function and runs last for each photo, so a
    // test can override any of the values set here.
    explicit Library(int photos, std::function<void(int, CatalogPhoto&)> more = {})
        : harness({.photos = photos, .fields = [more](int i, CatalogPhoto& photo) {
                       // Index 0 becomes A.jpg and index 9 J.jpg; the letters hold for up to 26
                       // photos.
                       photo.filename = std::string(1, static_cast<char>('A' + i)) + ".jpg";
                       // Gives 3, 2, 1, 0, 0 and so on, so a minimum rating of 3 leaves only A
                       // visible and a minimum of 1 hides D.
                       photo.rating = std::max(0, 3 - i);
                       // 250 lies above the top of the displayed scale and 37.9 has a fraction, so
                       // the two show the cap and the rounding down in the sharpness text.
                       if (i == 0) photo.cullingScore = PhotoCullingScore{.sharpness = 250};
                       if (i == 1) photo.cullingScore = PhotoCullingScore{.sharpness = 37.9};
                       if (i == 2) photo.cullingScore = PhotoCullingScore{.eyesOpen = 0.9};
                       if (more) more(i, photo);
                   }}) {
        model = harness.makeModel();
        model->launch();
    }
    Uuid photo(int i) { return harness.fixture().photos().at(static_cast<std::size_t>(i)).id; }
    std::optional<Uuid> maybe(int i) { return i == kNone ? std::nullopt : std::optional<Uuid>(photo(i)); }
    // No id, or one the fixture does not know, gives kNone, so an expected "nothing" compares like
    // any other index.
    int index(const std::optional<Uuid>& id) {
        for (int i = 0; i < static_cast<int>(harness.fixture().photos().size()); ++i)
            if (id && photo(i) == *id) return i;
        return kNone;
    }
    // Takes the "id" entry of a pane's map. An empty pane has no such entry, which yields an
    // invalid variant and so kNone.
    int index(const QVariant& paneID) {
        return paneID.isValid() ? index(Uuid::parse(paneID.toString().toStdString())) : kNone;
    }
    PhotoFlag flag(int i) { return model->catalog().photo(photo(i))->flag; }
    // The partner as stored in the grid state, which is checked apart from the photo the candidate
    // pane shows.
    int partner() { return index(model->gridState()->compareSecondaryID()); }
};

TEST(CompareLogic, PartnerAndToolbarActions) {
    enum class Act { appear, swap, pickLeft, pickRight, next, tapCandidate, tapSelect, doubleTapCandidate };
    // The cases use designated initializers, which must follow the order of these members; those
    // left out keep the defaults given here.
    struct Case {
        std::string label;
        int active;
        int partner = kNone;  // before the view appears
        PhotoFlag flagOfB = PhotoFlag::none;
        Act act = Act::appear;
        // Expected after appearing and acting: the two panes, the stored partner, the flags
        // of A ... D, the undo steps added, the editor opened.
        int left;
        int right;
        int partnerAfter;
        std::vector<PhotoFlag> flags = {PhotoFlag::none, PhotoFlag::none, PhotoFlag::none, PhotoFlag::none};
        // Counts only the steps the action itself adds, so 0 also states that browsing and
        // swapping leave the undo stack alone.
        std::size_t steps = 0;
        bool editor = false;
    };
    using F = PhotoFlag;
    // A missing or unusable partner is replaced by the next visible photo, or by the previous one
    // at the end of the list. Next Candidate goes round and skips the select photo: from D it
    // passes A, which is on the left, and lands on B. Pick Right and a click on the candidate both
    // make B active, but the pick moves the partner on to D while the click leaves it at C.
    const std::vector<Case> cases = {
        {.label = "A active: the partner becomes B", .active = 0, .left = 0, .right = 1, .partnerAfter = 1},
        {.label = "D active: the partner becomes C, the previous photo", .active = 3, .left = 3, .right = 2,
         .partnerAfter = 2},
        {.label = "no active photo: the first visible on the left", .active = kNone, .left = 0, .right = 1,
         .partnerAfter = 1},
        {.label = "a visible partner stays", .active = 0, .partner = 2, .left = 0, .right = 2, .partnerAfter = 2},
        {.label = "a partner equal to the select photo is replaced", .active = 1, .partner = 1, .left = 1,
         .right = 2, .partnerAfter = 2},
        {.label = "Pick Left picks A, rejects an unflagged B, moves on to C", .active = 0, .partner = 1,
         .act = Act::pickLeft, .left = 0, .right = 2, .partnerAfter = 2,
         .flags = {F::pick, F::reject, F::none, F::none}, .steps = 1},
        {.label = "Pick Left keeps a picked B picked", .active = 0, .partner = 1, .flagOfB = F::pick,
         .act = Act::pickLeft, .left = 0, .right = 2, .partnerAfter = 2,
         .flags = {F::pick, F::pick, F::none, F::none}, .steps = 1},
        {.label = "Pick Right makes B active and picked, the partner D", .active = 0, .partner = 1,
         .act = Act::pickRight, .left = 1, .right = 3, .partnerAfter = 3,
         .flags = {F::none, F::pick, F::none, F::none}, .steps = 1},
        {.label = "Next Candidate from D wraps past A to B", .active = 0, .partner = 3, .act = Act::next, .left = 0,
         .right = 1, .partnerAfter = 1},
        {.label = "Swap: B on the left, A the partner", .active = 0, .partner = 1, .act = Act::swap, .left = 1,
         .right = 0, .partnerAfter = 0},
        {.label = "a click on the candidate selects it; its neighbour follows", .active = 0, .partner = 1,
         .act = Act::tapCandidate, .left = 1, .right = 2, .partnerAfter = 2},
        {.label = "a click on the select pane changes nothing", .active = 0, .partner = 3, .act = Act::tapSelect,
         .left = 0, .right = 3, .partnerAfter = 3},
        {.label = "a double click on the candidate opens it", .active = 0, .partner = 3,
         .act = Act::doubleTapCandidate, .left = 3, .right = 2, .partnerAfter = 2, .editor = true},
    };
    // The label is traced so that a failure names its case; the table continues after a failed
    // EXPECT.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Library lib(4, [&c](int i, CatalogPhoto& photo) {
            if (i == 1) photo.flag = c.flagOfB;
        });
        // The expected indices mean list positions as well as photos, so the test stops here
        // unless all four are visible in fixture order.
        ASSERT_EQ(lib.model->visibleIDs().ids,
                  (std::vector<Uuid>{lib.photo(0), lib.photo(1), lib.photo(2), lib.photo(3)}));
        // Active photo and partner are set before the logic object exists, so attaching it is what
        // repairs an unusable partner. kNone clears the active photo.
        lib.model->setActiveID(lib.maybe(c.active));
        lib.model->gridState()->setCompareSecondaryID(lib.maybe(c.partner));
        const std::size_t stepsBefore = lib.model->undoStack().size();

        CompareLogic logic;
        logic.setModel(lib.model.get());
        // The ids are read before the action, as a pane would pass the id it is showing when
        // clicked.
        const QString left = logic.selectPane().value("id").toString();
        const QString right = logic.candidatePane().value("id").toString();
        switch (c.act) {
            case Act::appear: break;
            case Act::swap: logic.swap(); break;
            case Act::pickLeft: logic.pickLeft(); break;
            case Act::pickRight: logic.pickRight(); break;
            case Act::next: logic.nextCandidate(); break;
            // The arguments are whether the candidate pane was hit, the photo id it showed and the
            // click count.
            case Act::tapCandidate: logic.tapPane(true, right, 1); break;
            case Act::tapSelect: logic.tapPane(false, left, 1); break;
            // The first click makes D active and the candidate pane moves on to C. The second call
            // therefore carries C's id with a count of 2, yet D must stay on the left and be the
            // one opened.
            case Act::doubleTapCandidate:
                logic.tapPane(true, right, 1);
                // The second click lands on the pane's new photo.
                logic.tapPane(true, logic.candidatePane().value("id").toString(), 2);
                break;
        }
        EXPECT_EQ(lib.index(logic.selectPane().value("id")), c.left);
        EXPECT_EQ(lib.index(logic.candidatePane().value("id")), c.right);
        EXPECT_EQ(lib.partner(), c.partnerAfter);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(lib.flag(i), c.flags[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(lib.model->undoStack().size() - stepsBefore, c.steps);
        // Compares two truth values, so the cases without an editor also prove that the workspace
        // did not change.
        EXPECT_EQ(lib.model->workspace() == Workspace::edit, c.editor);
        // With four visible photos there is always another candidate, so every button must stay
        // enabled whatever the action was.
        EXPECT_TRUE(logic.canSwap() && logic.canPickLeft() && logic.canPickRight() && logic.canNext());
    }
}

// pickLeft() changes two flags, but its undo step covers only the pick: one undo takes A back to
// none and leaves B rejected.
TEST(CompareLogic, PickLeftRejectsOutsideTheUndoStep) {
    Library lib(4);
    // The active photo is not set, so the test relies on launch() having made A active.
    lib.model->gridState()->setCompareSecondaryID(lib.photo(1));
    CompareLogic logic;
    logic.setModel(lib.model.get());
    logic.pickLeft();
    // Stops the test if either flag was not set, since the checks after the undo would then say
    // nothing.
    ASSERT_EQ(lib.flag(0), PhotoFlag::pick);
    ASSERT_EQ(lib.flag(1), PhotoFlag::reject);
    lib.model->undo();
    EXPECT_EQ(lib.flag(0), PhotoFlag::none);
    EXPECT_EQ(lib.flag(1), PhotoFlag::reject);
}

// Each block has its own Library and trace label, both ending with the block, so filters and
// removals do not reach the next one.
TEST(CompareLogic, OnePhotoAndPartnersThatGo) {
    {
        SCOPED_TRACE("one visible photo: no candidate, three buttons off");
        Library lib(4);
        // Only A has a rating of 3, so the select photo is left without any neighbour to compare
        // with.
        lib.model->setFilter(LibraryFilter{.minimumRating = 3});
        lib.model->gridState()->setCompareSecondaryID(std::nullopt);
        CompareLogic logic;
        logic.setModel(lib.model.get());
        EXPECT_EQ(lib.index(logic.selectPane().value("id")), 0);
        EXPECT_TRUE(logic.candidatePane().isEmpty());
        EXPECT_FALSE(logic.canSwap());
        EXPECT_FALSE(logic.canPickRight());
        EXPECT_FALSE(logic.canNext());
        // Pick Left needs only a select photo, so it stays enabled where the three actions that
        // need a candidate do not.
        EXPECT_TRUE(logic.canPickLeft());
        // The disabled actions change nothing if called anyway.
        logic.swap();
        logic.pickRight();
        logic.nextCandidate();
        // Calling the three actions must leave the active photo, its flag and the empty partner as
        // they were, so the guards sit in the actions and not just in the buttons.
        EXPECT_EQ(lib.index(lib.model->activeID()), 0);
        EXPECT_EQ(lib.flag(0), PhotoFlag::none);
        EXPECT_FALSE(lib.model->gridState()->compareSecondaryID().has_value());
    }
    {
        SCOPED_TRACE("a partner filtered out stays until the active photo changes");
        Library lib(4);
        lib.model->gridState()->setCompareSecondaryID(lib.photo(3));
        CompareLogic logic;
        logic.setModel(lib.model.get());
        lib.model->setFilter(LibraryFilter{.minimumRating = 1});  // hides D
        // Filtering alone does not replace the stored partner, so D stays in the pane although the
        // list no longer holds it.
        EXPECT_EQ(lib.index(logic.candidatePane().value("id")), 3);
        // Makes B active, and this change rechecks the partner: D is not visible, so C, the photo
        // after B, takes its place.
        lib.model->moveActive(1);
        EXPECT_EQ(lib.index(logic.selectPane().value("id")), 1);
        EXPECT_EQ(lib.partner(), 2);
        EXPECT_EQ(lib.index(logic.candidatePane().value("id")), 2);
    }
    {
        SCOPED_TRACE("a partner removed from the catalog: the neighbour takes over");
        Library lib(4);
        lib.model->gridState()->setCompareSecondaryID(lib.photo(2));
        CompareLogic logic;
        logic.setModel(lib.model.get());
        lib.model->catalog().removePhotos({lib.photo(2)}, false);
        // A is still active, and with C gone the next visible photo after it is B.
        EXPECT_EQ(lib.index(logic.candidatePane().value("id")), 1);
        // The empty library: nothing on either side.
        lib.model->catalog().removePhotos({lib.photo(0), lib.photo(1), lib.photo(3)}, false);
        EXPECT_TRUE(logic.selectPane().isEmpty());
        EXPECT_TRUE(logic.candidatePane().isEmpty());
        // With no select photo left, even Pick Left is off.
        EXPECT_FALSE(logic.canPickLeft());
    }
}

TEST(CompareLogic, CaptionsAndPrint) {
    Library lib(4);
    CompareLogic logic;
    logic.setModel(lib.model.get());
    // Turns a missing text into "(none)", so photos with and without a sharpness score are checked
    // by the same string comparison.
    const auto text = [&](int i) {
        return CompareLogic::sharpnessText(*lib.model->catalog().photo(lib.photo(i))).value_or("(none)");
    };
    EXPECT_EQ(text(0), "Sharp 100");
    EXPECT_EQ(text(1), "Sharp 37");
    EXPECT_EQ(text(2), "(none)");
    EXPECT_EQ(text(3), "(none)");
    EXPECT_EQ(logic.selectPane().value("sharpnessText").toString(), QStringLiteral("Sharp 100"));
    EXPECT_EQ(logic.selectPane().value("filename").toString(), QStringLiteral("A.jpg"));
    EXPECT_EQ(logic.selectPane().value("rating").toInt(), 3);

    // Fit: the box less the margins, the picture fitted inside; zoomed: twice the box.
    EXPECT_EQ(logic.zoomTitle(), QStringLiteral("Fit (Synced)"));
    // The margins take 32 from the width and 24 from the height, leaving 400 by 300. A 2:1 picture
    // is limited by the width and becomes 400 by 200.
    EXPECT_EQ(CompareLogic::printSize(432, 324, 2.0, false), QSizeF(400, 200));
    // A 1:2 picture is limited by the height: 300 high, so 150 wide.
    EXPECT_EQ(CompareLogic::printSize(432, 324, 0.5, false), QSizeF(150, 300));
    // Taking the margins from 100 by 100 would leave too little, so the print is held at 120 by
    // 120, larger than its box.
    EXPECT_EQ(CompareLogic::printSize(100, 100, 1.0, false), QSizeF(120, 120));
    // The fitted 400 by 200 from the first case, doubled on both sides.
    EXPECT_EQ(CompareLogic::printSize(432, 324, 2.0, true), QSizeF(800, 400));
    logic.setSyncedZoom(true);
    EXPECT_EQ(logic.zoomTitle(), QStringLiteral("Zoom 2\u00d7 (Synced)"));
    // Unknown pixel sizes fall back to 4:3, which also avoids a division by zero.
    EXPECT_DOUBLE_EQ(CompareLogic::printAspect(0, 0), 4.0 / 3.0);
    // The compare view keeps a panorama's real ratio, 6000 / 1000 = 6, unlike the survey tiles,
    // which limit theirs.
    EXPECT_DOUBLE_EQ(CompareLogic::printAspect(6000, 1000), 6.0);
}

TEST(SurveyLogic, PhotosColumnsAndPadding) {
    // One row of the table: a library size and a selection, then the photos, columns and bottom
    // room expected from them.
    struct Case {
        std::string label;
        int photos;
        std::vector<int> selected;  // the last one active; empty: launch's first visible
        // Expected.
        std::vector<int> surveyed;
        int columns;
        double bottomPadding;
    };
    // Up to one selected photo, the survey shows the first six visible ones; from two on it shows
    // the selection, without the limit of six. The order is that of the visible list, so selecting
    // 8 and then 3 gives 3, 8. Two or four photos take two columns, six or eight take three. The
    // bottom room grows from 32 to 84 once more than one photo is selected.
    const std::vector<Case> cases = {
        {.label = "nothing selected, 10 visible: the first 6 in 3 columns", .photos = 10,
         .surveyed = {0, 1, 2, 3, 4, 5}, .columns = 3, .bottomPadding = 32},
        {.label = "nothing selected, 4 visible: all 4 in 2 columns", .photos = 4, .surveyed = {0, 1, 2, 3},
         .columns = 2, .bottomPadding = 32},
        {.label = "one selected: the first 6", .photos = 10, .selected = {7}, .surveyed = {0, 1, 2, 3, 4, 5},
         .columns = 3, .bottomPadding = 32},
        {.label = "two selected: those two in 2 columns", .photos = 10, .selected = {8, 3}, .surveyed = {3, 8},
         .columns = 2, .bottomPadding = 84},
        {.label = "8 selected: all 8 in visible order in 3 columns", .photos = 10,
         .selected = {9, 2, 7, 0, 5, 3, 8, 1}, .surveyed = {0, 1, 2, 3, 5, 7, 8, 9}, .columns = 3,
         .bottomPadding = 84},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Library lib(c.photos);
        if (!c.selected.empty()) {
            PhotoIDSet selection;
            for (int i : c.selected) selection.insert(lib.photo(i));
            lib.model->setSelection(selection);
            // The last index listed becomes the active photo; it belongs to the selection, so the
            // set of targets stays as written.
            lib.model->setActiveID(lib.photo(c.selected.back()));
        }
        SurveyLogic logic;
        logic.setModel(lib.model.get());
        std::vector<Uuid> expected;
        for (int i : c.surveyed) expected.push_back(lib.photo(i));
        // The choice of photos is a static function of targets and visible list, checked here
        // alone; the rows below then show that the object uses the same result.
        EXPECT_EQ(SurveyLogic::surveyIDs(lib.model->targetIDs(), lib.model->visibleIDs().ids), expected);
        EXPECT_EQ(logic.count(), static_cast<int>(c.surveyed.size()));
        EXPECT_EQ(logic.columns(), c.columns);
        EXPECT_DOUBLE_EQ(logic.bottomPadding(), c.bottomPadding);

        // The rows hold the surveyed photos in order, `columns` to a row.
        QAbstractItemModel& rows = *logic.rows();
        std::vector<Uuid> shown;
        // Flattens the rows back into one list, so a lost, repeated or misplaced photo shows up in
        // a single comparison.
        for (int row = 0; row < rows.rowCount(); ++row) {
            const QVariantList tiles = rows.data(rows.index(row, 0), SurveyRows::TilesRole).toList();
            // At most, not exactly: eight photos in three columns make rows of 3, 3 and 2.
            EXPECT_LE(tiles.size(), c.columns);
            for (const QVariant& tile : tiles)
                shown.push_back(*Uuid::parse(tile.toMap().value("id").toString().toStdString()));
        }
        EXPECT_EQ(shown, expected);
    }
}

TEST(SurveyLogic, TileBoxesAndActions) {
    // 6000 / 2000 is 3, held to the upper limit of 1.8. Below, 1000 / 3000 is about 0.33 and is
    // raised to 0.65, while 1.5 lies between the limits and stays.
    EXPECT_DOUBLE_EQ(SurveyLogic::tileAspect(6000, 2000), 1.8);
    EXPECT_DOUBLE_EQ(SurveyLogic::tileAspect(0, 0), 4.0 / 3.0);
    EXPECT_DOUBLE_EQ(SurveyLogic::tileAspect(1000, 3000), 0.65);
    EXPECT_DOUBLE_EQ(SurveyLogic::tileAspect(3000, 2000), 1.5);
    // A panorama fills its 1.8 box and is cropped at the sides.
    EXPECT_EQ(SurveyLogic::fillSize(180, 100, 3.0), QSizeF(300, 100));
    // A square picture has to be 180 high to cover a width of 180, so it sticks out of the 100
    // high box above and below.
    EXPECT_EQ(SurveyLogic::fillSize(180, 100, 1.0), QSizeF(180, 180));
    // Two columns in 456 points: 20 + 200 + 16 + 200 + 20; a 2:1 print is 3 + 97 + 3 high.
    EXPECT_DOUBLE_EQ(SurveyLogic::tileWidth(456, 2), 200);
    EXPECT_DOUBLE_EQ(SurveyLogic::printHeight(200, 2.0), 103);
    // The 103 of the print plus 24 for the name row.
    EXPECT_DOUBLE_EQ(SurveyLogic::tileHeight(200, 2.0), 127);
    // In a view showing 400 points, a 0.65 portrait 520 wide (about 800 high) is held to 400
    // with its name row; one that fits keeps its height; a tiny view keeps a sliver.
    EXPECT_DOUBLE_EQ(SurveyLogic::tileHeight(520, 0.65, 400), 400);
    // The name row keeps its 24 points and the print takes the cut: 400 - 24 = 376.
    EXPECT_DOUBLE_EQ(SurveyLogic::printHeight(520, 0.65, 400), 376);
    EXPECT_DOUBLE_EQ(SurveyLogic::tileHeight(200, 2.0, 400), 127);
    // A row whose tallest tile has this ratio obeys the same limit as the tile itself.
    EXPECT_DOUBLE_EQ(SurveyLogic::rowHeight(520, 0.65, 400), 400);
    // 10 - 24 would be negative, so the print is held at 7: one point of picture between the two
    // 3-point edges.
    EXPECT_DOUBLE_EQ(SurveyLogic::printHeight(520, 0.65, 10), 7);
    // Under the last row: the batch bar's own room and the grid's padding while the bar shows
    // (more than one photo selected), never less than the fixed padding; without the bar, 32.
    EXPECT_DOUBLE_EQ(SurveyLogic::bottomInset(SurveyLogic::bottomPadding(4), 70), 90);
    // With a bar 40 high the sum is 40 + 20 = 60, below the fixed 84, so 84 wins; the 70 high bar
    // above gives 70 + 20 = 90 and passes it.
    EXPECT_DOUBLE_EQ(SurveyLogic::bottomInset(SurveyLogic::bottomPadding(4), 40), 84);
    // One selected photo means no bar, so the height of 70 passed in has no effect.
    EXPECT_DOUBLE_EQ(SurveyLogic::bottomInset(SurveyLogic::bottomPadding(1), 70), 32);

    enum class Act { pick, reject, rate4, tap, doubleTap };
    // The tile acted on may lie outside the selection; several cases depend on that.
    struct Case {
        std::string label;
        std::vector<int> selected;
        int tile;
        PhotoFlag flag = PhotoFlag::none;  // the tile photo's flag before
        Act act;
        // Expected.
        PhotoFlag flagAfter = PhotoFlag::none;
        int ratingAfter = -1;  // -1: unchanged
        bool editor = false;
    };
    using F = PhotoFlag;
    // Whatever the action, the tile's photo first becomes the only selected one, so flags and
    // ratings never spread to the rest of the old selection. Pick and reject are toggles: on the
    // same flag they clear it, on the opposite one they replace it.
    const std::vector<Case> cases = {
        {.label = "the reject button of an unselected tile among a selection rejects only it",
         .selected = {0, 1, 2}, .tile = 4, .act = Act::reject, .flagAfter = F::reject},
        {.label = "the pick button of a picked photo clears it", .selected = {0, 1}, .tile = 1, .flag = F::pick,
         .act = Act::pick, .flagAfter = F::none},
        {.label = "the pick button of a rejected photo picks it", .selected = {0, 1}, .tile = 0, .flag = F::reject,
         .act = Act::pick, .flagAfter = F::pick},
        {.label = "the reject button of a rejected photo clears it", .selected = {}, .tile = 2, .flag = F::reject,
         .act = Act::reject, .flagAfter = F::none},
        {.label = "the dots select the photo, then rate it alone", .selected = {0, 1, 2}, .tile = 1,
         .act = Act::rate4, .ratingAfter = 4},
        {.label = "a click selects the photo alone", .selected = {0, 1, 2}, .tile = 5, .act = Act::tap},
        {.label = "a double click opens it", .selected = {0, 1, 2}, .tile = 4, .act = Act::doubleTap,
         .editor = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Library lib(6, [&c](int i, CatalogPhoto& photo) {
            // Only the tile's photo starts with a flag; the others are expected to have none
            // before and after.
            if (i == c.tile) photo.flag = c.flag;
        });
        // Some cases start with a rejected photo and one creates it, so rejected photos must stay
        // in the list.
        lib.model->gridState()->setShowRejected(true);
        PhotoIDSet selection;
        for (int i : c.selected) selection.insert(lib.photo(i));
        lib.model->setSelection(selection);
        // The starting ratings from Library's rule for six photos, used to show that nothing but
        // the rated tile changed.
        const std::vector<int> ratings = {3, 2, 1, 0, 0, 0};
        SurveyLogic logic;
        logic.setModel(lib.model.get());
        const QString id = QString::fromStdString(lib.photo(c.tile).text());
        switch (c.act) {
            case Act::pick: logic.togglePick(id); break;
            case Act::reject: logic.toggleReject(id); break;
            case Act::rate4: logic.rate(id, 4); break;
            case Act::tap: logic.tap(id, 1); break;
            case Act::doubleTap:
                // A double click arrives as two calls. The first selects the photo alone, the
                // second opens it; here both carry the same id, unlike the compare pane.
                logic.tap(id, 1);
                logic.tap(id, 2);
                break;
        }
        // Holds for the flag buttons and the dots as well as for the clicks, so a single check
        // serves every case.
        EXPECT_EQ(lib.model->selection(), PhotoIDSet{lib.photo(c.tile)});
        EXPECT_EQ(lib.index(lib.model->activeID()), c.tile);
        for (int i = 0; i < 6; ++i) {
            // For a pick or reject the tile's photo must have flagAfter. For the dots and the
            // clicks it must still have the flag it started with, and every other photo must have
            // none.
            EXPECT_EQ(lib.flag(i), i == c.tile && c.act != Act::tap && c.act != Act::doubleTap && c.act != Act::rate4
                                       ? c.flagAfter
                                       : i == c.tile ? c.flag : PhotoFlag::none)
                << i;
            const int rating = lib.model->catalog().photo(lib.photo(i))->rating;
            // A ratingAfter of -1 falls through to the starting rating, so cases that do not rate
            // also check the tile's photo for an unwanted change.
            EXPECT_EQ(rating, i == c.tile && c.ratingAfter >= 0 ? c.ratingAfter : ratings[static_cast<std::size_t>(i)])
                << i;
        }
        EXPECT_EQ(lib.model->workspace() == Workspace::edit, c.editor);
    }
}

// Watches the row model's own signals, since a view relies on them to tell a changed tile from a
// new grouping.
TEST(SurveyLogic, RowsFollowTheModel) {
    Library lib(10);
    SurveyLogic logic;
    logic.setModel(lib.model.get());
    QAbstractItemModel& rows = *logic.rows();
    // Ten visible photos with no larger selection give six tiles in three columns, so two rows.
    ASSERT_EQ(rows.rowCount(), 2);
    // Reads the model afresh at each call, so the same helper serves before and after a change.
    // The row must have a tile at that column.
    const auto tile = [&](int row, int column) {
        return rows.data(rows.index(row, 0), SurveyRows::TilesRole).toList().at(column).toMap();
    };
    EXPECT_TRUE(tile(0, 0).value("active").toBool());
    EXPECT_EQ(tile(0, 1).value("filename").toString(), QStringLiteral("B.jpg"));
    EXPECT_DOUBLE_EQ(rows.data(rows.index(0, 0), SurveyRows::TallestRole).toDouble(), 4.0 / 3.0);

    // A rating re-reads the row it is in, without regrouping.
    int resets = 0;
    // Counts the resets from here on, so the one caused by attaching the model is left out.
    QObject::connect(&rows, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    std::vector<int> changed;
    QObject::connect(&rows, &QAbstractItemModel::dataChanged,
                     [&changed](const QModelIndex& from, const QModelIndex&) { changed.push_back(from.row()); });
    // Photo A is already active and the only one selected, so rating it does not alter the
    // selection and gives no reason to regroup.
    logic.rate(QString::fromStdString(lib.photo(0).text()), 5);
    EXPECT_EQ(resets, 0);
    // Exactly one change signal, for the row that holds A; the second row must not be reread.
    EXPECT_EQ(changed, std::vector<int>{0});
    EXPECT_EQ(tile(0, 0).value("rating").toInt(), 5);

    // A second selected photo regroups the survey around the selection; a photo the catalog
    // no longer holds leaves an empty cell.
    lib.model->select(lib.photo(9), false, true);
    // The targets are now A and J, so the six tiles give way to two with a single reset.
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(logic.count(), 2);
    // Takes away one of the two targets. With only A left the survey falls back to the first six
    // visible photos.
    lib.model->catalog().removePhotos({lib.photo(9)}, false);
    EXPECT_EQ(logic.count(), 6);  // the removed photo left the selection's visible part
}

}  // namespace
}  // namespace quorvel::testing

// Qt and GoogleTest share the command line: each removes the options it knows from argc and argv
// and leaves the rest. The temporary home comes first, before either starts.
int main(int argc, char** argv) {
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
