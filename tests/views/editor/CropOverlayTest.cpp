// The crop overlay's logic on a real model and catalog: drags, lock refits, the readout and
// the straighten feedback on the manual clock; every crop goes through the model's recipe
// edits, so undo steps and the print aspect are checked as a user would see them.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cmath>
#include <ostream>
#include <limits>
#include <memory>

#include "appmodel/AppModel.hpp"
#include "appmodel/EditSessionState.hpp"
#include "catalog/Catalog.hpp"
#include "platform/concurrency/ManualExecutor.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"
#include "views/editor/CanvasStage.hpp"
#include "views/editor/CanvasTestRig.hpp"
#include "views/editor/CropOverlayLogic.hpp"
#include "views/support/LibraryFixture.hpp"

// Texts print as text in failures.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }
// GoogleTest finds PrintTo by argument-dependent lookup, so the overload has to sit in QString's
// own namespace; the two macros open and close that namespace when Qt is built with one.
QT_END_NAMESPACE

namespace quorvel::testing {
namespace {

using Handle = CropOverlayLogic::Handle;

// Photo 0: 3000 x 2000 without a crop; photo 1: 6000 x 4000 cropped, with a square print
// aspect chosen; photo 2: 4000 x 2000 without a crop.
LibraryFixtureOptions cropLibrary() {
    LibraryFixtureOptions options;
    options.photos = 3;
    options.fields = [](int index, CatalogPhoto& photo) {
        photo.pixelWidth = index == 1 ? 6000 : index == 2 ? 4000 : 3000;
        photo.pixelHeight = index == 1 ? 4000 : 2000;
        if (index == 1) {
            // Of 6000 x 4000 this box is 3000 x 2000 px, so its shape is 3:2 while the chosen
            // print aspect is square. The two differ on purpose: a crop edit that sets the aspect
            // to native can be told apart from one that leaves it alone.
            photo.recipe.crop = CropBox{0.1, 0.2, 0.5, 0.5, 0, 0, false};
            photo.recipe.aspect = FrameAspect::square;
        }
    };
    return options;
}

// The overlay laid over a 1000 x 500 point image at (100, 50): 100 points are 0.1 across,
// 50 points 0.1 down.
const QRectF kImageRect(100, 50, 1000, 500);

// The model holds plain pointers to the defaults, the executor and its clock, so it is declared
// after them and destroyed before them. Tests create their overlay after the rig for the same
// reason: the overlay is given a raw model pointer.
struct CropRig {
    LibraryFixture library{cropLibrary()};
    InMemoryUserDefaults defaults;
    ManualExecutor executor;
    std::unique_ptr<AppModel> model;

    CropRig() {
        // The path must be stored before launch, or the model would not open the fixture library.
        // The drain then runs the work launch has posted, so that the catalog is there when photo
        // 0 is selected.
        defaults.setString("libraryPath", library.libraryFolder().string());
        AppModelEnvironment environment;
        environment.defaults = &defaults;
        environment.executor = &executor;
        environment.clock = &executor.clock();
        model = std::make_unique<AppModel>(std::move(environment));
        model->launch();
        executor.drain();
        activate(0);
    }
    const CatalogPhoto& photo(int index) const { return library.photos().at(static_cast<std::size_t>(index)); }
    void activate(int index) { model->select(photo(index).id); }
    // Reads the catalog's current recipe, unlike photo(), which returns the fixture's own record
    // and serves here for ids. It dereferences the lookup, so an active photo that the catalog
    // holds is required.
    LookRecipe recipe() const { return model->catalog().photo(model->activeID())->recipe; }
    std::optional<CropBox> crop() const { return recipe().crop; }
    // Replaces the crop alone and keeps the rest of the recipe, the print aspect included. Tests
    // that count undo steps take their starting count after this call.
    void setCrop(const CropBox& box) {
        LookRecipe r = recipe();
        r.crop = box;
        model->setRecipe(r);
        executor.drain();
    }
    // The geometry goes in before the model, so the overlay knows its image from the moment it can
    // read a crop. The lock in force at setModel is taken as the starting state; only a later
    // change refits the box. The image size is the caller's and need not match the photo's pixels.
    std::unique_ptr<CropOverlayLogic> overlay(QSizeF imageSize = {3000, 2000}, QRectF rect = kImageRect) {
        auto logic = std::make_unique<CropOverlayLogic>();
        logic->setImageRect(rect);
        logic->setImageSize(imageSize);
        logic->setModel(model.get());
        return logic;
    }
    std::size_t steps() const { return model->undoStack().size(); }
};

// ASSERT_TRUE leaves only this helper, which keeps the lines below from dereferencing an empty
// crop; the calling test goes on. Position and size get a tolerance because ratios such as 16:9
// are not exact in binary, while angle, turns and flip are expected to come through untouched.
void expectBox(const std::optional<CropBox>& actual, const CropBox& expected) {
    ASSERT_TRUE(actual.has_value());
    EXPECT_NEAR(actual->x, expected.x, 1e-9);
    EXPECT_NEAR(actual->y, expected.y, 1e-9);
    EXPECT_NEAR(actual->width, expected.width, 1e-9);
    EXPECT_NEAR(actual->height, expected.height, 1e-9);
    EXPECT_EQ(actual->angle, expected.angle);
    EXPECT_EQ(actual->quarterTurns, expected.quarterTurns);
    EXPECT_EQ(actual->flipped, expected.flipped);
}

// Sides are fractions of the image measured from its top-left corner, with no rotation or flip.
CropBox box(double x, double y, double w, double h) { return CropBox{x, y, w, h, 0, 0, false}; }

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each row drags one grip from a known box and checks what the catalog holds afterwards. With a
// lock, the expected box is the largest one of the locked ratio that fits in the freely dragged
// box, held at the side or corner opposite the grip.
TEST(CropOverlay, DragsAsOneTable) {
    // A 16:9 box 1600 x 900 px of 3000 x 2000, and a narrower one 1200 x 675 px.
    const CropBox wide = box(0.1, 0.1, 1600.0 / 3000, 0.45);
    // The bottom edge lies at 0.8375. Pulling the top up by 250 points, or 0.5, gives a free box
    // of 1200 x 1675 px, now taller than wide, so the lock turns to 9:16 and the width becomes
    // 0.5625 * 1675 px. The wide box pulled up by 50 points is 1600 x 1100 px, still landscape,
    // and fits back to 1600 x 900.
    const CropBox narrow = box(0.1, 0.5, 0.4, 0.3375);
    struct Row {
        const char* label;
        CropBox start;
        Handle handle;
        double tx, ty;
        CropLock lock;
        QSizeF imageSize;
        CropBox expected;
        // Only the row about a tiny rectangle sets its own. There 0.1 points over a divisor of 1
        // add 0.1 to the width; dividing by the real 0.5 would add 0.2.
        QRectF rect = kImageRect;
    };
    // Two rows traced. 16:9 bottom-right by (100, 25): the free box is 1900 x 1000 px, the height
    // limits it, and the width becomes 16/9 * 1000 px. Square top-left by (-100, -50): the free
    // box is 1800 x 1200 px, so the square is 1200 px, 0.4 across and 0.6 down, and with the right
    // edge held at 0.7 its left edge lands on 0.3.
    const Row rows[] = {
        {"top-left past the right edge stops 0.02 before it", box(0.2, 0.2, 0.5, 0.5), Handle::topLeft, 800, 0,
         CropLock::free, {3000, 2000}, box(0.68, 0.2, 0.02, 0.5)},
        {"bottom edge past the top edge", box(0.2, 0.2, 0.5, 0.5), Handle::bottom, 0, -400, CropLock::free,
         {3000, 2000}, box(0.2, 0.2, 0.5, 0.02)},
        {"move against the left edge keeps the size", box(0.2, 0.2, 0.5, 0.5), Handle::move, -500, 0,
         CropLock::free, {3000, 2000}, box(0, 0.2, 0.5, 0.5)},
        {"move against the bottom right", box(0.2, 0.2, 0.5, 0.5), Handle::move, 1000, 500, CropLock::free,
         {3000, 2000}, box(0.5, 0.5, 0.5, 0.5)},
        {"move ignores the lock", box(0.2, 0.2, 0.5, 0.5), Handle::move, 100, 0, CropLock::square, {3000, 2000},
         box(0.3, 0.2, 0.5, 0.5)},
        {"right edge outward past the image", box(0.2, 0.2, 0.5, 0.5), Handle::right, 600, 0, CropLock::free,
         {3000, 2000}, box(0.2, 0.2, 0.8, 0.5)},
        {"16:9 bottom-right keeps the top-left corner", wide, Handle::bottomRight, 100, 25, CropLock::r16x9,
         {3000, 2000}, box(0.1, 0.1, (16.0 / 9 * 1000) / 3000, 0.5)},
        {"16:9 dragged taller than wide gives 9:16", wide, Handle::bottomRight, -200, 150, CropLock::r16x9,
         {3000, 2000}, box(0.1, 0.1, 0.5625 * 1500 / 3000, 0.75)},
        {"16:9 top edge up while still wide leaves the box", wide, Handle::top, 0, -50, CropLock::r16x9,
         {3000, 2000}, wide},
        {"16:9 top edge up into portrait keeps left and bottom", narrow, Handle::top, 0, -250, CropLock::r16x9,
         {3000, 2000}, box(0.1, 0, 0.5625 * 1675 / 3000, 0.8375)},
        {"16:9 top edge down narrows keeping left and bottom", wide, Handle::top, 0, 50, CropLock::r16x9,
         {3000, 2000}, box(0.1, 0.55 - 0.35, (16.0 / 9 * 700) / 3000, 0.35)},
        {"square top-left keeps the bottom-right corner", box(0.2, 0.2, 0.5, 0.5), Handle::topLeft, -100, -50,
         CropLock::square, {3000, 2000}, box(0.7 - 0.6 * 2 / 3, 0.1, 0.4, 0.6)},
        {"original lock on a 4000 x 2000 image", box(0.2, 0.2, 0.5, 0.5), Handle::right, 0, 0,
         CropLock::original, {4000, 2000}, box(0.2, 0.2, 0.5, 0.5)},
        {"original lock from a taller box", box(0.2, 0.1, 0.3, 0.8), Handle::bottomRight, 0, 0, CropLock::original,
         {4000, 2000}, box(0.2, 0.1, 0.2, 0.8)},
        {"an image side of 0 ignores the lock", wide, Handle::bottomRight, 100, 25, CropLock::r16x9, {0, 2000},
         box(0.1, 0.1, 1600.0 / 3000 + 0.1, 0.5)},
        {"an image rect under 1 point divides by 1", box(0.2, 0.2, 0.5, 0.5), Handle::right, 0.1, 0,
         CropLock::free, {3000, 2000}, box(0.2, 0.2, 0.6, 0.5), QRectF(0, 0, 0.5, 0.5)},
        {"a broken translation moves nothing on its axis", box(0.2, 0.2, 0.5, 0.5), Handle::topLeft, kNaN, 50,
         CropLock::free, {3000, 2000}, box(0.2, 0.3, 0.5, 0.4)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        CropRig rig;
        rig.setCrop(row.start);
        // The lock is set before the overlay exists, so no refit alters the row's start. The
        // square row needs this: its box is 1500 x 1000 px and would otherwise be squared before
        // the move.
        rig.model->setCropLock(row.lock);
        auto logic = rig.overlay(row.imageSize, row.rect);
        // A first small change, then the row's translation: the box comes from the start.
        logic->dragChanged(row.handle, 3, 2);
        // The translation is the total since the press, not an increment. Were the changes added
        // up, the move by 100 points would end at 0.303 instead of 0.3. The NaN row also shows
        // that its axis goes back to the start rather than keeping the first 3 points.
        logic->dragChanged(row.handle, row.tx, row.ty);
        logic->dragEnded();
        expectBox(rig.crop(), row.expected);
    }
}

TEST(CropOverlay, TheFrameAndGripsFollowTheCrop) {
    CropRig rig;
    rig.activate(1);
    auto logic = rig.overlay();
    // 100 + 0.1 * 1000 = 200 and 50 + 0.2 * 500 = 150, with a size of 0.5 * 1000 by 0.5 * 500.
    EXPECT_EQ(logic->frame(), QRectF(200, 150, 500, 250));
    const QVariantList grips = logic->gripRects();
    // The list is indexed by the Handle value, so the order of the enum and of the rectangles must
    // stay the same.
    ASSERT_EQ(grips.size(), 9);
    // The move grip is the frame less 12 points on each side, which leaves room for the corner
    // grips.
    EXPECT_EQ(grips[int(Handle::move)].toRectF(), QRectF(212, 162, 476, 226));
    // An edge grip reaches 8 points to either side of its line, here y = 150, and starts 12 points
    // in from the corners.
    EXPECT_EQ(grips[int(Handle::top)].toRectF(), QRectF(212, 142, 476, 16));
    EXPECT_EQ(grips[int(Handle::right)].toRectF(), QRectF(692, 162, 16, 226));
    // A corner grip is a 24-point square centred on the corner point, here (700, 400).
    EXPECT_EQ(grips[int(Handle::bottomRight)].toRectF(), QRectF(688, 388, 24, 24));
    // Photo 0 has no crop: the identity frame over the whole image.
    rig.activate(0);
    // The same overlay object follows the newly active photo; it need not be built again.
    EXPECT_EQ(logic->frame(), kImageRect);
    // A tiny frame keeps grips of at least 1 point.
    EXPECT_EQ(CropOverlayLogic::gripRect(Handle::move, QRectF(0, 0, 10, 10)), QRectF(4.5, 4.5, 1, 1));
}

// A 3-point mark is too small a target: a corner takes a press within 12 points of its corner
// point, an edge within 8 points of its line, and the corners lie over the edges' ends.
TEST(CropOverlay, GripsTakePressesNearTheirMark) {
    // The corner grip at the top left spans 188 to 212 across and 138 to 162 down, which is what
    // the rows' distances of 11 and 13 points test from both sides.
    const QRectF frame(200, 150, 500, 250);
    const auto grip = [&](Handle handle) { return CropOverlayLogic::gripRect(handle, frame); };
    struct Row {
        const char* label;
        Handle handle;
        QPointF point;
        bool inside;
    };
    const Row rows[] = {
        {"top-left corner point", Handle::topLeft, {200, 150}, true},
        {"11 points inside the frame diagonally", Handle::topLeft, {211, 161}, true},
        {"11 points outside the frame diagonally", Handle::topLeft, {189, 139}, true},
        {"13 points along the top edge", Handle::topLeft, {213, 150}, false},
        {"bottom-right corner point", Handle::bottomRight, {700, 400}, true},
        {"top edge 7 points above its line", Handle::top, {450, 143}, true},
        {"top edge 7 points below its line", Handle::top, {450, 157}, true},
        {"top edge 9 points below its line", Handle::top, {450, 159}, false},
        {"left edge 7 points outside", Handle::left, {193, 275}, true},
        {"right edge 9 points inside", Handle::right, {691, 275}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(grip(row.handle).contains(row.point), row.inside);
    }
    // The edges start where the corners end, so no press near a corner falls between grips.
    for (const QPointF& p : {QPointF(211.5, 150), QPointF(212.5, 150), QPointF(200, 161.5), QPointF(200, 162.5)}) {
        // The points lie half a point before and after x = 212 and y = 162, where the corner grip
        // ends and the edge grips begin.
        const bool taken = grip(Handle::topLeft).contains(p) || grip(Handle::top).contains(p) ||
                           grip(Handle::left).contains(p);
        EXPECT_TRUE(taken) << p.x() << "," << p.y();
    }
}

TEST(CropOverlay, RefitAsOneTable) {
    struct Row {
        const char* label;
        int photo;
        CropBox start;
        CropLock lock;
        QSizeF imageSize;
        std::optional<CropBox> expected;  // none: nothing written
    };
    // A refit keeps the centre and shrinks one side. Free to square: 2400 x 1000 px becomes 1000 x
    // 1000, a third of the width, centred on 0.5 and so starting at 1/3. The 2:3 row: 600 x 1600
    // px is portrait and becomes 600 x 900, so the height is 0.45 and the top 0.5 - 0.225 = 0.275.
    const Row rows[] = {
        {"free to square centred where the box was", 0, box(0.1, 0.25, 0.8, 0.5), CropLock::square, {3000, 2000},
         box(1.0 / 3, 0.25, 1.0 / 3, 0.5)},
        {"a box the lock already fits", 2, box(0.25, 0.25, 0.25, 0.5), CropLock::square, {4000, 2000},
         std::nullopt},
        {"free to 16:9 keeps the height of a wide box", 0, box(0.1, 0.25, 0.8, 0.5), CropLock::r16x9,
         {3000, 2000}, box(0.5 - 16.0 / 9 * 1000 / 3000 / 2, 0.25, 16.0 / 9 * 1000 / 3000, 0.5)},
        {"portrait boxes keep their orientation", 0, box(0.4, 0.1, 0.2, 0.8), CropLock::r2x3, {3000, 2000},
         box(0.4, 0.275, 0.2, 0.45)},
        {"free writes nothing", 0, box(0.1, 0.25, 0.8, 0.5), CropLock::free, {3000, 2000}, std::nullopt},
        {"an image side of 0 writes nothing", 0, box(0.1, 0.25, 0.8, 0.5), CropLock::square, {3000, 0},
         std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        CropRig rig;
        rig.activate(row.photo);
        rig.setCrop(row.start);
        // Here the overlay must exist before the lock changes, since it is the overlay that
        // answers the change with a refit. The step count is taken in between, so it leaves out
        // the setup.
        auto logic = rig.overlay(row.imageSize);
        const std::size_t before = rig.steps();
        rig.model->setCropLock(row.lock);
        // The undo count matters as much as the box: an edit that wrote the same crop again would
        // leave an extra step.
        if (!row.expected) {
            expectBox(rig.crop(), row.start);
            EXPECT_EQ(rig.steps(), before);
            continue;
        }
        expectBox(rig.crop(), *row.expected);
        EXPECT_EQ(rig.steps(), before + 1);
        // A refit opens and closes its own edit; one left open would take later changes into the
        // same step.
        EXPECT_FALSE(rig.model->editState()->interacting());
        // One undo has to bring back the box from before the lock.
        rig.model->undo();
        expectBox(rig.crop(), row.start);
    }
}

TEST(CropOverlay, TheLockTheOverlayAppearsWithIsNoChange) {
    CropRig rig;
    rig.setCrop(box(0.1, 0.25, 0.8, 0.5));
    rig.model->setCropLock(CropLock::square);
    const std::size_t before = rig.steps();
    auto logic = rig.overlay();
    rig.model->setCropLock(CropLock::square);  // announced again, unchanged
    // The box is 2400 x 1000 px and does not fit the square lock, so a refit made by mistake would
    // show.
    expectBox(rig.crop(), box(0.1, 0.25, 0.8, 0.5));
    EXPECT_EQ(rig.steps(), before);
}

TEST(CropOverlay, ADragIsOneUndoStepThatRestoresCropAndAspect) {
    CropRig rig;
    rig.activate(1);
    auto logic = rig.overlay();
    const std::size_t before = rig.steps();
    // Thirty changes within one gesture must still make one undo step. The last one, -30 points on
    // each axis, sets the result: 0.1 - 30/1000 = 0.07 and 0.2 - 30/500 = 0.14.
    for (int i = 1; i <= 30; ++i) {
        logic->dragChanged(Handle::move, -i, -i);
        EXPECT_TRUE(rig.model->editState()->interacting());
        EXPECT_TRUE(logic->dragging());
        EXPECT_TRUE(logic->readoutShown());
    }
    // Checked before the drag ends: the aspect is already native in the recipe while the grip is
    // still held.
    EXPECT_EQ(rig.recipe().aspect, FrameAspect::native);
    logic->dragEnded();
    EXPECT_FALSE(rig.model->editState()->interacting());
    EXPECT_FALSE(logic->readoutShown());
    expectBox(rig.crop(), box(0.07, 0.14, 0.5, 0.5));
    EXPECT_EQ(rig.steps(), before + 1);
    rig.model->undo();
    expectBox(rig.crop(), box(0.1, 0.2, 0.5, 0.5));
    // Crop and aspect were changed in the same step, so a single undo returns both.
    EXPECT_EQ(rig.recipe().aspect, FrameAspect::square);
    // A lock refit sets the native aspect too.
    rig.model->setCropLock(CropLock::r16x9);
    // For the overlay the restored box is 1500 x 1000 px, which is not 16:9, so the refit has
    // something to write.
    EXPECT_EQ(rig.recipe().aspect, FrameAspect::native);
}

TEST(CropOverlay, TheToolLeftMidDragClosesTheEdit) {
    CropRig rig;
    auto logic = rig.overlay();
    const std::size_t before = rig.steps();
    logic->dragChanged(Handle::left, 100, 0);
    logic->dragChanged(Handle::left, 200, 0);
    ASSERT_TRUE(rig.model->editState()->interacting());
    // Destroying the overlay has to end the edit it opened, because no dragEnded will follow.
    // Otherwise the model would stay interacting.
    logic.reset();  // the overlay goes away with the tool
    EXPECT_FALSE(rig.model->editState()->interacting());
    EXPECT_EQ(rig.steps(), before + 1);
    // Photo 0 starts from the identity box, so the left edge moved by 200 points gives x = 0.2 and
    // leaves a width of 0.8.
    expectBox(rig.crop(), box(0.2, 0, 0.8, 1));
}

TEST(CropOverlay, WithoutAnActivePhotoADragWritesNothing) {
    CropRig rig;
    rig.model->setActiveID(std::nullopt);
    auto logic = rig.overlay();
    EXPECT_EQ(logic->crop(), CropBox::identity());
    EXPECT_EQ(logic->frame(), kImageRect);
    const std::size_t before = rig.steps();
    logic->dragChanged(Handle::topLeft, 100, 100);
    // The edit opens even with nothing to write to, so dragEnded has to close it in this case too.
    EXPECT_TRUE(rig.model->editState()->interacting());
    logic->dragEnded();
    EXPECT_FALSE(rig.model->editState()->interacting());
    rig.model->setCropLock(CropLock::square);
    EXPECT_EQ(rig.steps(), before);
    // Photo 0 was active until the rig's model was told otherwise; it is read by id because
    // recipe() needs an active photo.
    EXPECT_FALSE(rig.model->catalog().photo(rig.photo(0).id)->recipe.crop.has_value());
    // An id the catalog does not hold reads as no photo.
    rig.model->setActiveID(Uuid::random());
    EXPECT_EQ(logic->crop(), CropBox::identity());
}

TEST(CropOverlay, ReadoutAndAspectLabelAsOneTable) {
    struct Row {
        const char* label;
        CropLock lock;
        QSizeF pixels;  // the photo's pixel size; the crop is the whole frame
        double angle;
        QString expected;
    };
    // Without a lock the label names the nearest known ratio within a tolerance: 4000 / 2500 = 1.6
    // is too far from 3:2 and 16:9 and reads Free, while 1.8 is 0.022 from 16:9 and passes only
    // thanks to the wider 0.03. With a lock the label comes from the lock, so 4000 x 2500 under
    // square still reads 1:1. An angle that rounds to 0.0 is left out.
    const Row rows[] = {
        {"free landscape 4:3", CropLock::free, {4000, 3000}, 0, QStringLiteral("4:3 · 4000 × 3000")},
        {"free portrait 3:4", CropLock::free, {3000, 4000}, 0, QStringLiteral("3:4 · 3000 × 4000")},
        {"free other", CropLock::free, {4000, 2500}, 0, QStringLiteral("Free · 4000 × 2500")},
        {"free square within 0.02", CropLock::free, {1010, 1000}, 0, QStringLiteral("1:1 · 1010 × 1000")},
        {"free 16:9 within 0.03", CropLock::free, {1800, 1000}, 0, QStringLiteral("16:9 · 1800 × 1000")},
        {"free 2:3 portrait", CropLock::free, {2000, 3000}, 0, QStringLiteral("2:3 · 2000 × 3000")},
        {"free 5:4", CropLock::free, {5000, 4000}, 0, QStringLiteral("5:4 · 5000 × 4000")},
        {"angle 1.5", CropLock::free, {4000, 3000}, 1.5, QStringLiteral("4:3 · 4000 × 3000 · +1.5°")},
        {"angle -0.3", CropLock::free, {4000, 3000}, -0.3, QStringLiteral("4:3 · 4000 × 3000 · -0.3°")},
        {"angle 0.04 shows none", CropLock::free, {4000, 3000}, 0.04, QStringLiteral("4:3 · 4000 × 3000")},
        {"angle -45", CropLock::free, {4000, 3000}, -45, QStringLiteral("4:3 · 4000 × 3000 · -45.0°")},
        {"16:9 lock portrait", CropLock::r16x9, {900, 1600}, 0, QStringLiteral("9:16 · 900 × 1600")},
        {"65:24 lock", CropLock::r65x24, {6500, 2400}, 0, QStringLiteral("65:24 · 6500 × 2400")},
        {"4:5 lock portrait", CropLock::r4x5, {4000, 5000}, 0, QStringLiteral("4:5 · 4000 × 5000")},
        {"original lock", CropLock::original, {4000, 2500}, 0, QStringLiteral("Original · 4000 × 2500")},
        {"square lock", CropLock::square, {4000, 2500}, 0, QStringLiteral("1:1 · 4000 × 2500")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        CropBox crop = CropBox::identity();
        crop.angle = row.angle;
        EXPECT_EQ(CropOverlayLogic::readoutText(row.lock, crop, row.pixels, {1200, 800}), row.expected);
    }
    // Halves round away from zero; without the photo's size the preview's size counts.
    const CropBox half = box(0, 0, 0.5, 0.5);
    // Half of 3001 is 1500.5 and half of 2001 is 1000.5. Rounding halves to even would give 1500 ×
    // 1000 here.
    EXPECT_EQ(CropOverlayLogic::readoutText(CropLock::free, half, {3001, 2001}, {1, 1}),
              QStringLiteral("3:2 · 1501 × 1001"));
    // Negative sides count as no size, so the preview's 1200 x 800 is halved instead.
    EXPECT_EQ(CropOverlayLogic::readoutText(CropLock::free, half, {-1, -1}, {1200, 800}),
              QStringLiteral("3:2 · 600 × 400"));
    // One side of 0 discards the whole photo size, or the width would read 1500. The preview is
    // empty as well, and each side is then held at 1 pixel or more.
    EXPECT_EQ(CropOverlayLogic::readoutText(CropLock::free, half, {3000, 0}, {0, 0}),
              QStringLiteral("1:1 · 1 × 1"));
}

TEST(CropOverlay, TheReadoutStaysInsideTheImage) {
    // A narrow frame at the image's left side: the centre stays 90 points inside.
    const QRectF narrow = CropOverlayLogic::frameRect(box(0, 0.2, 0.05, 0.5), kImageRect);
    // The frame's centre is at x = 125, which is pushed in to 100 + 90 = 190. Vertically the
    // readout sits 22 points below the frame's top at 150.
    EXPECT_EQ(CropOverlayLogic::readoutCenter(narrow, kImageRect), QPointF(190, 172));
    const QRectF right = CropOverlayLogic::frameRect(box(0.97, 0, 0.03, 1), kImageRect);
    // The centre at 1085 is held back to 1100 - 90 = 1010.
    EXPECT_EQ(CropOverlayLogic::readoutCenter(right, kImageRect), QPointF(1010, 72));
    const QRectF middle = CropOverlayLogic::frameRect(box(0.25, 0.5, 0.5, 0.5), kImageRect);
    // Far enough from both sides, the readout keeps the frame's own centre.
    EXPECT_EQ(CropOverlayLogic::readoutCenter(middle, kImageRect), QPointF(600, 322));
}

TEST(CropOverlay, StraightenFeedbackTimeline) {
    CropRig rig;
    // Photo 1 is needed because straighten() dereferences the crop, and photo 0 has none.
    rig.activate(1);
    auto logic = rig.overlay();
    EXPECT_FALSE(logic->readoutShown());
    const auto straighten = [&](double angle) {
        CropBox c = *rig.crop();
        c.angle = angle;
        rig.setCrop(c);
    };
    straighten(0.5);
    EXPECT_TRUE(logic->straightenVisible());
    EXPECT_TRUE(logic->readoutAnimated());
    // The pixels are half of the overlay's 3000 x 2000 image size, not of the photo's 6000 x 4000:
    // this test gives the overlay no original pixel size.
    EXPECT_EQ(logic->readoutText(), QStringLiteral("3:2 · 1500 × 1000 · +0.5°"));
    rig.executor.advance(0.3);
    straighten(1.0);
    rig.executor.advance(0.3);
    straighten(1.5);
    // Each change restarts the wait. The feedback is still shown 1.44 seconds after the first
    // change, but only 0.84 after the last; 0.02 later it is gone, so the hide falls due between
    // 0.84 and 0.86 seconds.
    rig.executor.advance(0.84);
    EXPECT_TRUE(logic->straightenVisible());
    rig.executor.advance(0.02);
    EXPECT_FALSE(logic->straightenVisible());
    EXPECT_FALSE(logic->readoutShown());
    // A change under 0.001 degrees is no change; another photo's angle is.
    straighten(1.5005);
    EXPECT_FALSE(logic->straightenVisible());
    // The angle goes from 1.5 to photo 0's 0, which counts as a change and starts a new wait.
    rig.activate(0);
    EXPECT_TRUE(logic->straightenVisible());
    // Gone with the overlay: the pending hide finds nothing.
    logic.reset();
    // One second carries the clock past that hide, so it would run now if it were still tied to
    // the overlay.
    rig.executor.advance(1);
}

TEST(CropOverlay, TheCanvasGeometryDrivesTheOverlay) {
    // The stage's imageRect and the draft's size, as the canvas hands them over.
    CanvasRig canvas(cropLibrary());
    // This test uses the canvas rig, so the overlay's rectangle and sizes come from the stage
    // instead of being chosen by hand.
    canvas.open(0, 1000, 700, 2);
    ASSERT_TRUE(canvas.waitForCall(1));
    canvas.fake->finish(0, 1500, 1000);
    ASSERT_TRUE(canvas.settle([&] { return canvas.canvas->hasDraft(); }));
    canvas.model->toggleCanvasTool(ActiveEditCanvasTool::crop);
    canvas.executor.drain();
    CanvasStage stage(*canvas.canvas);
    ASSERT_EQ(stage.toolOverlay(), QStringLiteral("crop"));
    CropOverlayLogic logic;
    logic.setImageRect(stage.imageRect());
    logic.setImageSize(stage.imageSize());
    // With the original size known, the readout counts in the photo's pixels: half of 3000 x 2000
    // reads 1500 × 1000, where the 1500 x 1000 draft would give 750 × 500.
    logic.setOriginalPixelSize(stage.originalPixelSize());
    logic.setModel(canvas.model.get());
    const QRectF r = stage.imageRect();
    // Translations are divided by the image rectangle, so half of its sides is 0.5 on each axis
    // whatever size the stage has chosen.
    logic.dragChanged(Handle::bottomRight, -r.width() / 2, -r.height() / 2);
    EXPECT_EQ(logic.readoutText(), QStringLiteral("3:2 · 1500 × 1000"));
    logic.dragEnded();
    expectBox(canvas.model->catalog().photo(canvas.model->activeID())->recipe.crop, box(0, 0, 0.5, 0.5));
}

}  // namespace
}  // namespace quorvel::testing

int main(int argc, char** argv) {
    // The application object lives for the whole run, but its event loop is never started here:
    // tests run posted work and move time through the manual executor.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
