// The compare view's decisions against the real model on a fixture library of four photos
// A, B, C, D (ratings 3, 2, 1, 0; sharpness 250, 37.9, a score without sharpness, no score):
// the partner on appearance and after each toolbar action or pane click, the flags and undo
// steps they leave, the disabled states, a partner that leaves the visible list or the
// catalog, and the sharpness text.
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
#include "views/support/ViewHarness.hpp"

namespace quorvel::testing {
namespace {

constexpr int kNone = -1;

struct Library {
    ViewHarness harness;
    std::unique_ptr<AppModel> model;

    explicit Library(int photos, std::function<void(int, CatalogPhoto&)> more = {})
        : harness({.photos = photos, .fields = [more](int i, CatalogPhoto& photo) {
                       photo.filename = std::string(1, static_cast<char>('A' + i)) + ".jpg";
                       photo.rating = std::max(0, 3 - i);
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
    int index(const std::optional<Uuid>& id) {
        for (int i = 0; i < static_cast<int>(harness.fixture().photos().size()); ++i)
            if (id && photo(i) == *id) return i;
        return kNone;
    }
    int index(const QVariant& paneID) {
        return paneID.isValid() ? index(Uuid::parse(paneID.toString().toStdString())) : kNone;
    }
    PhotoFlag flag(int i) { return model->catalog().photo(photo(i))->flag; }
    int partner() { return index(model->gridState()->compareSecondaryID()); }
};

TEST(CompareLogic, PartnerAndToolbarActions) {
    enum class Act { appear, swap, pickLeft, pickRight, next, tapCandidate, tapSelect, doubleTapCandidate };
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
        std::size_t steps = 0;
        bool editor = false;
    };
    using F = PhotoFlag;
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Library lib(4, [&c](int i, CatalogPhoto& photo) {
            if (i == 1) photo.flag = c.flagOfB;
        });
        ASSERT_EQ(lib.model->visibleIDs().ids,
                  (std::vector<Uuid>{lib.photo(0), lib.photo(1), lib.photo(2), lib.photo(3)}));
        lib.model->setActiveID(lib.maybe(c.active));
        lib.model->gridState()->setCompareSecondaryID(lib.maybe(c.partner));
        const std::size_t stepsBefore = lib.model->undoStack().size();

        CompareLogic logic;
        logic.setModel(lib.model.get());
        const QString left = logic.selectPane().value("id").toString();
        const QString right = logic.candidatePane().value("id").toString();
        switch (c.act) {
            case Act::appear: break;
            case Act::swap: logic.swap(); break;
            case Act::pickLeft: logic.pickLeft(); break;
            case Act::pickRight: logic.pickRight(); break;
            case Act::next: logic.nextCandidate(); break;
            case Act::tapCandidate: logic.tapPane(true, right, 1); break;
            case Act::tapSelect: logic.tapPane(false, left, 1); break;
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
        EXPECT_EQ(lib.model->workspace() == Workspace::edit, c.editor);
        EXPECT_TRUE(logic.canSwap() && logic.canPickLeft() && logic.canPickRight() && logic.canNext());
    }
}

TEST(CompareLogic, PickLeftRejectsOutsideTheUndoStep) {
    Library lib(4);
    lib.model->gridState()->setCompareSecondaryID(lib.photo(1));
    CompareLogic logic;
    logic.setModel(lib.model.get());
    logic.pickLeft();
    ASSERT_EQ(lib.flag(0), PhotoFlag::pick);
    ASSERT_EQ(lib.flag(1), PhotoFlag::reject);
    lib.model->undo();
    EXPECT_EQ(lib.flag(0), PhotoFlag::none);
    EXPECT_EQ(lib.flag(1), PhotoFlag::reject);
}

TEST(CompareLogic, OnePhotoAndPartnersThatGo) {
    {
        SCOPED_TRACE("one visible photo: no candidate, three buttons off");
        Library lib(4);
        lib.model->setFilter(LibraryFilter{.minimumRating = 3});
        lib.model->gridState()->setCompareSecondaryID(std::nullopt);
        CompareLogic logic;
        logic.setModel(lib.model.get());
        EXPECT_EQ(lib.index(logic.selectPane().value("id")), 0);
        EXPECT_TRUE(logic.candidatePane().isEmpty());
        EXPECT_FALSE(logic.canSwap());
        EXPECT_FALSE(logic.canPickRight());
        EXPECT_FALSE(logic.canNext());
        EXPECT_TRUE(logic.canPickLeft());
        // The disabled actions change nothing if called anyway.
        logic.swap();
        logic.pickRight();
        logic.nextCandidate();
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
        EXPECT_EQ(lib.index(logic.candidatePane().value("id")), 3);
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
        EXPECT_EQ(lib.index(logic.candidatePane().value("id")), 1);
        // The empty library: nothing on either side.
        lib.model->catalog().removePhotos({lib.photo(0), lib.photo(1), lib.photo(3)}, false);
        EXPECT_TRUE(logic.selectPane().isEmpty());
        EXPECT_TRUE(logic.candidatePane().isEmpty());
        EXPECT_FALSE(logic.canPickLeft());
    }
}

TEST(CompareLogic, CaptionsAndPrint) {
    Library lib(4);
    CompareLogic logic;
    logic.setModel(lib.model.get());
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
    EXPECT_EQ(CompareLogic::printSize(432, 324, 2.0, false), QSizeF(400, 200));
    EXPECT_EQ(CompareLogic::printSize(432, 324, 0.5, false), QSizeF(150, 300));
    EXPECT_EQ(CompareLogic::printSize(100, 100, 1.0, false), QSizeF(120, 120));
    EXPECT_EQ(CompareLogic::printSize(432, 324, 2.0, true), QSizeF(800, 400));
    logic.setSyncedZoom(true);
    EXPECT_EQ(logic.zoomTitle(), QStringLiteral("Zoom 2\u00d7 (Synced)"));
    EXPECT_DOUBLE_EQ(CompareLogic::printAspect(0, 0), 4.0 / 3.0);
    EXPECT_DOUBLE_EQ(CompareLogic::printAspect(6000, 1000), 6.0);
}

}  // namespace
}  // namespace quorvel::testing

int main(int argc, char** argv) {
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
