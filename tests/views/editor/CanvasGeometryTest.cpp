/*
 * Checks the arithmetic that places, zooms and layers the canvas's picture, with no window or
 * renderer, since the functions take their whole state as arguments. The size a draft stands for
 * comes from displayPixelSize and goes into stageImageRect, which combines it with the canvas
 * size, the display scale and the stage state into a rectangle. Pan limits and split positions are
 * clamped against such rectangles, while a pinch carries its start scale from one step to the
 * next. The last test maps a stage state to the set of layers to show. Results that doubles hold
 * exactly are compared with equality, the others with a tolerance.
 */
#include <gtest/gtest.h>
#include <cmath>

#include "views/editor/CanvasGeometry.hpp"

namespace quorvel::testing {
namespace {

namespace G = CanvasGeometry;
using Mode = BeforeAfterMode;
using Tool = ActiveEditCanvasTool;
using Overlay = CanvasToolOverlay;

// Each side is checked on its own, so a failure names the one that is off; the caller's trace
// label tells which case it was.
void expectRect(const CanvasRect& actual, const CanvasRect& expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.width, expected.width, tolerance);
    EXPECT_NEAR(actual.height, expected.height, tolerance);
}

// Fit mode has to be switched off as well, since a default state fits the picture to the canvas.
CanvasStageState zoomed(double scale, CanvasSize pan = {}) {
    CanvasStageState state;
    state.zoomToFit = false;
    state.zoomScale = scale;
    state.panOffset = pan;
    return state;
}

TEST(CanvasGeometry, FitDisplaySizeZoomAndPan) {
    const CanvasPhotoSize uncropped{6000, 4000, std::nullopt};
    {
        SCOPED_TRACE("a 6000 x 4000 draft in a 1000 x 700 canvas");
        const CanvasSize canvas{1000, 700};
        // The width decides the fit: 1000 - 2 * 41 = 918, and 918 * 4000 / 6000 = 612. The picture
        // is centred across but not down, with 26 points above it and 62 below.
        expectRect(G::stageImageRect(6000, 4000, canvas, 2, G::displayPixelSize(6000, 4000, false, uncropped), {}),
                   {41, 26, 918, 612});
        // The crop tool shows the fitted picture whatever the stored zoom is, so a scale of 3
        // gives the same rectangle.
        CanvasStageState cropAtZoom = zoomed(3);
        cropAtZoom.canvasTool = Tool::crop;
        expectRect(G::stageImageRect(6000, 4000, canvas, 2, G::displayPixelSize(6000, 4000, false, uncropped),
                                     cropAtZoom),
                   {41, 26, 918, 612});
    }
    {
        SCOPED_TRACE("zoom 1 at scale 2: a 1200 x 800 draft of an uncropped 6000 x 4000 photo");
        // The small draft stands for the whole photo, so it is laid out at 6000 x 4000 pixels. At
        // scale 2 that makes 3000 x 2000 points, and without a pan the middle stays at 500.
        const CanvasSize display = G::displayPixelSize(1200, 800, false, uncropped);
        EXPECT_EQ(display, (CanvasSize{6000, 4000}));
        const CanvasRect rect = G::stageImageRect(1200, 800, {1000, 700}, 2, display, zoomed(1));
        EXPECT_EQ(rect.width, 3000);
        EXPECT_EQ(rect.height, 2000);
        EXPECT_EQ(rect.midX(), 500);
        EXPECT_EQ(G::displayPixelSize(1200, 800, true, uncropped), (CanvasSize{1200, 800})) << "a full render";
    }
    struct DisplayCase {
        const char* label;
        int a, b;
        CanvasPhotoSize photo;
        CanvasSize expected;
    };
    // In the first row the crop keeps 3000 x 2000 pixels and the quarter turn swaps them to 2000 x
    // 3000. In the last row sizes of 0 become 1 x 1, so later divisions have no zero to meet.
    const DisplayCase displays[] = {
        {"a 0.5 x 0.5 crop with one quarter turn", 1000, 1500, {6000, 4000, CropBox{0.2, 0.2, 0.5, 0.5, 0, 1, false}},
         {2000, 3000}},
        {"a full frame with an angle counts as no crop", 1200, 800, {6000, 4000, CropBox{0, 0, 1, 1, 7, 0, false}},
         {6000, 4000}},
        {"a full frame turned once spreads the long side by the draft", 800, 1200,
         {6000, 4000, CropBox{0, 0, 1, 1, 0, 1, false}}, {4000, 6000}},
        {"a portrait draft", 800, 1200, {4000, 6000, std::nullopt}, {4000, 6000}},
        {"no pixel size: the draft's own", 1200, 800, {0, 4000, std::nullopt}, {1200, 800}},
        {"pixel sizes of 0", 0, 0, {0, 0, std::nullopt}, {1, 1}},
    };
    for (const DisplayCase& c : displays) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(G::displayPixelSize(c.a, c.b, false, c.photo), c.expected);
    }
    // Three quarter turns swap the sides just as one does.
    EXPECT_EQ(G::originalPixelSize({6000, 4000, CropBox{0, 0, 1, 1, 0, 3, false}}), (CanvasSize{4000, 6000}));
    EXPECT_FALSE(G::originalPixelSize({0, 4000, std::nullopt}));

    struct PanCase {
        const char* label;
        double imageWidth;
        double limit;
    };
    // The limit is half the overhang plus 40 points, and not below 0. For 3000 in 1000 that is
    // 1000 + 40; for 950 it is -25 + 40 = 15; 920 gives exactly 0.
    for (const PanCase& c : {PanCase{"3000 in 1000", 3000, 1040}, PanCase{"950 in 1000", 950, 15},
                             PanCase{"920 in 1000", 920, 0}, PanCase{"600 in 1000", 600, 0}}) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(G::panLimit({c.imageWidth, 10}, {1000, 700}).width, c.limit);
    }
    {
        SCOPED_TRACE("a stored pan far beyond the limit");
        const CanvasSize display{6000, 4000};
        const CanvasRect rect = G::stageImageRect(1200, 800, {1000, 700}, 2, display, zoomed(1, {5000, 0}));
        // The centred left edge lies at -1000 and the pan is cut to 1040, so the edge ends at 40
        // and the picture stays in view.
        EXPECT_EQ(rect.x, (1000 - 3000) * 0.5 + 1040);
        const CanvasSize limit = G::panLimit({3000, 2000}, {1000, 700});
        // Across, the result is cut to 1040, so a drag does not have to use up the stored excess
        // first. Down, 0 + 4 lies within the limit of 690.
        const CanvasSize first = G::panForDrag({5000, 0}, {3, 4}, limit);
        EXPECT_EQ(first, (CanvasSize{1040, 4}));
    }
    // A picture without a width has no aspect ratio to fit, so the whole area is returned and the
    // inset of 22 is ignored.
    EXPECT_EQ(G::fitRect(0, 10, 300, 200, 22), (CanvasRect{0, 0, 300, 200}));
    // A canvas smaller than the insets: the fit works on a 1 x 1 point area.
    expectRect(G::fittedImageRect(6000, 4000, {30, 20}), {14.5, 4 + 1.0 / 6, 1, 2.0 / 3}, 1e-12);
}

TEST(CanvasGeometry, PinchWheelDoubleClickAndSplit) {
    CanvasStageState fit;
    // With no start value the pinch begins at the fit scale, as the stage is in fit mode: 0.3 * 2
    // = 0.6. The next step multiplies the start again, 0.3 * 1.5 = 0.45, and not the current 0.6.
    const G::PinchStep step = G::pinchChange(std::nullopt, 2, fit, 0.3);
    EXPECT_DOUBLE_EQ(step.startScale, 0.3);
    EXPECT_DOUBLE_EQ(step.zoomScale, 0.6);
    EXPECT_DOUBLE_EQ(G::pinchChange(0.3, 1.5, zoomed(0.6), 0.3).zoomScale, 0.45) << "the start value is kept";
    EXPECT_TRUE(G::pinchEndReturnsToFit(0.31, 0.3));
    EXPECT_FALSE(G::pinchEndReturnsToFit(0.32, 0.3));
    // Zoom is held between 0.25 and 4: 3 * 2 = 6 is cut to 4, and 0.3 * 0.5 = 0.15 is raised to
    // 0.25.
    EXPECT_EQ(G::pinchChange(3.0, 2, zoomed(3), 0.3).zoomScale, 4);
    EXPECT_EQ(G::pinchChange(0.3, 0.5, zoomed(0.3), 0.3).zoomScale, 0.25);
    // One notch out from 1.1 x the fit scale ends at the fit scale, so it returns to fit.
    const double start = 1.1 * 0.3;
    // A wheel delta of 120 stands for a factor of 1.1, so -120 divides by it. Half a notch, 60,
    // gives the square root, so that two halves make one whole.
    const double out = G::pinchChange(start, G::wheelMagnification(-120), zoomed(start), 0.3).zoomScale;
    EXPECT_NEAR(out, 0.3, 1e-12);
    EXPECT_TRUE(G::pinchEndReturnsToFit(out, 0.3));
    EXPECT_NEAR(G::wheelMagnification(60), std::sqrt(1.1), 1e-12);

    // The fit scale of a 6000-px wide display in the 1000 x 700 canvas at scale 2: 918 / 3000.
    EXPECT_NEAR(G::fitScale(6000, 4000, {1000, 700}, 2, {6000, 4000}), 918.0 / 3000.0, 1e-12);
    EXPECT_EQ(G::fitScale(6000, 4000, {30, 20}, 1, {6000, 4000}), 0.1) << "never below 0.1";

    const CanvasRect image{100, 50, 800, 600};
    EXPECT_EQ(G::splitX(image, 0.5), 500);
    // Positions are fractions of the picture's width, held between 0.05 and 0.95. At x = 300 that
    // is (300 - 100) / 800 = 0.25.
    EXPECT_DOUBLE_EQ(G::splitPositionAt(-300, image), 0.05);
    EXPECT_DOUBLE_EQ(G::splitPositionAt(5000, image), 0.95);
    EXPECT_DOUBLE_EQ(G::splitPositionAt(300, image), 0.25);
    // Dividing by the real width of 0.5 would give 1 and be cut to 0.95; dividing by at least 1
    // gives 0.5.
    EXPECT_DOUBLE_EQ(G::splitPositionAt(100.5, CanvasRect{100, 0, 0.5, 10}), 0.5) << "no division below 1 pt";
}

// The rows fix which setting wins when several are on: crop hides every other layer, holding
// "before" replaces the split with the original, and any active tool turns the gestures off.
// Showing the original also hides the heal and mask overlays.
TEST(CanvasGeometry, LayersAndToolOverlay) {
    struct Case {
        const char* label;
        Tool tool;
        Mode mode;
        bool hold;
        bool fit;
        bool selectedMask;
        bool showMaskOverlay;
        CanvasLayers expected;
    };
    // showsOriginal, sideBySide, split, pan, gestures, clipping, overlay
    const Case cases[] = {
        {"plain fit", Tool::none, Mode::off, false, true, false, true, {false, false, false, false, true, true, Overlay::none}},
        {"zoomed", Tool::none, Mode::off, false, false, false, true, {false, false, false, true, true, true, Overlay::none}},
        {"split zoomed", Tool::none, Mode::split, false, false, false, true,
         {false, false, true, false, false, true, Overlay::none}},
        {"split held", Tool::none, Mode::split, true, false, false, true,
         {true, false, false, false, true, true, Overlay::none}},
        {"side by side", Tool::none, Mode::sideBySide, false, true, false, true,
         {false, true, false, false, true, true, Overlay::none}},
        {"toggle", Tool::none, Mode::toggle, false, false, true, true,
         {true, false, false, true, true, true, Overlay::none}},
        {"crop, zoomed, side by side", Tool::crop, Mode::sideBySide, true, false, true, true,
         {false, false, false, false, false, false, Overlay::crop}},
        {"heal", Tool::heal, Mode::off, false, true, false, true, {false, false, false, false, false, true, Overlay::heal}},
        {"heal held", Tool::heal, Mode::off, true, true, false, true, {true, false, false, false, false, true, Overlay::none}},
        {"masks", Tool::masks, Mode::off, false, true, false, true, {false, false, false, false, false, true, Overlay::masks}},
        {"masks in toggle", Tool::masks, Mode::toggle, false, true, true, true,
         {true, false, false, false, false, true, Overlay::none}},
        {"a selected mask after the tool", Tool::none, Mode::off, false, true, true, true,
         {false, false, false, false, true, true, Overlay::masks}},
        {"a selected mask, overlay off", Tool::none, Mode::off, false, true, true, false,
         {false, false, false, false, true, true, Overlay::none}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CanvasStageState state;
        state.canvasTool = c.tool;
        state.beforeAfterMode = c.mode;
        state.holdBefore = c.hold;
        state.zoomToFit = c.fit;
        state.hasSelectedMask = c.selectedMask;
        state.showMaskOverlay = c.showMaskOverlay;
        // Both the switch and an available overlay are set for each row, so only the crop row
        // expects no clipping layer. Turning the switch off afterwards must hide it in all rows,
        // even though the overlay still exists.
        state.clippingWarnings = true;
        state.hasClippingOverlay = true;
        EXPECT_EQ(G::layers(state), c.expected);
        state.clippingWarnings = false;
        EXPECT_FALSE(G::layers(state).clippingOverlay);
    }
}

}  // namespace
}  // namespace quorvel::testing
