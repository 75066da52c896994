// The stage over a real model and the canvas controller (fake renderer for the draft's
// size): gestures write the model's zoom, pan and split fields as the geometry says.
#include <gtest/gtest.h>

#include "views/editor/CanvasStage.hpp"
#include "views/editor/CanvasTestRig.hpp"

namespace quorvel::testing {
namespace {

LibraryFixtureOptions sixByFour() {
    LibraryFixtureOptions options;
    options.photos = 1;
    options.fields = [](int, CatalogPhoto& photo) {
        photo.pixelWidth = 6000;
        photo.pixelHeight = 4000;
    };
    return options;
}

// A 1000 x 700 canvas at scale 2 showing a 1200 x 800 draft of a 6000 x 4000 photo.
struct StageRig : CanvasRig {
    CanvasStage stage{*canvas};
    StageRig() : CanvasRig(sixByFour()) {
        open(0, 1000, 700, 2);
        waitForCall(1);
        fake->finish(0, 1200, 800);
        settle([&] { return canvas->hasDraft(); });
    }
    EditSessionState& edit() { return *model->editState(); }
};

TEST(CanvasStage, DoubleClickPinchWheelAndPan) {
    StageRig rig;
    EXPECT_EQ(rig.stage.imageRect(), QRectF(41, 26, 918, 612));
    EXPECT_EQ(rig.stage.imageSize(), QSizeF(1200, 800));
    EXPECT_EQ(rig.stage.originalPixelSize(), QSizeF(6000, 4000));
    EXPECT_TRUE(rig.stage.gestureSurface());

    rig.edit().setPanOffset(QSizeF(12, 3));
    rig.stage.doubleClick();
    EXPECT_FALSE(rig.edit().zoomToFit());
    EXPECT_EQ(rig.edit().zoomScale(), 1);
    EXPECT_EQ(rig.edit().panOffset(), QSizeF(0, 0));
    EXPECT_EQ(rig.stage.imageRect().size(), QSizeF(3000, 2000));
    rig.stage.doubleClick();
    EXPECT_TRUE(rig.edit().zoomToFit());

    // A pinch from fit, fit scale 918 / 3000.
    const double fit = rig.stage.fitScale();
    EXPECT_NEAR(fit, 0.306, 1e-12);
    rig.stage.pinchChanged(2);
    EXPECT_FALSE(rig.edit().zoomToFit());
    EXPECT_NEAR(rig.edit().zoomScale(), 2 * fit, 1e-12);
    rig.stage.pinchChanged(20);
    EXPECT_EQ(rig.edit().zoomScale(), 4);
    rig.stage.pinchEnded();
    EXPECT_FALSE(rig.canvas->magnifyStartScale);
    EXPECT_FALSE(rig.edit().zoomToFit());

    // Ctrl+wheel: a notch out from 1.1 x fit returns to fit at once.
    rig.edit().setZoomScale(1.1 * fit);
    rig.stage.wheelZoom(-120);
    EXPECT_TRUE(rig.edit().zoomToFit());

    // A pinch taken away keeps the scale and forgets its start.
    rig.stage.pinchChanged(3);
    rig.stage.pinchCancelled();
    EXPECT_FALSE(rig.canvas->magnifyStartScale);
    EXPECT_FALSE(rig.edit().zoomToFit());

    // A stored pan far beyond the limit is shown clamped; the first drag change writes within it.
    rig.model->zoomToActualSize();
    rig.edit().setPanOffset(QSizeF(5000, 0));
    EXPECT_EQ(rig.stage.imageRect().x(), (1000 - 3000) * 0.5 + 1040);
    rig.stage.panChanged(1, 2);
    EXPECT_EQ(rig.edit().panOffset(), QSizeF(1040, 2));
    rig.stage.panChanged(-4500, 0);
    EXPECT_EQ(rig.edit().panOffset(), QSizeF(500, 0)) << "the drag's start plus its translation";
    rig.stage.panEnded();
    EXPECT_FALSE(rig.canvas->panDragStart);
}

TEST(CanvasStage, SplitModeCropToolAndNoDraft) {
    StageRig rig;
    rig.edit().setBeforeAfterMode(BeforeAfterMode::split);
    EXPECT_TRUE(rig.stage.splitActive());
    EXPECT_FALSE(rig.stage.gestureSurface());
    rig.stage.doubleClick();
    rig.stage.pinchChanged(2);
    EXPECT_TRUE(rig.edit().zoomToFit()) << "no gestures in split mode";
    rig.stage.dragSplit(-500);
    EXPECT_DOUBLE_EQ(rig.edit().splitPosition(), 0.05);
    EXPECT_DOUBLE_EQ(rig.stage.splitX(), 41 + 918 * 0.05);
    rig.stage.dragSplit(5000);
    EXPECT_DOUBLE_EQ(rig.edit().splitPosition(), 0.95);

    rig.edit().setBeforeAfterMode(BeforeAfterMode::off);
    rig.model->zoomToActualSize();
    rig.model->histogramState()->setClipping({true, true});
    rig.model->histogramState()->setClippingOverlay(std::make_shared<const Image>());
    EXPECT_TRUE(rig.stage.clippingOverlay());
    rig.model->toggleCanvasTool(ActiveEditCanvasTool::crop);
    EXPECT_EQ(rig.stage.imageRect(), QRectF(41, 26, 918, 612)) << "the crop tool gets the fitted rectangle";
    EXPECT_EQ(rig.stage.toolOverlay(), "crop");
    EXPECT_FALSE(rig.stage.gestureSurface());
    EXPECT_FALSE(rig.stage.clippingOverlay());

    // Without a draft: no gestures and no overlay.
    CanvasRig fresh(sixByFour());
    fresh.open(0, 1000, 700, 2);
    CanvasStage empty(*fresh.canvas);
    fresh.model->toggleCanvasTool(ActiveEditCanvasTool::crop);
    EXPECT_FALSE(empty.hasDraft());
    EXPECT_EQ(empty.toolOverlay(), "none");
    fresh.model->toggleCanvasTool(ActiveEditCanvasTool::crop);
    EXPECT_FALSE(empty.gestureSurface());
    empty.doubleClick();
    EXPECT_TRUE(fresh.model->editState()->zoomToFit());
}

}  // namespace
}  // namespace quorvel::testing
