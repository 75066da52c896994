// A grid cell's decisions: what it shows for a photo's record and flags, the drag payload, the
// dots, and the rate, pick and reject actions against the real model on a fixture library.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QSignalSpy>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "appmodel/VisiblePhotosModel.hpp"
#include "catalog/UneditedRecipe.hpp"
#include "views/library/GridCellLogic.hpp"
#include "views/library/GridCellModel.hpp"
#include "views/support/ViewHarness.hpp"

namespace quorvel::testing {
namespace {

// Each row names only what differs from a plain 4000 x 3000 processed, unedited, unflagged photo,
// and the defaults of the expected fields describe that photo's cell. A row that leaves an
// expectation out therefore still checks it: "selected only" also proves that no badge, chip or
// warning appears.
TEST(GridCellLogic, WhatACellShows) {
    using Badge = GridCellBadge;
    // The rows use designated initialisers, which must follow the order of declaration, so a new
    // field has to be placed where the rows can name it in that order.
    struct Case {
        std::string label;
        int width = 4000;
        int height = 3000;
        CaptureFormat format = CaptureFormat::processed;
        bool edited = false;
        PhotoFlag flag = PhotoFlag::none;
        // Left empty, the record keeps the score it was constructed with. The row "a score without
        // measures" instead assigns a score that has no values, and both must give no warnings.
        std::optional<PhotoCullingScore> score;
        GridCellFlags flags;
        std::optional<std::string> copyName;
        // Expected.
        double aspect = 4.0 / 3.0;
        std::vector<std::string> warnings;
        std::vector<Badge> badges;
        bool chipSlider = false;
        bool chipRAW = false;
        // 0 for a cell neither selected nor active, 1.25 for one only selected, 2 for the active
        // one. Active wins when both flags are set.
        double outline = 0;
        double opacity = 1;
        std::string copy;
    };
    // The aspect is width over height, held between 0.62 and 1.8: 6000 x 1000 gives 6 and becomes
    // 1.8, 1000 x 3000 gives 0.33 and becomes 0.62. If either side is 0 it falls back to 4:3. The
    // warning limits are strict, so eyes at exactly 0.35 raise no "Blink", while sharpness 19.99
    // does raise "Blur".
    const std::vector<Case> cases = {
        {.label = "size not recorded", .width = 0, .height = 0},
        {.label = "one side not recorded", .width = 6000, .height = 0},
        {.label = "panorama clamped", .width = 6000, .height = 1000, .aspect = 1.8},
        {.label = "tall clamped", .width = 1000, .height = 3000, .aspect = 0.62},
        {.label = "eyes open at the limit, sharpness just under",
         .score = PhotoCullingScore{.eyesOpen = 0.35, .sharpness = 19.99},
         .warnings = {"Blur"}},
        {.label = "both warnings in order",
         .score = PhotoCullingScore{.eyesOpen = 0.1, .sharpness = 5},
         .warnings = {"Blink", "Blur"}},
        {.label = "a score without measures", .score = PhotoCullingScore{}},
        {.label = "processed unedited: no chip"},
        {.label = "RAW unedited", .format = CaptureFormat::bayerRAW, .chipRAW = true},
        {.label = "ProRAW edited", .format = CaptureFormat::proRAW, .edited = true, .chipSlider = true, .chipRAW = true},
        {.label = "processed edited", .edited = true, .chipSlider = true},
        {.label = "picked and missing",
         .flag = PhotoFlag::pick,
         .flags = {.isMissing = true},
         .badges = {Badge::pick, Badge::missingOriginal}},
        {.label = "rejected and active",
         .flag = PhotoFlag::reject,
         .flags = {.active = true},
         .badges = {Badge::reject},
         .outline = 2,
         .opacity = 0.38},
        {.label = "selected only", .flags = {.selected = true}, .outline = 1.25},
        {.label = "selected and active", .flags = {.selected = true, .active = true}, .outline = 2},
        {.label = "a virtual copy", .copyName = "Copy 2", .copy = "Copy 2"},
        {.label = "an empty copy name", .copyName = ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CatalogPhoto photo;
        photo.pixelWidth = c.width;
        photo.pixelHeight = c.height;
        photo.format = c.format;
        photo.flag = c.flag;
        // Every row starts from the same unedited recipe, which leaves the exposure below as the
        // one change that can turn the slider chip on.
        photo.recipe = uneditedLookRecipe();
        if (c.edited) photo.recipe.exposure = 0.5;
        if (c.score) photo.cullingScore = *c.score;
        if (c.copyName) photo.copyName = *c.copyName;
        const GridCellLogic cell(photo, c.flags);
        // The aspect can come from a division, so it gets a tolerance. The outline and opacity
        // below are compared exactly, since they are expected to be the very constants in the
        // table.
        EXPECT_NEAR(cell.aspect, c.aspect, 1e-12);
        EXPECT_EQ(cell.warnings, c.warnings);
        EXPECT_EQ(cell.badges, c.badges);
        EXPECT_EQ(cell.chipSlider, c.chipSlider);
        EXPECT_EQ(cell.chipRAW, c.chipRAW);
        EXPECT_EQ(cell.outlineWidth, c.outline);
        EXPECT_EQ(cell.opacity, c.opacity);
        EXPECT_EQ(cell.copyName, c.copy);
        // The name line shows the look, never the file name.
        EXPECT_EQ(cell.lookName, std::string(displayName(photo.recipe.look)));
    }
}

// The first argument is the current rating and the second the dot clicked. Clicking the dot that
// equals the rating clears it to 0; another dot sets its own number, whether the photo was rated
// before or not.
TEST(GridCellLogic, Dots) {
    EXPECT_EQ(dotRating(3, 3), 0);
    EXPECT_EQ(dotRating(3, 5), 5);
    EXPECT_EQ(dotRating(0, 1), 1);
    EXPECT_EQ(dotAccessibilityName(1), "Rate 1 star");
    EXPECT_EQ(dotAccessibilityName(2), "Rate 2 stars");
    EXPECT_EQ(dotAccessibilityName(5), "Rate 5 stars");
}

TEST(GridCellLogic, PrintOnTheSquare) {
    // A 100-point square leaves 94 for the picture inside the 3-point mount.
    struct Case {
        const char* label;
        double aspect;
        double width;
        double height;
    };
    // The picture's longer side takes the full 94 and the other follows from the aspect, then the
    // mount adds 3 on each side. For 4:3 the height is 94 * 0.75 + 6 = 76.5; for 0.62 the width is
    // 94 * 0.62 + 6 = 64.28. An aspect of 0 must not be divided by, hence the fallback row.
    const Case cases[] = {
        {"4:3", 4.0 / 3.0, 100, 94 * 0.75 + 6},
        {"square", 1, 100, 100},
        {"panorama", 1.8, 100, 94 / 1.8 + 6},
        {"tall", 0.62, 94 * 0.62 + 6, 100},
        {"no aspect falls back to 4:3", 0, 100, 94 * 0.75 + 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const GridCellPrint print = gridCellPrint(100, c.aspect);
        EXPECT_NEAR(print.width, c.width, 1e-9);
        EXPECT_NEAR(print.height, c.height, 1e-9);
    }
}

// A launched model over eight photos in capture order; photo 7 starts picked.
struct Library {
    // The harness is declared before the model because the model is made from it; members are
    // destroyed in reverse order, so the model also goes first.
    ViewHarness harness{{.photos = 8, .fields = [](int index, CatalogPhoto& photo) {
                             if (index == 7) photo.flag = PhotoFlag::pick;
                         }}};
    std::unique_ptr<AppModel> model = harness.makeModel();
    Library() { model->launch(); }
    // Indexes count photos in the fixture's order, and `at` throws for one outside 0 to 7 instead
    // of reading past the end.
    Uuid photo(int i) { return harness.fixture().photos().at(static_cast<std::size_t>(i)).id; }
    // The first photo replaces whatever was selected and the later ones are added to it, so order
    // matters: the last one ends up active. An empty list makes no call and leaves the old
    // selection in place.
    void selectOnly(const std::vector<int>& indices) {
        bool first = true;
        for (int i : indices) {
            model->select(photo(i), false, !first);
            first = false;
        }
    }
    std::set<Uuid> selection() { return {model->selection().begin(), model->selection().end()}; }
    // A set, so tests compare which photos are selected and not the order in which they were
    // clicked.
    std::set<Uuid> ids(const std::vector<int>& indices) {
        std::set<Uuid> out;
        for (int i : indices) out.insert(photo(i));
        return out;
    }
};

TEST(GridCellLogic, DragPayload) {
    // One library serves all the rows, because each row begins by replacing the selection.
    Library lib;
    struct Case {
        std::string label;
        std::vector<int> selected;  // the last one clicked is active
        int dragged;
        std::vector<int> payload;
    };
    const std::vector<Case> cases = {
        // Selected out of visible order; the payload follows the visible order.
        {"selected cell of three", {5, 1, 3}, 3, {1, 3, 5}},
        {"unselected cell while three are selected", {5, 1, 3}, 6, {6}},
        {"the only selected cell", {2}, 2, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        lib.selectOnly(c.selected);
        // The caller tells `dragPayload` whether the dragged cell is selected, so the test takes
        // the answer from the model, as it stands after the clicks.
        const bool selected = lib.model->selection().contains(lib.photo(c.dragged));
        std::string expected;
        // The comma goes in front of each id but the first, so a single id has none and there is
        // no trailing comma.
        for (int i : c.payload) expected += (expected.empty() ? "" : ",") + lib.photo(i).text();
        const std::string payload = dragPayload(lib.photo(c.dragged), selected, *lib.model);
        EXPECT_EQ(payload, expected);
        // Upper-case ids, as the drop targets expect.
        EXPECT_EQ(payload.find_first_of("abcdef"), std::string::npos);
    }
    // An id that is not in the library yields an empty payload, not the id itself.
    EXPECT_EQ(dragPayload(Uuid::random(), false, *lib.model), "");
}

TEST(GridCellLogic, RatePickAndRejectActions) {
    enum class Act { rate, pick, reject };
    struct Case {
        std::string label;
        std::vector<int> selected;
        int cell;
        Act act;
        int rating;  // for rate
        std::vector<int> selectedAfter;
        // Can be smaller than the set of targets. With 6 and 7 selected, clicking pick on 7, which
        // starts picked, clears both, but 6 had no flag to lose, so only 7 is listed.
        std::vector<int> changed;  // photos whose rating or flag now differs from before
    };
    const std::vector<Case> cases = {
        {"pick on an unselected cell while five are selected", {0, 1, 2, 3, 4}, 6, Act::pick, 0, {6}, {6}},
        {"pick on a selected cell picks all targets", {0, 1, 6}, 6, Act::pick, 0, {0, 1, 6}, {0, 1, 6}},
        {"pick on a picked cell clears every target", {6, 7}, 7, Act::pick, 0, {6, 7}, {7}},
        {"reject on an unselected cell", {2}, 3, Act::reject, 0, {3}, {3}},
        {"rate three on a selected cell of two", {4, 5}, 5, Act::rate, 3, {4, 5}, {4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new library for each row, since the actions write ratings and flags that would
        // otherwise carry over into the next row.
        Library lib;
        lib.selectOnly(c.selected);
        std::vector<CatalogPhoto> before;
        // Copies of the records, taken before the action so that they keep the old values. The
        // bound 8 here and in the loop below must match the photo count in `Library`.
        for (int i = 0; i < 8; ++i) before.push_back(*lib.model->catalog().photo(lib.photo(i)));
        const Uuid cell = lib.photo(c.cell);
        switch (c.act) {
            case Act::rate: rateFromCell(*lib.model, cell, c.rating); break;
            case Act::pick: togglePickFromCell(*lib.model, cell); break;
            case Act::reject: toggleRejectFromCell(*lib.model, cell); break;
        }
        // Acting on an unselected cell moves the selection to that cell alone; acting on a
        // selected one keeps the selection and applies to all of it.
        EXPECT_EQ(lib.selection(), lib.ids(c.selectedAfter));
        std::vector<int> changed;
        for (int i = 0; i < 8; ++i) {
            const CatalogPhoto now = *lib.model->catalog().photo(lib.photo(i));
            if (now.rating != before[static_cast<std::size_t>(i)].rating ||
                now.flag != before[static_cast<std::size_t>(i)].flag)
                changed.push_back(i);
        }
        EXPECT_EQ(changed, c.changed);
    }
    // A photo the catalog no longer holds changes nothing.
    Library lib;
    lib.selectOnly({1});
    togglePickFromCell(*lib.model, Uuid::random());
    EXPECT_EQ(lib.selection(), lib.ids({1}));
}

// Reads every role of every row, as a grid showing all rows would.
void readAll(GridCellModel& cells) {
    for (int row = 0; row < cells.rowCount(); ++row)
        for (int role : cells.roleNames().keys()) (void)cells.data(cells.index(row, 0), role);
}

// Collects the rows for which a dataChanged signal covered the role. An empty role list means in
// Qt that all roles may have changed, so it counts as a match, and the row range includes both
// ends.
std::set<int> changedRows(const QSignalSpy& spy, int role) {
    std::set<int> rows;
    for (const QList<QVariant>& call : spy) {
        const auto roles = call.at(2).value<QList<int>>();
        if (!roles.isEmpty() && !roles.contains(role)) continue;
        for (int row = call.at(0).toModelIndex().row(); row <= call.at(1).toModelIndex().row(); ++row) rows.insert(row);
    }
    return rows;
}

TEST(GridCellModel, ARatingReReadsOneRowAndMissingFlipsExactlyItsRows) {
    Library lib;
    VisiblePhotosModel visible(*lib.model);
    GridCellModel cells(*lib.model, visible);
    readAll(cells);
    // Eight reads for eight rows, although every role was asked for: a row's record is fetched
    // once and then kept.
    EXPECT_EQ(cells.recordReads(), 8u);
    // The spies start after the first full read, so they hold only what the later steps cause.
    QSignalSpy resets(&cells, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&cells, &QAbstractItemModel::dataChanged);

    lib.model->select(lib.photo(3));
    lib.model->setRating(4);
    readAll(cells);
    // One more than before, for the rated row. Moving the selection to photo 3 must not cost a
    // record read.
    EXPECT_EQ(cells.recordReads(), 9u);
    EXPECT_EQ(changedRows(changes, GridCellModel::RatingRole), std::set<int>{3});
    EXPECT_EQ(cells.data(cells.index(3, 0), GridCellModel::RatingRole).toInt(), 4);
    // The selection moved: only the outlines of the rows it left and reached.
    EXPECT_EQ(cells.data(cells.index(3, 0), GridCellModel::OutlineRole).toDouble(), 2.0);
    EXPECT_EQ(resets.size(), 0);

    changes.clear();
    lib.model->catalog().setMissingIDs({lib.photo(1), lib.photo(5)});
    EXPECT_EQ(changedRows(changes, GridCellModel::MissingRole), (std::set<int>{1, 5}));
    EXPECT_EQ(cells.data(cells.index(5, 0), GridCellModel::BadgesRole).toStringList(), QStringList{"missing"});
    // The cell loads its marks for the badge, and drops them when the original is back.
    EXPECT_EQ(changedRows(changes, GridCellModel::MarksRole), (std::set<int>{1, 5}));
    EXPECT_TRUE(cells.data(cells.index(1, 0), GridCellModel::MarksRole).toBool());
    changes.clear();
    // The call replaces the whole missing set. Photo 5 stays in it and must not be signalled
    // again; photo 1 has left it, so only row 1 changes.
    lib.model->catalog().setMissingIDs({lib.photo(5)});
    EXPECT_EQ(changedRows(changes, GridCellModel::MissingRole), std::set<int>{1});
    EXPECT_FALSE(cells.data(cells.index(1, 0), GridCellModel::MissingRole).toBool());
    EXPECT_FALSE(cells.data(cells.index(1, 0), GridCellModel::MarksRole).toBool());
    EXPECT_EQ(resets.size(), 0);
}

}  // namespace
}  // namespace quorvel::testing

int main(int argc, char** argv) {
    // Comes before the application object and the tests, so the home directory is settled before
    // either can look anything up in it.
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
