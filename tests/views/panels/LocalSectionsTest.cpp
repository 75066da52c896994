// The Masks, Heal, Depth and Crop sections over the real model, catalog and undo stack on a
// fixture library (photos holding two masks, five heal spots, an aperture of 4 and a crop box
// with the wide aspect): the crop changes as one table, the modified tests and print highlight
// as one table, the depth titles under two locales, and the resets, picks and actions with
// their undo steps and selection.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "catalog/UneditedRecipe.hpp"
#include "platform/text/TextLocale.hpp"
#include "views/controls/EditSliderLogic.hpp"
#include "views/editor/CropOverlayLogic.hpp"
#include "views/editor/MaskList.hpp"
#include "views/panels/CropEdits.hpp"
#include "views/panels/CropSectionLogic.hpp"
#include "views/panels/DepthSectionLogic.hpp"
#include "views/panels/HealSectionLogic.hpp"
#include "views/panels/MasksSectionLogic.hpp"
#include "views/panels/SectionRig.hpp"

namespace quorvel::testing {
namespace {

// Checks the four sections at two levels. The recipe functions and titles run through tables with
// no model; the section logics run through the Sections fixture, which fills a catalog and binds
// all four logics to one rig. A test there opens a photo by index, acts on a logic, then reads
// back the stored recipe, the edit state and steps(). The step count adds up within a test, so the
// order of actions matters to the numbers expected. box and withCrop build both the inputs and the
// expected values.
CropBox box(double x, double y, double w, double h, double angle = 0, int turns = 0, bool flipped = false) {
    return CropBox{x, y, w, h, angle, turns, flipped};
}

// Starts from the unedited recipe so that only the crop and the aspect can differ. A nullopt crop
// is not the same input as a full-frame box: the highlight test below tells the two apart.
LookRecipe withCrop(std::optional<CropBox> crop, FrameAspect aspect = FrameAspect::native) {
    LookRecipe r = uneditedLookRecipe();
    r.crop = crop;
    r.aspect = aspect;
    return r;
}

// Only the four coordinates get the tolerance; angle, turns and flip must match exactly. With
// tolerance 0 the coordinates must be equal too, and a NaN that leaks into a result fails, since
// its distance to a number is never within a tolerance.
void expectBox(const CropBox& actual, const CropBox& expected, double tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.width, expected.width, tolerance);
    EXPECT_NEAR(actual.height, expected.height, tolerance);
    EXPECT_EQ(actual.angle, expected.angle);
    EXPECT_EQ(actual.quarterTurns, expected.quarterTurns);
    EXPECT_EQ(actual.flipped, expected.flipped);
}

TEST(CropEdits, Table) {
    using F = std::function<LookRecipe(LookRecipe)>;
    // Held as std::function so that plain functions, lambdas and the compositions below fit one
    // column type.
    const F left = &CropEdits::rotatedLeft;
    const F right = &CropEdits::rotatedRight;
    const F flip = &CropEdits::flippedHorizontally;
    // Feeds each result into the next call, so four left turns pass through quarter turns 3, 2, 1
    // and 0.
    auto times = [](F f, int n) { return F([f, n](LookRecipe r) { for (int i = 0; i < n; ++i) r = f(r); return r; }); };
    // Runs a first and b on its result.
    auto then = [](F a, F b) { return F([a, b](LookRecipe r) { return b(a(r)); }); };
    auto straighten = [](double v) { return F([v](LookRecipe r) { return CropEdits::setStraighten(r, v); }); };
    struct Row {
        const char* label;
        LookRecipe start;
        F operation;
        std::optional<CropBox> crop;
        FrameAspect aspect;
        double tolerance;  // only where repeated arithmetic rounds
    };
    // Left margin 0.1 and right margin 0.4 differ, so a turn or flip that mixes up the sides gives
    // other numbers.
    const CropBox b = box(0.1, 0.2, 0.5, 0.6);
    // A left turn maps y to x and 1 - x - w to y: 1 - 0.1 - 0.5 = 0.4, with the sides swapped and
    // turns going from 0 to 3. A right turn keeps x as the new y and adds 1 turn. A flip gives x =
    // 1 - 0.1 - 0.5 = 0.4. In the invalid rows width 0 becomes 0.01, so a left turn ends at y = 1
    // - 0.2 - 0.01 = 0.79, and a NaN x counts as 0 before the flip moves it to 0.5.
    const std::vector<Row> rows{
        {"rotate left, no crop", withCrop(std::nullopt, FrameAspect::square), left, box(0, 0, 1, 1, 0, 3),
         FrameAspect::native, 0},
        {"rotate left", withCrop(b), left, box(0.2, 0.4, 0.6, 0.5, 0, 3), FrameAspect::native, 1e-12},
        {"rotate right", withCrop(b), right, box(0.2, 0.1, 0.6, 0.5, 0, 1), FrameAspect::native, 1e-12},
        {"four turns left", withCrop(b), times(left, 4), b, FrameAspect::native, 1e-12},
        {"four turns right", withCrop(b), times(right, 4), b, FrameAspect::native, 1e-12},
        {"left then right", withCrop(b), then(left, right), b, FrameAspect::native, 1e-12},
        {"flip", withCrop(box(0.1, 0.2, 0.5, 0.6)), flip, box(0.4, 0.2, 0.5, 0.6, 0, 0, true), FrameAspect::native,
         1e-12},
        {"flip twice", withCrop(b), times(flip, 2), b, FrameAspect::native, 1e-12},
        {"straighten 5, no crop", withCrop(std::nullopt), straighten(5), box(0, 0, 1, 1, 5), FrameAspect::native, 0},
        {"straighten past the limit", withCrop(b, FrameAspect::wide), straighten(60), box(0.1, 0.2, 0.5, 0.6, 45),
         FrameAspect::native, 0},
        {"square", withCrop(b), [](LookRecipe r) { return CropEdits::setPrintAspect(r, FrameAspect::square); },
         std::nullopt, FrameAspect::square, 0},
        {"reset", withCrop(b, FrameAspect::square), &CropEdits::cropReset, std::nullopt, FrameAspect::native, 0},
        // Boxes outside the ranges are made valid before the change.
        {"width 0 rotated left", withCrop(box(0.2, 0.3, 0, 0.5)), left, box(0.3, 0.79, 0.5, 0.01, 0, 3),
         FrameAspect::native, 1e-12},
        {"angle 60 flipped", withCrop(box(0, 0, 1, 1, 60)), flip, box(0, 0, 1, 1, 45, 0, true), FrameAspect::native,
         0},
        {"quarter turns -1 rotated right", withCrop(box(0, 0, 1, 1, 0, -1)), right, box(0, 0, 1, 1, 0, 0),
         FrameAspect::native, 0},
        {"not finite x flipped", withCrop(box(NAN, 0, 0.5, 1)), flip, box(0.5, 0, 0.5, 1, 0, 0, true),
         FrameAspect::native, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const LookRecipe result = row.operation(row.start);
        // Presence is compared on its own, so a box on one side only is reported as a failure; the
        // next line then reads the boxes only when both exist.
        EXPECT_EQ(result.crop.has_value(), row.crop.has_value());
        if (result.crop && row.crop) expectBox(*result.crop, *row.crop, row.tolerance);
        EXPECT_EQ(result.aspect, row.aspect);
    }
}

// A box counts as modified by its clamped value: (-1, 0, 3, 1) becomes the full frame and so is
// unmodified, whatever the aspect. Without a box the aspect decides. A print button lights only
// when there is no box, which is why a full frame with wide lights none.
TEST(CropEdits, ModifiedTestsAndPrintHighlight) {
    struct Row {
        const char* label;
        LookRecipe recipe;
        bool modified;
        bool square;
        bool mini;
        bool wide;
    };
    for (const Row& r : {
             Row{"unedited", uneditedLookRecipe(), false, false, true, false},
             Row{"square, no crop", withCrop(std::nullopt, FrameAspect::square), true, true, false, false},
             Row{"16:9 lights nothing", withCrop(std::nullopt, FrameAspect::r16x9), true, false, false, false},
             Row{"full frame with wide", withCrop(box(0, 0, 1, 1), FrameAspect::wide), false, false, false, false},
             Row{"a crop box", withCrop(box(0.1, 0, 0.9, 1)), true, false, false, false},
             Row{"an angle", withCrop(box(0, 0, 1, 1, 2)), true, false, false, false},
             Row{"a box that clamps to the full frame", withCrop(box(-1, 0, 3, 1)), false, false, false, false},
         }) {
        SCOPED_TRACE(r.label);
        EXPECT_EQ(cropSectionModified(r.recipe), r.modified);
        EXPECT_EQ(printLit(r.recipe, FrameAspect::square), r.square);
        // The mini column is the native aspect, lit for an unedited recipe.
        EXPECT_EQ(printLit(r.recipe, FrameAspect::native), r.mini);
        EXPECT_EQ(printLit(r.recipe, FrameAspect::wide), r.wide);
    }
}

TEST(DepthSection, TitlesAndSelectionUnderTwoLocales) {
    struct Row {
        const char* locale;
        QStringList titles;
    };
    for (const Row& r : {Row{"en_US", {"Off", "f/2.8", "f/2", "f/1.4"}}, Row{"de_DE", {"Off", "f/2,8", "f/2", "f/1,4"}}}) {
        SCOPED_TRACE(r.locale);
        // Set before segments() is called, as the titles take their decimal separator from the
        // current locale; f/2 has no decimals and stays the same in both.
        setTextLocale(r.locale);
        EXPECT_EQ(DepthSectionLogic::segments(), r.titles);
    }
    // Leaves the German locale again before the rest of the test; the lookups below compare
    // numbers, not titles.
    setTextLocale("en_US");
    EXPECT_EQ(DepthSectionLogic::segmentOf(std::nullopt), 0);
    EXPECT_EQ(DepthSectionLogic::segmentOf(2.8), 1);
    EXPECT_EQ(DepthSectionLogic::segmentOf(2.0), 2);
    EXPECT_EQ(DepthSectionLogic::segmentOf(1.4), 3);
    // An aperture with no segment of its own gives -1, not the nearest one.
    EXPECT_EQ(DepthSectionLogic::segmentOf(4.0), -1);
    // The match is exact: a difference of 0.0000001 is already no segment.
    EXPECT_EQ(DepthSectionLogic::segmentOf(2.8000001), -1);
}

// Photo 0: two masks and contrast 10. Photo 1: only two masks. Photo 2: five heal spots.
// Photo 3: aperture 4. Photo 4: a crop box with the wide aspect. Photo 5: unedited.
struct Sections : SectionRig {
    MasksSectionLogic masks;
    HealSectionLogic heal;
    DepthSectionLogic depth;
    CropSectionLogic crop;

    // Stores the recipes through the catalog and not through an edit, so steps() is still 0 when a
    // test begins.
    Sections() : SectionRig({.library = {.photos = 6}}) {
        UserMask a;
        UserMask b;
        b.kind = UserMaskKind::sky;
        LookRecipe r0 = uneditedLookRecipe();
        LookAdjustments adj;
        adj.contrast = 10;
        adj.masks = std::vector<UserMask>{a, b};
        // Photo 0 gets contrast beside its masks, so that a mask reset has something it must leave
        // in place.
        setResolvedAdjustments(r0, adj);
        LookRecipe r2 = uneditedLookRecipe();
        // Five spots at x 0, 0.1, 0.2, 0.3 and 0.4; the heal badge is expected to show this count.
        for (int i = 0; i < 5; ++i) r2.healSpots.push_back(HealSpot{0.1 * i, 0.5, 0.02, 0.05, 0});
        LookRecipe r3 = uneditedLookRecipe();
        // An aperture outside the segments, for the state that is modified but has no segment
        // selected.
        r3.aperture = 4.0;
        model->catalog().setRecipes({{id(0), r0},
                                     {id(1), MaskList::storing(uneditedLookRecipe(), {a, b})},
                                     {id(2), r2},
                                     {id(3), r3},
                                     {id(4), withCrop(box(0.1, 0.1, 0.8, 0.8), FrameAspect::wide)}});
        bind({&masks, &heal, &depth, &crop});
    }
    // Makes the photo the active one, which is where the logics read and write.
    void open(int index) { model->select(id(index)); }
};

TEST(LocalSections, MasksBadgeResetAndSelection) {
    Sections s;
    s.open(0);
    EXPECT_TRUE(s.masks.modified());
    EXPECT_EQ(s.masks.badge(), QStringLiteral("2"));
    // Selects the second mask, so that the reset has a selection to clear along with the masks.
    s.model->editState()->setSelectedMaskID(MaskList::masks(s.recipe(0))[1].id);
    s.masks.reset();
    EXPECT_TRUE(MaskList::masks(s.recipe(0)).empty());
    // Stops the test here if the adjustments are gone, since the next line reads through the
    // optional.
    ASSERT_TRUE(s.recipe(0).adjustments);
    EXPECT_EQ(s.recipe(0).adjustments->contrast, 10);
    EXPECT_FALSE(s.model->editState()->selectedMaskID());
    EXPECT_FALSE(s.masks.modified());
    // With no masks the badge is an empty string, not "0".
    EXPECT_EQ(s.masks.badge(), QString());
    EXPECT_EQ(s.steps(), 1u);

    // Masks as the only adjustments: none left at all.
    s.open(1);
    s.masks.reset();
    // Once the masks are gone nothing is left to store, so the whole adjustments value is dropped;
    // photo 0 kept its own because of contrast 10.
    EXPECT_FALSE(s.recipe(1).adjustments);

    // Without an active photo the selection is still cleared.
    s.model->setActiveID(std::nullopt);
    s.model->editState()->setSelectedMaskID(Uuid::random());
    s.masks.reset();
    EXPECT_FALSE(s.model->editState()->selectedMaskID());
    // One step each for photos 0 and 1; the reset without a photo adds none.
    EXPECT_EQ(s.steps(), 2u);
}

TEST(LocalSections, HealBadgeResetAndUndo) {
    Sections s;
    s.open(5);
    EXPECT_FALSE(s.heal.modified());
    EXPECT_EQ(s.heal.badge(), QString());
    s.open(2);
    EXPECT_TRUE(s.heal.modified());
    EXPECT_EQ(s.heal.badge(), QStringLiteral("5"));
    s.heal.reset();
    EXPECT_TRUE(s.recipe(2).healSpots.empty());
    EXPECT_EQ(s.steps(), 1u);
    // The reset of all five spots was one step, so a single undo brings them all back.
    s.model->undo();
    EXPECT_EQ(s.recipe(2).healSpots.size(), 5u);
}

TEST(LocalSections, DepthPicksAndReset) {
    setTextLocale("en_US");
    Sections s;
    s.open(3);
    // Aperture 4 is modified yet selects nothing, so the two answers must not be derived from each
    // other.
    EXPECT_EQ(s.depth.selectedIndex(), -1);
    EXPECT_TRUE(s.depth.modified());
    s.depth.reset();
    EXPECT_FALSE(s.recipe(3).aperture);
    EXPECT_FALSE(s.depth.modified());
    EXPECT_EQ(s.depth.selectedIndex(), 0);
    s.depth.pick(1);
    EXPECT_EQ(s.recipe(3).aperture, 2.8);
    EXPECT_EQ(s.depth.selectedIndex(), 1);
    // Segment 0 clears the aperture; it does not store a 0.
    s.depth.pick(0);
    EXPECT_FALSE(s.recipe(3).aperture);
    EXPECT_FALSE(s.depth.modified());
    // The reset and the two picks make one step each.
    EXPECT_EQ(s.steps(), 3u);
    // An index past the last segment is ignored: no write and no step.
    s.depth.pick(7);
    EXPECT_EQ(s.steps(), 3u);
}

TEST(LocalSections, CropActionsToolAndLock) {
    Sections s;
    s.open(5);
    // "Square": no crop, lit; a Straighten drag then sets native, lights nothing, one step.
    s.crop.setPrint(0);
    EXPECT_FALSE(s.recipe(5).crop);
    EXPECT_EQ(s.recipe(5).aspect, FrameAspect::square);
    EXPECT_TRUE(s.crop.modified());
    EXPECT_TRUE(s.crop.printButtons()[0].toMap()[QStringLiteral("lit")].toBool());
    // Set up by hand with the range and format for an angle, and with undo tracking on, so that a
    // drag is grouped.
    EditSliderLogic slider;
    slider.setLower(-45);
    slider.setUpper(45);
    slider.setFormatName(QStringLiteral("degrees"));
    slider.setTracksUndo(true);
    slider.setModel(s.model.get());
    slider.updateValue(s.crop.straighten());
    // Writes to the section first, then reads the stored value back, so the slider goes on from
    // what the recipe holds.
    QObject::connect(&slider, &EditSliderLogic::write, &slider, [&](double v) {
        s.crop.setStraighten(v);
        slider.updateValue(s.crop.straighten());
    });
    // Three ticks of one drag; dragEnded closes it, and together they count as one step.
    for (double x : {5.0, 20.0, 35.0}) slider.dragChanged(0, x, 100, false);
    slider.dragEnded();
    ASSERT_TRUE(s.recipe(5).crop);
    // Zero has to be ruled out first, because it would also pass the whole-degree check on the
    // next line.
    EXPECT_NE(s.recipe(5).crop->angle, 0);
    EXPECT_EQ(s.recipe(5).crop->angle, std::round(s.recipe(5).crop->angle));
    EXPECT_EQ(s.recipe(5).aspect, FrameAspect::native);
    for (const QVariant& b : s.crop.printButtons()) EXPECT_FALSE(b.toMap()[QStringLiteral("lit")].toBool());
    // One step for the Square print and one for the whole drag.
    EXPECT_EQ(s.steps(), 2u);

    // Text that is not a number changes nothing.
    slider.beginTyping();
    slider.setDraftText(QStringLiteral("level"));
    slider.commitTypedValue();
    EXPECT_EQ(s.steps(), 2u);

    // The reset: no crop, native; the lock and the tool stay.
    s.crop.setCropToolActive(true);
    // Index 6 is the last lock, 65 : 24. No crop overlay is attached in this test, so the box is
    // not refitted and no step is added.
    s.crop.setLockIndex(6);
    s.crop.reset();
    EXPECT_FALSE(s.recipe(5).crop);
    EXPECT_EQ(s.recipe(5).aspect, FrameAspect::native);
    EXPECT_EQ(s.model->cropLock(), CropLock::r65x24);
    EXPECT_EQ(s.model->editState()->canvasTool(), ActiveEditCanvasTool::crop);
    // Only the reset is new since the last count; switching the tool and the lock left no step.
    EXPECT_EQ(s.steps(), 3u);

    // A full frame with the wide aspect is not modified.
    s.open(4);
    EXPECT_TRUE(s.crop.modified());
    s.model->setRecipe(withCrop(box(0, 0, 1, 1), FrameAspect::wide));
    EXPECT_FALSE(s.crop.modified());
}

TEST(LocalSections, AspectLockTouchesNeitherRecipeNorUndo) {
    Sections s;
    s.open(4);
    const LookRecipe before = s.recipe(4);
    EXPECT_EQ(CropSectionLogic::lockTitles(),
              (QStringList{"Free", "Original", "1 : 1", "4 : 5", "2 : 3", "16 : 9", "65 : 24"}));
    s.crop.setLockIndex(6);
    EXPECT_EQ(s.model->cropLock(), CropLock::r65x24);
    EXPECT_EQ(s.crop.lockIndex(), 6);
    EXPECT_EQ(s.recipe(4), before);
    EXPECT_EQ(s.steps(), 0u);

    // The toggle writes the canvas tool only on a change.
    int changes = 0;
    // Counts the signals: off while already off gives 0, on gives 1, on again adds nothing, off
    // gives 2.
    QObject::connect(s.model->editState(), &EditSessionState::canvasToolChanged, [&] { ++changes; });
    s.crop.setCropToolActive(false);
    EXPECT_EQ(changes, 0);
    s.crop.setCropToolActive(true);
    EXPECT_TRUE(s.crop.cropToolActive());
    s.crop.setCropToolActive(true);
    s.crop.setCropToolActive(false);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(s.model->editState()->canvasTool(), ActiveEditCanvasTool::none);
}

// With the crop tool on, the crop overlay refits the box to a new lock as one undo step.
TEST(LocalSections, ALockChangeUnderTheCropToolRefitsAsOneStep) {
    Sections s;
    s.open(4);
    s.crop.setCropToolActive(true);
    CropOverlayLogic overlay;
    overlay.setModel(s.model.get());
    // View rectangle and pixel size are both 3 : 2, so the photo is laid out without distortion.
    overlay.setImageRect(QRectF(0, 0, 600, 400));
    overlay.setImageSize(QSizeF(3000, 2000));
    const LookRecipe before = s.recipe(4);
    // The stored box is 0.8 by 0.8, or 2400 by 1600 pixels, a ratio of 1.5. The lock asks for
    // about 2.71, so the box has to change.
    s.crop.setLockIndex(6);
    EXPECT_EQ(s.steps(), 1u);
    ASSERT_TRUE(s.recipe(4).crop);
    EXPECT_NE(s.recipe(4).crop, before.crop);
    // The fitted box has the 65 : 24 proportion in the photo's pixels.
    const CropBox fitted = *s.recipe(4).crop;
    // The box is in fractions of the frame, so its sides are scaled to pixels before the ratio is
    // taken; the bare fractions would give about 1.81.
    EXPECT_NEAR(fitted.width * 3000 / (fitted.height * 2000), 65.0 / 24.0, 0.01);
}

TEST(LocalSections, ActionsWithoutAPhotoChangeNothing) {
    Sections s;
    s.open(4);
    const LookRecipe before = s.recipe(4);
    // The photo removed between drawing and the press: the action finds none.
    s.model->setActiveID(Uuid::random());
    // Each action looks up the active photo when it runs. The id is set but unknown, so a check
    // for a missing id alone would not be enough.
    s.crop.rotateLeft();
    s.crop.flip();
    s.crop.setStraighten(10);
    s.crop.setPrint(2);
    s.crop.reset();
    s.depth.pick(1);
    s.heal.reset();
    // Photo 4 is still selected, so this also shows that no action falls back on the selection.
    EXPECT_EQ(s.recipe(4), before);
    EXPECT_EQ(s.steps(), 0u);
}

}  // namespace
}  // namespace quorvel::testing

// Each of these test sources defines its own main, so they have to be linked as separate programs.
int main(int argc, char** argv) { return quorvel::testing::runSectionTests(argc, argv); }
