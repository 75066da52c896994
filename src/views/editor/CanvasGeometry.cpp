/*
 * Works out where the photo lies on the canvas, how zoom and pan change that, and which layers and
 * gestures are active, as pure functions without stored state. For a zoomed photo, stageImageRect
 * turns the display size into points with zoomedSize, bounds the pan through panLimit and
 * clampPan, and centres the result; when fitting or cropping it uses fittedImageRect instead.
 * fitScale expresses that fit as a zoom factor, which pinchChange and pinchEndReturnsToFit take as
 * their reference. layers reads the same stage state separately.
 */
#include "views/editor/CanvasGeometry.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel::CanvasGeometry {

// The smaller of the two ratios keeps the whole image inside, and small images are enlarged too.
// For 300 x 200 in 620 x 500 with inset 10, the scale is min(600 / 300, 480 / 200) = 2, giving 600
// x 400 at (10, 50).
CanvasRect fitRect(double w, double h, double containerWidth, double containerHeight, double inset) {
    // Written as a negation so that a NaN side also takes this branch.
    if (!(w > 0 && h > 0)) return {0, 0, containerWidth, containerHeight};
    const double s = std::min(std::max(containerWidth - 2 * inset, 1.0) / w, std::max(containerHeight - 2 * inset, 1.0) / h);
    return {(containerWidth - s * w) / 2, (containerHeight - s * h) / 2, s * w, s * h};
}

CanvasSize displayPixelSize(int a, int b, bool draftIsFull, const CanvasPhotoSize& photo) {
    const double da = std::max(a, 1);
    const double db = std::max(b, 1);
    // A full draft is its own measure; a reduced one is scaled up to the photo below, unless the
    // photo's size is unknown.
    if (draftIsFull || photo.pixelWidth < 1 || photo.pixelHeight < 1) return {da, db};
    double longSide = std::max(photo.pixelWidth, photo.pixelHeight);
    if (photo.crop) {
        const CropBox c = photo.crop->clamped();
        // Testing the low bit also works for negative turns, where a remainder could be -1.
        const bool odd = (c.quarterTurns & 1) != 0;
        const double w = odd ? photo.pixelHeight : photo.pixelWidth;
        const double h = odd ? photo.pixelWidth : photo.pixelHeight;
        const bool fullFrame = c.x == 0 && c.y == 0 && c.width == 1 && c.height == 1;
        // The crop is a fraction of the turned frame: half of each side of a 6000 x 4000 photo
        // turned once gives 2000 x 3000.
        if (!fullFrame) return {std::max(c.width * w, 1.0), std::max(c.height * h, 1.0)};
        longSide = std::max(w, h);
    }
    // The proportions come from the draft and only the long side from the photo: a 1500 x 1000
    // draft of a 6000-pixel photo gives 6000 x 4000.
    const double r = da / db;
    if (r >= 1) return {longSide, std::max(longSide / r, 1.0)};
    return {std::max(longSide * r, 1.0), longSide};
}

std::optional<CanvasSize> originalPixelSize(const CanvasPhotoSize& photo) {
    double w = photo.pixelWidth;
    double h = photo.pixelHeight;
    // Only the turn counts here, not the crop's box: 6000 x 4000 turned once is 4000 x 6000
    // however small the crop.
    if (photo.crop && (photo.crop->quarterTurns & 1) != 0) std::swap(w, h);
    if (!(w > 0)) return std::nullopt;
    return CanvasSize{w, h};
}

CanvasRect fittedImageRect(int a, int b, CanvasSize canvas) {
    // Sides are raised to 1 so that an empty draft is fitted as a square instead of filling the
    // container.
    const CanvasRect fit = fitRect(std::max(a, 1), std::max(b, 1), canvas.width,
                                   std::max(canvas.height - kHUDBand, 1.0), kFitInset);
    return {fit.x, fit.y + kFitDrop, fit.width, fit.height};
}

CanvasSize zoomedSize(CanvasSize display, double zoomScale, double scale) {
    const double s = std::max(scale, 1.0);
    return {zoomScale * display.width / s, zoomScale * display.height / s};
}

// The image is centred, so half its overflow reaches an edge and kPanMargin goes past it. The
// floor of 0 keeps a much smaller image centred, and clampPan needs it: std::clamp is undefined
// when the lower bound exceeds the upper.
CanvasSize panLimit(CanvasSize image, CanvasSize canvas) {
    return {std::max((image.width - canvas.width) * 0.5 + kPanMargin, 0.0),
            std::max((image.height - canvas.height) * 0.5 + kPanMargin, 0.0)};
}

CanvasSize clampPan(CanvasSize pan, CanvasSize limit) {
    // A pan that is not a number shows as none.
    auto clamp = [](double value, double l) { return std::isnan(value) ? 0.0 : std::clamp(value, -l, l); };
    return {clamp(pan.width, limit.width), clamp(pan.height, limit.height)};
}

CanvasRect stageImageRect(int a, int b, CanvasSize canvas, double scale, CanvasSize display,
                          const CanvasStageState& state) {
    if (state.zoomToFit || state.canvasTool == ActiveEditCanvasTool::crop) return fittedImageRect(a, b, canvas);
    const CanvasSize size = zoomedSize(display, state.zoomScale, scale);
    // Clamping on every placement keeps the image in reach when a stored offset has become too
    // large after zooming out or a canvas resize.
    const CanvasSize pan = clampPan(state.panOffset, panLimit(size, canvas));
    return {(canvas.width - size.width) * 0.5 + pan.width, (canvas.height - size.height) * 0.5 + pan.height,
            size.width, size.height};
}

// Inverts zoomedSize for the fitted width: a fit 900 points wide of 6000 pixels at scale 2 gives
// 900 / 3000 = 0.3, before the lower limit.
double fitScale(int a, int b, CanvasSize canvas, double scale, CanvasSize display) {
    const double f = fittedImageRect(a, b, canvas).width;
    const double n = display.width / std::max(scale, 1.0);
    return std::max(n >= 1 ? f / n : f, kMinimumFitScale);
}

double splitX(const CanvasRect& image, double splitPosition) { return image.x + image.width * splitPosition; }

// Inverse of splitX within the limits; the width test avoids dividing by almost nothing.
double splitPositionAt(double locationX, const CanvasRect& image) {
    const double x = locationX - image.x;
    const double p = image.width >= 1 ? x / image.width : x;
    return std::clamp(p, kSplitMinimum, kSplitMaximum);
}

PinchStep pinchChange(std::optional<double> startScale, double magnification, const CanvasStageState& state,
                      double fit) {
    // Magnification applies to the scale at the gesture's start, not to the last step: from 0.5,
    // steps of 1.5 and 2 give 0.75 and 1, not 1.5, within the zoom limits.
    const double start = startScale ? *startScale : state.zoomToFit ? fit : state.zoomScale;
    const double z = magnification * start;
    return {start, std::min(std::max(z, kMinimumZoom), kMaximumZoom)};
}

bool pinchEndReturnsToFit(double zoomScale, double fit) { return zoomScale <= kFitSnap * fit; }

// The power makes steps multiply, so two half notches equal one whole and an opposite turn undoes
// it.
double wheelMagnification(double angleDelta) { return std::pow(kWheelNotchMagnification, angleDelta / kWheelNotch); }

CanvasSize panForDrag(CanvasSize start, CanvasSize translation, CanvasSize limit) {
    return clampPan({start.width + translation.width, start.height + translation.height}, limit);
}

CanvasLayers layers(const CanvasStageState& state) {
    using Tool = ActiveEditCanvasTool;
    CanvasLayers l;
    l.showsOriginal = state.canvasTool != Tool::crop &&
                      (state.holdBefore || state.beforeAfterMode == BeforeAfterMode::toggle);
    const bool noTool = state.canvasTool == Tool::none;
    l.sideBySideActive = state.beforeAfterMode == BeforeAfterMode::sideBySide && noTool && !state.holdBefore;
    l.splitActive = state.beforeAfterMode == BeforeAfterMode::split && noTool && !state.holdBefore;
    l.panEnabled = !state.zoomToFit && noTool && state.beforeAfterMode != BeforeAfterMode::split;
    // Holding the before image during split mode turns splitActive off, so this surface comes back
    // while panning stays disabled.
    l.gestureSurface = noTool && !l.splitActive;
    l.clippingOverlay = state.canvasTool != Tool::crop && state.clippingWarnings && state.hasClippingOverlay;
    if (state.canvasTool == Tool::crop) {
        l.toolOverlay = CanvasToolOverlay::crop;
    } else if (state.canvasTool == Tool::heal && !l.showsOriginal) {
        // Heal is tested ahead of the showsOriginal branch and so excludes the original itself;
        // both mask cases rely on coming after that branch.
        l.toolOverlay = CanvasToolOverlay::heal;
    } else if (l.showsOriginal) {
        l.toolOverlay = CanvasToolOverlay::none;
    } else if (state.canvasTool == Tool::masks) {
        l.toolOverlay = CanvasToolOverlay::masks;
    } else if (noTool && state.showMaskOverlay && state.hasSelectedMask) {
        l.toolOverlay = CanvasToolOverlay::masks;
    }
    return l;
}

}  // namespace quorvel::CanvasGeometry
